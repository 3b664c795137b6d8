/*
 * Runs the dialogs and store calls that tie a notebook's total to a movement in a customer's
 * account, and later open or undo that tie. A press first drains the session's writes, then goes
 * to linking or managing depending on whether the session lists a link, and at the end reloads the
 * links and signals the change. Linking ends in an account page, either for an existing customer
 * or for one created together with the movement. The steps are coroutines that can outlive the
 * editor, so they check a guarded pointer after waiting before they use members again.
 */
#include "screens/notebook_link_flow.h"

#include "app_state/app_state.h"
#include "app_state/notebook_session.h"
#include "data/notebook_link_customer.h"
#include "models/app_error.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/link_customer_dialog.h"
#include "widgets/movement_form_dialog.h"

#include <QCoroFuture>
#include <QWidget>

namespace varnelo {

// The host is also the QObject parent, so the flow is destroyed with it. The session is held by
// reference and has to outlive the flow.
NotebookLinkFlow::NotebookLinkFlow(const ScreenContext &context, NotebookSession &session, QWidget *host)
    : QObject(host), m_context(context), m_session(session), m_host(host)
{
}

// A link with page 0 wins wherever it stands in the list: links for pages 2 and 0 give the one for
// page 0, while links for pages 2 and 3 give the one for page 2.
std::optional<NotebookLink> NotebookLinkFlow::shownLink() const
{
    const QList<NotebookLink> &links = m_session.links();
    for (const auto &link : links)
        if (link.page == 0)
            return link;
    if (!links.isEmpty())
        return links.first();
    return std::nullopt;
}

LedgerLinkStatus NotebookLinkFlow::status() const
{
    const auto link = shownLink();
    if (!link)
        return LedgerLinkStatus::Unlinked;
    return link->broken ? LedgerLinkStatus::Broken : LedgerLinkStatus::Linked;
}

// Returns true for the first caller and false afterwards. The flag lives only in this object,
// unlike the spotlight's, which is stored in the settings.
bool NotebookLinkFlow::claimIntroduction()
{
    if (m_introductionClaimed)
        return false;
    m_introductionClaimed = true;
    return true;
}

QCoro::Task<bool> NotebookLinkFlow::claimSpotlight()
{
    // The token keeps the state's drain() waiting until the setting is written: the claim may
    // outlive the editor that asked, never the store it writes to.
    const OperationTracker::Token running = m_context.state.beginOperation();
    // Taken before the first wait, since this object may be gone when the coroutine resumes; from
    // here on only locals and the static key are used.
    AppDatabase &database = m_context.state.database();
    try {
        auto read = database.settings();
        const auto settings = co_await std::move(read);
        // Any value other than "1", a missing one included, counts as not yet seen. True is
        // returned only after the write has succeeded, so a failed read or write shows no
        // spotlight.
        if (settings.value(kSpotlightSeenKey) == QLatin1String("1"))
            co_return false;
        auto write = database.setSetting(kSpotlightSeenKey, QStringLiteral("1"));
        co_await std::move(write);
        co_return true;
    } catch (const AppError &) {
        co_return false;
    }
}

QCoro::Task<> NotebookLinkFlow::onLinkPressed()
{
    QPointer<NotebookLinkFlow> self(this);
    try {
        // Waits for the rows to be stored before linking, so that the total offered to the
        // customer's account matches what the store holds.
        auto drained = m_session.waitForSaves();
        co_await std::move(drained);
        if (!self)
            co_return;
        if (const auto link = shownLink()) {
            auto manage = manageLink(*link);
            co_await std::move(manage);
        } else {
            auto start = startLink();
            co_await std::move(start);
        }
        if (!self)
            co_return;
        // Runs after a cancelled dialog as well as after a change. The unlink branch of
        // manageLink() relies on it, because it does not reload the session's links itself.
        auto reload = m_session.reloadLinks();
        co_await std::move(reload);
        if (self)
            Q_EMIT linksChanged();
    } catch (const AppError &) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذّر ربط الحركة. أعد فتح الدفتر للتحقق من حالتها."));
    }
}

QCoro::Task<> NotebookLinkFlow::startLink()
{
    if (!m_session.links().isEmpty()) {
        m_context.messages.showMessage(QStringLiteral("هذا الدفتر مرتبط بالفعل بحساب عميل."));
        co_return;
    }
    // The total is in minor units and has to be above zero; a notebook record that is not loaded
    // ends here too, which makes the dereference below valid.
    const MinorUnits total = m_session.pages().notebookTotal();
    if (total <= 0 || !m_session.notebook()) {
        m_context.messages.showMessage(QStringLiteral("أضف أصنافاً لها مجموع أولاً."));
        co_return;
    }
    // A copy, because the session may change its record while this coroutine waits.
    const NotebookRecord notebook = *m_session.notebook();
    const QString title = notebook.title.trimmed();
    QPointer<NotebookLinkFlow> self(this);
    auto refresh = m_context.state.refresh(); // the customers as they are now
    co_await std::move(refresh);
    if (!self || !m_host)
        co_return;
    CustomerDetailArguments arguments;
    arguments.linkNotebookId = notebook.id;
    arguments.linkAmountMinor = total;
    arguments.linkDescription = title + QStringLiteral(" • ") + QStringLiteral("المجموع الكلي للدفتر");

    // The customer named exactly like the notebook (the oldest of them) takes the total; without
    // one the user says whom, and a new customer is made only with the link itself.
    const QList<CustomerRecord> customers = m_context.state.customers();
    // Names are compared trimmed and case-sensitively, and the lowest id wins: namesakes with ids
    // 7, 4 and 9 give 4.
    std::optional<qint64> namesake;
    for (const CustomerRecord &customer : customers)
        if (customer.name.trimmed() == title && (!namesake || customer.id < *namesake))
            namesake = customer.id;
    if (!namesake) {
        auto asking = chooseLinkCustomer(m_host, m_context.theme.theme(), customers, title);
        const std::optional<LinkCustomerChoice> choice = co_await std::move(asking);
        if (!self || !choice || !m_host)
            co_return;
        // A choice without an id means a new customer. That path opens the account itself, so this
        // one stops here.
        if (!choice->customerId) {
            auto linking = linkWithNewCustomer(arguments);
            co_await std::move(linking);
            co_return;
        }
        namesake = choice->customerId;
    }
    // linkNotebookId is still set on this path, so the account opens with the amount and
    // description to post rather than just showing a movement.
    arguments.customerId = *namesake;
    auto account = openCustomerAccount(arguments);
    co_await std::move(account);
}

