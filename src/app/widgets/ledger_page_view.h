#pragma once

#include "app_state/notebook_pages.h"
#include "ui/theme.h"

#include <QWidget>

#include <array>

namespace varnelo {

class LedgerCell;
class LinkedTotalRow;

// Sizes of a ruled page, from the height it is given: 22 rows between 16 and 32 px, fonts that
// follow the row height, and column widths in the ratio 3.4 : 1.8 : 1.8 : 2.2.
namespace ledger_metrics {
constexpr int kHeaderHeight = 48;
constexpr int kReservedHeight = 112; // header, the summary under the table and the gaps
constexpr int kSummaryGap = 8;
double rowHeight(int availableHeight);
double cellFontPixels(double rowHeight);
double totalFontPixels(double rowHeight);
// The grid's colour on a light and on a dark page.
QColor gridColor(bool dark);
constexpr double kOuterLine = 1.8;
constexpr double kInnerLine = 1.15;
// Column edges from the right (right to left): item, quantity, price, total. `ratios` sum to 1.
struct Columns {
    std::array<double, 4> left, right;
};
Columns columns(double width, const std::array<double, 4> &ratios);
Columns pageColumns(double width);
} // namespace ledger_metrics

// One page of a notebook drawn as a paper ledger: the header row, 22 ruled rows of cells (item,
// quantity, price) with their line totals, and the page's summary underneath.
class LedgerPageView : public QWidget {
    Q_OBJECT
public:
    explicit LedgerPageView(QWidget *parent = nullptr);

    void applyTheme(const Theme &theme, const QColor &ink);
    // Shows page `page` of `pages`. `force` also rewrites the cell being typed into (the view now
    // stands for another page).
    void showPage(const NotebookPages &pages, int page, bool force);
    // After a keystroke: totals and the summary only.
    void updateFigures(const NotebookPages &pages);

    int page() const { return m_page; }
    LedgerCell *cell(int row, LedgerField field) const;
    QString totalText(int row) const { return m_totals[row]; }
    LinkedTotalRow *summary() const { return m_summary; }

Q_SIGNALS:
    void cellEdited(RowPosition at, LedgerField field, const QString &text);
    void cellSubmitted(RowPosition at, LedgerField field);
    void verticalMoveRequested(RowPosition at, LedgerField field, int step);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layoutCells();
    QRectF tableRect() const;

    int m_page = 0;
    bool m_lastPage = false;
    double m_rowHeight = 24;
    Theme m_theme = Theme::startup();
    QColor m_ink;
    std::array<std::array<LedgerCell *, 3>, kRowsPerPage> m_cells{};
    std::array<QString, kRowsPerPage> m_totals;
    LinkedTotalRow *m_summary;
};

} // namespace varnelo
