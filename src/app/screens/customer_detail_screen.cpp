#include "screens/customer_detail_screen.h"

#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "async/when_destroyed.h"
#include "documents/customer_statement.h"
#include "documents/share_document.h"
#include "models/app_error.h"
#include "models/counted_noun.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "models/movement_kind.h"
#include "models/phone.h"
#include "models/timestamp.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/choice_dialog.h"
#include "widgets/common.h"
#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"
#include "widgets/movement_form_dialog.h"
#include "widgets/record_form_dialog.h"
#include "widgets/statement_options_dialog.h"

#include <QContextMenuEvent>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace varnelo {

namespace {

const QString kPhoneFailed = QStringLiteral("راجع رقم العميل وتوفر تطبيق لفتح الرابط.");
const QString kStatementFailed = QStringLiteral("تعذّر تجهيز الكشف. أعد المحاولة أو اختر فترة أقصر.");
constexpr int kFabSize = 56;
constexpr int kFabMargin = 20;

// A movement's row; a long press, right-click, the context-menu key or Enter opens its manage
// sheet. It takes the focus from Tab, so the keyboard reaches every movement.
class MovementTile : public QFrame {
public:
    std::function<void()> onManage;

    MovementTile()
    {
        setFocusPolicy(Qt::StrongFocus);
        m_hold.setSingleShot(true);
        m_hold.setInterval(550);
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            if (onManage)
                onManage();
        });
    }

protected:
    void contextMenuEvent(QContextMenuEvent *) override
    {
        if (onManage)
            onManage();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (activatesItem(event) && onManage) {
            onManage();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_hold.start();
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_hold.stop();
        QFrame::mouseReleaseEvent(event);
    }

private:
    QTimer m_hold;
};

} // namespace

QString whatsAppHost()
{
    const QString host = qEnvironmentVariable("VARNELO_WHATSAPP_HOST");
    return host.isEmpty() ? QStringLiteral("wa.me") : host;
}

