/*
 * Holds a notebook's rows in memory by page, with page and notebook totals, and converts between
 * cell text and row values. The constructor groups and sorts the rows; later edits go through
 * put(), which replaces one row, adjusts both totals and rebuilds the flat list.
 * continuousPositions() and writtenRowCount() read that flat list, so it has to be rebuilt
 * whenever the rows by page change.
 */
#include "app_state/notebook_pages.h"

#include "models/app_error.h"
#include "models/phone.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace varnelo {

// A zero price gives an empty cell. 1250 has a remainder over 100 and takes the editable form;
// 1200 has none and is formatted as a plain number.
QString priceText(MinorUnits unitPriceMinor)
{
    if (unitPriceMinor == 0)
        return {};
    if (unitPriceMinor % 100 != 0)
        return editableAmountText(unitPriceMinor);
    // The cell reads left to right already: no invisible direction mark for the cursor to step over.
    return formatMinorNumber(unitPriceMinor).remove(QChar(0x200E));
}

QString fieldText(const LedgerEntry &row, LedgerField field)
{
    switch (field) {
    case LedgerField::Name: return row.itemName;
    case LedgerField::Quantity: return quantityText(row.quantity);
    case LedgerField::Price: return priceText(row.unitPriceMinor);
    }
    return {};
}

namespace {
MinorUnits sumOf(const QList<LedgerEntry> &rows)
{
    MinorUnits total = 0;
    for (const auto &row : rows)
        total += row.totalMinor();
    return total;
}
bool byPosition(const LedgerEntry &a, const LedgerEntry &b)
{
    return std::pair(a.pageNumber, a.rowIndex) < std::pair(b.pageNumber, b.rowIndex);
}
} // namespace

NotebookPages::NotebookPages(qint64 notebookId, QList<int> pages, const QList<LedgerEntry> &rows)
    : m_notebookId(notebookId), m_pages(std::move(pages))
{
    for (int page : std::as_const(m_pages))
        m_rowsByPage.insert(page, {});
    // A row whose page is not in the page list still gets an entry here, so it counts in the
    // totals.
    for (const auto &row : rows)
        m_rowsByPage[row.pageNumber].append(row);
    for (auto it = m_rowsByPage.begin(); it != m_rowsByPage.end(); ++it) {
        std::sort(it->begin(), it->end(), byPosition);
        if (!it->isEmpty())
            m_pageTotals.insert(it.key(), sumOf(*it));
    }
    for (MinorUnits total : std::as_const(m_pageTotals))
        m_notebookTotal += total;
    rebuildAllRows();
}

// Adds empty entries for new pages only; rows of pages that left the list stay stored and counted.
void NotebookPages::setPages(QList<int> pages)
{
    m_pages = std::move(pages);
    for (int page : std::as_const(m_pages))
        if (!m_rowsByPage.contains(page))
            m_rowsByPage.insert(page, {});
}

const QList<LedgerEntry> &NotebookPages::rowsOf(int page) const
{
    // Static, so the returned reference stays valid for a page without an entry.
    static const QList<LedgerEntry> none;
    const auto it = m_rowsByPage.constFind(page);
    return it == m_rowsByPage.cend() ? none : *it;
}

LedgerEntry NotebookPages::entry(RowPosition at) const
{
    for (const auto &row : rowsOf(at.page))
        if (row.rowIndex == at.row)
            return row;
    LedgerEntry blank;
    blank.notebookId = m_notebookId;
    blank.pageNumber = at.page;
    blank.rowIndex = at.row;
    return blank;
}

// Works on a copy and stores nothing, so a throw leaves the notebook as it was.
LedgerEntry NotebookPages::withCell(RowPosition at, LedgerField field, const QString &text) const
{
    LedgerEntry row = entry(at);
    switch (field) {
    case LedgerField::Name: row.itemName = text; break;
    case LedgerField::Quantity: row.quantity = parseQuantity(text); break;
    case LedgerField::Price: row.unitPriceMinor = parseMoneyMinor(text); break;
    }
    // The product is taken in double, because an integer one could overflow before the limit is
    // checked.
    const double total = std::abs(row.quantity * double(row.unitPriceMinor));
    if (std::abs(row.quantity) > kMaxQuantity || std::abs(double(row.unitPriceMinor)) > double(kMaxEnteredAmountMinor)
        || total > double(kMaxEnteredAmountMinor))
        throw StateError(tooLargeText());
    return row;
}

LedgerEntry NotebookPages::applyCell(RowPosition at, LedgerField field, const QString &text)
{
    const LedgerEntry row = withCell(at, field, text);
    put(row);
    return row;
}

void NotebookPages::put(const LedgerEntry &row)
{
    QList<LedgerEntry> &rows = m_rowsByPage[row.pageNumber];
    // Removing the old row first keeps one row per index. A row with neither content nor notes is
    // then not inserted again, so clearing a cell can delete its row.
    rows.removeIf([&](const LedgerEntry &r) { return r.rowIndex == row.rowIndex; });
    if (!row.isEmpty() || !row.notes.isEmpty()) {
        // The binary search needs the page's rows sorted, which inserting at this spot preserves.
        const auto at = std::lower_bound(rows.begin(), rows.end(), row, byPosition);
        rows.insert(at, row);
    }
    const MinorUnits before = m_pageTotals.value(row.pageNumber, 0);
    const MinorUnits after = sumOf(rows);
    if (rows.isEmpty())
        m_pageTotals.remove(row.pageNumber);
    else
        m_pageTotals.insert(row.pageNumber, after);
    // Only the difference is added: a page going from 300 to 500 raises the notebook total by 200.
    m_notebookTotal += after - before;
    rebuildAllRows();
}

void NotebookPages::rebuildAllRows()
{
    m_allRows.clear();
    for (const auto &rows : std::as_const(m_rowsByPage))
        m_allRows.append(rows);
}

// Lists the written rows plus one blank position to type in next. After a last row at page 2, row
// 5 that is page 2, row 6; after a full page's last row it is row 0 of the next page; an empty
// notebook starts at page 1, row 0.
QList<RowPosition> NotebookPages::continuousPositions() const
{
    QList<RowPosition> positions;
    for (const auto &row : m_allRows)
        if (!row.isEmpty())
            positions.append({row.pageNumber, row.rowIndex});
    if (positions.isEmpty())
        positions.append({1, 0});
    else if (const RowPosition last = positions.last(); last.row + 1 < kRowsPerPage)
        positions.append({last.page, last.row + 1});
    else
        positions.append({last.page + 1, 0});
    return positions;
}

// Rows kept only for their notes are stored but not counted.
int NotebookPages::writtenRowCount() const
{
    return int(std::count_if(m_allRows.cbegin(), m_allRows.cend(), [](const LedgerEntry &r) { return !r.isEmpty(); }));
}

} // namespace varnelo
