/*
 * Frames the four main tabs with a side rail or a bottom bar, depending on the width, and a header
 * whose parts change with the tab. The selected tab and the search text live in the app state:
 * clicks write there, and its change signal leads to rebuild(), which sets widgets from it. The
 * first showing starts the periodic work: messages, unread count and release check. Dialogs and
 * pages are awaited in coroutines, so the shell is held by a guarded pointer and tested after a
 * wait before it is used again.
 */
#include "screens/home_shell.h"

#include "app_state/announcement_backend.h"
#include "app_state/app_state.h"
#include "models/app_error.h"
#include "platform/reduced_motion.h"
#include "platform/url_launcher.h"
#include "screens/accounts_screen.h"
#include "screens/ai/ai_assistant_sheet.h"
#include "screens/home_prompts.h"
#include "screens/notebook_list_screen.h"
#include "screens/release_prompts.h"
#include "screens/reports_screen.h"
#include "screens/settings_screen.h"
#include "screens/store_print_settings.h"
#include "ui/accessibility.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/animated_header_icon_button.h"
#include "widgets/cloud_sync_header_icon.h"
#include "widgets/common.h"
#include "widgets/notifications_header_button.h"
#include "widgets/profile_header.h"
#include "widgets/public_popup_dialog.h"
#include "widgets/record_form_dialog.h"

#include <QApplication>
#include <QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

struct TabText {
    const char16_t *label;
    const char *icon;
};

// The position here is the tab number used throughout: by the app state, the buttons of both bars
// and the pages of the stack. Moving an entry means moving its page and the tests on 0, 1 and 3 as
// well.
const TabText kTabs[] = {
    {u"الدفاتر", ":/icons/tabs/notebooks.svg"},
    {u"الحسابات", ":/icons/tabs/accounts.svg"},
    {u"التقارير", ":/icons/tabs/reports.svg"},
    {u"الإعدادات", ":/icons/tabs/settings.svg"},
};
const QString kSearchHint = QStringLiteral("ابحث عن دفتر أو عميل أو معلومة");
constexpr int kLogoSize = 52;
constexpr int kRailItemHeight = 64;
constexpr int kCloudIconSize = 30;
constexpr int kCloudButtonPadding = 7;

// Both bars use this, so a tab has two buttons. Exclusive checking is off because rebuild() sets
// the checked state of both from the app state.
QToolButton *tabButton(int index, Qt::ToolButtonStyle style, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QString::fromUtf16(kTabs[index].label));
    button->setToolButtonStyle(style);
    button->setCheckable(true);
    button->setAutoExclusive(false);
    exposeAsTab(button);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(kRailItemHeight - 8);
    return button;
}

} // namespace