CustomerDetailScreen::CustomerDetailScreen(
    const ScreenContext &context, CustomerDetailArguments arguments, QWidget *parent)
    : QWidget(parent), m_context(context), m_args(std::move(arguments)), m_customerId(m_args.customerId),
      m_title(new QLabel(this)), m_search(new QLineEdit(this)), m_back(new QToolButton(this)),
      m_searchButton(new QToolButton(this)), m_refresh(new QToolButton(this)), m_add(new QToolButton(this)),
      m_content(new QWidget)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 6);
    m_back->setText(QStringLiteral("رجوع"));
    m_back->setVisible(!m_args.embedded);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    m_search->setPlaceholderText(QStringLiteral("بحث في الحركات"));
    m_search->hide();
    bar->addWidget(m_search, 1);
    m_searchClose = new QToolButton(this);
    m_searchClose->setToolTip(QStringLiteral("إنهاء البحث"));
    m_searchClose->setText(QStringLiteral("×"));
    m_searchClose->hide();
    bar->addWidget(m_searchClose);
    m_searchButton->setToolTip(QStringLiteral("بحث في الحركات"));
    m_searchButton->setText(QStringLiteral("بحث"));
    bar->addWidget(m_searchButton);
    // The statement: printed, or shared as pictures, a PDF or a text of the balances.
    m_print = new QToolButton(this);
    m_print->setObjectName(QStringLiteral("printStatement"));
    // Icons, not words: at 420 px the customer's name keeps its room beside them.
    m_print->setToolTip(QStringLiteral("طباعة كشف حساب"));
    m_print->setAccessibleName(m_print->toolTip());
    m_print->setIconSize(QSize(22, 22));
    connect(m_print, &QToolButton::clicked, this, [this] { statement(StatementMode::Print); });
    bar->addWidget(m_print);
    m_share = new QToolButton(this);
    m_share->setObjectName(QStringLiteral("shareStatement"));
    m_share->setToolTip(QStringLiteral("مشاركة"));
    m_share->setAccessibleName(m_share->toolTip());
    m_share->setIconSize(QSize(22, 22));
    m_share->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_share->setPopupMode(QToolButton::InstantPopup);
    auto *shareMenu = new QMenu(m_share);
    shareMenu->addAction(QStringLiteral("الكشف كصور"), this, [this] { statement(StatementMode::Images); });
    shareMenu->addAction(QStringLiteral("الكشف PDF"), this, [this] { statement(StatementMode::Pdf); });
    shareMenu->addAction(QStringLiteral("ملخص الرصيد كنص"), this, [this] { statement(StatementMode::Text); });
    m_share->setMenu(shareMenu);
    bar->addWidget(m_share);
    m_refresh->setText(QStringLiteral("تحديث"));
    m_refresh->setToolTip(QStringLiteral("تحديث (F5)"));
    bar->addWidget(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    // The add button floats over the list at the bottom end of the screen.
    m_add->setToolTip(QStringLiteral("إضافة حركة"));
    m_add->setObjectName(QStringLiteral("addMovement"));
    m_add->setFixedSize(kFabSize, kFabSize);
    m_add->setIconSize(QSize(26, 26));

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content->setObjectName(QStringLiteral("screen"));
    m_contentLayout = new QVBoxLayout(m_content);
    // Room below the last movement for the floating add button, so that no amount stays under it.
    m_contentLayout->setContentsMargins(Spacing::l, Spacing::xs, Spacing::l, kFabSize + 2 * kFabMargin);
    m_contentLayout->setSpacing(10);
    scroll->setWidget(m_content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);

    connect(m_back, &QToolButton::clicked, this, &CustomerDetailScreen::closeRequested);
    connect(m_add, &QToolButton::clicked, this, [this] { newMovement(); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        m_search->show();
        m_searchClose->show();
        m_title->hide();
        m_searchButton->hide();
        m_search->setFocus();
    });
    connect(m_searchClose, &QToolButton::clicked, this, [this] {
        m_search->clear();
        m_search->hide();
        m_searchClose->hide();
        m_title->show();
        m_searchButton->show();
        setQuery(QString());
    });
    connect(m_search, &QLineEdit::textEdited, this, &CustomerDetailScreen::setQuery);
    auto *endSearch = new QShortcut(QKeySequence(Qt::Key_Escape), m_search);
    endSearch->setContext(Qt::WidgetShortcut);
    connect(endSearch, &QShortcut::activated, m_searchClose, &QToolButton::click);
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { load(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CustomerDetailScreen::revealPending);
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
    return countedText(m_movements.size(), Counted::Movement);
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
        m_linkSources = std::move(sources);
        m_customer = std::move(customer);
        m_storedBalances = std::move(balances);
        orderBalances();
        m_movements = std::move(movements);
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
    // The default currency's balance first, the others in the store's order.
    m_balancesOrderedFor = m_context.state.defaultCurrency();
    m_balances = m_storedBalances;
    std::stable_partition(m_balances.begin(), m_balances.end(),
        [&](const CustomerBalance &b) { return b.currencyCode == m_balancesOrderedFor; });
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
    std::optional<qint64> focused;
    const QWidget *windowFocus = window()->focusWidget();
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        if (it.value() == windowFocus)
            focused = it.key();
    m_tiles.clear();
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_loading || !m_customer) {
        auto *wait = new BusyIndicator(36, m_content);
        wait->setColor(theme.primary);
        m_contentLayout->addWidget(wait, 1, Qt::AlignCenter);
        return;
    }
    m_title->setText(m_customer->name);
    m_title->setFont(theme.font(TypeScale::headline, true));
    m_add->setStyleSheet(QStringLiteral("QToolButton#addMovement { background: %1; border-radius: %2px; }")
                             .arg(theme.primary.name())
                             .arg(Radius::tile));
    m_add->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/add.svg"), theme.onPrimary));
    m_add->raise();
    m_print->setIcon(tintedIcon(QStringLiteral(":/icons/documents/print.svg"), theme.primary));
    m_share->setIcon(tintedIcon(QStringLiteral(":/icons/documents/share.svg"), theme.onSurface));

    // Contact card: the phone (left to right), call and WhatsApp, then the notes.
    if (!m_customer->phone.isEmpty() || !m_customer->notes.isEmpty()) {
        auto *card = new QFrame(m_content);
        card->setStyleSheet(
            QStringLiteral("QFrame { background: %1; border-radius: %2px; }").arg(theme.card.name()).arg(Radius::tile));
        auto *box = new QVBoxLayout(card);
        if (!m_customer->phone.isEmpty()) {
            auto *row = new QHBoxLayout;
            auto *phone = new QLabel(m_customer->phone, card);
            phone->setLayoutDirection(Qt::LeftToRight);
            phone->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(theme.primary.name()));
            row->addWidget(phone, 1);
            auto *callButton = new QToolButton(card);
            callButton->setToolTip(QStringLiteral("اتصال"));
            callButton->setIcon(tintedIcon(QStringLiteral(":/icons/form/phone.svg"), theme.primary));
            callButton->setIconSize(QSize(22, 22));
            auto *whatsapp = new QToolButton(card);
            whatsapp->setToolTip(QStringLiteral("مراسلة عبر واتساب"));
            whatsapp->setIcon(tintedIcon(QStringLiteral(":/icons/social/whatsapp.svg"), theme.chatLink));
            whatsapp->setIconSize(QSize(22, 22));
            QColor chatTint = theme.chatLink;
            chatTint.setAlpha(0x1A);
            whatsapp->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; padding: 6px;")
                                        .arg(chatTint.name(QColor::HexArgb))
                                        .arg(Radius::control));
            row->addWidget(callButton);
            row->addWidget(whatsapp);
            connect(callButton, &QToolButton::clicked, this, &CustomerDetailScreen::call);
            connect(whatsapp, &QToolButton::clicked, this, &CustomerDetailScreen::messageOnWhatsApp);
            box->addLayout(row);
        }
        if (!m_customer->notes.isEmpty()) {
            auto *notes = new QLabel(m_customer->notes, card);
            notes->setWordWrap(true);
            notes->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
            box->addWidget(notes);
        }
        m_contentLayout->addWidget(card);
    }

    auto *balancesLabel = new SectionLabel(QStringLiteral("أرصدة العميل"), nullptr, m_content);
    balancesLabel->applyTheme(theme);
    m_contentLayout->addWidget(balancesLabel);
    const QList<CustomerBalance> shown
        = m_balances.isEmpty() ? QList<CustomerBalance>{{m_context.state.defaultCurrency(), 0, 0}} : m_balances;
    for (const auto &balance : shown) {
        auto *card = new QFrame(m_content);
        card->setObjectName(QStringLiteral("balanceCard"));
        QColor tint = theme.primary;
        tint.setAlphaF(0.10);
        card->setStyleSheet(QStringLiteral("QFrame#balanceCard { background: %1; border-radius: %2px; }")
                                .arg(tint.name(QColor::HexArgb))
                                .arg(Radius::tile));
        auto *grid = new QVBoxLayout(card);
        auto *name = new QLabel(CurrencyOption::byCode(balance.currencyCode).name, card);
        name->setFont(theme.font(TypeScale::label, true));
        auto *net = new FittedLabel(QStringLiteral("الصافي ") + formatMinor(balance.net(), balance.currencyCode), card);
        net->setFont(theme.font(TypeScale::title, true));
        auto *row = new QHBoxLayout;
        row->addWidget(
            new FittedLabel(QStringLiteral("لنا عليه ") + formatMinor(balance.receivable, balance.currencyCode), card));
        row->addWidget(
            new FittedLabel(QStringLiteral("علينا له ") + formatMinor(balance.payable, balance.currencyCode), card));
        grid->addWidget(name);
        grid->addWidget(net);
        grid->addLayout(row);
        m_contentLayout->addWidget(card);
    }

    auto *count = new QLabel(countText(), m_content);
    auto *movementsLabel = new SectionLabel(QStringLiteral("سجل الحركات"), count, m_content);
    movementsLabel->applyTheme(theme);
    m_contentLayout->addWidget(movementsLabel);

    if (m_movements.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral(":/icons/accounts/book.svg"), QStringLiteral("لا توجد حركات بعد"),
            QStringLiteral("أضف دينًا لك أو عليك، ثم سجل الدفعات مع الحفاظ على تاريخ الحركة."), m_content);
        empty->applyTheme(theme);
        m_contentLayout->addWidget(empty);
    }
    for (const auto &movement : std::as_const(m_movements)) {
        if (m_linkSources.contains(movement.id)) {
            auto *chip = new QToolButton(m_content);
            chip->setText(QStringLiteral("من دفتر المعاملات"));
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            chip->setIcon(tintedIcon(QStringLiteral(":/icons/accounts/link.svg"), theme.primary, 32));
            chip->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primary.name()));
            const qint64 source = m_linkSources.value(movement.id);
            connect(chip, &QToolButton::clicked, this, [this, source] { openSource(source); });
            m_contentLayout->addWidget(chip, 0, Qt::AlignLeading);
        }
        auto *tile = new MovementTile;
        tile->setParent(m_content);
        tile->setObjectName(QStringLiteral("movement"));
        tile->setStyleSheet(QStringLiteral("QFrame#movement { background: %1; border-radius: %2px; border: 2px solid "
                                           "transparent; } QFrame#movement:focus { border-color: %3; }")
                                .arg(theme.card.name())
                                .arg(Radius::field)
                                .arg(theme.primary.name()));
        const qint64 id = movement.id;
        tile->onManage = [this, id] { manageMovement(id); };
        m_tiles.insert(id, tile);
        auto *row = new QHBoxLayout(tile);
        const QColor color = movementKindColor(movement.kind);
        auto *icon = new QLabel(tile);
        QColor circle = color;
        circle.setAlphaF(0.12);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(circle.name(QColor::HexArgb))
                                .arg(Radius::panel));
        icon->setPixmap(
            tintedIcon(QStringLiteral(":/icons/accounts/%1.svg").arg(movementKindIconName(movement.kind)), color, 40)
                .pixmap(20, 20));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        auto *titleLabel = new ElidedLabel(
            movement.description.isEmpty() ? movementKindLabel(movement.kind) : movement.description, tile);
        titleLabel->setFont(theme.font(TypeScale::bodyStrong, true));
        const QDateTime when = parseTimestampText(movement.date);
        auto *subtitle = new QLabel(movementKindLabel(movement.kind) + QStringLiteral(" • ")
                + (when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd")) : movement.date),
            tile);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
        texts->addWidget(titleLabel);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *amount = new FittedLabel(formatMinor(movement.amountMinor, movement.currencyCode), tile);
        amount->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color.name()));
        row->addWidget(amount);
        // A screen reader reads the whole movement.
        tile->setAccessibleName(
            QStringList{titleLabel->text(), subtitle->text(), amount->text()}.join(QStringLiteral("، ")));
        m_contentLayout->addWidget(tile);
        if (focused == id)
            tile->setFocus();
    }
    m_contentLayout->addStretch();
}

