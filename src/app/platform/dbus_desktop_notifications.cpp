#include "platform/dbus_desktop_notifications.h"

#include "models/app_error.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>

namespace varnelo {

namespace {

const QString kService = QString::fromLatin1(DBusDesktopNotifications::kService);
const QString kPath = QString::fromLatin1(DBusDesktopNotifications::kPath);
const QString kInterface = QString::fromLatin1(DBusDesktopNotifications::kInterface);
const QString kAppName = QStringLiteral("فارنيلو");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments);
    return message;
}

// The body is text from the service: a server that reads markup would take its "<" or "&" as
// markup.
QString escapedMarkup(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

DBusDesktopNotifications::DBusDesktopNotifications(QObject *parent)
    : DBusDesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

DBusDesktopNotifications::DBusDesktopNotifications(QDBusConnection bus, QObject *parent)
    : DesktopNotifications(parent), m_bus(std::move(bus))
{
}

QCoro::Task<bool> DBusDesktopNotifications::initialize()
{
    if (m_connected)
        co_return true;
    if (!m_bus.isConnected())
        co_return false;
    // Naming the service makes QtDBus take these signals only from the name's owner.
    const bool clicks = m_bus.connect(
        kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    const bool closes = m_bus.connect(
        kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
    m_connected = clicks && closes;
    co_return m_connected;
}

QCoro::Task<QStringList> DBusDesktopNotifications::capabilities()
{
    if (m_capabilities)
        co_return *m_capabilities;
    QPointer<DBusDesktopNotifications> self(this);
    const QDBusPendingCall pending = m_bus.asyncCall(call(kInterface, QStringLiteral("GetCapabilities")));
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return {};
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return {};
    // Kept once the server answered: it does not change while it runs.
    self->m_capabilities = reply.arguments().first().toStringList();
    co_return *self->m_capabilities;
}

QCoro::Task<> DBusDesktopNotifications::show(DesktopNotification notification)
{
    if (!m_connected)
        throw StateError(QStringLiteral("the notification service is not connected"));
    QPointer<DBusDesktopNotifications> self(this);
    QCoro::Task<QStringList> asking = capabilities();
    const QStringList features = co_await std::move(asking);
    if (!self)
        co_return;
    // Only a server that says it reads markup gets the text escaped: dunst, which does not say so,
    // would show the escapes.
    const bool markup = features.contains(QStringLiteral("body-markup"));
    QVariantMap hints;
    // The program plays its own sound; a server that sounds too would double it.
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    const QVariantList arguments{kAppName, uint(0), QString(), notification.title,
        markup ? escapedMarkup(notification.body) : notification.body, QStringList{kDefaultAction, kAppName}, hints,
        int(-1)};
    const QDBusPendingCall pending = self->m_bus.asyncCall(call(kInterface, QStringLiteral("Notify"), arguments));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw StateError(QStringLiteral("the notification service refused a notification: ") + reply.errorMessage());
    if (self)
        self->m_shown.insert(reply.arguments().first().toUInt(), notification.payload);
}

QCoro::Task<std::optional<bool>> DBusDesktopNotifications::flag(QString interface, QString name)
{
    const QDBusPendingCall pending = m_bus.asyncCall(call(QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {std::move(interface), std::move(name)}));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<bool> DBusDesktopNotifications::soundAllowed()
{
    if (!m_connected)
        co_return false;
    QPointer<DBusDesktopNotifications> self(this);
    // Do not disturb, as the servers that have one tell it: `Inhibited` of the notification
    // interface (Plasma) and dunst's `paused`. A server without either is taken as allowing.
    QCoro::Task<std::optional<bool>> inhibited = flag(kInterface, QStringLiteral("Inhibited"));
    const std::optional<bool> held = co_await std::move(inhibited);
    if (!self || held.value_or(false))
        co_return false;
    QCoro::Task<std::optional<bool>> pausing
        = self->flag(QStringLiteral("org.dunstproject.cmd0"), QStringLiteral("paused"));
    const std::optional<bool> paused = co_await std::move(pausing);
    co_return self && !paused.value_or(false);
}

QCoro::Task<> DBusDesktopNotifications::withdrawAll()
{
    const QList<quint32> ids = m_shown.keys();
    m_shown.clear();
    QPointer<DBusDesktopNotifications> self(this);
    for (const quint32 id : ids) {
        if (!self)
            co_return;
        const QDBusPendingCall pending
            = self->m_bus.asyncCall(call(kInterface, QStringLiteral("CloseNotification"), {uint(id)}));
        co_await pending; // one the server closed meanwhile is no failure of ours
    }
}

void DBusDesktopNotifications::actionInvoked(uint id, const QString &action)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || action != kDefaultAction)
        return;
    const QString payload = *it;
    Q_EMIT activated(payload);
}

void DBusDesktopNotifications::notificationClosed(uint id, uint)
{
    m_shown.remove(id);
}

} // namespace varnelo
