#include "screens/accounts_screen.h"

#include "app_state/app_state.h"
#include "async/when_destroyed.h"
#include "models/app_error.h"
#include "models/counted_noun.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "platform/reduced_motion.h"
#include "screens/customer_detail_screen.h"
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

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kCardHeight = 194;
constexpr int kCompactCardHeight = 150;
constexpr int kTileHeight = 76;
constexpr int kTileGap = 8;
const QString kChooseCustomer = QStringLiteral("اختر عميلاً لعرض أرصدته وحركاته");

} // namespace

// The listed customers, one tile each.
class CustomerListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    enum Role { IdRole = Qt::UserRole + 1, PhoneRole };

    void setCustomers(QList<CustomerRecord> customers)
    {
        beginResetModel();
        m_customers = std::move(customers);
        endResetModel();
    }
    // The balance rows of the customers, which a screen reader says after each tile; the text is
    // made only when it is asked for.
    void setBalances(const QList<CustomerCurrencyBalance> &rows)
    {
        m_balances.clear();
        for (const CustomerCurrencyBalance &row : rows)
            m_balances[row.customerId].append(row);
        if (!m_customers.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_customers.size()) - 1), {Qt::AccessibleTextRole});
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_customers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const CustomerRecord &c = m_customers.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return c.name;
        case PhoneRole: return c.phone;
        case IdRole: return c.id;
        // A screen reader reads the whole tile.
        case Qt::AccessibleTextRole: {
            QStringList parts{c.name, phoneLineText(c.phone)};
            for (const CustomerCurrencyBalance &b : m_balances.value(c.id))
                parts.append(QStringLiteral("الصافي ") + formatMinor(b.net(), b.currencyCode));
            return parts.join(QStringLiteral("، "));
        }
        default: return {};
        }
    }

private:
    QList<CustomerRecord> m_customers;
    QHash<qint64, QList<CustomerCurrencyBalance>> m_balances;
};

namespace {

// A customer tile: book icon in a tinted pill, name, phone (left to right) or "لا يوجد رقم هاتف",
// and a chevron at the end.
class CustomerTileDelegate : public QStyledItemDelegate {
public:
    explicit CustomerTileDelegate(QObject *parent) : QStyledItemDelegate(parent) { }
    void setTheme(const Theme &theme) { m_theme = theme; }
    std::optional<qint64> selected;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, kTileHeight + kTileGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(2, kTileGap / 2, -2, -kTileGap / 2);
        const bool isSelected = selected && *selected == index.data(CustomerListModel::IdRole).toLongLong();
        QColor fill = m_theme.card;
        if (isSelected) {
            QColor tint = m_theme.primary;
            tint.setAlphaF(0.10);
            painter->setBrush(fill);
            painter->setPen(Qt::NoPen);
            painter->drawRoundedRect(card, Radius::tile, Radius::tile);
            fill = tint;
        }
        painter->setBrush(fill);
        painter->setPen(Qt::NoPen);
        painter->drawRoundedRect(card, Radius::tile, Radius::tile);

        // Positions are computed for right to left: the pill at the right, the chevron at the left.
        const QRect pill(card.right() - 14 - 42, card.center().y() - 21, 42, 42);
        QColor pillFill = m_theme.primary;
        pillFill.setAlphaF(0.11);
        painter->setBrush(pillFill);
        painter->drawRoundedRect(pill, Radius::pill, Radius::pill);
        painter->drawPixmap(pill.center().x() - 10, pill.center().y() - 10,
            tintedIcon(QStringLiteral(":/icons/accounts/book.svg"), m_theme.primary, 40).pixmap(20, 20));
        painter->drawPixmap(card.left() + 14, card.center().y() - 9,
            tintedIcon(QStringLiteral(":/icons/accounts/chevron.svg"), m_theme.hint, 36).pixmap(18, 18));

        const QRect text(card.left() + 44, card.top() + 12, pill.left() - 12 - (card.left() + 44), card.height() - 24);
        painter->setPen(m_theme.onSurface);
        painter->setFont(m_theme.font(TypeScale::emphasis, true));
        drawLeadingText(*painter, QRect(text.left(), text.top(), text.width(), text.height() / 2),
            index.data(Qt::DisplayRole).toString());
        const QString phone = index.data(CustomerListModel::PhoneRole).toString();
        painter->setPen(m_theme.hint);
        painter->setFont(m_theme.font(TypeScale::small));
        const QRect second(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2);
        if (phone.isEmpty()) {
            drawLeadingText(*painter, second, phoneLineText(phone));
        } else {
            drawLeftToRightText(*painter, second, phone); // a phone number reads left to right
        }
        painter->restore();
    }

private:
    Theme m_theme = Theme::startup();
};

} // namespace