QCoro::Task<> CustomerDetailScreen::newMovement(std::optional<FinancialMovement> existing, bool linking)
{
    if (!m_customer)
        co_return;
    QPointer<CustomerDetailScreen> self(this);
    std::optional<MovementLink> link;
    if (linking)
        link = MovementLink{m_args.linkAmountMinor, m_args.linkDescription};
    auto form = showMovementForm(this, m_context.theme.theme(), existing, m_context.state.defaultCurrency(), link);
    const auto data = co_await std::move(form);
    if (!self || !data)
        co_return;
    try {
        AppDatabase &db = m_context.state.database();
        if (linking) {
            // The amount comes from the notebook, not from the form.
            try {
                auto linkTask = db.linkMovement(
                    *m_args.linkNotebookId, m_customerId, data->currencyCode, data->description, data->kind);
                co_await std::move(linkTask);
            } catch (const StateError &) {
                if (self)
                    m_context.messages.showMessage(QStringLiteral("تعذر الربط؛ تحقق من أن المجموع غير مرتبط بالفعل."));
            }
        } else if (existing) {
            auto update = db.updateTransaction(existing->id, data->dateText, data->description, data->amountMinor,
                data->currencyCode, data->kind, data->notes);
            co_await std::move(update);
        } else {
            auto create = db.createTransaction(m_customerId, data->date, data->description, data->amountMinor,
                data->currencyCode, data->kind, data->notes);
            co_await std::move(create);
        }
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر حفظ الحركة: ") + error.message());
    }
    if (!self)
        co_return;
    m_context.state.scheduleListRefresh();
    co_await load();
}

