#pragma once

#include "app_state/announcement_backend.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class AnnouncementCard;
class BusyIndicator;
class EmptyState;
struct Theme;

// The service's announcements for the signed-in user, newest first, pushed from the header's bell,
// an `app://notifications` link or a desktop notification (which names one announcement to open
// at once). The menu marks all read or unread and clears all (hidden for this user only). It reads
// the list on opening, from the failure's retry button, from F5 and after a details page closes.
// Back, Esc and Alt+Left close it.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 720;

    // `openAtOnce`: an announcement to open as soon as the first list holding it is read (empty
    // for none); tried once.
    NotificationsScreen(const ScreenContext &context, const QString &openAtOnce, QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const QList<Announcement> &announcements() const { return m_announcements; }
    const std::optional<QString> &loadFailure() const { return m_failure; }
    QList<AnnouncementCard *> cards() const { return m_cards; }
    // The bulk actions of the menu, enabled while something is listed and nothing runs.
    QAction *markAllReadAction() const { return m_markAllRead; }
    QAction *markAllUnreadAction() const { return m_markAllUnread; }
    QAction *clearAllAction() const { return m_clearAll; }

    QCoro::Task<> reload();
    QCoro::Task<> markAll(bool read);
    QCoro::Task<> clearAll();
    QCoro::Task<> markOne(QString id, bool read);
    // Marks it read when it is not, shows its details and reads the list again once they close.
    QCoro::Task<> openAnnouncement(Announcement announcement);

Q_SIGNALS:
    void closeRequested();
    // A list was read (or failed to be): tests and shots wait for it.
    void loaded();

private:
    void showPage(bool loadingNow);
    void rebuildCards();
    void applyTheme(const Theme &theme);
    void setBusy(bool busy);
    void updateActions();
    QStringList listedIds() const;
    QCoro::Task<> load();
    // Awaits a write of the marks begun by the caller (busy), reads the list again and ends the
    // busy state; it says `done` (when given), or `failure` and the error's text.
    QCoro::Task<> finishWrite(QCoro::Task<> write, QString failure, QString done = {});

    const ScreenContext m_context;
    QString m_openAtOnce;
    bool m_openAtOnceTried = false;
    bool m_loading = true;
    bool m_busy = false;
    bool m_opening = false;
    int m_generation = 0;
    QList<Announcement> m_announcements;
    std::optional<QString> m_failure;

    QToolButton *m_back;
    QLabel *m_title;
    QToolButton *m_menuButton;
    QAction *m_markAllRead;
    QAction *m_markAllUnread;
    QAction *m_clearAll;
    QStackedWidget *m_pages; // progress, list, empty, failure
    BusyIndicator *m_progress;
    QWidget *m_listColumn;
    QVBoxLayout *m_list;
    QLabel *m_unreadLine;
    QList<AnnouncementCard *> m_cards;
    EmptyState *m_empty;
    EmptyState *m_failureState;
    QPushButton *m_retry;
};

} // namespace varnelo
