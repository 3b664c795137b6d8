/*
 * Turns a customer's movements into a statement and hands it to the printer or the share service.
 * statement() is the one path behind both buttons: it takes the busy flag, reads the movements,
 * then either shares the balances as text, or asks for options, builds a PDF on a worker thread
 * and prints or shares that. The screen may close, or the account be read again, during a wait.
 * While the flag is set a second request is ignored, and the paths that end with the object alive
 * clear it.
 */
#include "screens/customer_statement_flow.h"

#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "documents/customer_statement.h"
#include "documents/share_document.h"
#include "models/app_error.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"
#include "screens/customer_account.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/statement_options_dialog.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace varnelo {

namespace {

const QString kStatementFailed = QStringLiteral("تعذّر تجهيز الكشف. أعد المحاولة أو اختر فترة أقصر.");

// The currencies the options offer: the default currency, then the others in the order they first
// occur, newest first.
QList<CurrencyOption> statementCurrencies(const QList<FinancialMovement> &movements, const QString &defaultCurrency)
{
    // Starting from the default keeps it first, and in the list even without movements. With
    // default SYP and movements in USD, SYP, EUR, USD the result is SYP, USD, EUR.
    QList<CurrencyOption> currencies{CurrencyOption::byCode(defaultCurrency)};
    for (const FinancialMovement &m : movements)
        if (std::none_of(currencies.cbegin(), currencies.cend(),
                [&](const CurrencyOption &c) { return c.code == m.currencyCode; }))
            currencies.append(CurrencyOption::byCode(m.currencyCode));
    return currencies;
}

// The statement the options ask for, with the store's print profile.
StatementInput statementInput(const AppState &state, const CustomerRecord &customer,
    const QList<FinancialMovement> &movements, const StatementOptions &options)
{
    StatementInput input;
    input.currencyFilter = options.currency;
    input.customer = customer;
    input.movements = movements;
    // Both chosen days count in full: the range begins at 00:00:00 and ends at 23:59:59, so the
    // same day in both covers that one day. An option left open leaves its field as StatementInput
    // sets it.
    if (options.from)
        input.from = QDateTime(*options.from, QTime(0, 0));
    if (options.to)
        input.to = QDateTime(*options.to, QTime(23, 59, 59));
    input.showNotes = options.showNotes;
    input.defaultCurrency = state.defaultCurrency();
    input.storeDescription = state.storeDescription();
    input.storePhone = state.storePhone();
    input.storeCountry = state.storeCountry();
    input.storeLogo = state.storeLogo();
    return input;
}

} // namespace

// The buttons are children of the host; they are not laid out here and have no icon until
// applyTheme() runs.
CustomerStatementFlow::CustomerStatementFlow(
    const ScreenContext &context, qint64 customerId, const CustomerAccount &account, QWidget *host)
    : QObject(host), m_context(context), m_customerId(customerId), m_account(account), m_host(host),
      m_print(new QToolButton(host)), m_share(new QToolButton(host))
{
    m_print->setObjectName(QStringLiteral("printStatement"));
    // Icons, not words: at 420 px the customer's name keeps its room beside them.
    m_print->setToolTip(QStringLiteral("طباعة كشف حساب"));
    m_print->setAccessibleName(m_print->toolTip());
    m_print->setIconSize(QSize(22, 22));
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // statement() has to deal with its errors itself.
    connect(m_print, &QToolButton::clicked, this, [this] { statement(Mode::Print); });
    m_share->setObjectName(QStringLiteral("shareStatement"));
    m_share->setToolTip(QStringLiteral("مشاركة"));
    m_share->setAccessibleName(m_share->toolTip());
    m_share->setIconSize(QSize(22, 22));
    m_share->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_share->setPopupMode(QToolButton::InstantPopup);
    auto *shareMenu = new QMenu(m_share);
    shareMenu->addAction(QStringLiteral("الكشف كصور"), this, [this] { statement(Mode::Images); });
    shareMenu->addAction(QStringLiteral("الكشف PDF"), this, [this] { statement(Mode::Pdf); });
    shareMenu->addAction(QStringLiteral("ملخص الرصيد كنص"), this, [this] { statement(Mode::Text); });
    m_share->setMenu(shareMenu);
}

