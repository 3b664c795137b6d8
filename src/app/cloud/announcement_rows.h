#pragma once

#include "app_state/announcement_backend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace varnelo {

// A user's own mark on one announcement, as `user_announcement_reads` holds it.
struct AnnouncementMark {
    std::optional<QString> readAt;
    std::optional<QString> deletedAt;
};

// The rows of the backend's replies, each field checked: a missing id or a value of the wrong
// type is refused with a FormatError naming the table, the row and the field.

// The user's marks by announcement id.
QHash<QString, AnnouncementMark> announcementMarksFromRows(const QJsonArray &rows);
// One `app_announcements` row with the user's mark on it (none: unread, not hidden).
Announcement announcementFromRow(const QJsonObject &row, int index, const AnnouncementMark &mark);
// The rows in their order, without those the user hid.
QList<Announcement> visibleAnnouncements(const QJsonArray &rows, const QHash<QString, AnnouncementMark> &marks);

} // namespace varnelo
