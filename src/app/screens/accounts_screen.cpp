/*
 * Runs the customers tab: an overview card of totals per currency, the ordered customer list and,
 * in a wide window, the chosen account beside it. State changes reach rebuild(), which orders the
 * visible customers and fills the model; the figures come separately from reloadBalances(), whose
 * single database read feeds both card and tiles. The two meet when the list is ordered by
 * balance, because new figures then need a new order. The user's actions are coroutines that wait
 * on dialogs, pages and storage, so they test a QPointer to the screen before using it again.
 */
#include "screens/accounts_screen.h"

#include "app_state/app_state.h"
#include "async/when_destroyed.h"
#include "models/app_error.h"
#include "models/counted_noun.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "platform/reduced_motion.h"
#include "screens/customer_detail_screen.h"
#include "screens/customer_list_model.h"
#include "screens/customer_tile_delegate.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/balance_overview_card.h"
#include "widgets/common.h"
#include "widgets/record_form_dialog.h"
#include "widgets/record_list_view.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kCardHeight = 194;
constexpr int kCompactCardHeight = 150;
const QString kChooseCustomer = QStringLiteral("اختر عميلاً لعرض أرصدته وحركاته");

// LastMovement leaves the switch and shares the final return, so a value outside the listed ones
// also gets that label. Without a default branch, a compiler that warns about unhandled
// enumerators can point here when an order is added.
QString orderLabel(CustomerOrder order)
{
    switch (order) {
    case CustomerOrder::Name: return QStringLiteral("الاسم");
    case CustomerOrder::Balance: return QStringLiteral("الرصيد");
    case CustomerOrder::LastMovement: break;
    }
    return QStringLiteral("آخر حركة");
}

} // namespace

AccountsScreen::AccountsScreen(const ScreenContext &context, QWidget *parent)
    : MasterDetailScreen(
        context, new RecordListView(CustomerListModel::IdRole), QStringLiteral(":/icons/tabs/accounts.svg"), parent),
      m_card(new BalanceOverviewCard(listPane())), m_heading(new QLabel(QStringLiteral("العملاء"), listPane())),
      m_count(new QLabel(listPane())), m_order(new QToolButton(listPane())),
      m_add(new QPushButton(QStringLiteral("إضافة عميل"), listPane())), m_model(new CustomerListModel(this)),
      m_detailText(new QLabel(kChooseCustomer))
{
    // The cast holds because the constructor itself handed a RecordListView to the base class.
    auto *list = static_cast<RecordListView *>(listView());
    list->setModel(m_model);
    list->setItemDelegate(new CustomerTileDelegate(list));
    // The returned tasks are dropped on purpose: a QCoro task starts at once and runs on without
    // its handle.
    list->onOpen = [this](qint64 id) { openCustomer(id); };
    list->onManage = [this](qint64 id) { manageCustomer(id); };

    // The inserts at 0, 1 and 2 stack card, header and order row above anything already in the
    // list layout.
    listLayout()->insertWidget(0, m_card);
    auto *header = new QHBoxLayout;
    header->addWidget(m_heading);
    header->addWidget(m_count);
    header->addStretch();
    m_add->setObjectName(QStringLiteral("capsule"));
    m_add->setIcon(QIcon());
    header->addWidget(m_add);
    listLayout()->insertLayout(1, header);
    // The order under the title: beside it the add button would not keep its words at 370 px.
    setUpOrderButton();
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(m_order);
    orderRow->addStretch();
    listLayout()->insertLayout(2, orderRow);
    m_detailText->setAlignment(Qt::AlignCenter);
    m_detailText->setWordWrap(true);
    setPlaceholder(m_detailText);

    connect(m_add, &QPushButton::clicked, this, &AccountsScreen::addCustomer);
    connect(m_card, &BalanceOverviewCard::nextCardRequested, this, &AccountsScreen::showNextCard);
    connect(m_card, &BalanceOverviewCard::hiddenToggled, this, &AccountsScreen::toggleBalancesHidden);
    connect(&m_context.state, &AppState::changed, this, &AccountsScreen::rebuild);
    // Movements added beside the list (wide layout) change the totals of the overview card.
    connect(&m_context.state, &AppState::listsRefreshed, this, [this] { reloadBalances(); });
    // The card in view animates only while the program is in the foreground.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        m_card->setAnimated(isVisible() && appState == Qt::ApplicationActive && !prefersReducedMotion());
    });
    // Set before the first rebuild(), which would otherwise take the starting currency for a
    // change.
    m_lastDefaultCurrency = m_context.state.defaultCurrency();
    placePanes();
    // Restyling redraws icons: only a changed theme restyles, not every search keystroke.
    connect(&m_context.theme, &ThemeController::themeChanged, this, &AccountsScreen::applyTheme);
    // The connection covers later changes only, so the first styling and filling are started by
    // hand. Until reloadBalances() has its rows, the card shows the zero entry from cards().
    applyTheme(m_context.theme.theme());
    rebuild();
    reloadBalances();
}

