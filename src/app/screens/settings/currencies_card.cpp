/*
 * Shows the currencies as a list of focusable rows and lets the user add one, remove one or pick
 * the default. Buttons, row menus and the Delete key start coroutines that ask the user where
 * needed, call the application state and report failures. The coroutines do not touch the list: it
 * is brought up to date by refresh(), which calls rebuildList(). That method compares a text key
 * of the currencies and the default with the key of the last build, and does nothing when they
 * match.
 */
#include "screens/settings/currencies_card.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/currency_option.h"
#include "screens/screen_context.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/common.h"
#include "widgets/currency_dialog.h"

#include <QContextMenuEvent>
#include <QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace varnelo {

namespace {

// A currency of the list: it takes the focus and offers, in its context menu (or with Delete),
// what can be done with it; a click does nothing, so no stray click changes the default currency.
class CurrencyRow : public QFrame {
public:
    std::function<void()> makeDefault; // none for the default currency
    std::function<void()> remove; // none for the built-in currencies

    explicit CurrencyRow(QWidget *parent) : QFrame(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Delete acts only where a remove function was set; on other rows the key goes on to
        // QFrame's usual handling.
        if (event->key() == Qt::Key_Delete && remove) {
            remove();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // A built-in currency that is also the default has neither function, so no empty menu is
        // opened for it.
        if (!makeDefault && !remove)
            return;
        // popup() returns at once, so the menu must live on the heap; it deletes itself on
        // closing. As a child of the row it is also destroyed with the row if the list is rebuilt
        // while it is open.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (makeDefault)
            menu->addAction(QStringLiteral("اجعلها العملة الأساسية"), this, [this] { makeDefault(); });
        if (remove)
            menu->addAction(QStringLiteral("حذف العملة"), this, [this] { remove(); });
        // A menu opened from the keyboard has no meaningful mouse position, so it appears at the
        // middle of the row.
        menu->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos());
    }
};

} // namespace

namespace settings {
namespace {

// Asks for a currency and hands it to the state. The existing currencies go to the dialog, yet the
// state has the final word: a false result is reported as a code already in use, while an AppError
// is reported as a failure.
QCoro::Task<> addCurrency(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto dialog = showCurrencyDialog(parent, context.theme.theme(), CurrencyOption::all());
    const std::optional<CurrencyOption> currency = co_await std::move(dialog);
    if (!guard || !currency)
        co_return;
    try {
        auto add = context.state.addCurrency(*currency);
        const bool added = co_await std::move(add);
        tell(context, guard,
            added ? QStringLiteral("أضيفت العملة %1.").arg(currency->name)
                  : QStringLiteral("رمز العملة مستخدم بالفعل."));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر إضافة العملة: ") + error.message());
    }
}

// Stores the new default and speaks up only on failure. The code is taken by value because the
// coroutine can outlast the row or list that supplied it.
QCoro::Task<> setDefaultCurrency(const ScreenContext &context, QWidget *parent, QString code)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setDefaultCurrency(code);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير العملة الأساسية: ") + error.message());
    }
}

QCoro::Task<> chooseDefaultCurrency(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    // This copy is kept across the wait, so the index returned by the sheet refers to the rows the
    // user saw, even if the currencies change meanwhile.
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    QList<SheetAction> rows;
    for (const CurrencyOption &currency : currencies) {
        const bool current = currency.code == context.state.defaultCurrency();
        rows.append({QStringLiteral("%1 (%2)").arg(currency.name, currency.symbol),
            current ? QStringLiteral(":/icons/settings/check.svg") : QStringLiteral(":/icons/settings/currency.svg"),
            current ? QStringLiteral("العملة الأساسية الآن") : QString()});
    }
    auto sheet = showActionSheet(parent, context.theme.theme(), QStringLiteral("العملة الأساسية"), rows,
        SheetHeader{QStringLiteral(":/icons/settings/star.svg"), context.theme.theme().primary,
            QStringLiteral("تظهر أولاً في الأرصدة وتُستخدم افتراضياً في الحركات")});
    const int chosen = co_await std::move(sheet);
    // The rows follow the order of the currencies, so row 2 is currencies[2]. A negative or too
    // large index means there is nothing to store.
    if (!guard || chosen < 0 || chosen >= currencies.size())
        co_return;
    auto store = setDefaultCurrency(context, parent, currencies[chosen].code);
    co_await std::move(store);
}

// Asks for confirmation, then removes the currency. It holds its own copy of the currency, since
// the row that started it may be gone by the time the name is needed for the message.
QCoro::Task<> removeCurrency(const ScreenContext &context, QWidget *parent, CurrencyOption currency)
{
    QPointer<QWidget> guard(parent);
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("حذف %1؟").arg(currency.name),
        QStringLiteral("لن تظهر هذه العملة عند إضافة الحركات بعد الآن."), QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(confirm);
    if (!guard || !confirmed)
        co_return;
    try {
        auto remove = context.state.removeCurrency(currency.code);
        const std::optional<QString> refusal = co_await std::move(remove);
        // The state answers with the reason when it refuses the removal, and with no value when
        // the currency was removed. So the refusal is shown if there is one, otherwise the success
        // message.
        tell(context, guard, refusal.value_or(QStringLiteral("حُذفت %1.").arg(currency.name)));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حذف العملة: ") + error.message());
    }
}

} // namespace
} // namespace settings

