/*
 * Shows the announcements and runs everything done to them: reading, opening, marking and
 * clearing. load() fetches the list, rebuildCards() makes the cards from it, and showPage()
 * chooses between progress, list, empty and failure. Writes go through finishWrite(), which reads
 * the list again, so the cards show what the backend reports and are not edited in place. m_busy
 * covers a write, m_loading a read and m_opening the way to the details. The coroutines can
 * outlive the screen, so they check a QPointer after waiting before they touch a member.
 */
#include "screens/notifications/notifications_screen.h"

#include "models/app_error.h"
#include "screens/notifications/announcement_card.h"
#include "screens/notifications/announcement_details_screen.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/common.h"
#include "widgets/page_frame.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCoroFuture>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace varnelo {

namespace {

constexpr int kProgressDiameter = 40;
// Indexes into m_pages, so the order must match the addWidget calls in the constructor.
enum Page { Progress, List, Empty, Failure };
const QString kNotSetUp = QStringLiteral("لم يتم إعداد الاتصال السحابي بعد.");

// An AppError carries its own message; for other exceptions what() is taken as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// Builds the four pages and starts the first read. `openAtOnce` is the id of an announcement to
// open once the list has arrived; blank means none.
NotificationsScreen::NotificationsScreen(const ScreenContext &context, const QString &openAtOnce, QWidget *parent)
    : QWidget(parent), m_context(context), m_openAtOnce(openAtOnce.trimmed()), m_pages(new QStackedWidget(this)),
      m_progress(new BusyIndicator(kProgressDiameter))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    const PageBar bar = frameAsPage(this, QStringLiteral("الإشعارات"), m_pages, [this] { Q_EMIT closeRequested(); });
    m_back = bar.back;
    m_title = bar.title;

    // The bulk actions.
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("bulkActions"));
    m_menuButton->setToolTip(QStringLiteral("خيارات"));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    m_menuButton->setIconSize(m_back->iconSize());
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menuButton);
    // The returned task is dropped here. A QCoro task starts at once and runs on without its
    // handle, so the work still finishes.
    m_markAllRead = menu->addAction(QStringLiteral("تمييز الكل كمقروء"), this, [this] { markAll(true); });
    m_markAllUnread = menu->addAction(QStringLiteral("تمييز الكل كغير مقروء"), this, [this] { markAll(false); });
    menu->addSeparator();
    m_clearAll = menu->addAction(QStringLiteral("مسح الكل"), this, &NotificationsScreen::clearAll);
    m_menuButton->setMenu(menu);
    bar.row->addWidget(m_menuButton);

    m_pages->addWidget(waitingPage(m_progress));

    const ScrollColumn list = centredScrollColumn(kColumnWidth, Spacing::m);
    m_listColumn = list.column;
    m_list = list.layout;
    m_unreadLine = new QLabel(m_listColumn);
    m_unreadLine->setObjectName(QStringLiteral("unreadCount"));
    m_list->addWidget(m_unreadLine);
    // Stays the last item of the column: rebuildCards inserts the cards just before it, which
    // keeps them at the top.
    m_list->addStretch(1);
    m_pages->addWidget(list.scroll);

    m_empty = new EmptyState(QStringLiteral(":/icons/header/notifications.svg"), QStringLiteral("لا توجد إشعارات"),
        QStringLiteral("ستظهر هنا الإعلانات والعروض الجديدة من فارنيلو."));
    m_empty->setObjectName(QStringLiteral("empty"));
    m_pages->addWidget(m_empty);

    auto *failure = new QWidget;
    failure->setObjectName(QStringLiteral("screen"));
    auto *failureLayout = new QVBoxLayout(failure);
    m_failureState = new EmptyState(
        QStringLiteral(":/icons/notifications/cloud_off.svg"), QStringLiteral("تعذر تحميل الإشعارات"), QString());
    m_failureState->setObjectName(QStringLiteral("loadFailure"));
    failureLayout->addWidget(m_failureState, 1);
    m_retry = new QPushButton(QStringLiteral("إعادة المحاولة"), failure);
    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setAutoDefault(false);
    m_retry->setCursor(Qt::PointingHandCursor);
    failureLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    m_pages->addWidget(failure);
    connect(m_retry, &QPushButton::clicked, this, &NotificationsScreen::reload);

    // The desktop's pull to refresh.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &NotificationsScreen::reload);
    connect(&m_context.theme, &ThemeController::themeChanged, this, &NotificationsScreen::applyTheme);
    applyTheme(m_context.theme.theme());
    // Puts the screen in its loading state before load() looks at it. load() runs inside the
    // constructor up to its first wait, so the widgets must all exist by now.
    showPage(true);
    load();
}