HomeShell::HomeShell(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_rail(new QWidget(this)), m_bottomBar(new QWidget(this)),
      m_railLogo(new QLabel(m_rail)), m_railName(new QLabel(QStringLiteral("فارنيلو"), m_rail)),
      m_railAdd(new QToolButton(m_rail)), m_title(new QLabel(this)), m_searchField(new QLineEdit(this)),
      m_searchButton(new AnimatedHeaderIconButton(this)), m_searchClose(new QToolButton(this)),
      m_searchBox(new QWidget(this)), m_storeButton(new AnimatedHeaderIconButton(this)),
      m_tabs(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);

    // Rail: logo, divider, the four tabs, free space, the product name.
    m_rail->setObjectName(QStringLiteral("rail"));
    m_rail->setAttribute(Qt::WA_StyledBackground);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    m_rail->setFixedWidth(kRailWidth);
    auto *rail = new QVBoxLayout(m_rail);
    rail->setContentsMargins(Spacing::s, Spacing::l, Spacing::s, Spacing::m);
    rail->setSpacing(6);
    m_railLogo->setFixedSize(kLogoSize, kLogoSize);
    rail->addWidget(m_railLogo, 0, Qt::AlignHCenter);
    rail->addSpacing(8);
    m_railAdd->setObjectName(QStringLiteral("railAdd"));
    m_railAdd->setFixedSize(52, 52);
    m_railAdd->setIconSize(QSize(26, 26));
    rail->addWidget(m_railAdd, 0, Qt::AlignHCenter);
    connect(m_railAdd, &QToolButton::clicked, this, &HomeShell::quickAdd);
    rail->addSpacing(6);
    m_railAssistant = new AiAssistantButton(kRailAssistantSize, m_rail);
    rail->addWidget(m_railAssistant, 0, Qt::AlignHCenter);
    connect(m_railAssistant, &AiAssistantButton::clicked, this, &HomeShell::openAssistant);
    auto *divider = new QWidget(m_rail);
    divider->setObjectName(QStringLiteral("railDivider"));
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedSize(kRailWidth - 2 * Spacing::l, 1);
    rail->addWidget(divider, 0, Qt::AlignHCenter);
    rail->addSpacing(4);
    for (int i = 0; i < 4; ++i) {
        m_railItems.append(tabButton(i, Qt::ToolButtonTextUnderIcon, m_rail));
        rail->addWidget(m_railItems.last());
    }
    rail->addStretch();
    m_railName->setAlignment(Qt::AlignCenter);
    rail->addWidget(m_railName);

    // Bottom bar: the same four items.
    m_bottomBar->setFixedHeight(kBottomBarHeight);
    auto *bar = new QHBoxLayout(m_bottomBar);
    bar->setContentsMargins(8, 2, 8, 2);
    for (int i = 0; i < 4; ++i) {
        m_barItems.append(tabButton(i, Qt::ToolButtonTextUnderIcon, m_bottomBar));
        m_barItems.last()->setMinimumHeight(kBottomBarHeight - 6);
        bar->addWidget(m_barItems.last());
        // After the second of four items, so two stay on either side of the middle, where
        // placeBarAssistant() puts the button.
        if (i == 1)
            bar->addSpacing(kBarAssistantSize + Spacing::l); // the notch of the assistant button
    }
    // The bar's background is painted in eventFilter(), as a style sheet alone could not leave the
    // notch open.
    m_bottomBar->installEventFilter(this);
    // A child of the shell and not of the bar: it rises above the bar's top edge, where a child of
    // the bar would be clipped.
    m_barAssistant = new AiAssistantButton(kBarAssistantSize, this);
    connect(m_barAssistant, &AiAssistantButton::clicked, this, &HomeShell::openAssistant);
    for (int i = 0; i < 4; ++i) {
        connect(m_railItems[i], &QToolButton::clicked, this, [this, i] { selectTab(i); });
        connect(m_barItems[i], &QToolButton::clicked, this, [this, i] { selectTab(i); });
    }

    // Header: the title, or the search field on the notebooks and accounts tabs.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 8);
    auto *searchLayout = new QHBoxLayout(m_searchBox);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    m_searchField->setPlaceholderText(kSearchHint);
    m_searchField->setClearButtonEnabled(false);
    m_searchIcon = m_searchField->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_searchClose->setToolTip(QStringLiteral("إنهاء البحث"));
    searchLayout->addWidget(m_searchField, 1);
    searchLayout->addWidget(m_searchClose);
    m_profileHeader = new ProfileHeader(m_context.profiles, m_context.theme.theme(), this);
    connect(m_profileHeader, &ProfileHeader::clicked, this, &HomeShell::openProfile);
    header->addWidget(m_profileHeader, 1, Qt::AlignLeading | Qt::AlignVCenter);
    header->addWidget(m_title, 1);
    header->addWidget(m_searchBox, 1);
    header->addWidget(m_searchButton);
    m_searchButton->setToolTip(QStringLiteral("بحث"));
    m_searchButton->setIconSize(QSize(24, 24));
    connect(m_searchButton, &QToolButton::clicked, this, &HomeShell::openSearch);
    header->addWidget(m_storeButton);
    m_storeButton->setObjectName(QStringLiteral("storePrintSettings"));
    m_storeButton->setToolTip(QStringLiteral("بيانات المتجر للطباعة"));
    m_storeButton->setAccessibleName(m_storeButton->toolTip());
    m_storeButton->setIconSize(QSize(24, 24));
    connect(m_storeButton, &QToolButton::clicked, this, [this] { openStorePrintSettings(m_context, this); });
    // The cloud copy's button, on every tab: the icon is laid over it and lets the clicks through.
    m_cloudButton = new QToolButton(this);
    m_cloudButton->setObjectName(QStringLiteral("cloudSync"));
    m_cloudButton->setToolTip(QStringLiteral("النسخة السحابية"));
    m_cloudButton->setAccessibleName(m_cloudButton->toolTip());
    m_cloudButton->setFixedSize(kCloudIconSize + 2 * kCloudButtonPadding, kCloudIconSize + 2 * kCloudButtonPadding);
    m_cloudIcon = new CloudSyncHeaderIcon(kCloudIconSize, false, m_cloudButton);
    m_cloudIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *cloudLayout = new QHBoxLayout(m_cloudButton);
    cloudLayout->setContentsMargins(0, 0, 0, 0);
    cloudLayout->addWidget(m_cloudIcon, 0, Qt::AlignCenter);
    header->addWidget(m_cloudButton);
    connect(m_cloudButton, &QToolButton::clicked, this, &HomeShell::openCloudSync);
    // The bell with the unread count, on every tab.
    m_notificationsButton = new NotificationsHeaderButton(this);
    m_notificationsButton->setIconSize(QSize(kCloudIconSize, kCloudIconSize));
    m_notificationsButton->setFixedSize(m_cloudButton->size());
    header->addWidget(m_notificationsButton);
    connect(m_notificationsButton, &QToolButton::clicked, this, [this] { openNotifications(); });
    // Only set up here; start() sets it running once the shell has been shown.
    m_messageTimer = new QTimer(this);
    m_messageTimer->setObjectName(QStringLiteral("messageCheck"));
    m_messageTimer->setInterval(kMessageCheckMs);
    connect(m_messageTimer, &QTimer::timeout, this, &HomeShell::checkMessages);
    connect(m_messageTimer, &QTimer::timeout, this, &HomeShell::refreshUnreadCount);
    // Coming back to the foreground runs the release check.
    m_applicationState = QGuiApplication::applicationState();
    // The state just read is what followApplication() compares with, so the first signal counts as
    // a change only if the state really differs.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &HomeShell::followApplication);
    connect(&m_context.state.cloudSync(), &CloudSync::changed, this, &HomeShell::followCloudSync);
    followCloudSync();
    connect(m_searchClose, &QToolButton::clicked, this, &HomeShell::closeSearch);
    // textEdited reports typing but not setText() or clear(). Text that rebuild() copies from the
    // state into the field therefore does not come back here as a new change.
    connect(m_searchField, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_context.state.setSearchText(text); });

    // Pages are added in the order of kTabs, because showTabContent() uses the tab number as the
    // stack index.
    for (int i = 0; i < 4; ++i) {
        if (i == 0) {
            m_tabs->addWidget(new NotebookListScreen(
                m_context, [this] { addNotebook(); }, m_tabs));
            continue;
        }
        if (i == 1) {
            m_tabs->addWidget(new AccountsScreen(m_context, m_tabs));
            continue;
        }
        if (i == 2) {
            m_tabs->addWidget(new ReportsScreen(m_context, m_tabs));
            continue;
        }
        m_tabs->addWidget(new SettingsScreen(m_context, m_tabs));
    }

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(m_tabs, 1);
    column->addWidget(m_bottomBar);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_rail); // the start side: the right, in right to left
    root->addLayout(column, 1);

    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (m_context.state.tab() == 0 || m_context.state.tab() == 1)
            openSearch();
    });

    auto *add = new QShortcut(QKeySequence::New, this);
    add->setContext(Qt::WidgetWithChildrenShortcut);
    connect(add, &QShortcut::activated, this, &HomeShell::quickAdd);

    // Has to exist before the first rebuild() below, which asks it about the first-account prompt.
    m_prompts = new HomePrompts(m_context, this, [this] { return inFront(); });
    connect(&m_context.state, &AppState::changed, this, &HomeShell::rebuild);
    updateLayoutMode();
    connect(&m_context.theme, &ThemeController::themeChanged, this, &HomeShell::applyTheme);
    rebuild();
}

