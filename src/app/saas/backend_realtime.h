#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <chrono>

namespace varnelo {

class BackendAuth;
class JsonFields;

// Which database changes a channel listens to: event "*", "INSERT", "UPDATE" or "DELETE" on a
// published table, optionally filtered ("user_id=eq.<id>"; deletes cannot be filtered).
struct RealtimeBinding {
    QString event = QStringLiteral("*");
    QString schema = QStringLiteral("public");
    QString table;
    QString filter;
};

// One committed change as the backend sends it: the new row (none for a delete) and the old
// row's key (none for an insert).
struct RealtimeChange {
    QString schema;
    QString table;
    QString type;
    QString commitTimestamp;
    QJsonObject record;
    QJsonObject oldRecord;
};

// The backend's change feed over one WebSocket (Phoenix channels, protocol 1.0.0): joins with
// postgres_changes bindings as the signed-in user, a heartbeat every 25 s, and after a drop a new
// connection after 1, 2, 5, then every 10 s, with every channel joined again. A refreshed access
// token is handed to the joined channels.
class BackendRealtime : public QObject {
    Q_OBJECT
public:
    explicit BackendRealtime(BackendAuth *auth, QObject *parent = nullptr);
    ~BackendRealtime() override;

    // Listens on the channel `name` (joined now, or as soon as the socket is open); a channel of
    // that name already there is replaced.
    void subscribe(const QString &name, const QList<RealtimeBinding> &bindings);
    void unsubscribe(const QString &name);
    // Leaves every channel and closes the socket (no reconnection).
    void close();
    bool isJoined(const QString &name) const;

    void setHeartbeatInterval(std::chrono::milliseconds interval) { m_heartbeat.setInterval(interval); }

Q_SIGNALS:
    void joined(const QString &channel);
    void changeReceived(const QString &channel, const varnelo::RealtimeChange &change);
    // The server refused a join or reported a problem on the channel (its reason as sent).
    void channelError(const QString &channel, const QString &reason);
    void connectionLost();

private:
    struct Channel {
        QList<RealtimeBinding> bindings;
        QString joinRef;
        bool joined = false;
        // The server's subscription id of each binding, in the order of `bindings`.
        QList<qint64> subscriptionIds;
    };

    void ensureConnected();
    void connected();
    void disconnected();
    void reconnectLater();
    void receive(const QString &text);
    void handleReply(const QString &topic, const JsonFields &message);
    void handleChange(const QString &name, const JsonFields &payload);
    void channelClosed(const QString &name, bool rejoin);
    void join(const QString &name);
    void rejoinSoon(const QString &name);
    void sendHeartbeat();
    void sendAccessToken();
    void send(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {});
    QString nextRef();
    QString currentAccessToken() const;
    QUrl socketUrl() const;

    QPointer<BackendAuth> m_auth;
    QWebSocket m_socket;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    QHash<QString, Channel> m_channels;
    QString m_pendingHeartbeat;
    quint64 m_ref = 0;
    int m_failedConnections = 0;
    bool m_closing = false;
};

} // namespace varnelo

Q_DECLARE_METATYPE(varnelo::RealtimeChange)