AccountsScreen::AccountsScreen(const ScreenContext &context, QWidget *parent)
    : MasterDetailScreen(
        context, new RecordListView(CustomerListModel::IdRole), QStringLiteral(":/icons/tabs/accounts.svg"), parent),
      m_card(new BalanceOverviewCard(listPane())), m_heading(new QLabel(QStringLiteral("العملاء"), listPane())),
      m_count(new QLabel(listPane())), m_add(new QPushButton(QStringLiteral("إضافة عميل"), listPane())),
      m_model(new CustomerListModel(this)), m_detailText(new QLabel(kChooseCustomer))
{
    auto *list = static_cast<RecordListView *>(listView());
    list->setModel(m_model);
    list->setItemDelegate(new CustomerTileDelegate(list));
    list->onOpen = [this](qint64 id) { openCustomer(id); };
    list->onManage = [this](qint64 id) { manageCustomer(id); };

    listLayout()->insertWidget(0, m_card);
    auto *header = new QHBoxLayout;
    header->addWidget(m_heading);
    header->addWidget(m_count);
    header->addStretch();
    m_add->setObjectName(QStringLiteral("capsule"));
    m_add->setIcon(QIcon());
    header->addWidget(m_add);
    listLayout()->insertLayout(1, header);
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
    m_lastDefaultCurrency = m_context.state.defaultCurrency();
    placePanes();
    // Restyling redraws icons: only a changed theme restyles, not every search keystroke.
    connect(&m_context.theme, &ThemeController::themeChanged, this, &AccountsScreen::applyTheme);
    applyTheme(m_context.theme.theme());
    rebuild();
    reloadBalances();
}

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

QString AccountsScreen::detailText() const
{
    return m_detailText->isVisible() ? m_detailText->text() : QString();
}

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
        m_model->setBalances(rows);
        updateCard();
    } catch (const AppError &) {
        // the zero card stays; the next reload tries again
    }
}

void AccountsScreen::updateCard()
{
    const auto list = cards();
    m_page = std::clamp(m_page, 0, int(list.size()) - 1);
    m_card->setCards(list, m_page);
    m_card->setHidden(m_hidden);
}

void AccountsScreen::showNextCard()
{
    const int count = int(cards().size());
    if (count < 2)
        return;
    m_page = (m_page + 1) % count;
    updateCard();
}

void AccountsScreen::toggleBalancesHidden()
{
    m_hidden = !m_hidden;
    updateCard();
}

void AccountsScreen::rebuild()
{
    if (m_context.state.defaultCurrency() != m_lastDefaultCurrency) {
        m_lastDefaultCurrency = m_context.state.defaultCurrency();
        m_page = 0; // the new default currency's card comes first
    }
    const QList<CustomerRecord> customers = m_context.state.visibleCustomers();
    m_model->setCustomers(customers);
    m_count->setText(countedText(customers.size(), Counted::Customer));
    if (m_context.state.searchText().trimmed().isEmpty())
        showRecords(!customers.isEmpty(), QStringLiteral("أضف أول عميل"),
            QStringLiteral("افتح العميل لإضافة الديون التي له أو التي عليه ومتابعة سجل الحركات."));
    else
        showRecords(!customers.isEmpty(), QStringLiteral("لا توجد نتائج"), QStringLiteral("لا يوجد عميل يطابق البحث."));
    const auto selected = selectedId();
    const auto isSelected = [&](const CustomerRecord &c) { return c.id == selected; };
    syncSelection(selected && std::any_of(customers.cbegin(), customers.cend(), isSelected),
        selected && std::any_of(m_context.state.customers().cbegin(), m_context.state.customers().cend(), isSelected));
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
    m_count->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: 2px 10px;")
                               .arg(pill.name(QColor::HexArgb), theme.primary.name())
                               .arg(Radius::chip));
    styleCapsuleButton(m_add, theme);
    m_detailText->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    QFont detail = theme.font(TypeScale::display, true);
    m_detailText->setFont(detail);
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

void AccountsScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_card->setAnimated(false);
}

QCoro::Task<> AccountsScreen::openCustomer(qint64 customerId)
{
    if (wideLayout()) {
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
    const CustomerRecord customer = *it;
    const Theme theme = m_context.theme.theme();
    auto sheet
        = showActionSheet(this, theme, customer.name, {QStringLiteral("تعديل العميل"), QStringLiteral("حذف العميل")},
            {QStringLiteral(":/icons/notebook/edit.svg"), QStringLiteral(":/icons/notebook/delete.svg")}, 1);
    const int choice = co_await std::move(sheet);
    if (!self)
        co_return;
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
            if (self)
                co_await reloadBalances();
        } catch (const AppError &error) {
            if (self)
                m_context.messages.showMessage(QStringLiteral("تعذر حذف العميل: ") + error.message());
        }
    }
}

} // namespace varnelo