// Exactly kWideLayoutWidth already counts as wide. The rail, the bottom bar and the choice of
// assistant button all follow this one test.
bool HomeShell::wideLayout() const
{
    return width() >= kWideLayoutWidth;
}

QWidget *HomeShell::tabScreen(int index) const
{
    return m_tabs->widget(index);
}

// Called again on each resize. Exactly one of rail and bottom bar is visible, and the floating
// assistant button goes with the bar.
void HomeShell::updateLayoutMode()
{
    const bool wide = wideLayout();
    m_rail->setVisible(wide);
    m_bottomBar->setVisible(!wide);
    m_barAssistant->setVisible(!wide);
    placeBarAssistant();
}

AiAssistantButton *HomeShell::assistantButton() const
{
    return wideLayout() ? m_railAssistant : m_barAssistant;
}

// Places the button by hand, as it is in no layout. Its centre lies Spacing::xs below the bar's
// top edge, so nearly half of it stands above the bar; raising it keeps it over the bar and the
// page.
void HomeShell::placeBarAssistant()
{
    const QSize size = m_barAssistant->size();
    const int centreY = height() - kBottomBarHeight + Spacing::xs;
    m_barAssistant->move((width() - size.width()) / 2, centreY - size.height() / 2);
    m_barAssistant->raise();
}