QCoro::Task<> CustomerDetailScreen::manageMovement(qint64 movementId)
{
    QPointer<CustomerDetailScreen> self(this);
    const auto it = std::find_if(
        m_movements.cbegin(), m_movements.cend(), [&](const FinancialMovement &m) { return m.id == movementId; });
    if (it == m_movements.cend())
        co_return;
    const FinancialMovement movement = *it;
    const Theme theme = m_context.theme.theme();
    auto sheet = showActionSheet(this, theme,
        movement.description.isEmpty() ? movementKindLabel(movement.kind) : movement.description,
        {QStringLiteral("تعديل الحركة"), QStringLiteral("حذف الحركة")},
        {QStringLiteral(":/icons/notebook/edit.svg"), QStringLiteral(":/icons/notebook/delete.svg")}, 1);
    const int choice = co_await std::move(sheet);
    if (!self)
        co_return;
    if (choice == 0 && !m_linkSources.contains(movement.id)) {
        co_await newMovement(movement);
    } else if (choice == 0) {
        // The amount follows its notebook: open the notebook, or end the link to edit it by hand.
        auto question = askChoice(this, theme, QStringLiteral(":/icons/accounts/book.svg"), theme.primary,
            QStringLiteral("المبلغ يتحدّث من الدفتر"), QString(),
            {{QStringLiteral("افتح الدفتر")}, {QStringLiteral("فك الارتباط وعدّل يدوياً"), Choice::Style::Filled}});
        const int answer = co_await std::move(question);
        if (!self || answer < 0)
            co_return;
        if (answer == 0) {
            co_await openSource(m_linkSources.value(movement.id));
            co_return;
        }
        try {
            auto unlinking = m_context.state.database().unlinkMovement(movement.id, false);
            co_await std::move(unlinking);
        } catch (const AppError &error) {
            if (self)
                m_context.messages.showMessage(QStringLiteral("تعذر فك الارتباط: ") + error.message());
            co_return;
        }
        if (!self)
            co_return;
        m_context.state.scheduleListRefresh();
        co_await load();
        if (self)
            co_await newMovement(movement);
    } else if (choice == 1) {
        auto confirm = confirmAction(this, theme, QStringLiteral("حذف الحركة؟"),
            QStringLiteral("سيتم إعادة حساب الرصيد من الحركات المتبقية."), QStringLiteral("حذف"));
        const bool confirmed = co_await std::move(confirm);
        if (!self || !confirmed)
            co_return;
        try {
            auto remove = m_context.state.database().deleteTransaction(movement.id);
            co_await std::move(remove);
        } catch (const AppError &error) {
            if (self)
                m_context.messages.showMessage(QStringLiteral("تعذر حذف الحركة: ") + error.message());
        }
        if (!self)
            co_return;
        m_context.state.scheduleListRefresh();
        co_await load();
    }
}

