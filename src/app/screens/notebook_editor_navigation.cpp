// The notebook editor's keyboard navigation and its lookups of cells on screen: arrows move
// between rows and across page edges, Enter moves along the row and on to the next.

#include "screens/notebook_editor_page.h"
#include "widgets/continuous_ledger_view.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_page_view.h"
#include "widgets/ledger_pager.h"
#include "widgets/ledger_spread.h"

#include <QTimer>

namespace varnelo {

QList<LedgerPageView *> NotebookEditorPage::spreadViews() const
{
    return m_spread->shownViews();
}

LedgerCell *NotebookEditorPage::cell(RowPosition at, LedgerField field) const
{
    switch (m_view) {
    case View::Paged: return m_pager->view()->page() == at.page ? m_pager->view()->cell(at.row, field) : nullptr;
    case View::Spread:
        for (LedgerPageView *view : spreadViews())
            if (view->page() == at.page)
                return view->cell(at.row, field);
        return nullptr;
    case View::Continuous: return m_continuous->cell(int(m_continuous->positions().indexOf(at)), field);
    }
    return nullptr;
}

QString NotebookEditorPage::totalText(RowPosition at) const
{
    if (m_view == View::Continuous) {
        const MinorUnits total = pages().entry(at).totalMinor();
        return total == 0 ? QString() : formatMinorNumber(total);
    }
    if (m_view == View::Paged)
        return m_pager->view()->page() == at.page ? m_pager->view()->totalText(at.row) : QString();
    for (LedgerPageView *view : spreadViews())
        if (view->page() == at.page)
            return view->totalText(at.row);
    return {};
}

LinkedTotalRow *NotebookEditorPage::summaryOf(int page) const
{
    if (m_view == View::Continuous)
        return m_continuous->summary();
    if (m_view == View::Paged)
        return m_pager->view()->page() == page ? m_pager->view()->summary() : nullptr;
    for (LedgerPageView *view : spreadViews())
        if (view->page() == page)
            return view->summary();
    return nullptr;
}

void NotebookEditorPage::focusCell(RowPosition at, LedgerField field)
{
    if (m_view == View::Continuous) {
        m_continuous->focusCell(int(m_continuous->positions().indexOf(at)), field, true);
        return;
    }
    if (LedgerCell *target = cell(at, field)) {
        target->setFocus(Qt::OtherFocusReason);
        target->selectAll();
    }
}

void NotebookEditorPage::focusAfterPageChange(int pageIndex, int row, LedgerField field)
{
    if (pageIndex < 0 || pageIndex >= pages().pages().size())
        return;
    const int page = pages().pages()[pageIndex];
    selectPage(pageIndex);
    // After the frame: the page's cells are in place by then.
    QTimer::singleShot(0, this, [this, page, row, field] { focusCell({page, row}, field); });
}

void NotebookEditorPage::moveCellFocus(RowPosition at, LedgerField field, int step)
{
    if (m_view == View::Continuous) {
        const int index = int(m_continuous->positions().indexOf(at)) + step;
        if (index >= 0 && index < m_continuous->positions().size())
            m_continuous->focusCell(index, field, true);
        return;
    }
    const int row = at.row + step;
    if (row >= 0 && row < kRowsPerPage) {
        focusCell({at.page, row}, field);
        return;
    }
    // Beyond the page's edge: the same field on the neighbouring page, if there is one.
    const int pageIndex = int(pages().pages().indexOf(at.page)) + step;
    if (pageIndex >= 0 && pageIndex < pages().pages().size())
        focusAfterPageChange(pageIndex, step < 0 ? kRowsPerPage - 1 : 0, field);
}

void NotebookEditorPage::advanceCellFocus(RowPosition at, LedgerField field)
{
    if (field == LedgerField::Name) {
        focusCell(at, LedgerField::Quantity);
        return;
    }
    if (field == LedgerField::Quantity) {
        focusCell(at, LedgerField::Price);
        return;
    }
    if (m_view == View::Continuous) {
        const int index = int(m_continuous->positions().indexOf(at)) + 1;
        if (index < m_continuous->positions().size())
            m_continuous->focusCell(index, LedgerField::Name, true);
        return;
    }
    if (at.row < kRowsPerPage - 1) {
        focusCell({at.page, at.row + 1}, LedgerField::Name);
        return;
    }
    const int pageIndex = int(pages().pages().indexOf(at.page)) + 1;
    if (pageIndex < pages().pages().size())
        focusAfterPageChange(pageIndex, 0, LedgerField::Name);
}

} // namespace varnelo
