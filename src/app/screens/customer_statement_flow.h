#pragma once

#include "models/records.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QObject>

class QToolButton;
class QWidget;

namespace varnelo {

struct CustomerAccount;
struct Theme;

// The customer's statement from the account's print and share buttons: the options asked, then the
// document printed or shared as page pictures or a PDF, or the balances shared as text. While one is
// being prepared both buttons are disabled. The buttons are made as children of `host`.
class CustomerStatementFlow : public QObject {
    Q_OBJECT
public:
    enum class Mode { Print, Images, Pdf, Text };

    CustomerStatementFlow(
        const ScreenContext &context, qint64 customerId, const CustomerAccount &account, QWidget *host);

    QToolButton *printButton() const { return m_print; }
    QToolButton *shareButton() const { return m_share; }
    bool busy() const { return m_busy; }
    void applyTheme(const Theme &theme);

    QCoro::Task<> statement(Mode mode);

private:
    void setBusy(bool busy);
    QString balanceSummary(const QList<CustomerBalance> &balances) const;

    const ScreenContext m_context;
    const qint64 m_customerId;
    const CustomerAccount &m_account;
    QWidget *m_host;
    bool m_busy = false;
    QToolButton *m_print;
    QToolButton *m_share;
};

} // namespace varnelo