// Builds a menu with one checkable action per order. The enum's number is kept in the action's
// data, where showOrder() finds it again to tick the right entry; the action group lets only one
// entry be ticked.
void AccountsScreen::setUpOrderButton()
{
    m_order->setObjectName(QStringLiteral("customerOrder"));
    m_order->setToolTip(QStringLiteral("ترتيب العملاء"));
    m_order->setPopupMode(QToolButton::InstantPopup);
    m_order->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_order->setFocusPolicy(Qt::StrongFocus);
    auto *menu = new QMenu(m_order);
    auto *group = new QActionGroup(menu);
    for (const CustomerOrder order : {CustomerOrder::LastMovement, CustomerOrder::Name, CustomerOrder::Balance}) {
        QAction *action = menu->addAction(orderLabel(order));
        action->setCheckable(true);
        action->setData(int(order));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, order] { chooseOrder(order); });
    }
    m_order->setMenu(menu);
}

// Hands the choice to the state and waits until it is stored. The button's words and tick are not
// set here: rebuild() does that through showOrder(), so they show the state's order rather than
// the click.
QCoro::Task<> AccountsScreen::chooseOrder(CustomerOrder order)
{
    QPointer<AccountsScreen> self(this);
    try {
        auto store = m_context.state.setCustomerOrder(order); // the list follows the state's change
        co_await std::move(store);
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر حفظ ترتيب العملاء: ") + error.message());
    }
}

void AccountsScreen::showOrder(CustomerOrder order)
{
    const QString label = orderLabel(order);
    m_order->setText(QStringLiteral("الترتيب: ") + label);
    m_order->setAccessibleName(QStringLiteral("ترتيب العملاء: ") + label);
    // setChecked() does not send triggered, so ticking an entry here cannot start chooseOrder()
    // again.
    for (QAction *action : m_order->menu()->actions())
        action->setChecked(action->data().toInt() == int(order));
}

// The list is never empty: before the first reading, or when it brought no balances, one zero card
// in the default currency takes its place, and updateCard() relies on that. With default B, a
// reading of A, B, C becomes B, A, C.
QList<CustomerBalance> AccountsScreen::cards() const
{
    const QString code = m_context.state.defaultCurrency();
    if (!m_balances || m_balances->isEmpty())
        return {CustomerBalance{code, 0, 0}};
    // The default currency's card first when it has movements; the rest in the query's order.
    QList<CustomerBalance> ordered;
    for (const auto &b : *m_balances)
        if (b.currencyCode == code)
            ordered.append(b);
    for (const auto &b : *m_balances)
        if (b.currencyCode != code)
            ordered.append(b);
    return ordered;
}

// isVisible() also looks at the ancestors, so the text is empty while the whole window is not
// shown, too.
QString AccountsScreen::detailText() const
{
    return m_detailText->isVisible() ? m_detailText->text() : QString();
}

// createDetail() makes no other type, so the cast is valid, and a null detail stays null through
// it.
CustomerDetailScreen *AccountsScreen::detailScreen() const
{
    return static_cast<CustomerDetailScreen *>(detail());
}

QWidget *AccountsScreen::createDetail(qint64 id, QWidget *pane)
{
    return new CustomerDetailScreen(m_context, CustomerDetailArguments{id, true}, pane);
}

qint64 AccountsScreen::detailId(QWidget *detail) const
{
    return static_cast<CustomerDetailScreen *>(detail)->customerId();
}

// Replaces the card's totals, the raw rows and the tiles' balances together, and only after the
// read has succeeded; a failed read leaves the earlier figures standing.
QCoro::Task<> AccountsScreen::reloadBalances()
{
    QPointer<AccountsScreen> self(this);
    try {
        // One read gives both the overview's totals and each customer's balances.
        auto query = m_context.state.database().balancesByCustomer();
        const auto rows = co_await std::move(query);
        if (!self)
            co_return;
        m_balances = queries::balancesByCurrency(rows);
        m_rows = rows;
        // Must come before rebuild(), which sorts by the nets the model works out from these rows.
        m_model->setBalances(rows, m_context.state.defaultCurrency());
        updateCard();
        if (m_context.state.customerOrder() == CustomerOrder::Balance)
            rebuild(); // the new figures may change the order
    } catch (const AppError &) {
        // the zero card stays; the next reload tries again
    }
}

