#include "platform/login_callback_host.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <winlayer/pipe_peer.h>
#endif

namespace varnelo {

namespace {

constexpr char kAccepted = '1';
constexpr char kRefused = '0';

QString userKey()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    const QByteArray name = qgetenv("USERNAME") + '\x1f' + qgetenv("USERDOMAIN");
    return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16));
#endif
}

enum class End { Server, Client };

// Whether the program at the other end of a connected socket (held at `end`) runs as this user.
// The socket's folder (on Windows, the pipe's user-only access) already keeps other users out of
// a channel this user made; this also refuses one someone else made first under its name.
bool peerIsThisUser(qintptr descriptor, [[maybe_unused]] End end)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::getuid();
#elif defined(Q_OS_WIN)
    // The descriptor of a local socket is its pipe's handle.
    return winlayer::pipePeerIsThisUser(reinterpret_cast<void *>(descriptor),
        end == End::Server ? winlayer::PipeEnd::Server : winlayer::PipeEnd::Client);
#else
    Q_UNUSED(descriptor)
    return false;
#endif
}

} // namespace

QString LoginCallbackHost::defaultServerName()
{
    const QString chosen = qEnvironmentVariable("VARNELO_LOGIN_CHANNEL");
    const QString name = chosen.isEmpty() ? QStringLiteral("varnelo-login-") + userKey() : chosen;
#ifdef Q_OS_UNIX
    // In the user's own runtime folder (mode 0700), not in the shared temporary folder where
    // another user could take the name first.
    if (!QDir::isAbsolutePath(name)) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty())
            return QDir(folder).filePath(name);
    }
#endif
    return name;
}

LoginCallbackHost::HandOff LoginCallbackHost::handOff(const QStringList &arguments, const QString &serverName)
{
    // Several arguments, or one that is not a callback, start a program of their own.
    if (arguments.size() > 1)
        return HandOff::StartNormally;
    if (arguments.size() == 1 && !arguments.first().startsWith(kForwardedPrefix))
        return HandOff::StartNormally;
    // One time limit for the whole exchange: connecting, writing and waiting for the answer.
    const QDeadlineTimer deadline(kHandOffTimeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(int(deadline.remainingTime()))
        || !peerIsThisUser(socket.socketDescriptor(), End::Client))
        return HandOff::StartNormally;
    // Without arguments the running program only brings its window forward: once a program of
    // this user has taken the connection, this start has nothing left to do, answered or not.
    const bool onlyRaising = arguments.isEmpty();
    QByteArray message = onlyRaising ? QByteArray() : arguments.first().toUtf8();
    message.append('\0');
    if (message.size() > kMaxMessageBytes)
        return HandOff::StartNormally;
#ifdef Q_OS_WIN
    // The running program raises its window; Windows lets it only with the leave of the program
    // the user just started.
    winlayer::allowPipeServerToForeground(reinterpret_cast<void *>(socket.socketDescriptor()));
#endif
    const HandOff unanswered = onlyRaising ? HandOff::TakenOver : HandOff::StartNormally;
    socket.write(message);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return unanswered;
    if (!socket.waitForReadyRead(int(deadline.remainingTime())))
        return unanswered;
    const QByteArray answer = socket.read(1);
    if (answer == QByteArray(1, kAccepted))
        return HandOff::TakenOver;
    return answer.isEmpty() ? unanswered : HandOff::StartNormally;
}

LoginCallbackHost::LoginCallbackHost(QObject *parent) : LoginCallbackChannel(parent), m_server(new QLocalServer(this))
{
    // Only this user's programs may open the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

LoginCallbackHost::~LoginCallbackHost() = default;

bool LoginCallbackHost::listen(const QString &serverName)
{
    // Another program answering on the name serves this user already. (Listening itself would
    // replace its socket: with access options set, Qt removes whatever file has the name.)
    QLocalSocket probe;
    probe.connectToServer(serverName);
    if (probe.waitForConnected(200))
        return false;
    // Nobody answers: a socket left behind by a program that ended without closing it.
    QLocalServer::removeServer(serverName);
    return m_server->listen(serverName);
}

void LoginCallbackHost::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor(), End::Server)) {
        socket->disconnectFromServer();
        return;
    }
    // A peer that falls silent before its message is complete is refused, so that it does not
    // hold the connection for ever. (One that closes the connection is simply let go.)
    auto *silence = new QTimer(socket);
    silence->setSingleShot(true);
    silence->setInterval(kPeerSilenceTimeoutMs);
    const auto answer = [socket, silence](bool accepted) {
        silence->stop();
        socket->write(QByteArray(1, accepted ? kAccepted : kRefused));
        socket->flush();
        socket->disconnectFromServer();
    };
    connect(silence, &QTimer::timeout, socket, [answer] { answer(false); });
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, silence, buffer, answer] {
        if (!silence->isActive())
            return; // already answered
        buffer->append(socket->readAll());
        if (buffer->size() > kMaxMessageBytes) {
            answer(false);
            return;
        }
        if (!buffer->endsWith('\0')) {
            silence->start(); // the rest of the message is still on its way
            return;
        }
        answer(receive(*buffer));
    });
    silence->start();
}

bool LoginCallbackHost::receive(const QByteArray &message)
{
    if (message.isEmpty() || message.size() > kMaxMessageBytes || !message.endsWith('\0'))
        return false;
    const QByteArray bytes = message.chopped(1);
    if (bytes.contains('\0'))
        return false;
    // A start without arguments only brings the running window forward.
    if (bytes.isEmpty()) {
        Q_EMIT raiseRequested();
        return true;
    }
    const QString text = QString::fromUtf8(bytes);
    if (!text.startsWith(kLoginCallbackPrefix) || text.toUtf8() != bytes)
        return false;
    if (m_ready)
        Q_EMIT oauthCallback(text);
    else
        m_pending = text; // only the latest callback waits
    Q_EMIT raiseRequested();
    return true;
}

QString LoginCallbackHost::takePendingCallback()
{
    m_ready = true;
    return std::exchange(m_pending, QString());
}

} // namespace varnelo
