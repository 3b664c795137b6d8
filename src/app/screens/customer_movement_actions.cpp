/*
 * Runs the dialogs and database writes behind a customer's movements as coroutines. A request
 * opens a form or sheet over the host, waits for the answer, writes, and then goes through
 * written(), which refreshes the lists and has the account read again. manageMovement() branches
 * into newMovement(), openSource(), unlinking or deletion. The object can be destroyed during a
 * wait, so a QPointer to it is tested afterwards, before members are touched.
 */
#include "screens/customer_movement_actions.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/movement_kind.h"
#include "screens/customer_account.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/choice_dialog.h"
#include "widgets/movement_form_dialog.h"

#include <QCoroFuture>
#include <QPointer>
#include <QWidget>

namespace varnelo {

// The account is held by reference and must outlive this object; what it holds changes with
// reloads. The arguments and the context are copied. As a child of the host, this object goes when
// the screen goes.
CustomerMovementActions::CustomerMovementActions(const ScreenContext &context, const CustomerDetailArguments &arguments,
    const CustomerAccount &account, std::function<QCoro::Task<>()> reload, QWidget *host)
    : QObject(host), m_context(context), m_args(arguments), m_account(account), m_reload(std::move(reload)),
      m_host(host)
{
}

// An ordinary function, not a coroutine: the refresh is scheduled at once and the reload's own
// task is handed to the caller to await.
QCoro::Task<> CustomerMovementActions::written()
{
    m_context.state.scheduleListRefresh();
    return m_reload();
}

QCoro::Task<> CustomerMovementActions::newMovement(std::optional<FinancialMovement> existing, bool linking)
{
    if (!m_account.customer)
        co_return;
    QPointer<CustomerMovementActions> self(this);
    std::optional<MovementLink> link;
    if (linking)
        link = MovementLink{m_args.linkAmountMinor, m_args.linkDescription};
    auto form = showMovementForm(m_host, m_context.theme.theme(), existing, m_context.state.defaultCurrency(), link);
    const auto data = co_await std::move(form);
    if (!self || !data)
        co_return;
    try {
        AppDatabase &db = m_context.state.database();
        if (linking) {
            // The amount comes from the notebook, not from the form.
            try {
                // linking may be true only when the arguments hold a notebook id, which is
                // dereferenced here.
                auto linkTask = db.linkMovement(
                    *m_args.linkNotebookId, m_args.customerId, data->currencyCode, data->description, data->kind);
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
            auto create = db.createTransaction(m_args.customerId, data->date, data->description, data->amountMinor,
                data->currencyCode, data->kind, data->notes);
            co_await std::move(create);
        }
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر حفظ الحركة: ") + error.message());
    }
    if (!self)
        co_return;
    // The handlers above do not return, so a refused save comes here too and the account is read
    // again from the database.
    co_await written();
}

QCoro::Task<> CustomerMovementActions::manageMovement(qint64 movementId)
{
    QPointer<CustomerMovementActions> self(this);
    const QList<FinancialMovement> &movements = m_account.movements;
    const auto it = std::find_if(
        movements.cbegin(), movements.cend(), [&](const FinancialMovement &m) { return m.id == movementId; });
    if (it == movements.cend())
        co_return;
    // A copy, because a reload during the waits below can replace the list that the iterator and
    // the reference point into.
    const FinancialMovement movement = *it;
    const Theme theme = m_context.theme.theme();
    auto sheet = showActionSheet(m_host, theme,
        movement.description.isEmpty() ? movementKindLabel(movement.kind) : movement.description,
        {QStringLiteral("تعديل الحركة"), QStringLiteral("حذف الحركة")},
        {QStringLiteral(":/icons/notebook/edit.svg"), QStringLiteral(":/icons/notebook/delete.svg")}, 1);
    const int choice = co_await std::move(sheet);
    if (!self)
        co_return;
    // Choice 0 is edit and 1 is delete, in the order of the labels above; other values end the
    // method without effect. An unlinked movement goes straight to the form.
    if (choice == 0 && !m_account.linkSources.contains(movement.id)) {
        co_await newMovement(movement);
    } else if (choice == 0) {
        // The amount follows its notebook: open the notebook, or end the link to edit it by hand.
        auto question = askChoice(m_host, theme, QStringLiteral(":/icons/accounts/book.svg"), theme.primary,
            QStringLiteral("المبلغ يتحدّث من الدفتر"), QString(),
            {{QStringLiteral("افتح الدفتر")}, {QStringLiteral("فك الارتباط وعدّل يدوياً"), Choice::Style::Filled}});
        const int answer = co_await std::move(question);
        if (!self || answer < 0)
            co_return;
        if (answer == 0) {
            co_await openSource(m_account.linkSources.value(movement.id));
            co_return;
        }
        // After an unlink the account is read again before the form opens, and the form starts
        // from the copy taken above. A failed unlink stops here and opens no form.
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
        co_await written();
        // The reload is a wait as well, so the pointer is tested once more.
        if (self)
            co_await newMovement(movement);
    } else if (choice == 1) {
        auto confirm = confirmAction(m_host, theme, QStringLiteral("حذف الحركة؟"),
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
        co_await written();
    }
}

QCoro::Task<> CustomerMovementActions::openSource(qint64 notebookId)
{
    QPointer<CustomerMovementActions> self(this);
    QFuture<void> pageClosed = m_context.navigator.openPage(m_context.routes.notebookEditor(notebookId));
    co_await pageClosed;
    // Calls the reload directly rather than written(): nothing was written here, so no list
    // refresh is scheduled.
    if (self)
        co_await m_reload();
}

} // namespace varnelo