// Builds the fixed parts once and leaves the default button's text and the list empty; refresh()
// fills both from the state.
CurrenciesCard::CurrenciesCard(const ScreenContext &context, QWidget *page) : SettingsCard(context, page)
{
    QFrame *card = addFrame();
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    auto *header = new QHBoxLayout;
    header->setSpacing(Spacing::m);
    header->addWidget(addIcon(card, QStringLiteral(":/icons/settings/currency.svg")));
    header->addWidget(settings::textLabel(QStringLiteral("العملات"), "rowTitle", card), 1);
    layout->addLayout(header);
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *add = tonalButton(QStringLiteral("إضافة عملة"), QStringLiteral("addCurrency"), card);
    connect(add, &QPushButton::clicked, this, [this] { settings::addCurrency(m_context, this->page()); });
    m_defaultCurrency = tonalButton(QString(), QStringLiteral("defaultCurrency"), card);
    connect(m_defaultCurrency, &QPushButton::clicked, this,
        [this] { settings::chooseDefaultCurrency(m_context, this->page()); });
    m_buttons->addWidget(add);
    m_buttons->addWidget(m_defaultCurrency, 1);
    layout->addLayout(m_buttons);
    layout->addWidget(settings::textLabel(QStringLiteral("العملات المضافة"), "listTitle", card));
    auto *list = new QWidget(card);
    list->setObjectName(QStringLiteral("currencyList"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(Spacing::xs);
    layout->addWidget(list);
}

void CurrenciesCard::fitButtonsTo(int width)
{
    // At a width of 479 the buttons are stacked; at exactly 480 they stand side by side.
    m_buttons->setDirection(width < kStackedButtonsBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void CurrenciesCard::refresh()
{
    m_defaultCurrency->setText(
        QStringLiteral("الأساسية • ") + CurrencyOption::byCode(m_context.state.defaultCurrency()).name);
    rebuildList();
}

void CurrenciesCard::applyTheme(const Theme &theme)
{
    // Clearing the key below changes no row by itself. It makes the next rebuildList() see a
    // difference and create the rows again with the new theme's colours.
    SettingsCard::applyTheme(theme);
    // The currency rows carry colours of their own.
    m_shownCurrencies.clear();
}

// Replaces the rows when something they show has changed. Skipping an unchanged list keeps the
// focus and any open row menu, which deleting the rows would lose.
void CurrenciesCard::rebuildList()
{
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    // The default's code comes first, so changing only the default also changes the key and moves
    // the mark to another row.
    QStringList key{m_context.state.defaultCurrency()};
    for (const CurrencyOption &currency : currencies)
        key << currency.code << currency.name << currency.symbol;
    // The separator keeps neighbouring fields apart: without it, "AB" followed by "C" would give
    // the same key as "A" followed by "BC".
    const QString shown = key.join(QChar(0x1F));
    if (shown == m_shownCurrencies)
        return;
    m_shownCurrencies = shown;
    // takeAt() hands over the layout item but not its widget, so both are deleted. Deleting the
    // row's widget takes its labels, button and inner layouts with it.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *list = m_list->parentWidget();
    const Theme &theme = m_context.theme.theme();
    for (const CurrencyOption &currency : currencies) {
        const bool builtIn = CurrencyOption::isBuiltInCode(currency.code);
        const bool isDefault = currency.code == m_context.state.defaultCurrency();
        auto *row = new CurrencyRow(list);
        row->setObjectName(QStringLiteral("currency_") + currency.code);
        row->setProperty("currencyRow", true);
        row->setAccessibleName(currency.name);
        // Leaving a function unset is what removes the action from the row's menu. The lambdas
        // capture copies, because the loop's reference ends with this method.
        if (!isDefault)
            row->makeDefault = [this, code = currency.code] { settings::setDefaultCurrency(m_context, page(), code); };
        if (!builtIn)
            row->remove = [this, currency] { settings::removeCurrency(m_context, page(), currency); };
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(Spacing::s, Spacing::xs, Spacing::s, Spacing::xs);
        layout->setSpacing(Spacing::m);
        auto *symbol = settings::textLabel(currency.symbol, "currencySymbol", row);
        symbol->setWordWrap(false);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setFixedSize(36, 36);
        layout->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(settings::textLabel(currency.name, "rowTitle", row));
        texts->addWidget(settings::textLabel(
            currency.code + (isDefault ? QStringLiteral(" • العملة الأساسية") : QString()), "rowSubtitle", row));
        layout->addLayout(texts, 1);
        if (builtIn) {
            // Not among the themed icons: the rows are rebuilt, with the theme's colours, on every change.
            auto *padlock = new QLabel(row);
            padlock->setFixedSize(18, 18);
            padlock->setPixmap(tintedIcon(QStringLiteral(":/icons/settings/padlock.svg"), theme.hint).pixmap(18, 18));
            padlock->setToolTip(QStringLiteral("عملة أساسية في التطبيق"));
            layout->addWidget(padlock);
        } else {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeCurrency"));
            remove->setToolTip(QStringLiteral("حذف العملة"));
            remove->setAccessibleName(QStringLiteral("حذف العملة"));
            remove->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.error));
            remove->setIconSize(QSize(20, 20));
            // The button starts the same confirmed removal as the Delete key and the menu.
            connect(remove, &QToolButton::clicked, this,
                [this, currency] { settings::removeCurrency(m_context, page(), currency); });
            layout->addWidget(remove);
        }
        m_list->addWidget(row);
    }
}

} // namespace varnelo
