#pragma once

#include "models/records.h"

#include <QList>
#include <QMap>

namespace varnelo {

// Every notebook page is a ruled table of this many rows.
constexpr int kRowsPerPage = 22;

enum class LedgerField { Name, Quantity, Price };

// What a cell shows for a stored value: a quantity as an integer when whole ("3"), else its
// shortest decimal text ("2.5"); a whole price with thousands separators ("1,250"), a price with
// a fraction with it ("12.50"), so that what is shown, and read back on an edit, is what is
// stored; nothing for 0.
QString priceText(MinorUnits unitPriceMinor);
QString fieldText(const LedgerEntry &row, LedgerField field);

// Where a row sits in the notebook.
struct RowPosition {
    int page = 1;
    int row = 0;
    bool operator==(const RowPosition &) const = default;
};

// The rows of one notebook as the editor holds them, with totals kept locally so that the figures
// on screen follow every keystroke without waiting for the store.
class NotebookPages {
public:
    NotebookPages() = default;
    // `pages` ascending; a row of a page missing from the list still gets a list of its own.
    NotebookPages(qint64 notebookId, QList<int> pages, const QList<LedgerEntry> &rows);

    qint64 notebookId() const { return m_notebookId; }
    const QList<int> &pages() const { return m_pages; }
    void setPages(QList<int> pages);
    int lastPage() const { return m_pages.isEmpty() ? 0 : m_pages.last(); }
    const QList<LedgerEntry> &rowsOf(int page) const;
    const QList<LedgerEntry> &allRows() const { return m_allRows; }
    // The stored row, or an empty row with no id.
    LedgerEntry entry(RowPosition at) const;
    MinorUnits pageTotal(int page) const { return m_pageTotals.value(page, 0); }
    const QMap<int, MinorUnits> &pageTotals() const { return m_pageTotals; }
    MinorUnits notebookTotal() const { return m_notebookTotal; }

    // Applies one edited cell (the item as typed, a quantity or price parsed from the text) and
    // gives the row to write. An empty row without notes leaves the list. A quantity, price or
    // row total above the entry bounds (money.h) is refused with a StateError and changes nothing.
    LedgerEntry applyCell(RowPosition at, LedgerField field, const QString &text);
    // The row as one edited cell would make it, without applying it (the same refusals).
    LedgerEntry withCell(RowPosition at, LedgerField field, const QString &text) const;

    // The continuous sheet: every non-empty row in page and row order, then one blank row at the
    // next free position.
    QList<RowPosition> continuousPositions() const;
    int writtenRowCount() const;

private:
    void put(const LedgerEntry &row);
    void rebuildAllRows();

    qint64 m_notebookId = 0;
    QList<int> m_pages;
    QMap<int, QList<LedgerEntry>> m_rowsByPage;
    QList<LedgerEntry> m_allRows;
    QMap<int, MinorUnits> m_pageTotals;
    MinorUnits m_notebookTotal = 0;
};

} // namespace varnelo
