#pragma once

#include "data/ledger_queries.h"
#include "screens/screen_context.h"
#include "widgets/ledger_link_button.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace varnelo {

class NotebookSession;

// The link button under a notebook's totals: linking the notebook's total to a customer's account
// (its introduction, the spotlight, the account opened to post the movement) and managing a link
// (go to the movement, unlink). Sheets open over `host`, the editor.
class NotebookLinkFlow : public QObject {
    Q_OBJECT
public:
    static inline const QString kSpotlightSeenKey = QStringLiteral("ui_link_spotlight_seen");

    NotebookLinkFlow(const ScreenContext &context, NotebookSession &session, QWidget *host);

    // The notebook's link as shown: the whole-notebook link, else the first; none without links.
    std::optional<NotebookLink> shownLink() const;
    LedgerLinkStatus status() const;
    // One introduction per editor, whichever total's button asks first.
    bool claimIntroduction();
    // The spotlight once per account: the account's own settings remember it.
    QCoro::Task<bool> claimSpotlight();
    // The button was pressed: link the total, or manage the link it has.
    QCoro::Task<> onLinkPressed();

Q_SIGNALS:
    void linksChanged();
    // The notebook was left for a customer's account and came back: read it again.
    void reloadRequested();

private:
    QCoro::Task<> startLink();
    QCoro::Task<> manageLink(NotebookLink link);
    // The link form over the notebook, then the new customer and its linked movement together.
    QCoro::Task<> linkWithNewCustomer(CustomerDetailArguments arguments);
    // Pushes a customer's account and finishes when it is closed.
    QCoro::Task<> openCustomerAccount(CustomerDetailArguments arguments);

    const ScreenContext m_context;
    NotebookSession &m_session;
    QPointer<QWidget> m_host;
    bool m_introductionClaimed = false;
};

} // namespace varnelo
