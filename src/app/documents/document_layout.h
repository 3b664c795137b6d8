#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;

namespace varnelo::documents {

// A small layout engine for printed documents: blocks stacked down A4 pages, laid out first
// (pagination, page count) and painted second. Lengths are in points; text is shaped by Qt
// (Arabic letter forms, the bidirectional algorithm) with a right-to-left base direction.
// Nothing here knows a widget.

// Where a line of text stands in its block: at the start (the right), centred or at the end.
enum class Align { Start, Centre, End };

struct TextStyle {
    QString family;
    double points = 12;
    bool bold = false;
    QColor color = Qt::black;
    Align align = Align::Start;
};

// The surface blocks measure and paint on: points turned into device units.
class Canvas {
public:
    explicit Canvas(QPaintDevice *device);
    QPaintDevice *device() const { return m_device; }
    // Device units per point.
    double unit() const { return m_unit; }
    double fromPoints(double points) const { return points * m_unit; }

private:
    QPaintDevice *m_device;
    double m_unit;
};

// One piece of a page. layout() is called with the width the block gets (in device units) and
// gives its height; paint() draws it at a top-left corner with that width.
class Block {
public:
    virtual ~Block() = default;
    virtual double layout(const Canvas &canvas, double width) = 0;
    virtual void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const = 0;
    // The width the block needs without wrapping (device units), for cells sized to their content.
    virtual double naturalWidth(const Canvas &) const { return 0; }
};
using BlockPtr = std::shared_ptr<Block>;

// Empty space of a fixed height.
BlockPtr spacer(double points);
// A paragraph, wrapped to its width. Phone-like runs inside it are laid out left to right
// (leftToRightRuns).
BlockPtr text(QString content, TextStyle style);

// The text with every phone-like run ("+249 912 555 010", "0912-345-678") embedded left to right:
// under a right-to-left base direction the bidirectional algorithm orders digit groups separated
// by spaces from the right, so a phone would print as "010 555 912 249+".
QString leftToRightRuns(const QString &text);
// A horizontal line, the whole width or `lengthPoints` long placed by `align`.
BlockPtr rule(double thicknessPoints, QColor color, double lengthPoints = 0, Align align = Align::Start);
// Blocks one under the other.
BlockPtr column(QList<BlockPtr> children);

// A row of cells laid out from the right: each takes its weight's share of the width left after
// the fixed cells and gaps; a cell of weight 0 takes `fixedPoints`, or its content's natural
// width when that is 0 too.
struct Cell {
    BlockPtr block;
    double weight = 1;
    double fixedPoints = 0;
};
BlockPtr row(QList<Cell> cells, double gapPoints = 0);

// A block in a box: fill, border, rounded corners, inset; an optional brush painter for fills
// that are not a plain colour (gradients).
struct BoxStyle {
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    double borderPoints = 0;
    double radiusPoints = 0;
    QMarginsF insetPoints;
    std::function<QBrush(const QRectF &)> brush;
};
BlockPtr box(BlockPtr child, BoxStyle style);

// A block of a fixed height painted by a function (logos, drawings).
BlockPtr painted(double heightPoints, std::function<void(QPainter &, const QRectF &)> paint);

// A table: a header row repeated at the top of every page it continues on, and data rows that
// never split.
struct TableColumn {
    QString title;
    double weight = 1;
};
struct TableStyle {
    TextStyle header;
    QColor headerFill;
    QList<QColor> rowFills; // alternate, starting with the first row
    QColor ruleColor;
    double rulePoints = 0.6;
    QMarginsF cellInsetPoints;
};
struct Table {
    BlockPtr header;
    QList<BlockPtr> rows;
};
// Each data row gives one block per column.
Table table(const QList<TableColumn> &columns, const QList<QList<BlockPtr>> &rows, const TableStyle &style);

// What a page builder knows: the page's number and the number of pages in the whole document.
struct PageInfo {
    int number = 1;
    int count = 1;
};

// A part of a document that starts on a new page.
struct Section {
    QList<BlockPtr> blocks;
    // The header to repeat when a block of this list is carried onto a new page (table rows).
    QList<BlockPtr> repeatHeaders;
    void add(BlockPtr block, BlockPtr repeatHeader = nullptr);
    void addTable(const Table &table);
};

struct DocumentSetup {
    QString title;
    QString creator;
    QSizeF pagePoints{595.28, 841.89}; // A4
    QMarginsF marginPoints{28, 34, 28, 26};
    std::function<BlockPtr(PageInfo)> header;
    std::function<BlockPtr(PageInfo)> footer;
    // Drawn over the whole page, under everything else; the rectangle is the page in device units.
    std::function<void(QPainter &, const QRectF &, const Canvas &)> background;
};

// Lays the sections out on pages and writes the PDF. Throws std::runtime_error when the writer
// fails.
QByteArray renderPdf(const DocumentSetup &setup, const QList<Section> &sections);

} // namespace varnelo::documents
