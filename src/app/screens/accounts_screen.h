#pragma once

#include "app_state/customer_order.h"
#include "data/ledger_queries.h"
#include "models/records.h"
#include "screens/master_detail_screen.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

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
class AccountsScreen : public MasterDetailScreen {
    Q_OBJECT
public:
    static constexpr int kListPaneWidth = 370;

    AccountsScreen(const ScreenContext &context, QWidget *parent = nullptr);

    QCoro::Task<> reloadBalances();
    QCoro::Task<> addCustomer();
    QCoro::Task<> manageCustomer(qint64 customerId);
    QCoro::Task<> openCustomer(qint64 customerId);
    void showNextCard();
    void toggleBalancesHidden();
    QCoro::Task<> chooseOrder(CustomerOrder order);

    // What a user sees, for tests.
    BalanceOverviewCard *overviewCard() const { return m_card; }
    QListView *customerList() const { return listView(); }
    QString detailText() const;
    CustomerDetailScreen *detailScreen() const;
    std::optional<qint64> selectedCustomerId() const { return selectedId(); }
    QList<CustomerBalance> cards() const;
    int balancePage() const { return m_page; }
    QToolButton *orderButton() const { return m_order; }

protected:
    int listPaneWidth(int) const override { return kListPaneWidth; }
    int paneGap() const override { return 6; }
    QWidget *createDetail(qint64 id, QWidget *pane) override;
    qint64 detailId(QWidget *detail) const override;
    void layoutChanged(bool wide) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void updateCard();
    void setUpOrderButton();
    void showOrder(CustomerOrder order);

    std::optional<QList<CustomerBalance>> m_balances; // none until the query finished
    QList<CustomerCurrencyBalance> m_rows; // every customer's balances, from the same reading
    int m_page = 0;
    bool m_hidden = false;
    QString m_lastDefaultCurrency;

    BalanceOverviewCard *m_card;
    QLabel *m_heading, *m_count;
    QToolButton *m_order; // the list's order: last movement, name or balance
    QPushButton *m_add;
    CustomerListModel *m_model;
    QLabel *m_detailText; // the placeholder beside the list
};

} // namespace varnelo
