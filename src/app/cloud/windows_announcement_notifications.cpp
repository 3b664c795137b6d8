/*
 * Turns the service's list of announcements into desktop notifications, in passes that
 * watchCurrentAccount() admits one at a time. A pass compares the signed-in user with the watched
 * one, loads that user's handled ids through startWatching() when they differ, then fetches the
 * list and either records it as the baseline or hands it to _deliverNew(). Handled ids live in
 * memory and in the secure store. Every await may outlast the object or the account, so passes
 * carry a user id and a generation number and check both before they go on.
 */
#include "cloud/windows_announcement_notifications.h"

#include "app_state/announcement_backend.h"
#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "platform/desktop_notifications.h"
#include "platform/notification_sound.h"
#include "platform/secure_store.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace varnelo {

namespace {

const QString kUntitled = QStringLiteral("إشعار جديد من فارنيلو");

} // namespace

WindowsAnnouncementNotifications::WindowsAnnouncementNotifications(VarneloSaasService &service, SecureStore &store,
    DesktopNotifications &notifications, NotificationSoundPlayer &sound, QString soundSource, QString supportFolder,
    QObject *parent)
    : QObject(parent), m_service(service), m_store(store), m_notifications(notifications), m_sound(sound),
      m_soundSource(std::move(soundSource)), m_supportFolder(std::move(supportFolder))
{
    // The timer is only set up here; initialize() starts it, so no tick comes before the
    // notification service and the sound are settled.
    m_timer.setInterval(kWatchInterval);
    connect(&m_timer, &QTimer::timeout, this, &WindowsAnnouncementNotifications::watchCurrentAccount);
}

QString WindowsAnnouncementNotifications::_storageKey(const QString &userId)
{
    return QString::fromLatin1(kDeliveredKeyPrefix) + userId;
}

void WindowsAnnouncementNotifications::setWatchInterval(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
    // An idle timer stays idle, since a new interval must not begin passes before initialize()
    // does. A running one starts again, so the new interval counts from now.
    if (m_timer.isActive())
        m_timer.start();
}

QCoro::Task<> WindowsAnnouncementNotifications::initialize()
{
    // A second call made while the first is suspended returns at once and does not wait for it.
    // After an unreachable service both flags are false, so a later call may try again.
    if (m_initializing || m_initialized)
        co_return;
    m_initializing = true;
    QPointer<WindowsAnnouncementNotifications> self(this);
    // Connected first: a click may come as soon as the service is there.
    const QMetaObject::Connection clicks = connect(&m_notifications, &DesktopNotifications::activated, this,
        &WindowsAnnouncementNotifications::announcementClicked);
    bool reached = false;
    try {
        QCoro::Task<bool> starting = m_notifications.initialize();
        reached = co_await std::move(starting);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!reached) {
        // Without this, a later attempt would connect a second time and each click would be
        // announced twice.
        disconnect(clicks);
        m_initializing = false;
        co_return;
    }
    // Signals are not kept: a listener that connects to announcementClicked after this point
    // misses the click that started the program.
    if (const std::optional<QString> launched = m_notifications.takeLaunchPayload(); launched && !launched->isEmpty())
        Q_EMIT announcementClicked(*launched);

    // Without its sound file a notification still shows; it is only silent.
    QString soundFile;
    try {
        // The job gets copies of both paths, so the worker thread never reads this object's
        // members.
        QCoro::Task<QString> copying = onWorkerThread(
            [source = m_soundSource, folder = m_supportFolder] { return installNotificationSound(source, folder); });
        soundFile = co_await std::move(copying);
    } catch (const AppError &error) {
        qWarning().noquote() << "the notification sound could not be copied:" << error.message();
    }
    if (!self)
        co_return;
    m_soundFilePath = soundFile;
    // Set before the call to watchCurrentAccount() below, which returns at once while this is
    // false.
    m_initialized = true;
    m_initializing = false;
    connect(&m_service, &VarneloSaasService::authStateChanged, this,
        &WindowsAnnouncementNotifications::watchCurrentAccount);
    m_timer.start();
    // The task is not awaited, so initialize() ends without waiting for the first pass to finish.
    watchCurrentAccount();
}