// Takes over the painting of the bottom bar. Returning true stops the bar's own paint event, which
// would otherwise fill the notch again; other events go on as usual. The bar's buttons are widgets
// of their own and still paint themselves.
bool HomeShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_bottomBar || event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    // The bar's ground with a round notch under the assistant button, a little wider than it.
    QPainter painter(m_bottomBar);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRect(m_bottomBar->rect());
    // The button's geometry is in the shell's coordinates, the painter's in the bar's, so the
    // bar's position is taken off.
    const QPoint centre = m_barAssistant->geometry().center() - m_bottomBar->pos();
    // Half the button plus Spacing::s, which leaves a ring of that width around it.
    const double radius = kBarAssistantSize / 2.0 + Spacing::s;
    QPainterPath notch;
    notch.addEllipse(QPointF(centre), radius, radius);
    painter.fillPath(ground.subtracted(notch), m_context.theme.theme().surface);
    return true;
}

void HomeShell::openAssistant()
{
    showAiAssistant(m_context);
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget is shown again after being hidden or minimised; the flag keeps the start to the
    // first time.
    if (m_started)
        return;
    m_started = true;
    // After the frame being painted now.
    QTimer::singleShot(0, this, &HomeShell::start);
}

// Runs a first round at once, as the timer's own first one comes a full interval later. The timer
// repeats the message check and the unread count; the release check is repeated on return to the
// foreground instead.
void HomeShell::start()
{
    Q_EMIT started();
    m_profileHeader->reload();
    checkMessages();
    refreshUnreadCount();
    checkForRelease();
    m_messageTimer->start();
}

// The state is read when the event loop comes round, not when the signal arrives. A quick change
// from active to inactive and back within one pass thus ends where it began, and no release check
// runs.
void HomeShell::followApplication()
{
    QTimer::singleShot(0, this, [this] {
        const Qt::ApplicationState now = QGuiApplication::applicationState();
        if (now == m_applicationState)
            return;
        m_applicationState = now;
        if (now == Qt::ApplicationActive)
            applicationResumed();
        else
            m_inForeground = false;
    });
}

void HomeShell::applicationResumed()
{
    m_inForeground = true;
    checkForRelease();
}

