/*
 * Serves announcement calls from fields a test fills in beforehand. Rows and the user's marks are
 * kept apart: the mark writes change only `marks`, and listed() joins the two anew for both the
 * list and the unread count. A write therefore shows up in the next load, with no change signal,
 * since the subscription calls do nothing here.
 */
#pragma once

#include "app_state/announcement_backend.h"
#include "models/app_error.h"

#include <QHash>

namespace varnelo::test {

// The service's announcements in memory for one signed-in user: rows, the user's marks, popups
// waiting to be handed out once, and failures to play. It counts what it was asked.
struct FakeAnnouncementBackend final : AnnouncementBackend {
    struct Mark {
        bool read = false;
        bool hidden = false;
    };
    std::optional<QString> user = QStringLiteral("user-1");
    QList<Announcement> rows; // newest first, without marks
    QHash<QString, Mark> marks;
    QList<QVariantMap> popups;
    std::optional<QString> failLoad; // the load's error text
    std::optional<QString> failWrite; // the mark writes' error text
    std::optional<int> failCount; // set: the count fails
    int loads = 0, popupAsks = 0, counts = 0;
    QStringList readOne; // ids of setAnnouncementRead, in order

    // Appends, so add the newest announcement first to keep the order of `rows`. The returned
    // reference is for adjusting the row at once; a later add() may move the rows and leave it
    // dangling.
    Announcement &add(QString id, QString title, QString summary = {}, QString body = {})
    {
        Announcement announcement;
        announcement.id = std::move(id);
        announcement.title = std::move(title);
        announcement.summary = std::move(summary);
        announcement.body = std::move(body);
        announcement.createdAt = QStringLiteral("2026-03-05T10:00:00Z");
        rows.append(announcement);
        return rows.last();
    }
    QList<Announcement> listed() const
    {
        QList<Announcement> shown;
        if (!user)
            return shown;
        // Works on a copy, so the stored row stays without marks. An id with no mark gets the
        // default one, unread and shown. With rows a, b, c, where a is read and b hidden, the
        // result is a and c, and the unread count is 1.
        for (Announcement announcement : rows) {
            const Mark mark = marks.value(announcement.id);
            if (mark.hidden)
                continue;
            announcement.isRead = mark.read;
            shown.append(announcement);
        }
        return shown;
    }

    std::optional<QString> cloudUserId() const override { return user; }
    QCoro::Task<QList<Announcement>> loadActiveAnnouncements() override
    {
        // Counted before the failure check, so failed loads are included.
        ++loads;
        if (failLoad)
            throw AppError(*failLoad);
        co_return listed();
    }
    QCoro::Task<int> loadUnreadAnnouncementCount() override
    {
        ++counts;
        if (failCount)
            throw AppError(QStringLiteral("لا عدد."));
        int unread = 0;
        for (const Announcement &announcement : listed())
            unread += announcement.isRead ? 0 : 1;
        co_return unread;
    }
    QCoro::Task<> setAnnouncementRead(QString id) override
    {
        // Noted before the failure check, so a refused write is listed here too while its mark
        // stays as it was.
        readOne.append(id);
        if (failWrite)
            throw AppError(*failWrite);
        marks[id] = {true, false};
        co_return;
    }
    QCoro::Task<> markAnnouncementsRead(QStringList ids, bool read) override
    {
        if (failWrite)
            throw AppError(*failWrite);
        for (const QString &id : ids)
            marks[id] = {read, false};
        co_return;
    }
    QCoro::Task<> deleteAnnouncementsForUser(QStringList ids) override
    {
        if (failWrite)
            throw AppError(*failWrite);
        // The row itself stays in `rows`; listed() skips it because of the hidden flag.
        for (const QString &id : ids)
            marks[id] = {true, true};
        co_return;
    }
    QCoro::Task<std::optional<QVariantMap>> consumeAppPopup() override
    {
        ++popupAsks;
        std::optional<QVariantMap> popup;
        // With no user the queue is left untouched.
        if (user && !popups.isEmpty())
            popup = popups.takeFirst();
        co_return popup;
    }
    void subscribeToAnnouncementChanges(QString, std::function<void()>) override { }
    void removeAnnouncementSubscription() override { }
};

} // namespace varnelo::test
