/*
 * Implements the blocks a page is built from and the factory functions that hand them out as
 * shared pointers. Work goes in two passes: layout() takes a width in device units, returns a
 * height and stores the sizes, and paint() reads those sizes, so layout() has to come first. The
 * containers divide their width among their children in the first pass and place them by the
 * stored results in the second. Since blocks are shared and keep one result, a block painted in
 * several places must have had the same width in each.
 */
#include "documents/layout_blocks.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace varnelo::documents {

namespace {

class Spacer final : public Block {
public:
    explicit Spacer(double points) : m_points(points) { }
    double layout(const Canvas &canvas, double) override { return canvas.fromPoints(m_points); }
    void paint(QPainter &, const Canvas &, QPointF) const override { }

private:
    double m_points;
};

class Rule final : public Block {
public:
    Rule(double thickness, QColor color, double length, Align align)
        : m_thickness(thickness), m_color(std::move(color)), m_length(length), m_align(align)
    {
    }
    double layout(const Canvas &canvas, double width) override
    {
        m_width = width;
        // A length of zero or less means the full width, and a longer line than the block is cut
        // to the block's width.
        m_lineLength = m_length > 0 ? std::min(width, canvas.fromPoints(m_length)) : width;
        return canvas.fromPoints(m_thickness);
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        // Start is the right side here: in a block 500 wide at x 0, a line of 100 begins at 400
        // for Start, 0 for End and 200 for Centre.
        const double x = m_align == Align::Start ? topLeft.x() + m_width - m_lineLength
            : m_align == Align::End              ? topLeft.x()
                                                 : topLeft.x() + (m_width - m_lineLength) / 2;
        painter.fillRect(QRectF(x, topLeft.y(), m_lineLength, canvas.fromPoints(m_thickness)), m_color);
    }

private:
    double m_thickness;
    QColor m_color;
    double m_length;
    Align m_align;
    double m_width = 0, m_lineLength = 0;
};

class Column final : public Block {
public:
    explicit Column(QList<BlockPtr> children) : m_children(std::move(children)) { }
    double layout(const Canvas &canvas, double width) override
    {
        // layout() may run more than once on the same block; old heights left in the list would
        // shift the indices paint() relies on.
        m_heights.clear();
        double total = 0;
        for (const BlockPtr &child : std::as_const(m_children)) {
            m_heights.append(child->layout(canvas, width));
            total += m_heights.last();
        }
        return total;
    }
    double naturalWidth(const Canvas &canvas) const override
    {
        double widest = 0;
        for (const BlockPtr &child : m_children)
            widest = std::max(widest, child->naturalWidth(canvas));
        return widest;
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        double y = topLeft.y();
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            m_children[i]->paint(painter, canvas, QPointF(topLeft.x(), y));
            y += m_heights[i];
        }
    }

private:
    QList<BlockPtr> m_children;
    QList<double> m_heights;
};

class Row final : public Block {
public:
    Row(QList<Cell> cells, double gap) : m_cells(std::move(cells)), m_gap(gap) { }
    double layout(const Canvas &canvas, double width) override
    {
        // An empty row would otherwise count minus one gap.
        double fixed = canvas.fromPoints(m_gap) * std::max<qsizetype>(0, m_cells.size() - 1);
        double weights = 0;
        QList<double> fixedWidths;
        for (const Cell &cell : std::as_const(m_cells)) {
            // A positive weight wins over fixedPoints. A content-sized cell whose block doesn't
            // override naturalWidth(), such as a spacer or a rule, gets width 0.
            const double own = cell.weight > 0 ? 0
                : cell.fixedPoints > 0         ? canvas.fromPoints(cell.fixedPoints)
                                               : cell.block->naturalWidth(canvas);
            fixedWidths.append(own);
            fixed += own;
            weights += cell.weight;
        }
        // With width 500, a gap of 10 and cells of fixed 80, weight 1 and weight 3, fixed is 80 +
        // 20 = 100 and share is 400 / 4 = 100, so the weighted cells get 100 and 300. If the fixed
        // part exceeds the width, weighted cells shrink to 0 and the row runs past its left edge.
        const double share = weights > 0 ? std::max(0.0, width - fixed) / weights : 0;
        m_widths.clear();
        double height = 0;
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            const Cell &cell = m_cells[i];
            const double w = cell.weight > 0 ? share * cell.weight : fixedWidths[i];
            m_widths.append(w);
            // The tallest cell sets the row's height; shorter ones stay at the top, as paint()
            // gives all cells the same y.
            height = std::max(height, cell.block->layout(canvas, w));
        }
        m_width = width;
        return height;
    }
    double naturalWidth(const Canvas &canvas) const override
    {
        double total = canvas.fromPoints(m_gap) * std::max<qsizetype>(0, m_cells.size() - 1);
        // No width is known to share out yet, so a weighted cell without fixedPoints counts with
        // its content's natural width.
        for (const Cell &cell : m_cells)
            total += cell.fixedPoints > 0 ? canvas.fromPoints(cell.fixedPoints) : cell.block->naturalWidth(canvas);
        return total;
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        // From the right edge towards the left.
        double right = topLeft.x() + m_width;
        // The first cell is the rightmost. With the right edge at 500, widths 100 and 300 and a
        // gap of 10, the first starts at 400 and the second at 390 - 300 = 90.
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            m_cells[i].block->paint(painter, canvas, QPointF(right - m_widths[i], topLeft.y()));
            right -= m_widths[i] + canvas.fromPoints(m_gap);
        }
    }

