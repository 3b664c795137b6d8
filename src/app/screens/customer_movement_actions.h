#pragma once

#include "models/records.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace varnelo {

struct CustomerAccount;

// What is done to a customer's movements from the account: the form to add, edit or link one, the
// sheet to edit or delete one, the choice a linked amount asks for, and its notebook opened. Each
// reads the account again when it has written; dialogs open over `host`, the screen.
class CustomerMovementActions : public QObject {
    Q_OBJECT
public:
    CustomerMovementActions(const ScreenContext &context, const CustomerDetailArguments &arguments,
        const CustomerAccount &account, std::function<QCoro::Task<>()> reload, QWidget *host);

    // The form: a new movement, `existing` edited, or (linking) the notebook's total posted.
    QCoro::Task<> newMovement(std::optional<FinancialMovement> existing = std::nullopt, bool linking = false);
    QCoro::Task<> manageMovement(qint64 movementId);
    // Pushes the notebook a linked movement comes from; reloads when it closes.
    QCoro::Task<> openSource(qint64 notebookId);

private:
    // The list refreshed elsewhere and the account read again after a write.
    QCoro::Task<> written();

    const ScreenContext m_context;
    const CustomerDetailArguments m_args;
    const CustomerAccount &m_account;
    std::function<QCoro::Task<>()> m_reload;
    QWidget *m_host;
};

} // namespace varnelo