void HomeShell::checkForRelease()
{
    if (!m_context.releases)
        return;
    // Made at the first check and reused by later ones; as a child it goes with the shell.
    if (!m_releasePrompts)
        m_releasePrompts = new ScreenReleasePrompts(m_context, *m_context.releases, this);
    m_context.releases->service.check(m_releasePrompts);
}

// Opens the page, waits until it is closed and then counts again, since messages may have been
// read there. `openAtOnce` is passed on to the route unchanged.
QCoro::Task<> HomeShell::openNotifications(QString openAtOnce)
{
    if (!m_context.routes.notifications)
        co_return;
    QPointer<HomeShell> self(this);
    QFuture<void> closed = m_context.navigator.openPage(m_context.routes.notifications(openAtOnce));
    co_await closed;
    if (!self)
        co_return;
    auto counting = refreshUnreadCount();
    co_await std::move(counting);
}

QCoro::Task<> HomeShell::refreshUnreadCount()
{
    AnnouncementBackend *backend = m_context.announcements;
    if (!backend)
        co_return;
    // Signed out is a known answer, so the badge is cleared. A failed count further down says
    // nothing, and the number last shown stays.
    if (!backend->cloudUserId()) {
        m_notificationsButton->setCount(0);
        co_return;
    }
    QPointer<HomeShell> self(this);
    int count = 0;
    try {
        auto counting = backend->loadUnreadAnnouncementCount();
        count = co_await std::move(counting);
    } catch (const std::exception &) {
        co_return; // the next round tries again
    }
    if (self)
        m_notificationsButton->setCount(count);
}

// All of it has to hold at once: a visible shell in the active window, no page above it, and no
// modal dialog or popup open. The prompts use the same test through the function given to them.
bool HomeShell::inFront() const
{
    return isVisible() && window()->isActiveWindow() && m_context.navigator.homeIsTop()
        && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool HomeShell::messageCheckAllowed() const
{
    // Only over the shell itself, in front, with nobody signed out, no dialog or page above and no
    // store prompt on its way.
    return !m_messageCheckRunning && m_context.announcements && m_context.announcements->cloudUserId() && inFront()
        && !m_prompts->firstAccountPromptActive();
}

QCoro::Task<> HomeShell::openProfile()
{
    if (!m_context.profiles || !m_context.routes.profile)
        co_return;
    QPointer<HomeShell> self(this);
    // The future finishes when the page closes. The header is reloaded then, as the profile may
    // have been edited.
    QFuture<void> closed = m_context.navigator.openPage(m_context.routes.profile());
    co_await closed;
    if (self)
        m_profileHeader->reload();
}

// One round of the message check: a popup from the service if there is one, otherwise the contact
// question, so a single round does not put up both.
QCoro::Task<> HomeShell::checkMessages()
{
    if (!messageCheckAllowed())
        co_return;
    QPointer<HomeShell> self(this);
    // Stays up for the whole round, dialogs included. A timer tick that arrives while a popup is
    // still open is turned away by messageCheckAllowed().
    m_messageCheckRunning = true;
    std::optional<QVariantMap> popup;
    try {
        auto consuming = m_context.announcements->consumeAppPopup();
        popup = co_await std::move(consuming);
    } catch (const std::exception &) {
        // Silent: the next round asks again.
    }
    // After a failure `popup` is still empty, so the round goes on to the contact question just as
    // when the service had no message.
    if (!self)
        co_return;
    if (!popup) {
        // No message of the service this round: the daily question for the WhatsApp number.
        auto checking = m_prompts->runContactCheck();
        // Awaited rather than just started, so that its dialog counts as part of the running
        // round.
        co_await std::move(checking);
        if (self)
            m_messageCheckRunning = false;
        co_return;
    }
    auto showing = showPublicPopup(this, m_context.theme.theme(), popupMessageFrom(*popup));
    const std::optional<QString> link = co_await std::move(showing);
    if (!self)
        co_return;
    // The round ends with the popup, before the link is followed: what the link opens is not part
    // of the check.
    m_messageCheckRunning = false;
    if (link && !link->trimmed().isEmpty())
        openLink(*link);
}

void HomeShell::followCloudSync()
{
    m_cloudIcon->setAnimate(m_context.state.cloudSync().status() == QLatin1String("syncing"));
}

void HomeShell::openCloudSync()
{
    if (m_context.routes.cloudSync)
        m_context.navigator.openPage(m_context.routes.cloudSync());
}

// The text is emptied even when the field is closed, and before the tab changes, so the tab that
// comes in does not start out filtered by the old search.
void HomeShell::selectTab(int index)
{
    if (m_searchOpen)
        closeSearch();
    m_context.state.setSearchText(QString());
    m_context.state.setTab(index);
}

void HomeShell::openSearch()
{
    if (!m_searchOpen) {
        m_searchOpen = true;
        // Makes the field visible, without which it could not take the focus. If the search is
        // already open, the call just brings the focus back to it.
        rebuild();
    }
    // Focused once the field is on screen.
    QTimer::singleShot(0, m_searchField, [field = m_searchField] { field->setFocus(Qt::ShortcutFocusReason); });
    m_searchField->setFocus(Qt::ShortcutFocusReason);
}

// The flag goes down first, because setting the search text may lead to rebuild() through the
// state's signal, and that has to see the search as closed. Clearing the field does not reach the
// state by itself, so its text is emptied separately.
void HomeShell::closeSearch()
{
    m_searchOpen = false;
    m_searchField->clear();
    m_searchField->clearFocus();
    m_context.state.setSearchText(QString());
    rebuild();
}

void HomeShell::showTabContent(int index)
{
    if (index == m_shownTab)
        return;
    // No fade for the first tab, when m_shownTab is still negative, nor for a hidden shell or a
    // user who asked for less motion.
    const bool animate = m_shownTab >= 0 && !prefersReducedMotion() && isVisible();
    m_shownTab = index;
    m_tabs->setCurrentIndex(index);
    if (!animate)
        return;
    // The tab that comes in fades in over the one that leaves.
    auto *effect = new QGraphicsOpacityEffect(m_tabs->currentWidget());
    // The widget owns the effect and the effect owns the animation. Setting another effect or none
    // deletes both, so quick changes of tab leave no old fades behind.
    m_tabs->currentWidget()->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kCrossFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, effect,
        [widget = m_tabs->currentWidget()] { widget->setGraphicsEffect(nullptr); });
    fade->start();
}

