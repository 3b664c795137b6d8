/*
 * Draws one ruled notebook page and places its editable cells, with the helpers that size its
 * rows, fonts and columns. A single grid of cell widgets serves whichever page is shown: showPage
 * fills the cells, then calls updateFigures for the drawn line totals and the summary. layoutCells
 * sets m_rowHeight on a resize or a theme change, and paintEvent draws from the same value and
 * column edges, so the ruled lines and the cells stay aligned. Edits leave as signals carrying
 * page, row and field; the notebook itself is only read here.
 */
#include "widgets/ledger_page_view.h"

#include "widgets/ledger_cell_input.h"
#include "widgets/linked_total_row.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace varnelo {

namespace ledger_metrics {

// With 22 rows, a height of 640 gives (640 - 112) / 22 = 24 px. Below 464 the rows stay at 16 px,
// above 816 at 32 px.
double rowHeight(int availableHeight)
{
    return std::clamp((availableHeight - kReservedHeight) / double(kRowsPerPage), 16.0, 32.0);
}

// A 16 px row gives 14 / 1.4 = 10 px; from about 20.2 px upwards the font stays at 13.
double cellFontPixels(double rowHeight)
{
    return std::clamp((rowHeight - 2) / 1.4, 10.0, 13.0);
}

// A cell font of 13 gives 11.5, while one of 10 would give 8.5 and is raised to 9.
double totalFontPixels(double rowHeight)
{
    return std::clamp(cellFontPixels(rowHeight) - 1.5, 9.0, 11.5);
}

QColor gridColor(bool dark)
{
    return dark ? QColor(0xC8, 0xC1, 0xB8) : QColor(0x19, 0x17, 0x15);
}

Columns columns(double width, const std::array<double, 4> &ratios)
{
    Columns c;
    double right = width;
    for (int i = 0; i < 4; ++i) {
        c.right[i] = right;
        right -= width * ratios[i];
        // The last column ends at exactly 0, so rounding left over from the subtractions can't
        // leave a gap at the left edge.
        c.left[i] = i == 3 ? 0 : right;
    }
    return c;
}

// At a width of 920 the item column spans 920 to 580, quantity 580 to 400, price 400 to 220 and
// total 220 to 0.
Columns pageColumns(double width)
{
    constexpr double sum = 3.4 + 1.8 + 1.8 + 2.2;
    return columns(width, {3.4 / sum, 1.8 / sum, 1.8 / sum, 2.2 / sum});
}

} // namespace ledger_metrics

using namespace ledger_metrics;

namespace {
// Column f holds kFields[f], while cell() uses int(field) as the column, so this order has to
// match the enum's values.
const LedgerField kFields[] = {LedgerField::Name, LedgerField::Quantity, LedgerField::Price};
const char16_t *const kHeaders[] = {u"الصنف", u"العدد", u"السعر", u"المجموع"};

} // namespace

LedgerPageView::LedgerPageView(QWidget *parent) : QWidget(parent), m_summary(new LinkedTotalRow(this))
{
    setFocusPolicy(Qt::ClickFocus); // a press on a total cell takes the focus away from the cells
    for (int row = 0; row < kRowsPerPage; ++row) {
        for (int f = 0; f < 3; ++f) {
            auto *cell = new LedgerCellInput(f != 0, this);
            cell->setPlace(f, row);
            m_cells[row][f] = cell;
            const LedgerField field = kFields[f];
            // m_page is read when the signal fires, because the same cell stands for another page
            // after showPage; row and field are fixed for the cell's life.
            connect(cell, &LedgerCell::edited, this, [this, row, field](const QString &text) {
                Q_EMIT cellEdited({m_page, row}, field, text);
            });
            connect(cell, &LedgerCell::submitted, this, [this, row, field] {
                Q_EMIT cellSubmitted({m_page, row}, field);
            });
            connect(cell, &LedgerCell::verticalMoveRequested, this, [this, row, field](int step) {
                Q_EMIT verticalMoveRequested({m_page, row}, field, step);
            });
        }
    }
}

LedgerCell *LedgerPageView::cell(int row, LedgerField field) const
{
    return m_cells[row][int(field)];
}

void LedgerPageView::applyTheme(const Theme &theme, const QColor &ink)
{
    // Stored before layoutCells runs, which builds the cell font from m_theme.
    m_theme = theme;
    m_ink = ink;
    setStyleSheet(ledgerCellStyleSheet(theme));
    for (auto &row : m_cells)
        for (LedgerCell *cell : row)
            cell->setTextColor(theme.onSurface);
    m_summary->applyTheme(theme);
    layoutCells(); // the cell font follows the theme's family
    update();
}

void LedgerPageView::showPage(const NotebookPages &pages, int page, bool force)
{
    const bool samePage = page == m_page;
    m_page = page;
    // Entries are placed by rowIndex, not by their order. An index outside the page is skipped,
    // and a later duplicate replaces an earlier one.
    std::array<const LedgerEntry *, kRowsPerPage> stored{};
    for (const auto &row : pages.rowsOf(page))
        if (row.rowIndex >= 0 && row.rowIndex < kRowsPerPage)
            stored[row.rowIndex] = &row;
    // Rows without an entry show this one, which clears text left by the previous page.
    const LedgerEntry blank;
    for (int row = 0; row < kRowsPerPage; ++row) {
        const LedgerEntry &entry = stored[row] ? *stored[row] : blank;
        // A change of page forces the rewrite too, since text being typed belongs to the page
        // shown before.
        for (int f = 0; f < 3; ++f)
            m_cells[row][f]->showValue(fieldText(entry, kFields[f]), force || !samePage);
    }
    updateFigures(pages);
}

