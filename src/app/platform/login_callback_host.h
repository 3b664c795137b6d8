#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace varnelo {

// The address the browser is sent back to after signing in, and what a second start of the
// program forwards to the running one.
inline constexpr QStringView kLoginCallbackScheme = u"dar.eradurivorizor.uvoziv";
inline constexpr QStringView kForwardedPrefix = u"dar.eradurivorizor.uvoziv://";
inline constexpr QStringView kLoginCallbackPrefix = u"dar.eradurivorizor.uvoziv://login-callback";

// The program's side of the login-callback channel: `takePendingCallback` hands over the callback
// the program was started with or that arrived before it asked, and `oauthCallback` brings each
// later one. The Windows host serves the same two calls.
class LoginCallbackChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Marks the program ready for callbacks and gives the one kept so far (empty when none).
    virtual QString takePendingCallback() = 0;

Q_SIGNALS:
    void oauthCallback(const QString &url);
    // A second start asked for the running window to come to the front.
    void raiseRequested();
};

// One running program per user: a local socket that only this user may open. A second start
// forwards its callback address over it (or, without arguments, asks the running window to come
// to the front) and ends; the running program keeps the callback until the sign-in asks for it.
class LoginCallbackHost final : public LoginCallbackChannel {
    Q_OBJECT
public:
    static constexpr int kHandOffTimeoutMs = 3000;
    static constexpr qsizetype kMaxMessageBytes = 65536;
    // How long the running program waits for the rest of a message before refusing it.
    static constexpr int kPeerSilenceTimeoutMs = 3000;

    enum class HandOff { StartNormally, TakenOver };

    // The socket's name for this user (VARNELO_LOGIN_CHANNEL overrides it, for tests).
    static QString defaultServerName();

    // The second start's side: with a running program, forwards `arguments` (none, or exactly one
    // address starting with the forwarded prefix) and says whether it took over. Blocks at most
    // kHandOffTimeoutMs; anything unexpected means starting normally.
    static HandOff handOff(const QStringList &arguments, const QString &serverName = defaultServerName());

    explicit LoginCallbackHost(QObject *parent = nullptr);
    ~LoginCallbackHost() override;
    // Starts serving; false when the name cannot be taken (another program serves it).
    bool listen(const QString &serverName = defaultServerName());
    void setPendingCallback(const QString &url) { m_pending = url; }
    QString takePendingCallback() override;
    bool applicationReady() const { return m_ready; }

    // One forwarded message (text and its terminating zero byte): true when it was accepted.
    bool receive(const QByteArray &message);

private:
    void serve(QLocalSocket *socket);

    QLocalServer *m_server;
    QString m_pending;
    bool m_ready = false;
};

} // namespace varnelo
