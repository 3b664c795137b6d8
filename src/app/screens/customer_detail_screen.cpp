#include "screens/customer_detail_screen.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/counted_noun.h"
#include "screens/ai/ai_assistant_sheet.h"
#include "screens/customer_account_header.h"
#include "screens/customer_balance_cards.h"
#include "screens/customer_contact_card.h"
#include "screens/customer_movement_actions.h"
#include "screens/customer_movement_list.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/busy_indicator.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kFabSize = 56;
constexpr int kFabMargin = 20;

} // namespace

CustomerDetailScreen::CustomerDetailScreen(
    const ScreenContext &context, CustomerDetailArguments arguments, QWidget *parent)
    : QWidget(parent), m_context(context), m_args(std::move(arguments)), m_customerId(m_args.customerId),
      m_header(new CustomerAccountHeader(m_args.embedded, this)),
      m_statement(new CustomerStatementFlow(m_context, m_customerId, m_account, this)),
      m_actions(new CustomerMovementActions(
          m_context, m_args, m_account, [this] { return load(); }, this)),
      m_add(new QToolButton(this)), m_scroll(new QScrollArea(this)), m_content(new QWidget)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    // The statement: printed, or shared as pictures, a PDF or a text of the balances.
    // The assistant opened on this customer; a confirmed write reads the account again.
    m_assistant = new AiAppBarButton(this);
    m_assistant->setPrimary(m_context.theme.theme().primary);
    connect(m_assistant, &AiAppBarButton::clicked, this, [this] {
        AiScope scope;
        scope.mode = AiMode::Customer;
        scope.customerId = m_customerId;
        scope.customerName = m_account.customer ? m_account.customer->name.trimmed() : QString();
        showAiAssistant(m_context, scope, [self = QPointer<CustomerDetailScreen>(this)] {
            if (self)
                self->load();
        });
    });
    m_header->addButton(m_assistant);
    m_header->addButton(m_statement->printButton());
    m_header->addButton(m_statement->shareButton());
    // The add button floats over the list at the bottom end of the screen.
    m_add->setToolTip(QStringLiteral("إضافة حركة"));
    m_add->setObjectName(QStringLiteral("addMovement"));
    m_add->setFixedSize(kFabSize, kFabSize);
    m_add->setIconSize(QSize(26, 26));
    // Tab: the header's field and buttons up to refresh, the add button, then the search's close
    // button and the statement's buttons.
    setTabOrder(m_header->refreshButton(), m_add);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_content->setObjectName(QStringLiteral("screen"));
    m_contentLayout = new QVBoxLayout(m_content);
    // Room below the last movement for the floating add button, so that no amount stays under it.
    m_contentLayout->setContentsMargins(Spacing::l, Spacing::xs, Spacing::l, kFabSize + 2 * kFabMargin);
    m_contentLayout->setSpacing(kAccountGap);
    m_scroll->setWidget(m_content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_scroll, 1);

    connect(m_header, &CustomerAccountHeader::backRequested, this, &CustomerDetailScreen::closeRequested);
    connect(m_header, &CustomerAccountHeader::refreshRequested, this, [this] { load(); });
    connect(m_header, &CustomerAccountHeader::queryChanged, this, &CustomerDetailScreen::setQuery);
    connect(m_add, &QToolButton::clicked, this, [this] { newMovement(); });
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { load(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CustomerDetailScreen::revealPending);
    // The account is drawn in the theme's colours: a new theme draws it again.
    connect(&m_context.theme, &ThemeController::themeChanged, this, &CustomerDetailScreen::rebuild);
    // A new default currency puts its balance first; movements changed elsewhere (a notebook's
    // linked total, the list beside) are read again.
    connect(&m_context.state, &AppState::changed, this, &CustomerDetailScreen::followState);
    connect(&m_context.state, &AppState::listsRefreshed, this, [this] { load(); });
    rebuild();
    load();
}

void CustomerDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The end side is the left, in right to left.
    m_add->move(kFabMargin, height() - kFabSize - kFabMargin);
    m_add->raise();
}

QString CustomerDetailScreen::countText() const
{
    return countedText(m_account.movements.size(), Counted::Movement);
}

void CustomerDetailScreen::setQuery(const QString &query)
{
    m_query = query;
    load();
}

QCoro::Task<> CustomerDetailScreen::load()
{
    // The screen may close while a read is under way: nothing of it is touched after that.
    QPointer<CustomerDetailScreen> self(this);
    AppDatabase &db = m_context.state.database();
    const qint64 id = m_customerId;
    const QString query = m_query;
    // A later read (a new search, a refresh of the lists) wins over one still under way.
    const quint64 generation = ++m_loadGeneration;
    const auto stale = [&] { return !self || generation != m_loadGeneration; };
    try {
        auto customerQuery = db.customer(id);
        auto customer = co_await std::move(customerQuery);
        if (stale())
            co_return;
        auto sourcesQuery = db.customerLinkSources(id);
        auto sources = co_await std::move(sourcesQuery);
        if (stale())
            co_return;
        auto balancesQuery = db.customerBalances(id);
        auto balances = co_await std::move(balancesQuery);
        if (stale())
            co_return;
        auto movementsQuery = db.transactionsForCustomer(id, query);
        auto movements = co_await std::move(movementsQuery);
        if (stale())
            co_return;
        m_account.linkSources = std::move(sources);
        m_account.customer = std::move(customer);
        m_account.storedBalances = std::move(balances);
        orderBalances();
        m_account.movements = std::move(movements);
        m_loading = false;
        rebuild();
        if (!m_firstLoadDone) {
            m_firstLoadDone = true;
            QTimer::singleShot(0, this, &CustomerDetailScreen::afterFirstLoad);
        }
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر تحميل الحساب: ") + error.message());
    }
}