void LedgerPageView::updateFigures(const NotebookPages &pages)
{
    std::array<QString, kRowsPerPage> totals;
    for (const auto &row : pages.rowsOf(m_page))
        if (row.rowIndex >= 0 && row.rowIndex < kRowsPerPage && row.totalMinor() != 0)
            totals[row.rowIndex] = formatMinorNumber(row.totalMinor());
    // A keystroke that leaves the totals' text as it was asks for no repaint of the table.
    if (totals != m_totals) {
        m_totals = totals;
        update(tableRect().toAlignedRect());
    }
    // The last page's summary carries the total of the whole notebook in place of its own.
    m_lastPage = pages.lastPage() == m_page;
    if (m_lastPage)
        m_summary->setContent(QStringLiteral("المجموع الكلي للدفتر"), formatMinorNumber(pages.notebookTotal()), true);
    else
        m_summary->setContent(QStringLiteral("مجموع الصفحة ") + QString::number(m_page),
            formatMinorNumber(pages.pageTotal(m_page)), false);
}

// The 1 px inset makes room for the outer line, whose 1.8 px pen reaches 0.9 px beyond this
// rectangle.
QRectF LedgerPageView::tableRect() const
{
    return QRectF(1, 1, width() - 2, kHeaderHeight + kRowsPerPage * m_rowHeight);
}

void LedgerPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void LedgerPageView::layoutCells()
{
    m_rowHeight = ledger_metrics::rowHeight(height());
    const QRectF table = tableRect();
    const Columns cols = pageColumns(table.width());
    const QFont cellFont = ledgerCellFont(m_theme, cellFontPixels(m_rowHeight));
    for (int row = 0; row < kRowsPerPage; ++row) {
        const double top = table.top() + kHeaderHeight + row * m_rowHeight;
        for (int f = 0; f < 3; ++f) {
            // Child widgets paint over the page, so the insets keep each cell off the grid lines
            // around it.
            const QRectF area(
                table.left() + cols.left[f] + 1.5, top + 1, cols.right[f] - cols.left[f] - 3, m_rowHeight - 2);
            m_cells[row][f]->setArea(area.toRect());
            m_cells[row][f]->setCellFont(cellFont);
        }
    }
    // At a height of 640 the table ends at 1 + 48 + 22 * 24 = 577, which puts the summary at 585.
    m_summary->setGeometry(0, qRound(table.bottom() + kSummaryGap), width(), LinkedTotalRow::kHeight);
}

void LedgerPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF table = tableRect();
    const Columns cols = pageColumns(table.width());
    const QColor grid = gridColor(m_theme.dark);

    // Paper, then the heading band.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.card);
    painter.drawRect(table);
    QColor band = m_theme.primary;
    band.setAlphaF(m_theme.dark ? 0.16 : 0.07);
    painter.setBrush(band);
    painter.drawRect(QRectF(table.left(), table.top(), table.width(), kHeaderHeight));

    // Inner lines: under the header and between rows, and the column separators.
    painter.setPen(QPen(grid, kInnerLine));
    // Row 0 gives the line under the header. The table's bottom edge gets none here, as the outer
    // frame draws it.
    for (int row = 0; row < kRowsPerPage; ++row) {
        const double y = table.top() + kHeaderHeight + row * m_rowHeight;
        painter.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
    }
    // Three separators part four columns; the left edge of the total column is the frame itself.
    for (int i = 0; i < 3; ++i) {
        const double x = table.left() + cols.left[i];
        painter.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
    }
    painter.setPen(QPen(grid, kOuterLine));
    // The band's brush is still set, and without this the frame would tint the whole table.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(table);

    painter.setPen(m_theme.onSurface);
    painter.setFont(m_theme.pixelFont(13, true));
    for (int i = 0; i < 4; ++i)
        painter.drawText(QRectF(table.left() + cols.left[i], table.top(), cols.right[i] - cols.left[i], kHeaderHeight),
            Qt::AlignCenter, QString::fromUtf16(kHeaders[i]));

    // Line totals, drawn rather than edited.
    painter.setFont(m_theme.pixelFont(totalFontPixels(m_rowHeight), true));
    QTextOption centred(Qt::AlignCenter);
    // Keeps digits and signs in left-to-right order inside a right-to-left interface.
    centred.setTextDirection(Qt::LeftToRight);
    for (int row = 0; row < kRowsPerPage; ++row) {
        // updateFigures leaves the text empty for a total of 0 and for a row without an entry.
        if (m_totals[row].isEmpty())
            continue;
        const QRectF area(table.left() + cols.left[3], table.top() + kHeaderHeight + row * m_rowHeight,
            cols.right[3] - cols.left[3], m_rowHeight);
        painter.drawText(area, m_totals[row], centred);
    }
}

void LedgerPageView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace varnelo