// Announcements with a blank id are left out, since the backend could not be told which one is
// meant. They still get a card.
QStringList NotificationsScreen::listedIds() const
{
    QStringList ids;
    for (const Announcement &announcement : m_announcements)
        if (!announcement.id.trimmed().isEmpty())
            ids << announcement.id;
    return ids;
}

void NotificationsScreen::updateActions()
{
    // Nothing in bulk while a write or a read is under way, or when no announcement has a usable
    // id.
    const bool usable = !m_busy && !m_loading && !listedIds().isEmpty();
    m_menuButton->setEnabled(usable);
    for (QAction *action : {m_markAllRead, m_markAllUnread, m_clearAll})
        action->setEnabled(usable);
}

void NotificationsScreen::setBusy(bool busy)
{
    m_busy = busy;
    updateActions();
}

// Picks the page from the state, in this order: loading, failure, empty, list. A failure therefore
// shows even when announcements from an earlier read are still held.
void NotificationsScreen::showPage(bool loadingNow)
{
    m_loading = loadingNow;
    if (loadingNow)
        m_pages->setCurrentIndex(Progress);
    else if (m_failure) {
        m_failureState->setTexts(QStringLiteral("تعذر تحميل الإشعارات"), *m_failure);
        m_pages->setCurrentIndex(Failure);
        // Enter tries again, unless the keys are elsewhere in the window.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || isAncestorOf(focus))
            m_retry->setFocus(Qt::OtherFocusReason);
    } else if (m_announcements.isEmpty())
        m_pages->setCurrentIndex(Empty);
    else
        m_pages->setCurrentIndex(List);
    updateActions();
}

// The entry for the refresh key and the retry button. It uses no member after the wait, so it
// needs no check that the screen still exists.
QCoro::Task<> NotificationsScreen::reload()
{
    auto reading = load();
    co_await std::move(reading);
}