QCoro::Task<> CustomerDetailScreen::openSource(qint64 notebookId)
{
    QPointer<CustomerDetailScreen> self(this);
    QFuture<void> pageClosed = m_context.navigator.openPage(m_context.routes.notebookEditor(notebookId));
    co_await pageClosed;
    if (self)
        co_await load();
}

void CustomerDetailScreen::openPhoneLink(bool whatsapp)
{
    const auto number = m_customer ? customerPhone(m_customer->phone) : std::nullopt;
    if (!number) {
        m_context.messages.showMessage(kPhoneFailed);
        return;
    }
    const QUrl url = whatsapp ? QUrl(QStringLiteral("https://%1/%2").arg(whatsAppHost(), number->mid(1)))
                              : QUrl(QStringLiteral("tel:") + *number);
    if (!url.isValid() || !m_context.launcher.open(url))
        m_context.messages.showMessage(kPhoneFailed);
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

void CustomerDetailScreen::setStatementBusy(bool busy)
{
    m_statementBusy = busy;
    m_print->setEnabled(!busy);
    m_share->setEnabled(!busy);
}

QString CustomerDetailScreen::balanceSummary(const QList<CustomerBalance> &balances) const
{
    QStringList lines{QStringLiteral("صافي رصيد ") + (m_customer ? m_customer->name : QString())};
    if (balances.isEmpty())
        lines.append(formatMinor(0, m_context.state.defaultCurrency()));
    for (const CustomerBalance &b : balances) {
        const MinorUnits net = b.net();
        lines.append(formatMinorNumber(net < 0 ? -net : net) + QStringLiteral(" ")
            + CurrencyOption::byCode(b.currencyCode).symbol + QStringLiteral(" • ")
            + (net > 0         ? QStringLiteral("لنا عليه")
                    : net == 0 ? QStringLiteral("متوازن")
                               : QStringLiteral("علينا له")));
    }
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> CustomerDetailScreen::statement(StatementMode mode)
{
    if (m_statementBusy || !m_customer)
        co_return;
    QPointer<CustomerDetailScreen> self(this);
    setStatementBusy(true);
    const qint64 id = m_customerId;
    const ScreenContext context = m_context;
    try {
        auto reading = context.state.database().transactionsForCustomer(id, QString());
        const QList<FinancialMovement> movements = co_await std::move(reading);
        if (!self)
            co_return;
        if (mode == StatementMode::Text) {
            auto balancesQuery = context.state.database().customerBalances(id);
            const QList<CustomerBalance> balances = co_await std::move(balancesQuery);
            if (!self)
                co_return;
            context.messages.showMessage(context.documents.share.shareText(balanceSummary(balances)));
            setStatementBusy(false);
            co_return;
        }
        // The default currency, then the others in the order they first occur, newest first.
        QList<CurrencyOption> currencies{CurrencyOption::byCode(context.state.defaultCurrency())};
        for (const FinancialMovement &m : movements)
            if (std::none_of(currencies.cbegin(), currencies.cend(),
                    [&](const CurrencyOption &c) { return c.code == m.currencyCode; }))
                currencies.append(CurrencyOption::byCode(m.currencyCode));
        auto asking = askStatementOptions(this, context.theme.theme(), currencies);
        const std::optional<StatementOptions> options = co_await std::move(asking);
        if (!self)
            co_return;
        if (!options) {
            setStatementBusy(false);
            co_return;
        }
        if (!m_customer) // read again while the dialog was open, and gone
            throw StateError(QStringLiteral("لم يعد العميل موجودًا."));
        StatementInput input;
        input.currencyFilter = options->currency;
        input.customer = *m_customer;
        input.movements = movements;
        if (options->from)
            input.from = QDateTime(*options->from, QTime(0, 0));
        if (options->to)
            input.to = QDateTime(*options->to, QTime(23, 59, 59));
        input.showNotes = options->showNotes;
        input.defaultCurrency = context.state.defaultCurrency();
        input.storeDescription = context.state.storeDescription();
        input.storePhone = context.state.storePhone();
        input.storeCountry = context.state.storeCountry();
        input.storeLogo = context.state.storeLogo();
        auto building = onWorkerThread([input] { return customerStatement(input); });
        const QByteArray pdf = co_await std::move(building);
        if (!self)
            co_return;
        if (mode == StatementMode::Print) {
            auto printing = context.documents.printing.printPdf(pdf, QStringLiteral("كشف حساب"));
            const PrintOutcome outcome = co_await std::move(printing);
            if (const QString said = printOutcomeText(outcome); self && !said.isEmpty())
                context.messages.showMessage(said);
        } else {
            auto sharing = shareDocument(pdf, statementFileName(input.customer.name, input.issueDate),
                mode == StatementMode::Images, context.documents.share, context.documents.temporaryFolder);
            const QString said = co_await std::move(sharing);
            if (self)
                context.messages.showMessage(said);
        }
    } catch (const StatementError &error) {
        // It names the movement at fault (a date that does not read), so the user can mend it.
        if (self)
            context.messages.showMessage(kStatementFailed + QLatin1Char(' ') + error.message());
    } catch (const std::exception &) {
        // AppError (files, the store) and the rasteriser's errors alike.
        if (self)
            context.messages.showMessage(kStatementFailed);
    }
    if (self)
        setStatementBusy(false);
}

void CustomerDetailScreen::revealPending()
{
    if (!m_pendingReveal)
        return;
    QWidget *tile = m_tiles.value(*m_pendingReveal);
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

void CustomerDetailScreen::call()
{
    openPhoneLink(false);
}

void CustomerDetailScreen::messageOnWhatsApp()
{
    openPhoneLink(true);
}

} // namespace varnelo
