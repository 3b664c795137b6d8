#include "saas/backend_realtime.h"

#include "models/app_error.h"
#include "saas/backend_auth.h"
#include "saas/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>

#include <array>

namespace varnelo {

Q_LOGGING_CATEGORY(realtimeLog, "varnelo.backend.realtime")

namespace {

constexpr std::array reconnectDelays{
    std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10)};
constexpr std::chrono::seconds joinTimeout(10);
const QString topicPrefix = QStringLiteral("realtime:");
const QString source = QStringLiteral("a realtime message");

QJsonObject bindingJson(const RealtimeBinding &binding)
{
    QJsonObject entry{{QStringLiteral("event"), binding.event}, {QStringLiteral("schema"), binding.schema},
        {QStringLiteral("table"), binding.table}};
    if (!binding.filter.isEmpty())
        entry.insert(QStringLiteral("filter"), binding.filter);
    return entry;
}

} // namespace

BackendRealtime::BackendRealtime(BackendAuth *auth, QObject *parent) : QObject(parent), m_auth(auth)
{
    m_heartbeat.setInterval(std::chrono::seconds(25));
    m_reconnect.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &BackendRealtime::sendHeartbeat);
    connect(&m_reconnect, &QTimer::timeout, this, &BackendRealtime::ensureConnected);
    connect(&m_socket, &QWebSocket::connected, this, &BackendRealtime::connected);
    connect(&m_socket, &QWebSocket::disconnected, this, &BackendRealtime::disconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &BackendRealtime::receive);
    // A refused handshake (an HTTP error instead of the upgrade) may leave the connection open
    // without a disconnection: it is dropped here and tried again like any lost connection.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError) {
            qCInfo(realtimeLog) << "realtime socket:" << m_socket.errorString();
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                m_socket.abort();
                reconnectLater();
            }
        });
    if (m_auth) {
        connect(m_auth, &BackendAuth::sessionChanged, this, [this](BackendAuth::SessionChange change) {
            if (change != BackendAuth::SessionChange::SignedOut)
                sendAccessToken();
        });
        m_socket.setSslConfiguration(m_auth->sslConfiguration());
    }
}

BackendRealtime::~BackendRealtime()
{
    m_closing = true;
    m_socket.disconnect(this);
    m_socket.abort();
}

void BackendRealtime::subscribe(const QString &name, const QList<RealtimeBinding> &bindings)
{
    Channel channel;
    channel.bindings = bindings;
    m_channels.insert(name, channel);
    m_closing = false;
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        join(name);
    else
        ensureConnected();
}

void BackendRealtime::unsubscribe(const QString &name)
{
    const auto it = m_channels.constFind(name);
    if (it == m_channels.constEnd())
        return;
    if (it->joined)
        send(topicPrefix + name, QStringLiteral("phx_leave"), {}, it->joinRef);
    m_channels.remove(name);
}

void BackendRealtime::close()
{
    const QStringList names = m_channels.keys();
    for (const QString &name : names)
        unsubscribe(name);
    m_closing = true;
    m_reconnect.stop();
    m_heartbeat.stop();
    m_socket.close(QWebSocketProtocol::CloseCodeNormal);
}

bool BackendRealtime::isJoined(const QString &name) const
{
    const auto it = m_channels.constFind(name);
    return it != m_channels.constEnd() && it->joined;
}

QUrl BackendRealtime::socketUrl() const
{
    QUrl url = m_auth->baseUrl();
    url.setScheme(QStringLiteral("wss"));
    url.setPath(url.path() + QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_auth->publishableKey()))));
    return url;
}