void AccountsScreen::updateCard()
{
    const auto list = cards();
    // A new reading may hold fewer currencies: page 2 with two cards left becomes page 1. The
    // upper bound is never negative because cards() returns at least one card.
    m_page = std::clamp(m_page, 0, int(list.size()) - 1);
    m_card->setCards(list, m_page);
    m_card->setHidden(m_hidden);
}

void AccountsScreen::showNextCard()
{
    const int count = int(cards().size());
    if (count < 2)
        return;
    // Wraps round: with three cards, page 2 leads to (2 + 1) % 3 = 0.
    m_page = (m_page + 1) % count;
    updateCard();
}

// One flag serves both views: the tiles get it here and the card through updateCard(), so they
// hide and show together.
void AccountsScreen::toggleBalancesHidden()
{
    m_hidden = !m_hidden;
    m_model->setHidden(m_hidden);
    updateCard();
}

// Brings the list, count, empty text and selection in line with the state. The steps depend on
// each other: the model must know the default currency before its nets are used for sorting, and
// the selection is compared with the customers just put into the model.
void AccountsScreen::rebuild()
{
    if (m_context.state.defaultCurrency() != m_lastDefaultCurrency) {
        m_lastDefaultCurrency = m_context.state.defaultCurrency();
        m_page = 0; // the new default currency's card comes first
        m_model->setBalances(m_rows, m_lastDefaultCurrency); // the tiles show the new currency first
    }
    const CustomerOrder order = m_context.state.customerOrder();
    showOrder(order);
    const QList<CustomerRecord> customers
        = orderedCustomers(m_context.state.visibleCustomers(), order, m_model->netsInDefaultCurrency());
    m_model->setCustomers(customers);
    m_count->setText(countedText(customers.size(), Counted::Customer));
    // A search of blanks counts as no search, so an empty list then invites the user to add a
    // customer instead of saying that nothing matched.
    if (m_context.state.searchText().trimmed().isEmpty())
        showRecords(!customers.isEmpty(), QStringLiteral("أضف أول عميل"),
            QStringLiteral("افتح العميل لإضافة الديون التي له أو التي عليه ومتابعة سجل الحركات."));
    else
        showRecords(!customers.isEmpty(), QStringLiteral("لا توجد نتائج"), QStringLiteral("لا يوجد عميل يطابق البحث."));
    // A search can hide the selected customer without removing it. The base class is therefore
    // told two things: whether the customer is among the visible rows, and whether it still exists
    // in the state at all.
    const auto selected = selectedId();
    const auto isSelected = [&](const CustomerRecord &c) { return c.id == selected; };
    syncSelection(selected && std::any_of(customers.cbegin(), customers.cend(), isSelected),
        selected && std::any_of(m_context.state.customers().cbegin(), m_context.state.customers().cend(), isSelected));
    // Asked for again instead of reusing the earlier value, so the highlight follows whatever
    // syncSelection() left.
    static_cast<CustomerTileDelegate *>(listView()->itemDelegate())->selected = selectedId();
    updateCard();
}

void AccountsScreen::applyTheme(const Theme &theme)
{
    m_card->applyTheme(theme);
    static_cast<CustomerTileDelegate *>(listView()->itemDelegate())->setTheme(theme);
    m_heading->setFont(theme.font(TypeScale::heading, true));
    m_count->setFont(theme.font(TypeScale::caption));
    QColor pill = theme.primary;
    pill.setAlphaF(0.12);
    // HexArgb keeps the 0.12 alpha in the colour's text; the plain name() would drop it and give
    // an opaque pill.
    m_count->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: 2px 10px;")
                               .arg(pill.name(QColor::HexArgb), theme.primaryInk.name())
                               .arg(Radius::chip));
    styleCapsuleButton(m_add, theme);
    m_order->setFont(theme.font(TypeScale::caption, true));
    m_order->setIcon(tintedIcon(QStringLiteral(":/icons/form/drop_down.svg"), theme.primary));
    m_order->setIconSize(QSize(16, 16));
    m_order->setStyleSheet(
        QStringLiteral("QToolButton#customerOrder { color: %1; background: transparent; border: none;"
                       " border-radius: %2px; padding: 3px 6px; }"
                       "QToolButton#customerOrder:hover, QToolButton#customerOrder:focus"
                       " { background: %3; }"
                       "QToolButton#customerOrder::menu-indicator { image: none; }")
            .arg(theme.primaryInk.name())
            .arg(Radius::chip)
            .arg(pill.name(QColor::HexArgb)));
    m_detailText->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    QFont detail = theme.font(TypeScale::display, true);
    m_detailText->setFont(detail);
    // The tiles are painted by the delegate, which is not a widget, so the viewport has to be
    // asked to repaint.
    listView()->viewport()->update();
}