// Brings the widgets in line with the app state. It runs on any change of the state, each typed
// letter included, so the costly parts are behind tests: the page switch, writing into the field
// and the styling.
void HomeShell::rebuild()
{
    const int tab = m_context.state.tab();
    const bool searchable = tab == 0 || tab == 1;
    // Done by hand and not through closeSearch(), which would write to the state and call
    // rebuild() again from within itself.
    if (!searchable && m_searchOpen) {
        m_searchOpen = false;
        m_searchField->clear();
    }
    for (int i = 0; i < 4; ++i) {
        m_railItems[i]->setChecked(i == tab);
        m_barItems[i]->setChecked(i == tab);
    }
    m_railAdd->setToolTip(tab == 1 ? QStringLiteral("إضافة عميل") : QStringLiteral("إنشاء دفتر جديد"));
    m_title->setText(QString::fromUtf16(kTabs[tab].label));
    // Title, profile header and search box share one place and exclude one another: the profile
    // header on the first tab, the title on the others, and the search box instead of either while
    // a search is open.
    m_title->setVisible(!m_searchOpen && tab != 0);
    m_profileHeader->setVisible(!m_searchOpen && tab == 0);
    m_searchBox->setVisible(m_searchOpen && searchable);
    m_searchButton->setVisible(searchable && !m_searchOpen);
    m_storeButton->setVisible(tab == 3);
    // Written only when it differs: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the text.
    if (m_searchField->text() != m_context.state.searchText() && m_searchOpen)
        m_searchField->setText(m_context.state.searchText());
    showTabContent(tab);
    // Before the start there is nothing to follow; start() loads the header itself.
    if (m_started)
        m_profileHeader->followUser();
    m_prompts->considerFirstAccountPrompt();
    // The bars' icons show the selected tab: redrawn when it changed, not on every keystroke.
    if (m_styledTab != tab) {
        m_styledTab = tab;
        applyTheme(m_context.theme.theme());
    }
}