void CustomerDetailScreen::orderBalances()
{
    m_balancesOrderedFor = m_context.state.defaultCurrency();
    m_account.balances = defaultCurrencyFirst(m_account.storedBalances, m_balancesOrderedFor);
}

void CustomerDetailScreen::followState()
{
    if (m_context.state.defaultCurrency() == m_balancesOrderedFor)
        return;
    orderBalances();
    rebuild();
}

void CustomerDetailScreen::rebuild()
{
    const Theme theme = m_context.theme.theme();
    // The movement holding the focus keeps it when the list is drawn again (after an edit).
    // While a form is open the window remembers which widget has its focus.
    const std::optional<qint64> focused = m_movementList ? m_movementList->focusedMovement() : std::nullopt;
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<CustomerRecord> &customer = m_account.customer;
    if (m_loading || !customer) {
        auto *wait = new BusyIndicator(36, m_content);
        wait->setColor(theme.primary);
        m_contentLayout->addWidget(wait, 1, Qt::AlignCenter);
        return;
    }
    m_header->showName(customer->name, theme);
    m_add->setStyleSheet(QStringLiteral("QToolButton#addMovement { background: %1; border-radius: %2px; }")
                             .arg(theme.primary.name())
                             .arg(Radius::tile));
    m_add->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/add.svg"), theme.onPrimary));
    m_add->raise();
    m_statement->applyTheme(theme);
    m_assistant->setPrimary(theme.primary);

    if (CustomerContactCard::hasContact(*customer)) {
        auto *contact = new CustomerContactCard(*customer, theme, m_content);
        connect(contact, &CustomerContactCard::callRequested, this, &CustomerDetailScreen::call);
        connect(contact, &CustomerContactCard::whatsAppRequested, this, &CustomerDetailScreen::messageOnWhatsApp);
        m_contentLayout->addWidget(contact);
    }
    m_contentLayout->addWidget(
        new CustomerBalanceCards(m_account.balances, m_context.state.defaultCurrency(), theme, m_content));
    m_movementList = new CustomerMovementList(m_account.movements, m_account.linkSources, focused, theme, m_content);
    connect(m_movementList, &CustomerMovementList::manageRequested, this, [this](qint64 id) { manageMovement(id); });
    connect(m_movementList, &CustomerMovementList::sourceRequested, this,
        [this](qint64 notebookId) { openSource(notebookId); });
    m_contentLayout->addWidget(m_movementList);
}

QCoro::Task<> CustomerDetailScreen::newMovement(std::optional<FinancialMovement> existing, bool linking)
{
    return m_actions->newMovement(std::move(existing), linking);
}

QCoro::Task<> CustomerDetailScreen::manageMovement(qint64 movementId)
{
    return m_actions->manageMovement(movementId);
}

QCoro::Task<> CustomerDetailScreen::openSource(qint64 notebookId)
{
    return m_actions->openSource(notebookId);
}

QCoro::Task<> CustomerDetailScreen::statement(StatementMode mode)
{
    return m_statement->statement(mode);
}

void CustomerDetailScreen::call()
{
    openPhoneLink(m_context, m_account.customer, PhoneLink::Call);
}

void CustomerDetailScreen::messageOnWhatsApp()
{
    openPhoneLink(m_context, m_account.customer, PhoneLink::WhatsApp);
}

void CustomerDetailScreen::afterFirstLoad()
{
    if (m_args.linkNotebookId) {
        newMovement(std::nullopt, true);
    } else if (m_args.printStatementOnOpen) {
        statement(StatementMode::Print);
    } else if (m_args.revealMovementId) {
        m_pendingReveal = m_args.revealMovementId;
        revealPending();
    }
}

void CustomerDetailScreen::revealPending()
{
    if (!m_pendingReveal)
        return;
    QWidget *tile = m_movementList ? m_movementList->tile(*m_pendingReveal) : nullptr;
    if (!tile) {
        m_pendingReveal.reset();
        return;
    }
    // Before the layout has settled the tile has no place yet and the range is short: lay the list
    // out now, at the width it is shown at. Should the range still change, its change calls again.
    m_contentLayout->activate();
    const int width = m_scroll->viewport()->width();
    const int height = m_contentLayout->hasHeightForWidth() ? m_contentLayout->totalHeightForWidth(width)
                                                            : m_contentLayout->totalSizeHint().height();
    const QSize laidOut(width, std::max(height, m_scroll->viewport()->height()));
    if (m_content->size() != laidOut)
        m_content->resize(laidOut);
    m_scroll->ensureWidgetVisible(tile);
    const QRect inView(tile->mapTo(m_scroll->viewport(), QPoint()), tile->size());
    if (m_scroll->isVisible() && m_scroll->viewport()->rect().contains(inView.center()))
        m_pendingReveal.reset();
}

} // namespace varnelo
