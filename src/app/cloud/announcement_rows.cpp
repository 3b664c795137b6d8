/*
 * Turns the backend's announcement rows and the user's mark rows into the list to show. The marks
 * come first, as a hash by announcement id; visibleAnnouncements then joins each announcement row
 * with its mark and leaves out those whose mark has a deletion time. A row that is refused throws
 * out of the loop, so the caller gets no partial list, while an unusable link is merely skipped.
 */
#include "cloud/announcement_rows.h"

#include "models/app_error.h"
#include "saas/json_fields.h"

namespace varnelo {

namespace {

QJsonObject rowAt(const QJsonArray &rows, int index, const QString &table)
{
    if (!rows.at(index).isObject())
        throw FormatError(QStringLiteral("%1 row %2 is not a JSON object").arg(table).arg(index));
    return rows.at(index).toObject();
}

// Links are shown, never followed from here: what is not a link with an address is left out.
QList<AnnouncementLink> linksOf(const QJsonValue &value)
{
    QList<AnnouncementLink> links;
    if (!value.isArray())
        return links;
    for (const QJsonValue &entry : value.toArray()) {
        // An entry that is not an object becomes an empty one here, so its url is empty and the
        // test below skips it.
        const QJsonObject link = entry.toObject();
        const QString url = link.value(QStringLiteral("url")).toString().trimmed();
        if (url.isEmpty())
            continue;
        links.append({url, link.value(QStringLiteral("title")).toString()});
    }
    return links;
}

} // namespace

QHash<QString, AnnouncementMark> announcementMarksFromRows(const QJsonArray &rows)
{
    const QString table = QStringLiteral("user_announcement_reads");
    QHash<QString, AnnouncementMark> marks;
    for (int i = 0; i < rows.size(); ++i) {
        const JsonFields fields(rowAt(rows, i, table), QStringLiteral("%1 row %2").arg(table).arg(i));
        // If an id comes twice, the later row replaces the earlier one.
        marks.insert(fields.nonEmptyString(QStringLiteral("announcement_id")),
            {fields.optionalString(QStringLiteral("read_at")), fields.optionalString(QStringLiteral("deleted_at"))});
    }
    return marks;
}

Announcement announcementFromRow(const QJsonObject &row, int index, const AnnouncementMark &mark)
{
    const JsonFields fields(row, QStringLiteral("app_announcements row %1").arg(index));
    const std::optional<QString> message = fields.optionalString(QStringLiteral("message"));
    Announcement announcement;
    announcement.id = fields.nonEmptyString(QStringLiteral("id"));
    announcement.title = fields.optionalString(QStringLiteral("title")).value_or(QString());
    // The message stands in for whichever of summary and body has no value; a row with a message
    // alone shows it as both.
    announcement.summary = fields.optionalString(QStringLiteral("summary")).value_or(message.value_or(QString()));
    announcement.body = fields.optionalString(QStringLiteral("body")).value_or(message.value_or(QString()));
    announcement.links = linksOf(row.value(QStringLiteral("links")));
    announcement.createdAt = fields.optionalString(QStringLiteral("created_at")).value_or(QString());
    announcement.isRead = mark.readAt.has_value();
    announcement.deletedAt = mark.deletedAt;
    return announcement;
}

QList<Announcement> visibleAnnouncements(const QJsonArray &rows, const QHash<QString, AnnouncementMark> &marks)
{
    const QString table = QStringLiteral("app_announcements");
    QList<Announcement> shown;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rowAt(rows, i, table);
        // This id only looks up the mark. A missing one finds the default mark, and
        // announcementFromRow then refuses the row.
        const QString id = row.value(QStringLiteral("id")).toString();
        Announcement announcement = announcementFromRow(row, i, marks.value(id));
        if (!announcement.deletedAt)
            shown.append(std::move(announcement));
    }
    return shown;
}

} // namespace varnelo
