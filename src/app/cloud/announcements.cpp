// The announcements half of the cloud service: the active announcements with the user's own read
// and hidden marks, the marks' writes, the one-shot popup, and the announcements' realtime changes.
#include "cloud/announcement_rows.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "saas/backend_client.h"

#include <QDateTime>
#include <QSet>

namespace varnelo {

namespace {

const QString kAnnouncements = QStringLiteral("app_announcements");
const QString kMarks = QStringLiteral("user_announcement_reads");
constexpr int kListed = 50;

QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Each id once, in the given order, without empty ones: one upsert may not name a row twice.
QStringList distinctIds(const QStringList &ids)
{
    // For example "a", "", "a", "b" gives "a", "b": the set answers whether an id was seen, the
    // list keeps the order.
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    }
    return distinct;
}

} // namespace

// Two reads, one after the other: the newest rows first decide which marks to ask for. The result
// is empty when nobody is signed in, when nothing is listed, or when the service is gone or the
// user has changed after either read.
QCoro::Task<QList<Announcement>> VarneloSaasService::loadActiveAnnouncements()
{
    BackendClient &backend = client(); // not set up: VarneloSetupException
    const std::optional<QString> user = cloudUserId();
    if (!user)
        co_return {};
    const QString userId = *user;
    // The service can be destroyed while a reply is awaited, so its members are used after a wait
    // only once this pointer has been tested.
    QPointer<VarneloSaasService> self(this);

    RestQuery listing(kAnnouncements);
    listing.select(QStringLiteral("id,title,message,summary,body,links,starts_at,ends_at,created_at"))
        .eq(QStringLiteral("active"), QStringLiteral("true"))
        .eq(QStringLiteral("show_as_popup"), QStringLiteral("false"))
        .order(QStringLiteral("created_at"), false, RestQuery::Nulls::Last)
        .limit(kListed);
    QCoro::Task<QJsonArray> reading = backend.rest().select(listing);
    const QJsonArray rows = co_await std::move(reading);
    // Another user's marks must never be read into this list.
    if (!self || self->cloudUserId() != userId || rows.isEmpty())
        co_return {};

    // Only the marks of the listed announcements: a user's marks pile up over the years.
    QStringList ids;
    // The rows are not checked yet: one without a usable id adds an empty text, which distinctIds
    // drops, and visibleAnnouncements refuses that row later.
    for (const QJsonValue &row : rows)
        ids.append(row.toObject().value(QStringLiteral("id")).toString());
    RestQuery marking(kMarks);
    marking.select(QStringLiteral("announcement_id,read_at,deleted_at"))
        .eq(QStringLiteral("user_id"), userId)
        .in(QStringLiteral("announcement_id"), distinctIds(ids));
    QCoro::Task<QJsonArray> readingMarks = self->client().rest().select(marking);
    const QJsonArray markRows = co_await std::move(readingMarks);
    // The user is compared again because the sign-in can also change during the second read.
    if (!self || self->cloudUserId() != userId)
        co_return {};
    co_return visibleAnnouncements(rows, announcementMarksFromRows(markRows));
}

QCoro::Task<int> VarneloSaasService::loadUnreadAnnouncementCount()
{
    // Counts over the loaded list, so hidden announcements are left out and the result is at most
    // kListed, 50.
    QCoro::Task<QList<Announcement>> loading = loadActiveAnnouncements();
    const QList<Announcement> listed = co_await std::move(loading);
    co_return int(std::count_if(listed.cbegin(), listed.cend(), [](const Announcement &a) { return !a.isRead; }));
}

QCoro::Task<> VarneloSaasService::setAnnouncementRead(QString id)
{
    QCoro::Task<> writing = writeAnnouncementMarks({id}, true, false);
    co_await std::move(writing);
}

QCoro::Task<> VarneloSaasService::markAnnouncementsRead(QStringList ids, bool read)
{
    QCoro::Task<> writing = writeAnnouncementMarks(std::move(ids), read, false);
    co_await std::move(writing);
}

QCoro::Task<> VarneloSaasService::deleteAnnouncementsForUser(QStringList ids)
{
    // Hiding also marks as read.
    QCoro::Task<> writing = writeAnnouncementMarks(std::move(ids), true, true);
    co_await std::move(writing);
}

// The one place that writes marks; the three methods above differ only in the two flags. With no
// usable id or nobody signed in it returns without a request and without an error.
QCoro::Task<> VarneloSaasService::writeAnnouncementMarks(QStringList ids, bool read, bool hidden)
{
    const QStringList marked = distinctIds(ids);
    const std::optional<QString> user = cloudUserId();
    if (marked.isEmpty() || !user)
        co_return;
    // Taken once, so all rows of one call carry the same time.
    const QString now = nowUtc();
    QJsonArray rows;
    for (const QString &id : marked) {
        // Both times are sent in each row, as null when their flag is false. Marking as unread
        // therefore writes a null read_at, which announcementFromRow takes as unread, instead of
        // removing the row.
        rows.append(QJsonObject{{QStringLiteral("user_id"), *user}, {QStringLiteral("announcement_id"), id},
            {QStringLiteral("read_at"), read ? QJsonValue(now) : QJsonValue()},
            {QStringLiteral("deleted_at"), hidden ? QJsonValue(now) : QJsonValue()}});
    }
    // The two columns name the conflict key: a user has one row per announcement, and a second
    // mark updates it instead of adding another.
    QCoro::Task<QJsonArray> writing
        = client().rest().upsert(kMarks, rows, {QStringLiteral("user_id"), QStringLiteral("announcement_id")});
    co_await std::move(writing);
}

QCoro::Task<std::optional<QVariantMap>> VarneloSaasService::consumeAppPopup()
{
    BackendClient &backend = client();
    if (!cloudUserId())
        co_return std::nullopt;
    QCoro::Task<QJsonValue> consuming = backend.rest().rpc(QStringLiteral("consume_app_popup"), {});
    // Nothing of the service is used after this wait, so no guard pointer is needed. A reply that
    // is not an object means there is no popup.
    const QJsonValue popup = co_await std::move(consuming);
    if (!popup.isObject())
        co_return std::nullopt;
    co_return popup.toObject().toVariantMap();
}

void VarneloSaasService::subscribeToAnnouncementChanges(QString userId, std::function<void()> onChange)
{
    // The channel name and the connection are single members, so the former subscription has to
    // end before they are overwritten.
    removeAnnouncementSubscription();
    BackendRealtime &realtime = client().realtime();
    m_announcementChannel = QStringLiteral("desktop-announcements-") + userId;
    RealtimeBinding every;
    every.table = kAnnouncements;
    // The signal is connected before the channel is joined, so no early change is missed. It
    // serves all channels, hence the name test; the lambda holds its own copy of the name, which
    // stays the same when the member changes. The callback learns only that something changed, not
    // which row.
    m_announcementChanges = connect(&realtime, &BackendRealtime::changeReceived, this,
        [channel = m_announcementChannel, onChange = std::move(onChange)](
            const QString &name, const RealtimeChange &change) {
            if (name == channel && change.table == kAnnouncements)
                onChange();
        });
    realtime.subscribe(m_announcementChannel, {every});
}

void VarneloSaasService::removeAnnouncementSubscription()
{
    leaveChannel(m_announcementChannel, m_announcementChanges);
}

} // namespace varnelo