// Reads the list and shows the outcome. Errors from the backend end up in m_failure and are not
// thrown on, so callers need not catch them. The latest call wins: if a second read starts while
// the first waits, the generation goes from 1 to 2, and the first finds 1 != 2 and drops its
// result.
QCoro::Task<> NotificationsScreen::load()
{
    QPointer<NotificationsScreen> self(this);
    const int generation = ++m_generation;
    // Cleared before the read, so that an old failure is not shown after a good one.
    m_failure.reset();
    // The progress fills the page only while there is nothing to show yet: a list read again
    // stays under the pointer and the keyboard.
    if (m_loading || m_pages->currentIndex() != List)
        showPage(true);
    else
        m_loading = true;
    updateActions();
    std::optional<QList<Announcement>> read;
    std::optional<QString> failure;
    if (!m_context.announcements) {
        failure = kNotSetUp;
    } else {
        try {
            auto listing = m_context.announcements->loadActiveAnnouncements();
            read = co_await std::move(listing);
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
    }
    // The screen is tested first, as m_generation may be gone with it. An overtaken read leaves
    // m_loading alone; the later one clears it.
    if (!self || generation != m_generation)
        co_return; // closed, or overtaken by a later read
    if (read) {
        m_announcements = *read;
        rebuildCards();
    } else {
        m_failure = failure;
    }
    showPage(false);
    Q_EMIT loaded();
    if (!read || m_openAtOnce.isEmpty() || m_openAtOnceTried)
        co_return;
    // Set whether or not the id is found, so a later refresh does not open the details unasked. A
    // failed read does not get this far, which leaves the attempt for a retry.
    m_openAtOnceTried = true;
    for (const Announcement &announcement : std::as_const(m_announcements)) {
        if (announcement.id != m_openAtOnce)
            continue;
        // After the current frame, once the list is on screen under the details.
        QTimer::singleShot(0, this, [this, announcement] { openAnnouncement(announcement); });
        break;
    }
}

// Replaces all the cards with new ones from m_announcements and counts the unread as it goes.
void NotificationsScreen::rebuildCards()
{
    // The card that had the focus gets it back once the list is built again.
    QString focused;
    // Looked up before the cards are hidden, because hiding a focused widget takes its focus away.
    for (AnnouncementCard *card : std::as_const(m_cards))
        if (card->hasFocus())
            focused = card->announcement().id;
    for (AnnouncementCard *card : std::as_const(m_cards)) {
        card->hide(); // out of the list at once, not only once deleted
        // Deleted later and not here, so that a card whose own handler led to this call is not
        // destroyed while that handler runs.
        card->deleteLater();
    }
    m_cards.clear();
    int unread = 0;
    const Theme theme = m_context.theme.theme();
    for (const Announcement &announcement : std::as_const(m_announcements)) {
        if (!announcement.isRead)
            ++unread;
        auto *card = new AnnouncementCard(announcement, theme, m_listColumn);
        // The handlers hold copies, so they do not depend on m_announcements, which the next read
        // replaces.
        card->onOpen = [this, announcement] { openAnnouncement(announcement); };
        card->onMarkRead = [this, id = announcement.id](bool read) { markOne(id, read); };
        // The last position belongs to the stretch. With the unread line and the stretch, count()
        // is 2 and the first card goes in at 1, the next at 2, keeping the backend's order.
        m_list->insertWidget(m_list->count() - 1, card);
        m_cards.append(card);
        if (!focused.isEmpty() && announcement.id == focused)
            card->setFocus(Qt::OtherFocusReason);
    }
    m_unreadLine->setText(QStringLiteral("%1 إشعار غير مقروء").arg(unread));
    m_unreadLine->setVisible(unread > 0);
}

// Marks the announcement read, shows its details, waits until they are closed and reads the list
// again. The announcement is taken by value because the card that passed it may be gone before the
// coroutine ends.
QCoro::Task<> NotificationsScreen::openAnnouncement(Announcement announcement)
{
    if (m_opening)
        co_return; // a second click on the way to the details
    QPointer<NotificationsScreen> self(this);
    m_opening = true;
    if (!announcement.isRead && m_context.announcements) {
        try {
            auto marking = m_context.announcements->setAnnouncementRead(announcement.id);
            co_await std::move(marking);
        } catch (const std::exception &) {
            // It opens all the same.
        }
        if (!self)
            co_return;
        // Changes only this copy, which goes to the details; the card gets its state from the read
        // after closing.
        announcement.isRead = true;
    }
    // A child of the navigator and not of this screen, so its life is not tied to the list's.
    auto *details = new AnnouncementDetailsScreen(m_context, announcement, &m_context.navigator);
    QFuture<void> closed = m_context.navigator.openPage(details);
    // Released once the page is open, not once it is closed. From here on the page itself is in
    // front of the list.
    m_opening = false;
    co_await closed;
    if (!self)
        co_return;
    auto reading = load();
    co_await std::move(reading);
}

QCoro::Task<> NotificationsScreen::markAll(bool read)
{
    // The ids are fixed before the write starts, so it covers the announcements listed at this
    // moment.
    const QStringList ids = listedIds();
    if (m_busy || ids.isEmpty() || !m_context.announcements)
        co_return;
    // Set before the write begins; finishWrite clears it.
    setBusy(true);
    auto marking = m_context.announcements->markAnnouncementsRead(ids, read);
    const QString done
        = read ? QStringLiteral("تم تعليم الإشعارات كمقروءة.") : QStringLiteral("تمت إعادة الإشعارات إلى غير مقروءة.");
    auto finishing = finishWrite(std::move(marking), QStringLiteral("تعذر تحديث الإشعارات: "), done);
    co_await std::move(finishing);
}

QCoro::Task<> NotificationsScreen::markOne(QString id, bool read)
{
    if (m_busy || id.trimmed().isEmpty() || !m_context.announcements)
        co_return;
    setBusy(true);
    auto marking = m_context.announcements->markAnnouncementsRead({id}, read);
    // No success message is passed, so marking a single announcement is silent unless it fails.
    auto finishing = finishWrite(std::move(marking), QStringLiteral("تعذر تحديث الإشعارات: "));
    co_await std::move(finishing);
}

// The shared end of every write: waits for it, reads the list again, reports, and clears the busy
// state that the caller set. `failure` is a prefix that the error's text is added to. The strings
// are taken by value, since they are needed after the waits.
QCoro::Task<> NotificationsScreen::finishWrite(QCoro::Task<> write, QString failure, QString done)
{
    QPointer<NotificationsScreen> self(this);
    try {
        co_await std::move(write);
        if (!self)
            co_return;
        // Only a write that succeeded gets here. load() keeps its own errors, so a failed read
        // shows the failure page and does not count as a failed write.
        auto reading = load();
        co_await std::move(reading);
        if (!self)
            co_return;
        if (!done.isEmpty())
            m_context.messages.showMessage(done);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_context.messages.showMessage(failure + errorText(error));
    }
    // Reached after success and failure alike; otherwise the bulk actions would stay disabled.
    if (self)
        setBusy(false);
}

QCoro::Task<> NotificationsScreen::clearAll()
{
    const QStringList ids = listedIds();
    if (m_busy || ids.isEmpty() || !m_context.announcements)
        co_return;
    QPointer<NotificationsScreen> self(this);
    // Busy already while the question is open, so that no other write can start behind it.
    // Declining has to clear it by hand, as finishWrite is not reached then.
    setBusy(true);
    auto asking = confirmAction(this, m_context.theme.theme(), QStringLiteral("مسح الإشعارات؟"),
        QStringLiteral("ستُخفى الإشعارات من حسابك فقط."), QStringLiteral("مسح الكل"));
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    // Uses the ids taken before the question, so announcements that a refresh brought in meanwhile
    // are not hidden.
    auto hiding = m_context.announcements->deleteAnnouncementsForUser(ids);
    auto finishing = finishWrite(std::move(hiding), QStringLiteral("تعذر مسح الإشعارات: "));
    co_await std::move(finishing);
}

void NotificationsScreen::applyTheme(const Theme &theme)
{
    QColor tonal = theme.primary;
    tonal.setAlphaF(0.12);
    QColor tonalHover = theme.primary;
    tonalHover.setAlphaF(0.2);
    // %2 stands in two places and one argument fills both. The menu indicator is removed because
    // the button has its own icon.
    setStyleSheet(QStringLiteral("QPushButton#retry { background: %1; color: %2; border: 1.5px solid transparent;"
                                 " border-radius: %3px; min-height: 40px; padding: 0 20px; font-weight: bold; }"
                                 "QPushButton#retry:hover { background: %4; }"
                                 "QPushButton#retry:focus { border-color: %2; }"
                                 "QToolButton#bulkActions::menu-indicator { image: none; width: 0; }")
                      .arg(tonal.name(QColor::HexArgb), theme.primaryInk.name())
                      .arg(Radius::button)
                      .arg(tonalHover.name(QColor::HexArgb)));
    m_back->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/back.svg"), theme.onSurface));
    m_menuButton->setIcon(tintedIcon(QStringLiteral(":/icons/notifications/more.svg"), theme.onSurface));
    m_title->setFont(theme.font(TypeScale::headline, true));
    m_progress->setColor(theme.primary);
    m_unreadLine->setFont(theme.font(TypeScale::label, true));
    m_unreadLine->setStyleSheet(QStringLiteral("color: %1; padding: 0 4px;").arg(theme.primaryInk.name()));
    m_retry->setFont(theme.font(TypeScale::label, true));
    m_empty->applyTheme(theme);
    m_failureState->applyTheme(theme);
    // Each card keeps its own copy of the theme, so it has to be handed the new one; its height
    // may change with the fonts.
    for (AnnouncementCard *card : std::as_const(m_cards))
        card->applyTheme(theme);
}

} // namespace varnelo