private:
    QList<Cell> m_cells;
    double m_gap;
    QList<double> m_widths;
    double m_width = 0;
};

class Box final : public Block {
public:
    Box(BlockPtr child, BoxStyle style) : m_child(std::move(child)), m_style(std::move(style)) { }
    double layout(const Canvas &canvas, double width) override
    {
        const QMarginsF inset = m_style.insetPoints * canvas.unit();
        // The child is laid out in the width left between the side insets, while the stored size
        // is the outer one that paint() fills.
        m_size = QSizeF(
            width, m_child->layout(canvas, width - inset.left() - inset.right()) + inset.top() + inset.bottom());
        return m_size.height();
    }
    double naturalWidth(const Canvas &canvas) const override
    {
        const QMarginsF inset = m_style.insetPoints * canvas.unit();
        return m_child->naturalWidth(canvas) + inset.left() + inset.right();
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        const QRectF area(topLeft, m_size);
        const double radius = canvas.fromPoints(m_style.radiusPoints);
        const double border = canvas.fromPoints(m_style.borderPoints);
        // The saved state is restored before the child paints, so the box's pen, brush and render
        // hint don't reach it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The brush function, when set, replaces the plain fill and gets the box's area in page
        // coordinates, so a gradient can be anchored to it.
        painter.setBrush(m_style.brush ? m_style.brush(area) : QBrush(m_style.fill));
        // A pen of width 0 would still draw a hairline in Qt, so a box without a border needs
        // NoPen.
        painter.setPen(border > 0 ? QPen(m_style.border, border) : QPen(Qt::NoPen));
        // The pen straddles the outline, so the shape moves in by half the border: a border of 2
        // on a box 100 wide is drawn from 1 to 99 and covers 0 to 100. The border takes no room
        // from the child; the inset has to allow for it.
        const QRectF shape = border > 0 ? area.adjusted(border / 2, border / 2, -border / 2, -border / 2) : area;
        painter.drawRoundedRect(shape, radius, radius);
        painter.restore();
        const QMarginsF inset = m_style.insetPoints * canvas.unit();
        m_child->paint(painter, canvas, topLeft + QPointF(inset.left(), inset.top()));
    }

private:
    BlockPtr m_child;
    BoxStyle m_style;
    QSizeF m_size;
};

class Painted final : public Block {
public:
    Painted(double height, std::function<void(QPainter &, const QRectF &)> paint)
        : m_height(height), m_paint(std::move(paint))
    {
    }
    double layout(const Canvas &canvas, double width) override
    {
        m_size = QSizeF(width, canvas.fromPoints(m_height));
        return m_size.height();
    }
    void paint(QPainter &painter, const Canvas &, QPointF topLeft) const override
    {
        // The function may change the painter as it likes; the blocks painted after it see the old
        // state.
        painter.save();
        m_paint(painter, QRectF(topLeft, m_size));
        painter.restore();
    }

private:
    double m_height;
    std::function<void(QPainter &, const QRectF &)> m_paint;
    QSizeF m_size;
};

} // namespace

// A point is 1/72 inch, so at 1200 dots per inch a unit is 16.67 and 12 points make 200. The
// resolution is read once, here, and the device is not owned: it must outlive the canvas.
Canvas::Canvas(QPaintDevice *device) : m_device(device), m_unit(device->logicalDpiY() / 72.0)
{
}

BlockPtr spacer(double points)
{
    return std::make_shared<Spacer>(points);
}

BlockPtr rule(double thicknessPoints, QColor color, double lengthPoints, Align align)
{
    return std::make_shared<Rule>(thicknessPoints, std::move(color), lengthPoints, align);
}

BlockPtr column(QList<BlockPtr> children)
{
    return std::make_shared<Column>(std::move(children));
}

BlockPtr row(QList<Cell> cells, double gapPoints)
{
    return std::make_shared<Row>(std::move(cells), gapPoints);
}

BlockPtr box(BlockPtr child, BoxStyle style)
{
    return std::make_shared<Box>(std::move(child), std::move(style));
}

BlockPtr painted(double heightPoints, std::function<void(QPainter &, const QRectF &)> paint)
{
    return std::make_shared<Painted>(heightPoints, std::move(paint));
}

} // namespace varnelo::documents
