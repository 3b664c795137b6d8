#pragma once

#include "models/records.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class AppState;
class MessageBar;
class Navigator;
class UrlLauncher;
struct Theme;

// One customer's account: contact, balance per currency and the dated list of movements, with the
// forms to add, edit and delete movements.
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
    enum class StatementMode { Print, Images, Pdf, Text };
    QCoro::Task<> statement(StatementMode mode);
    bool statementBusy() const { return m_statementBusy; }
    void call();
    void messageOnWhatsApp();
    void setQuery(const QString &query);

    qint64 customerId() const { return m_customerId; }
    bool loading() const { return m_loading; }
    const QList<CustomerBalance> &balances() const { return m_balances; }
    const QList<FinancialMovement> &movements() const { return m_movements; }
    QString countText() const;

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void setStatementBusy(bool busy);
    QString balanceSummary(const QList<CustomerBalance> &balances) const;
    void orderBalances();
    void followState();
    void openPhoneLink(bool whatsapp);
    void afterFirstLoad();
    // Scrolls the movement to reveal into view once the list is laid out; retried as the scroll
    // range settles, until the movement is in sight.
    void revealPending();

    const ScreenContext m_context;
    const CustomerDetailArguments m_args;
    const qint64 m_customerId;
    bool m_firstLoadDone = false;
    bool m_statementBusy = false;
    quint64 m_loadGeneration = 0;
    QHash<qint64, QWidget *> m_tiles; // movement id → its tile, for revealing one
    std::optional<qint64> m_pendingReveal;
    QScrollArea *m_scroll = nullptr;
    bool m_loading = true;
    std::optional<CustomerRecord> m_customer;
    QList<CustomerBalance> m_storedBalances; // in the store's order
    QList<CustomerBalance> m_balances; // the default currency's first
    QString m_balancesOrderedFor;
    QList<FinancialMovement> m_movements;
    QHash<qint64, qint64> m_linkSources;
    QString m_query;

    QLabel *m_title;
    QLineEdit *m_search;
    QToolButton *m_back, *m_searchButton, *m_searchClose = nullptr, *m_refresh, *m_add;
    QToolButton *m_print = nullptr, *m_share = nullptr;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};

// WhatsApp's click-to-chat host; VARNELO_WHATSAPP_HOST overrides it.
QString whatsAppHost();

} // namespace varnelo