// Reads the selected tab from the state as well as the colours from `theme`, so it is needed after
// a change of either. The icons are tinted pictures and do not follow the style sheet's colours;
// they are made anew here.
void HomeShell::applyTheme(const Theme &theme)
{
    // The tint's opacity survives only in the HexArgb form of the name used below; the plain form
    // drops it and would give a solid primary ground.
    QColor selectedBackground = theme.primary;
    selectedBackground.setAlphaF(0.12);
    const QString item
        = QStringLiteral("QToolButton { color: %1; border-radius: %4px; padding: 6px 2px; }"
                         "QToolButton:checked { color: %2; background: %3; font-weight: bold; }")
              .arg(theme.hint.name(QColor::HexArgb), theme.primaryInk.name(), selectedBackground.name(QColor::HexArgb))
              .arg(Radius::field);
    const QString bars
        = QStringLiteral("QWidget#rail, QWidget#bottomBar { background: %1; } QWidget#railDivider { background: %2; }")
              .arg(theme.surface.name(), theme.divider.name());
    // Both bars get the same sheet, rules for the other one included; the object names pick out
    // what applies.
    m_rail->setStyleSheet(bars + item);
    m_bottomBar->setStyleSheet(bars + item);
    for (int i = 0; i < 4; ++i) {
        const QColor color = i == m_context.state.tab() ? theme.primary : theme.hint;
        for (QToolButton *button : {m_railItems[i], m_barItems[i]}) {
            button->setIcon(tintedIcon(QString::fromLatin1(kTabs[i].icon), color));
            button->setFont(theme.font(TypeScale::small, i == m_context.state.tab()));
        }
    }
    // Drawn at 104 by 104 pixels and marked with a ratio of 2, so it takes up 52 by 52 and stays
    // sharp on dense screens.
    QPixmap logo(kLogoSize * 2, kLogoSize * 2);
    logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed and handed to the label.
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/branding/varnelo_logo.svg")).render(&painter);
    }
    logo.setDevicePixelRatio(2);
    m_railLogo->setPixmap(logo);
    m_railAdd->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/add.svg"), theme.onPrimary));
    m_railAssistant->setPrimary(theme.primary);
    m_barAssistant->setPrimary(theme.primary);
    // On its primary ground the focus ring is drawn in the text colour, which stands out from both.
    m_railAdd->setStyleSheet(QStringLiteral("QToolButton#railAdd { background: %1; border-radius: %2px; }"
                                            "QToolButton#railAdd:focus { border: 2px solid %3; }")
                                 .arg(theme.primary.name())
                                 .arg(Radius::tile)
                                 .arg(theme.onSurface.name()));
    m_railName->setFont(theme.font(TypeScale::micro));
    m_railName->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    m_title->setFont(theme.font(TypeScale::displayLarge, true));
    m_profileHeader->applyTheme(theme);
    m_searchButton->setIcon(tintedIcon(QStringLiteral(":/icons/header/search.svg"), theme.onSurface));
    m_storeButton->setIcon(tintedIcon(QStringLiteral(":/icons/header/store.svg"), theme.onSurface, 48, 0.86));
    m_cloudIcon->setColor(theme.onSurface);
    m_notificationsButton->setIcon(
        tintedIcon(QStringLiteral(":/icons/header/notifications.svg"), theme.onSurface, 48, 0.78));
    m_notificationsButton->setBadgeLook(theme.error, theme.onError, theme.font(TypeScale::micro, true));
    m_searchClose->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/close.svg"), theme.onSurface));
    m_searchIcon->setIcon(tintedIcon(QStringLiteral(":/icons/header/search.svg"), theme.hint));
}

