#pragma once

#include "models/records.h"
#include "screens/screen_context.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace varnelo {

class AppState;
class BalanceOverviewCard;
class EmptyState;
class MessageBar;
class Navigator;
class UrlLauncher;
class CustomerDetailScreen;
class CustomerListModel;

// The customers tab: the net position per currency over all customers, the customer list, and
// adding, editing and archiving customers. In a wide window the selected customer's account
// stands beside the list.
class AccountsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 850;
    static constexpr int kListPaneWidth = 370;

    AccountsScreen(const ScreenContext &context, QWidget *parent = nullptr);

    QCoro::Task<> reloadBalances();
    QCoro::Task<> addCustomer();
    QCoro::Task<> manageCustomer(qint64 customerId);
    QCoro::Task<> openCustomer(qint64 customerId);
    void showNextCard();
    void toggleBalancesHidden();

    // What a user sees, for tests.
    BalanceOverviewCard *overviewCard() const { return m_card; }
    QListView *customerList() const { return m_list; }
    QString emptyTitle() const;
    QString detailText() const;
    bool wideLayout() const;
    CustomerDetailScreen *detailScreen() const { return m_detail; }
    std::optional<qint64> selectedCustomerId() const { return m_selected; }
    QList<CustomerBalance> cards() const;
    int balancePage() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void updateCard();
    void updateLayoutMode();

    const ScreenContext m_context;
    std::optional<QList<CustomerBalance>> m_balances; // none until the query finished
    std::optional<qint64> m_selected;
    int m_page = 0;
    bool m_hidden = false;
    QString m_lastDefaultCurrency;

    QWidget *m_listPane;
    BalanceOverviewCard *m_card;
    QLabel *m_heading, *m_count;
    QPushButton *m_add;
    QStackedWidget *m_body;
    EmptyState *m_empty;
    QListView *m_list;
    CustomerListModel *m_model;
    QWidget *m_detailPane;
    QLabel *m_detailText;
    CustomerDetailScreen *m_detail = nullptr; // the account beside the list, keyed by customer
};

} // namespace varnelo
