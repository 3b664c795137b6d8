#pragma once

#include "app_state/notebook_pages.h"
#include "app_state/notebook_session.h"
#include "data/ledger_queries.h"
#include "screens/notebook_link_flow.h"
#include "screens/screen_context.h"
#include "ui/theme.h"
#include "widgets/ledger_link_button.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace varnelo {

class AiAppBarButton;

class BusyIndicator;

class AppDatabase;
class AppState;
class ContinuousLedgerView;
class LedgerCell;
class LedgerPager;
class LedgerPageView;
class LedgerSpread;
class LinkedTotalRow;
class MessageBar;
class Navigator;
class NotebookEditorBars;
class NotebookPrintFlow;
class PageStrip;
class UrlLauncher;

// The paper-like ledger of one notebook (the view; its rows and writes live in a NotebookSession,
// the link button's flows in a NotebookLinkFlow, the print menus in a NotebookPrintFlow, the bars
// in NotebookEditorBars, keyboard navigation in notebook_editor_navigation.cpp, adding and
// deleting pages in notebook_editor_pages.cpp): numbered pages of 22 ruled rows (item, quantity,
// unit price, line total). Every keystroke is written to the store through one serial chain while
// the totals on screen are recomputed at once from the rows in memory. Shown page by page, as a
// two-page spread (LedgerSpread) when embedded in a wide window, or as one continuous sheet.
class NotebookEditorPage : public QWidget {
    Q_OBJECT
public:
    enum class View { Paged, Spread, Continuous };
    static constexpr int kSpreadWidth = 840;
    static constexpr int kNarrowPageWidth = 600;

    NotebookEditorPage(
        const ScreenContext &context, qint64 notebookId, bool embedded = false, QWidget *parent = nullptr);

    QCoro::Task<> load();
    void selectPage(int index);
    QCoro::Task<> addPage();
    QCoro::Task<> deletePage(int index);
    // One changed cell: the totals follow at once and the row is queued for writing.
    void saveCell(RowPosition at, LedgerField field, const QString &text);
    void moveCellFocus(RowPosition at, LedgerField field, int step);
    void advanceCellFocus(RowPosition at, LedgerField field);
    // Finishes when every write queued so far has ended.
    QCoro::Task<> waitForSaves();
    // The link button under every total: link the notebook's total to a customer, or manage the link.
    QCoro::Task<> onLinkPressed() { return m_linkFlow->onLinkPressed(); }
    std::optional<NotebookLink> shownLink() const { return m_linkFlow->shownLink(); }
    LedgerLinkStatus linkStatus() const { return m_linkFlow->status(); }
    NotebookPrintFlow &printFlow() const { return *m_printFlow; }

    // What a user sees, for tests and the windows around it.
    qint64 notebookId() const { return m_notebookId; }
    bool embedded() const { return m_embedded; }
    bool loading() const { return m_loading; }
    const std::optional<NotebookRecord> &notebook() const { return m_session->notebook(); }
    const NotebookPages &pages() const { return m_session->pages(); }
    const QList<NotebookLink> &links() const { return m_session->links(); }
    int currentIndex() const { return m_current; }
    View view() const { return m_view; }
    // The cell of a row on screen, or null when it is not built.
    LedgerCell *cell(RowPosition at, LedgerField field) const;
    QString totalText(RowPosition at) const;
    // The summary under page `page` as shown (the continuous sheet has one for the notebook).
    LinkedTotalRow *summaryOf(int page) const;
    PageStrip *pageStrip() const { return m_strip; }
    ContinuousLedgerView *continuousView() const { return m_continuous; }
    QList<LedgerPageView *> spreadViews() const;

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    void connectParts();
    void connectView(QObject *view);
    void rebuild(bool force);
    void applyTheme(const Theme &theme);
    void updateFigures();
    void showViews(bool force, bool animate);
    void updateContinuousRows(bool force);
    void focusCell(RowPosition at, LedgerField field);
    void focusAfterPageChange(int pageIndex, int row, LedgerField field);
    void setLoading(bool on);
    QList<LinkedTotalRow *> summaryRows() const;
    void updateLinkRows();

    const ScreenContext m_context;
    const qint64 m_notebookId;
    const bool m_embedded;

    NotebookSession *m_session; // the rows, totals and writes, without widgets
    NotebookLinkFlow *m_linkFlow; // the link button's flows
    NotebookPrintFlow *m_printFlow; // the print and share menus
    bool m_loading = true;
    int m_current = 0;
    View m_view = View::Paged;
    std::optional<RowPosition> m_pinnedRow; // the continuous row being typed into stays listed

    QStackedWidget *m_root;
    BusyIndicator *m_progress;
    QWidget *m_content;
    NotebookEditorBars *m_bars;
    PageStrip *m_strip;
    QStackedWidget *m_views;
    LedgerPager *m_pager;
    AiAppBarButton *m_assistant = nullptr;
    LedgerSpread *m_spread = nullptr; // made in buildLayout()
    ContinuousLedgerView *m_continuous;
};

} // namespace varnelo