void BackendRealtime::ensureConnected()
{
    if (!m_auth || m_closing || m_channels.isEmpty() || m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    m_socket.open(QNetworkRequest(socketUrl()));
}

void BackendRealtime::connected()
{
    m_failedConnections = 0;
    m_pendingHeartbeat.clear();
    m_heartbeat.start();
    const QStringList names = m_channels.keys();
    for (const QString &name : names)
        join(name);
}

void BackendRealtime::disconnected()
{
    const bool wasOpen = m_heartbeat.isActive();
    m_heartbeat.stop();
    for (Channel &channel : m_channels)
        channel.joined = false;
    if (m_closing)
        return;
    if (wasOpen)
        Q_EMIT connectionLost();
    reconnectLater();
}

void BackendRealtime::reconnectLater()
{
    if (m_closing || m_reconnect.isActive())
        return;
    const auto delay = reconnectDelays.at(std::min<size_t>(m_failedConnections, reconnectDelays.size() - 1));
    ++m_failedConnections;
    m_reconnect.start(delay);
}

void BackendRealtime::join(const QString &name)
{
    auto it = m_channels.find(name);
    if (it == m_channels.end())
        return;
    QJsonArray changes;
    for (const RealtimeBinding &binding : std::as_const(it->bindings))
        changes.append(bindingJson(binding));
    const QJsonObject config{
        {QStringLiteral("broadcast"), QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
        {QStringLiteral("presence"),
            QJsonObject{{QStringLiteral("enabled"), false}, {QStringLiteral("key"), QString()}}},
        {QStringLiteral("postgres_changes"), changes}, {QStringLiteral("private"), false}};
    QJsonObject payload{{QStringLiteral("config"), config}};
    const QString token = currentAccessToken();
    if (!token.isEmpty())
        payload.insert(QStringLiteral("access_token"), token);
    it->joined = false;
    it->joinRef = nextRef();
    const QString joinRef = it->joinRef;
    send(topicPrefix + name, QStringLiteral("phx_join"), payload, joinRef);
    // A join left without an answer is asked for again.
    QTimer::singleShot(joinTimeout, this, [this, name, joinRef] {
        const auto waiting = m_channels.constFind(name);
        if (waiting != m_channels.constEnd() && !waiting->joined && waiting->joinRef == joinRef
            && m_socket.state() == QAbstractSocket::ConnectedState)
            join(name);
    });
}

void BackendRealtime::rejoinSoon(const QString &name)
{
    // The server waits a little before refusing; the channel is asked for again after a pause.
    QTimer::singleShot(reconnectDelays.at(1), this, [this, name] {
        if (m_channels.contains(name) && !isJoined(name) && m_socket.state() == QAbstractSocket::ConnectedState)
            join(name);
    });
}

void BackendRealtime::receive(const QString &text)
{
    try {
        const JsonFields message = JsonFields::parseObject(text.toUtf8(), source);
        const QString topic = message.string(QStringLiteral("topic"));
        const QString event = message.string(QStringLiteral("event"));
        if (event == QLatin1String("phx_reply")) {
            handleReply(topic, message);
            return;
        }
        if (!topic.startsWith(topicPrefix))
            return;
        const QString name = topic.mid(topicPrefix.size());
        if (!m_channels.contains(name))
            return;
        if (event == QLatin1String("postgres_changes")) {
            handleChange(name, message.nested(QStringLiteral("payload")));
        } else if (event == QLatin1String("phx_close") || event == QLatin1String("phx_error")) {
            channelClosed(name, true);
        } else if (event == QLatin1String("system")) {
            const JsonFields payload = message.nested(QStringLiteral("payload"));
            if (payload.optionalString(QStringLiteral("status")) == QStringLiteral("error"))
                Q_EMIT channelError(name, payload.optionalString(QStringLiteral("message")).value_or(QString()));
        }
    } catch (const FormatError &error) {
        qCWarning(realtimeLog) << "a realtime message was ignored:" << error.message();
    }
}

void BackendRealtime::handleReply(const QString &topic, const JsonFields &message)
{
    const QString ref = message.optionalString(QStringLiteral("ref")).value_or(QString());
    if (topic == QLatin1String("phoenix")) {
        if (ref == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    const QString name = topic.mid(topicPrefix.size());
    auto it = m_channels.find(name);
    if (!topic.startsWith(topicPrefix) || it == m_channels.end() || ref != it->joinRef || it->joined)
        return;
    const JsonFields payload = message.nested(QStringLiteral("payload"));
    const JsonFields response = payload.nested(QStringLiteral("response"));
    if (payload.string(QStringLiteral("status")) != QLatin1String("ok")) {
        Q_EMIT channelError(name, response.optionalString(QStringLiteral("reason")).value_or(QString()));
        rejoinSoon(name);
        return;
    }
    const QJsonArray accepted = response.array(QStringLiteral("postgres_changes"));
    if (accepted.size() != it->bindings.size()) {
        Q_EMIT channelError(name, QStringLiteral("the server accepted other bindings than asked for"));
        return;
    }
    it->subscriptionIds.clear();
    for (const QJsonValue &entry : accepted) {
        const JsonFields binding(entry.toObject(), source, QStringLiteral("payload.response.postgres_changes[]."));
        it->subscriptionIds.append(binding.integer(QStringLiteral("id")));
    }
    it->joined = true;
    Q_EMIT joined(name);
}

void BackendRealtime::handleChange(const QString &name, const JsonFields &payload)
{
    const Channel &channel = m_channels[name];
    const JsonFields data = payload.nested(QStringLiteral("data"));
    RealtimeChange change;
    change.schema = data.string(QStringLiteral("schema"));
    change.table = data.string(QStringLiteral("table"));
    change.type = data.string(QStringLiteral("type"));
    change.commitTimestamp = data.optionalString(QStringLiteral("commit_timestamp")).value_or(QString());
    change.record = data.optionalObject(QStringLiteral("record"));
    change.oldRecord = data.optionalObject(QStringLiteral("old_record"));
    bool wanted = false;
    for (const QJsonValue &id : payload.array(QStringLiteral("ids"))) {
        const qsizetype index = channel.subscriptionIds.indexOf(static_cast<qint64>(id.toDouble()));
        if (index < 0)
            continue;
        const QString &event = channel.bindings.at(index).event;
        wanted = wanted || event == QLatin1String("*") || event == change.type;
    }
    if (wanted)
        Q_EMIT changeReceived(name, change);
}

void BackendRealtime::channelClosed(const QString &name, bool rejoin)
{
    auto it = m_channels.find(name);
    if (it == m_channels.end())
        return;
    it->joined = false;
    if (rejoin)
        rejoinSoon(name);
}

void BackendRealtime::sendHeartbeat()
{
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last one was never answered: the connection is dead even if the socket does not know.
        qCInfo(realtimeLog) << "no heartbeat answer; reconnecting";
        m_socket.abort();
        return;
    }
    m_pendingHeartbeat = nextRef();
    QJsonObject message{{QStringLiteral("topic"), QStringLiteral("phoenix")},
        {QStringLiteral("event"), QStringLiteral("heartbeat")}, {QStringLiteral("payload"), QJsonObject()},
        {QStringLiteral("ref"), m_pendingHeartbeat}};
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void BackendRealtime::sendAccessToken()
{
    const QString token = currentAccessToken();
    if (token.isEmpty())
        return;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        if (it->joined)
            send(topicPrefix + it.key(), QStringLiteral("access_token"), {{QStringLiteral("access_token"), token}},
                it->joinRef);
    }
}

void BackendRealtime::send(
    const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef)
{
    QJsonObject message{{QStringLiteral("topic"), topic}, {QStringLiteral("event"), event},
        {QStringLiteral("payload"), payload}, {QStringLiteral("ref"), nextRef()}};
    if (!joinRef.isEmpty())
        message.insert(QStringLiteral("join_ref"), joinRef);
    // A phx_join is its own join_ref.
    if (event == QLatin1String("phx_join"))
        message.insert(QStringLiteral("ref"), joinRef);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QString BackendRealtime::nextRef()
{
    return QString::number(++m_ref);
}

QString BackendRealtime::currentAccessToken() const
{
    if (!m_auth || !m_auth->session())
        return {};
    return m_auth->session()->accessToken;
}

} // namespace varnelo