QCoro::Task<> WindowsAnnouncementNotifications::watchCurrentAccount()
{
    if (!m_initialized || m_busy || !m_service.saas().backendConfigured() || !m_service.saas().ready())
        co_return;
    m_busy = true;
    QPointer<WindowsAnnouncementNotifications> self(this);
    try {
        QCoro::Task<> pass = runPass();
        co_await std::move(pass);
    } catch (const std::exception &) {
        // The next auth change, realtime change or tick tries again.
    }
    // Reached after a failed pass too, because the exception ends in the catch above. Left set,
    // the flag would drop every later pass.
    if (self)
        self->m_busy = false;
}

bool WindowsAnnouncementNotifications::stillWatching(const QString &userId, int generation) const
{
    // The user id alone is not enough: a pass begun for a user in generation 4 must stop if the
    // watch was reset to 5 and the same user taken again. The service's own user id is compared as
    // well, because a sign-out during a pass changes it before m_watchedUser is updated.
    return m_generation == generation && m_watchedUser == userId && m_service.cloudUserId() == userId
        && m_service.pendingDeletedAccount != userId;
}

void WindowsAnnouncementNotifications::resetWatch()
{
    if (m_subscribed)
        m_service.removeAnnouncementSubscription();
    m_subscribed = false;
    m_watchedUser.reset();
    m_delivered.clear();
    m_deliveredIds.clear();
    m_baselineKnown = false;
    // Invalidates every suspended pass. runPass() reads the number after this reset, so the new
    // value belongs to the account it is about to watch.
    ++m_generation;
}

// Keeps the list, which holds the order, and the set, which answers lookups, in step. An id
// already known keeps its old place. With 200 ids held, a new one makes 201 and the first of the
// list leaves both.
void WindowsAnnouncementNotifications::remember(const QString &id)
{
    if (id.isEmpty() || m_deliveredIds.contains(id))
        return;
    m_delivered.append(id);
    m_deliveredIds.insert(id);
    // The most recently added are kept.
    while (m_delivered.size() > kMaxDelivered)
        m_deliveredIds.remove(m_delivered.takeFirst());
}

QCoro::Task<> WindowsAnnouncementNotifications::runPass()
{
    const std::optional<QString> user = m_service.cloudUserId();
    QPointer<WindowsAnnouncementNotifications> self(this);
    // When startWatching() fails, m_watchedUser stays empty, so the next pass finds the same
    // difference here and tries again.
    if (user != m_watchedUser) {
        resetWatch();
        if (!user)
            co_return;
        QCoro::Task<bool> starting = startWatching(*user, m_generation);
        const bool watching = co_await std::move(starting);
        if (!self || !watching)
            co_return;
    }
    // Signed out before and now: both optionals are empty, so the comparison above saw no change.
    if (!m_watchedUser)
        co_return;
    // Copies, because a reset during an await clears m_watchedUser and advances m_generation.
    const QString userId = *m_watchedUser;
    const int generation = m_generation;

    QCoro::Task<std::optional<QList<Announcement>>> loading
        = resultWithin(m_service.loadActiveAnnouncements(), kLoadTimeout);
    const std::optional<QList<Announcement>> listed = co_await std::move(loading);
    // A missing list ends the pass with nothing recorded. An empty list is different: on a first
    // watch it is a valid baseline.
    if (!self || !listed || !self->stillWatching(userId, generation))
        co_return;
    if (self->m_baselineKnown) {
        QCoro::Task<> delivering = self->_deliverNew(*listed, userId, generation);
        co_await std::move(delivering);
        co_return;
    }
    // The first watch on this computer: what is listed now was there before, and is not news.
    // Oldest first, as they would have come, so the oldest are the first to leave the list.
    for (auto it = listed->crbegin(); it != listed->crend(); ++it)
        self->remember(it->id);
    // Saved before the baseline counts as known: if the write throws, the next pass records the
    // list again instead of announcing it. An empty baseline is stored too, as [], which later
    // tells startWatching() that this is no first watch.
    QCoro::Task<> saving = self->_saveDelivered(userId);
    co_await std::move(saving);
    if (self && self->stillWatching(userId, generation))
        self->m_baselineKnown = true;
}