void AccountsScreen::layoutChanged(bool wide)
{
    m_card->setFixedHeight(wide ? kCompactCardHeight : kCardHeight);
}

void AccountsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_card->setAnimated(!prefersReducedMotion());
}

// The application-state handler tests isVisible() as well, so coming back to the foreground does
// not restart the animation of a hidden tab.
void AccountsScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_card->setAnimated(false);
}

// In the wide layout this finishes without waiting; in the narrow one it is suspended until the
// pushed page closes, then refreshes the state and after that the balances.
QCoro::Task<> AccountsScreen::openCustomer(qint64 customerId)
{
    if (wideLayout()) {
        // The selection comes first because rebuild() copies it to the delegate for the highlight.
        select(customerId);
        rebuild();
        co_return;
    }
    // Narrow: the account is a page of its own; the lists and balances are reloaded when it closes.
    QPointer<AccountsScreen> self(this);
    QFuture<void> pageClosed = m_context.navigator.openPage(m_context.routes.customerAccount({customerId}));
    co_await pageClosed;
    if (!self)
        co_return;
    auto refresh = m_context.state.refresh();
    co_await std::move(refresh);
    if (self)
        co_await reloadBalances();
}

QCoro::Task<> AccountsScreen::addCustomer()
{
    QPointer<AccountsScreen> self(this);
    auto form = showRecordFormDialog(
        this, m_context.theme.theme(), QStringLiteral("إضافة عميل"), QStringLiteral("اسم العميل"));
    const auto data = co_await std::move(form);
    // Ends silently when the form gave no data.
    if (!self || !data)
        co_return;
    try {
        auto create = m_context.state.createCustomer(data->name, data->phone, data->notes);
        const qint64 id = co_await std::move(create);
        if (!self)
            co_return;
        if (wideLayout()) {
            select(id);
            rebuild();
        } else {
            // The pushed account is not awaited here.
            m_context.navigator.openPage(m_context.routes.customerAccount({id}));
        }
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر إضافة العميل: ") + error.message());
    }
}

QCoro::Task<> AccountsScreen::manageCustomer(qint64 customerId)
{
    QPointer<AccountsScreen> self(this);
    const auto customers = m_context.state.customers();
    const auto it = std::find_if(
        customers.cbegin(), customers.cend(), [&](const CustomerRecord &c) { return c.id == customerId; });
    if (it == customers.cend())
        co_return;
    // The sheet, the form and the write below all use this record as it stood when the sheet
    // opened, even if the state changes during a wait.
    const CustomerRecord customer = *it;
    const Theme theme = m_context.theme.theme();
    auto sheet
        = showActionSheet(this, theme, customer.name, {QStringLiteral("تعديل العميل"), QStringLiteral("حذف العميل")},
            {QStringLiteral(":/icons/notebook/edit.svg"), QStringLiteral(":/icons/notebook/delete.svg")}, 1);
    const int choice = co_await std::move(sheet);
    if (!self)
        co_return;
    // The numbers are positions in the label list above: 0 edits, 1 deletes, and another value,
    // such as one for a closed sheet, does nothing.
    if (choice == 0) {
        auto form = showRecordFormDialog(this, theme, QStringLiteral("تعديل بيانات العميل"),
            QStringLiteral("اسم العميل"), customer.name, customer.phone, customer.notes);
        const auto data = co_await std::move(form);
        if (!self || !data)
            co_return;
        try {
            auto update = m_context.state.updateCustomer(customer.id, data->name, data->phone, data->notes);
            co_await std::move(update);
        } catch (const AppError &error) {
            if (self)
                m_context.messages.showMessage(QStringLiteral("تعذر حفظ العميل: ") + error.message());
        }
    } else if (choice == 1) {
        auto confirm = confirmAction(this, theme, QStringLiteral("حذف العميل؟"),
            QStringLiteral("سيختفي «") + customer.name + QStringLiteral("» من القائمة، مع الاحتفاظ بسجل حركاته."),
            QStringLiteral("حذف"));
        const bool confirmed = co_await std::move(confirm);
        if (!confirmed || !self)
            co_return;
        try {
            auto archive = m_context.state.archiveCustomer(customer.id);
            co_await std::move(archive);
            // New contact details leave the figures alone, but an archived customer may change the
            // totals, so only this branch reads them again.
            if (self)
                co_await reloadBalances();
        } catch (const AppError &error) {
            if (self)
                m_context.messages.showMessage(QStringLiteral("تعذر حذف العميل: ") + error.message());
        }
    }
}

} // namespace varnelo