QCoro::Task<> NotebookLinkFlow::linkWithNewCustomer(CustomerDetailArguments arguments)
{
    // The link form over the notebook: the customer and the linked movement are written together
    // once it is saved, so a cancel leaves nothing.
    QPointer<NotebookLinkFlow> self(this);
    const NotebookRecord notebook = *m_session.notebook();
    auto form = showMovementForm(m_host, m_context.theme.theme(), std::nullopt, m_context.state.defaultCurrency(),
        MovementLink{arguments.linkAmountMinor, arguments.linkDescription});
    const std::optional<MovementFormData> data = co_await std::move(form);
    if (!self || !data)
        co_return;
    // Currency, description and kind come from the form as the user left them; the amount is not
    // passed on from it.
    auto linking = varnelo::linkToNewCustomer(
        m_context.state.database(), notebook, data->currencyCode, data->description, data->kind);
    arguments.customerId = co_await std::move(linking);
    if (!self)
        co_return;
    auto refresh = m_context.state.refresh();
    co_await std::move(refresh);
    if (!self)
        co_return;
    // Has to come before shownLink(), which reads the session's list: that list was empty when
    // linking started, and without the reload there would be no movement to reveal.
    auto reload = m_session.reloadLinks();
    co_await std::move(reload);
    if (!self)
        co_return;
    Q_EMIT linksChanged();
    if (const auto link = shownLink())
        arguments.revealMovementId = link->movementId;
    arguments.linkNotebookId.reset(); // linked already: the account only shows it
    auto account = openCustomerAccount(arguments);
    co_await std::move(account);
}

// The link is taken by value, so it stays usable across the waits even when the session's list is
// replaced.
QCoro::Task<> NotebookLinkFlow::manageLink(NotebookLink link)
{
    if (!m_host)
        co_return;
    QPointer<NotebookLinkFlow> self(this);
    const Theme &theme = m_context.theme.theme();
    const bool linked = !link.broken;
    QList<SheetAction> actions;
    // Added only for an intact link, which shifts the positions: intact gives 0 for open and 1 for
    // unlink, broken gives 0 for unlink.
    if (linked)
        actions.append({QStringLiteral("الانتقال إلى الحركة في حساب العميل"),
            QStringLiteral(":/icons/notebook/open.svg"), QString()});
    actions.append({QStringLiteral("فك الارتباط"), QStringLiteral(":/icons/notebook/link_off.svg"),
        QStringLiteral("تُحذف الحركة المرتبطة من حساب العميل ويُعاد حساب رصيده")});
    const SheetHeader header = linked
        ? SheetHeader{QStringLiteral(":/icons/notebook/verified.svg"), theme.linked,
            QStringLiteral("أي تعديل على الأصناف يحدّث مبلغ الحركة في حساب العميل تلقائياً.")}
        : SheetHeader{QStringLiteral(":/icons/notebook/link_off.svg"), theme.error,
            QStringLiteral("حُذف العميل أو الحركة المرتبطة. فك الارتباط ثم أعد الترحيل إن احتجت، حتى لا "
                           "يُرحّل المبلغ مرتين.")};
    auto sheet = showActionSheet(m_host, theme,
        linked ? QStringLiteral("المجموع مرتبط بحساب العميل") : QStringLiteral("الربط مكسور"), actions, header);
    const int choice = co_await std::move(sheet);
    // A negative result means no action was picked, and nothing is changed.
    if (!self || choice < 0)
        co_return;
    // Both conditions are needed, since position 0 on a broken link is the unlink action.
    if (linked && choice == 0) {
        CustomerDetailArguments arguments{link.customerId};
        arguments.revealMovementId = link.movementId;
        auto account = openCustomerAccount(arguments);
        co_await std::move(account);
        if (self)
            Q_EMIT reloadRequested();
        co_return;
    }
    // Reached with choice 1 on an intact link or 0 on a broken one. The refresh that follows
    // brings the app state's customers up to date with the removal.
    auto unlink = m_context.state.database().unlinkMovement(link.movementId, true);
    co_await std::move(unlink);
    if (!self)
        co_return;
    auto refresh = m_context.state.refresh();
    co_await std::move(refresh);
}

// Waiting for the page to close lets callers act on what was done there: onLinkPressed() reloads
// the links only after the user has come back from the account.
QCoro::Task<> NotebookLinkFlow::openCustomerAccount(CustomerDetailArguments arguments)
{
    QFuture<void> pageClosed = m_context.navigator.openPage(m_context.routes.customerAccount(arguments));
    co_await pageClosed;
}

} // namespace varnelo