void CustomerStatementFlow::applyTheme(const Theme &theme)
{
    m_print->setIcon(tintedIcon(QStringLiteral(":/icons/documents/print.svg"), theme.primary));
    m_share->setIcon(tintedIcon(QStringLiteral(":/icons/documents/share.svg"), theme.onSurface));
}

void CustomerStatementFlow::setBusy(bool busy)
{
    // The flag is what refuses a second run; disabling the buttons shows it, but statement() can
    // also be called without them.
    m_busy = busy;
    m_print->setEnabled(!busy);
    m_share->setEnabled(!busy);
}

QString CustomerStatementFlow::balanceSummary(const QList<CustomerBalance> &balances) const
{
    QStringList lines{QStringLiteral("صافي رصيد ") + (m_account.customer ? m_account.customer->name : QString())};
    // No rows read as a zero in the default currency, so the text is never the heading alone.
    if (balances.isEmpty())
        lines.append(formatMinor(0, m_context.state.defaultCurrency()));
    for (const CustomerBalance &b : balances) {
        const MinorUnits net = b.net();
        // The sign is dropped and the words after the symbol tell the direction: a net of -1500
        // minor units prints as the size 1500 with the wording for a debt of ours.
        lines.append(formatMinorNumber(net < 0 ? -net : net) + QStringLiteral(" ")
            + CurrencyOption::byCode(b.currencyCode).symbol + QStringLiteral(" • ")
            + (net > 0         ? QStringLiteral("لنا عليه")
                    : net == 0 ? QStringLiteral("متوازن")
                               : QStringLiteral("علينا له")));
    }
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> CustomerStatementFlow::statement(Mode mode)
{
    if (m_busy || !m_account.customer)
        co_return;
    QPointer<CustomerStatementFlow> self(this);
    setBusy(true);
    const qint64 id = m_customerId;
    const ScreenContext context = m_context;
    try {
        auto reading = context.state.database().transactionsForCustomer(id, QString());
        const QList<FinancialMovement> movements = co_await std::move(reading);
        if (!self)
            co_return;
        if (mode == Mode::Text) {
            auto balancesQuery = context.state.database().customerBalances(id);
            const QList<CustomerBalance> balances = co_await std::move(balancesQuery);
            if (!self)
                co_return;
            context.messages.showMessage(context.documents.share.shareText(balanceSummary(balances)));
            // The early ends have to release the flag themselves, or both buttons would stay
            // disabled.
            setBusy(false);
            co_return;
        }
        auto asking = askStatementOptions(
            m_host, context.theme.theme(), statementCurrencies(movements, context.state.defaultCurrency()));
        const std::optional<StatementOptions> options = co_await std::move(asking);
        if (!self)
            co_return;
        if (!options) {
            setBusy(false);
            co_return;
        }
        if (!m_account.customer) // read again while the dialog was open, and gone
            throw StateError(QStringLiteral("لم يعد العميل موجودًا."));
        const StatementInput input = statementInput(context.state, *m_account.customer, movements, *options);
        // The worker gets its own copy of the input, gathered beforehand, so it touches neither
        // the account nor the app state while the UI goes on.
        auto building = onWorkerThread([input] { return customerStatement(input); });
        const QByteArray pdf = co_await std::move(building);
        if (!self)
            co_return;
        if (mode == Mode::Print) {
            auto printing = context.documents.printing.printPdf(pdf, QStringLiteral("كشف حساب"));
            const PrintOutcome outcome = co_await std::move(printing);
            // An outcome may have no text, and then nothing is shown.
            if (const QString said = printOutcomeText(outcome); self && !said.isEmpty())
                context.messages.showMessage(said);
        } else {
            // The file name uses the customer in the input, the copy the PDF was built from, since
            // the account may have been read again meanwhile.
            auto sharing = shareDocument(pdf, statementFileName(input.customer.name, input.issueDate),
                mode == Mode::Images, context.documents.share, context.documents.temporaryFolder);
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
    // Reached after success and after a handled error alike, so the user can try again.
    if (self)
        setBusy(false);
}

} // namespace varnelo