// Starts from the program's usual link targets and replaces two of them with the shell's own ways,
// for tabs and for the notifications page.
void HomeShell::openLink(const QString &link)
{
    ActionLinkTarget target = programLinkTarget(m_context);
    // Pages above the shell are closed first; otherwise the tab would change unseen beneath them.
    target.showTab = [this](int tab) {
        m_context.navigator.popToHome();
        selectTab(tab);
    };
    // The bell's page read from here refreshes the badge when it closes.
    target.openScreen = [this, screens = target.openScreen](const QString &host) {
        // `screens` is a copy of the handler taken before it is replaced, so other hosts still
        // reach it and this function does not call itself.
        if (host != QLatin1String("notifications"))
            return screens(host);
        // Not awaited: the coroutine runs on by itself, and true reports the link as handled
        // straight away.
        openNotifications();
        return true;
    };
    openActionLink(target, link);
}

} // namespace varnelo

namespace varnelo {

// Shared by the rail's add button and the shortcut for a new item. The accounts tab adds a
// customer; the other three add a notebook, matching the tooltip that rebuild() sets.
QCoro::Task<> HomeShell::quickAdd()
{
    QPointer<HomeShell> self(this);
    if (m_context.state.tab() != 1) {
        auto adding = addNotebook();
        co_await std::move(adding);
        co_return;
    }
    auto form = showRecordFormDialog(
        this, m_context.theme.theme(), QStringLiteral("إضافة عميل"), QStringLiteral("اسم العميل"));
    const auto data = co_await std::move(form);
    // Empty data means the form was given up, and nothing is created.
    if (!self || !data)
        co_return;
    try {
        auto create = m_context.state.createCustomer(data->name, data->phone, data->notes);
        co_await std::move(create);
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر إضافة العميل: ") + error.message());
    }
}

// Creates the notebook first and asks about its owner afterwards, so a "no" to the question still
// leaves a finished notebook. With a "yes" the same name, phone and notes also make a customer,
// and the two are linked.
QCoro::Task<> HomeShell::addNotebook()
{
    QPointer<HomeShell> self(this);
    // A copy, so the form and the question get the same look even if the theme changes while the
    // form is open.
    const Theme theme = m_context.theme.theme();
    auto form
        = showRecordFormDialog(this, theme, QStringLiteral("إنشاء دفتر جديد"), QStringLiteral("اسم الدفتر أو الشخص"));
    const auto data = co_await std::move(form);
    if (!self || !data)
        co_return;
    try {
        auto create = m_context.state.createNotebook(data->name, data->phone, data->notes);
        // The id is kept through the question, as the link further down needs it.
        const qint64 notebookId = co_await std::move(create);
        if (!self)
            co_return;
        auto question = askQuestion(this, theme, QStringLiteral(":/icons/tabs/accounts.svg"),
            QStringLiteral("تم إنشاء الدفتر"), QStringLiteral("هل تريد إضافة صاحبه إلى قائمة العملاء في الحسابات؟"),
            QStringLiteral("لا"), QStringLiteral("نعم، أضفه"));
        const bool addOwner = co_await std::move(question);
        if (!self)
            co_return;
        if (addOwner) {
            auto customer = m_context.state.createCustomer(data->name, data->phone, data->notes);
            const qint64 customerId = co_await std::move(customer);
            if (!self)
                co_return;
            // The link needs both ids, so it comes after both records are made. It is written
            // directly to the database and not through a method of the state itself.
            auto link = m_context.state.database().linkNotebookToCustomer(notebookId, customerId);
            co_await std::move(link);
            if (!self)
                co_return;
            // Reads the data again after that direct write, so the state can take in the link
            // before the closing message appears.
            auto refresh = m_context.state.refresh();
            co_await std::move(refresh);
        }
        if (self)
            m_context.messages.showMessage(QStringLiteral("تم إنشاء الدفتر."));
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر إنشاء الدفتر: ") + error.message());
    }
}

} // namespace varnelo
