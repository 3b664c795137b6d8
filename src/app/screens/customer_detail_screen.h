#pragma once

#include "models/records.h"
#include "screens/customer_account.h"
#include "screens/customer_statement_flow.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class AiAppBarButton;
class CustomerAccountHeader;
class CustomerMovementActions;
class CustomerMovementList;

// One customer's account: contact, balance per currency and the dated list of movements, with the
// forms to add, edit and delete movements. The screen reads the account and lays out its pieces:
// the header, the contact card, the balance cards and the movement list (drawn again from each
// read), the movement actions and the statement flow.
class CustomerDetailScreen : public QWidget {
    Q_OBJECT
public:
    CustomerDetailScreen(const ScreenContext &context, CustomerDetailArguments arguments, QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> newMovement(std::optional<FinancialMovement> existing = std::nullopt, bool linking = false);
    QCoro::Task<> manageMovement(qint64 movementId);
    // Pushes the notebook a linked movement comes from; reloads when it closes.
    QCoro::Task<> openSource(qint64 notebookId);
    // The customer's statement: printed, shared as page pictures or a PDF, or its balances as text.
    using StatementMode = CustomerStatementFlow::Mode;
    QCoro::Task<> statement(StatementMode mode);
    bool statementBusy() const { return m_statement->busy(); }
    void call();
    void messageOnWhatsApp();
    void setQuery(const QString &query);

    qint64 customerId() const { return m_customerId; }
    bool loading() const { return m_loading; }
    const QList<CustomerBalance> &balances() const { return m_account.balances; }
    const QList<FinancialMovement> &movements() const { return m_account.movements; }
    QString countText() const;

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void orderBalances();
    void followState();
    void afterFirstLoad();
    // Scrolls the movement to reveal into view once the list is laid out; retried as the scroll
    // range settles, until the movement is in sight.
    void revealPending();

    const ScreenContext m_context;
    const CustomerDetailArguments m_args;
    const qint64 m_customerId;
    bool m_firstLoadDone = false;
    quint64 m_loadGeneration = 0;
    std::optional<qint64> m_pendingReveal;
    bool m_loading = true;
    CustomerAccount m_account;
    QString m_balancesOrderedFor;
    QString m_query;

    CustomerAccountHeader *m_header;
    CustomerStatementFlow *m_statement;
    CustomerMovementActions *m_actions;
    QToolButton *m_add;
    AiAppBarButton *m_assistant;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QPointer<CustomerMovementList> m_movementList; // drawn again with the rest of the content
};

} // namespace varnelo