QCoro::Task<bool> WindowsAnnouncementNotifications::startWatching(QString userId, int generation)
{
    QPointer<WindowsAnnouncementNotifications> self(this);
    // A store that cannot be read ends the pass before anything is taken for the account: the next
    // pass reads again, where taking it as a first watch would record every listed announcement.
    QCoro::Task<std::optional<QString>> reading = m_store.read(_storageKey(userId));
    const std::optional<QString> stored = co_await std::move(reading);
    // stillWatching() cannot be used yet, as m_watchedUser is set only below, so the generation
    // and the signed-in user are compared directly.
    if (!self || self->m_generation != generation || self->m_service.cloudUserId() != userId)
        co_return false;
    self->m_watchedUser = userId;
    if (stored) {
        self->m_baselineKnown = true;
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        // The ids were saved oldest first, so adding them in turn restores the order by which
        // remember() drops them. An entry that is not a string becomes an empty id, which
        // remember() ignores.
        for (const QJsonValue &id : document.array())
            self->remember(id.toString());
    }
    // The callback holds a QPointer, not a bare this, so a change that arrives after the object is
    // gone does nothing.
    self->m_service.subscribeToAnnouncementChanges(userId, [self] {
        if (self)
            self->watchCurrentAccount();
    });
    self->m_subscribed = true;
    co_return true;
}

QCoro::Task<> WindowsAnnouncementNotifications::_deliverNew(QList<Announcement> listed, QString userId, int generation)
{
    QPointer<WindowsAnnouncementNotifications> self(this);
    // From the oldest to the newest, so that notifications stack in the order they were published.
    for (auto it = listed.crbegin(); it != listed.crend(); ++it) {
        if (!self || !self->stillWatching(userId, generation))
            co_return;
        // The list was passed by value and lives in the coroutine, so this reference stays valid
        // across the awaits below.
        const Announcement &announcement = *it;
        if (self->m_deliveredIds.contains(announcement.id))
            continue;
        // Read elsewhere already: recorded, not shown.
        if (!announcement.isRead) {
            DesktopNotification notification;
            notification.key = notificationKey(announcement.id);
            notification.title = announcement.title.isEmpty() ? kUntitled : announcement.title;
            notification.body = announcement.summary;
            // The id comes back as the argument of announcementClicked when the notification is
            // clicked.
            notification.payload = announcement.id;
            // Shown before it is recorded: if this throws, the id stays unknown and the next pass
            // tries it again.
            QCoro::Task<> showing = self->m_notifications.show(notification);
            co_await std::move(showing);
            // Checked again after each await, so that an id is not added to the set of an account
            // taken up meanwhile.
            if (!self || !self->stillWatching(userId, generation))
                co_return;
            if (!self->m_soundFilePath.isEmpty()) {
                QCoro::Task<bool> asking = self->m_notifications.soundAllowed();
                const bool allowed = co_await std::move(asking);
                if (!self || !self->stillWatching(userId, generation))
                    co_return;
                if (allowed)
                    self->m_sound.play(self->m_soundFilePath);
            }
        }
        self->remember(announcement.id);
        // Saved after each announcement rather than once at the end, so a pass that stops midway
        // keeps what it has already handled.
        QCoro::Task<> saving = self->_saveDelivered(userId);
        co_await std::move(saving);
    }
}

QCoro::Task<> WindowsAnnouncementNotifications::_saveDelivered(QString userId)
{
    // The text is fixed before the job is queued; ids added or cleared later do not change what
    // this write stores.
    const QString text
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_delivered)).toJson(QJsonDocument::Compact));
    // Through the service's queue, which an account deletion drains before it removes this key:
    // a write already on its way cannot bring the key of a deleted account back.
    auto writing
        = m_service.serialQueue().enqueue([service = QPointer<VarneloSaasService>(&m_service), store = &m_store,
                                              key = _storageKey(userId), userId, text]() -> QCoro::Task<> {
              // Tested when the job's turn comes, since the account may have been marked for
              // deletion while it waited. The job does not use this object, so it can still run
              // after the object is gone; the store must then still exist.
              if (!service || service->pendingDeletedAccount == userId)
                  co_return;
              QCoro::Task<> write = store->write(key, text);
              co_await std::move(write);
          });
    co_await std::move(writing);
}

QCoro::Task<> WindowsAnnouncementNotifications::clearDeletedAccountNotifications()
{
    // Done before the await and even when uninitialised, so a suspended pass stops at its next
    // check.
    resetWatch();
    if (!m_initialized)
        co_return;
    try {
        QCoro::Task<> withdrawing = m_notifications.withdrawAll();
        co_await std::move(withdrawing);
    } catch (const std::exception &) {
    }
}

} // namespace varnelo
