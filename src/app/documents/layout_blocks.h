#pragma once

#include <QBrush>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;

namespace varnelo::documents {

// Where a line of text stands in its block: at the start (the right), centred or at the end.
enum class Align { Start, Centre, End };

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

} // namespace varnelo::documents
