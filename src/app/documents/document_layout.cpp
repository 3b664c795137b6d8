/*
 * Arranges blocks on right-to-left pages and writes them out as a PDF. A block works in two steps:
 * layout fits it to a width, returns its height and stores what paint will need, so paint relies
 * on an earlier layout at the same width. Sizes come in as points and Canvas turns them into
 * device units. The factory functions build the blocks, Section keeps them in order with the
 * header to repeat above each, and renderPdf first assigns all blocks to pages and then paints,
 * when the page count is known.
 */
#include "documents/document_layout.h"

#include "models/bidi_text.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <stdexcept>

namespace varnelo::documents {

namespace {

// One point is 1200 / 72, about 16.7 units, so even a 0.6 point rule is 10 units thick.
constexpr int kResolution = 1200; // dots per inch of the PDF's coordinates

// The size is in points, and the device passed to QTextLayout turns it into units. That is why
// layout and naturalWidth both hand over canvas.device(): measured against another device, the
// widths would not fit the page.
QFont fontOf(const TextStyle &style)
{
    QFont font(style.family);
    font.setPointSizeF(style.points);
    font.setBold(style.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Takes up height and ignores its width, so it parts blocks in a column and, at height 0, serves
// as a filler cell in a row.
class Spacer final : public Block {
public:
    explicit Spacer(double points) : m_points(points) { }
    double layout(const Canvas &canvas, double) override { return canvas.fromPoints(m_points); }
    void paint(QPainter &, const Canvas &, QPointF) const override { }

private:
    double m_points;
};

class Text final : public Block {
public:
    // The direction marks are put in once, here, so that measuring and drawing work on the same
    // text.
    Text(QString content, TextStyle style) : m_content(leftToRightRuns(content)), m_style(std::move(style)) { }

    double layout(const Canvas &canvas, double width) override
    {
        // A new QTextLayout is built on each call, so a block may be laid out again, as repeated
        // table headers are; the last call decides what paint draws.
        m_width = width;
        m_layout = std::make_unique<QTextLayout>(m_content, fontOf(m_style), canvas.device());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        // Lines break between words, and inside a word only when it is too long for a line, so
        // long text grows downwards instead of running out of its cell.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Under a right-to-left direction the leading side is the right.
        option.setAlignment(m_style.align == Align::Start ? Qt::AlignRight | Qt::AlignAbsolute
                : m_style.align == Align::End             ? Qt::AlignLeft | Qt::AlignAbsolute
                                                          : Qt::AlignHCenter);
        m_layout->setTextOption(option);
        double height = 0;
        m_layout->beginLayout();
        // QTextLayout does not stack lines by itself: each one is placed at the sum of the heights
        // before it. An invalid line means the text is used up.
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        m_layout->endLayout();
        return height;
    }
    double naturalWidth(const Canvas &canvas) const override
    {
        // Measures with a layout of its own, which leaves the one that paint uses untouched.
        QTextLayout measure(m_content, fontOf(m_style), canvas.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        measure.setTextOption(option);
        measure.beginLayout();
        double widest = 0;
        for (QTextLine line = measure.createLine(); line.isValid(); line = measure.createLine()) {
            // The width is far beyond any page, so it never limits a line; what counts is the
            // width the text itself takes.
            line.setLineWidth(1e7);
            widest = std::max(widest, line.naturalTextWidth());
        }
        measure.endLayout();
        // Rounding up and adding one unit leaves slack, so the text does not wrap when laid out at
        // exactly this width: 812.3 becomes 814.
        return std::ceil(widest) + 1;
    }
    void paint(QPainter &painter, const Canvas &, QPointF topLeft) const override
    {
        // Without an earlier layout there is nothing to draw, and the block stays blank.
        if (!m_layout)
            return;
        painter.setPen(m_style.color);
        m_layout->draw(&painter, topLeft);
    }

private:
    QString m_content;
    TextStyle m_style;
    double m_width = 0;
    std::unique_ptr<QTextLayout> m_layout;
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
        // A length of 0 or less means the full width, and a longer one is cut to the width at
        // hand.
        m_lineLength = m_length > 0 ? std::min(width, canvas.fromPoints(m_length)) : width;
        return canvas.fromPoints(m_thickness);
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        // Start is the right edge here, as in Text. Centred, a 150 point rule in a width of 540
        // starts 195 points in from the left.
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
        // Layout can run more than once on the same column. Without the clear, paint would place
        // the children by the heights of the first run.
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
            // Uses the heights from the last layout by index, so layout must have run before.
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
    // Cells without a weight take their own width first, and the weighted ones share the rest. In
    // a width of 500 with gaps of 10, cells of weight 1, weight 3 and a fixed 60 leave 500 - 20 -
    // 60 = 420, so they get 105, 315 and 60.
    double layout(const Canvas &canvas, double width) override
    {
        // The maximum guards the empty row, where size minus one would give a negative gap.
        double fixed = canvas.fromPoints(m_gap) * std::max<qsizetype>(0, m_cells.size() - 1);
        double weights = 0;
        QList<double> fixedWidths;
        for (const Cell &cell : std::as_const(m_cells)) {
            // A weight wins over a fixed width, and a cell with neither is measured from its
            // content.
            const double own = cell.weight > 0 ? 0
                : cell.fixedPoints > 0         ? canvas.fromPoints(cell.fixedPoints)
                                               : cell.block->naturalWidth(canvas);
            fixedWidths.append(own);
            fixed += own;
            weights += cell.weight;
        }
        // When the fixed cells alone overfill the row, weighted cells get a width of 0 rather than
        // a negative one.
        const double share = weights > 0 ? std::max(0.0, width - fixed) / weights : 0;
        m_widths.clear();
        double height = 0;
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            const Cell &cell = m_cells[i];
            const double w = cell.weight > 0 ? share * cell.weight : fixedWidths[i];
            m_widths.append(w);
            // The tallest cell sets the row's height. Shorter ones are not stretched and stay at
            // the top.
            height = std::max(height, cell.block->layout(canvas, w));
        }
        m_width = width;
        return height;
    }
    double naturalWidth(const Canvas &canvas) const override
    {
        double total = canvas.fromPoints(m_gap) * std::max<qsizetype>(0, m_cells.size() - 1);
        // Weights mean nothing without a width to share, so a weighted cell counts here with its
        // fixed or natural width.
        for (const Cell &cell : m_cells)
            total += cell.fixedPoints > 0 ? canvas.fromPoints(cell.fixedPoints) : cell.block->naturalWidth(canvas);
        return total;
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        // From the right edge towards the left.
        double right = topLeft.x() + m_width;
        // The first cell in the list ends up at the right edge. Gaps are subtracted here just as
        // layout counted them, or the last cell would miss the left edge.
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
        // The child gets the width inside the insets, and the insets are added back to its height.
        // The border adds nothing to the size, so the insets have to leave room for it.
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
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // A brush function takes precedence over the plain fill and receives the box's final area.
        painter.setBrush(m_style.brush ? m_style.brush(area) : QBrush(m_style.fill));
        painter.setPen(border > 0 ? QPen(m_style.border, border) : QPen(Qt::NoPen));
        // A pen is drawn centred on its path, so half of it would fall outside. Moving the shape
        // in by half the border, 0.6 points for a 1.2 point one, keeps it within the area that was
        // reserved.
        const QRectF shape = border > 0 ? area.adjusted(border / 2, border / 2, -border / 2, -border / 2) : area;
        painter.drawRoundedRect(shape, radius, radius);
        painter.restore();
        const QMarginsF inset = m_style.insetPoints * canvas.unit();
        // The child is painted after the restore, so it lies over the fill and does not inherit
        // the box's pen and brush.
        m_child->paint(painter, canvas, topLeft + QPointF(inset.left(), inset.top()));
    }

private:
    BlockPtr m_child;
    BoxStyle m_style;
    QSizeF m_size;
};

class Painted final : public Block {
public:
    // The function is called without a check, so it must not be empty.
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
        // Lets the function change clip, pen or hints freely without affecting the blocks painted
        // after it.
        painter.save();
        m_paint(painter, QRectF(topLeft, m_size));
        painter.restore();
    }

private:
    double m_height;
    std::function<void(QPainter &, const QRectF &)> m_paint;
    QSizeF m_size;
};

// A table row: its cells with their insets, a fill and a rule below.
class TableRow final : public Block {
public:
    // Everything needed from the style is read here and no reference to it is kept. Cells beyond
    // the listed weights get weight 1, and a row without a rule is given a thickness of 0, which
    // paint then skips.
    TableRow(QList<BlockPtr> cells, QList<double> weights, QColor fill, const TableStyle &style, bool ruleBelow)
        : m_fill(std::move(fill)), m_ruleColor(style.ruleColor), m_rule(ruleBelow ? style.rulePoints : 0)
    {
        QList<Cell> laid;
        for (qsizetype i = 0; i < cells.size(); ++i)
            laid.append({box(cells[i], BoxStyle{.insetPoints = style.cellInsetPoints}), weights.value(i, 1)});
        m_row = row(laid);
    }
    double layout(const Canvas &canvas, double width) override
    {
        // The rule adds to the height, so it lies below the cells and not over the last line of
        // text.
        m_size = QSizeF(width, m_row->layout(canvas, width) + canvas.fromPoints(m_rule));
        return m_size.height();
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        const double rule = canvas.fromPoints(m_rule);
        // The fill goes first because the cells are drawn on top of it, and it stops where the
        // rule begins.
        painter.fillRect(QRectF(topLeft, QSizeF(m_size.width(), m_size.height() - rule)), m_fill);
        m_row->paint(painter, canvas, topLeft);
        if (rule > 0)
            painter.fillRect(
                QRectF(topLeft.x(), topLeft.y() + m_size.height() - rule, m_size.width(), rule), m_ruleColor);
    }

private:
    BlockPtr m_row;
    QColor m_fill, m_ruleColor;
    double m_rule;
    QSizeF m_size;
};

// Where a block stands on a page, in device units.
struct Placement {
    // The same block can stand in several placements: a repeated table header is shared by all the
    // pages that show it.
    BlockPtr block;
    QPointF topLeft;
};

} // namespace

// The unit is read from the device once, here, so the device must not be null and its resolution
// must be set beforehand.
Canvas::Canvas(QPaintDevice *device) : m_device(device), m_unit(device->logicalDpiY() / 72.0)
{
}

QString leftToRightRuns(const QString &text)
{
    // A leading plus or a separator between digit groups, and seven digits at least: a date, an
    // amount or a count is left as it is.
    static const QRegularExpression run(QStringLiteral("\\+?\\d[\\d \\-().]*\\d"));
    QString out;
    qsizetype from = 0;
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString found = match.captured();
        qsizetype digits = 0;
        for (const QChar c : found)
            digits += c.isDigit() ? 1 : 0;
        // Both tests must pass. "+1 555 0100" has 8 digits and a plus, so it is embedded; 1234567
        // has 7 digits but nothing between them and stays; 2024/03/01 falls apart at the slashes
        // into runs of 4, 2 and 2 digits, too short to count.
        const bool grouped = found.startsWith(QLatin1Char('+')) || digits < found.size();
        if (digits < 7 || !grouped)
            continue;
        // Copies the text since the last embedded run. Runs that were passed over did not move
        // from, so they are carried along here unchanged.
        out += QStringView(text).mid(from, match.capturedStart() - from);
        // Embedded left to right: its digits then take the embedding's direction, and so do the
        // spaces between them.
        out += leftToRight(found);
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

BlockPtr spacer(double points)
{
    return std::make_shared<Spacer>(points);
}

BlockPtr text(QString content, TextStyle style)
{
    return std::make_shared<Text>(std::move(content), std::move(style));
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

// The header and the rows all get the same weights, which is what lines up the columns, since each
// row works out its widths by itself. They stay separate blocks so that a page can break between
// any two rows.
Table table(const QList<TableColumn> &columns, const QList<QList<BlockPtr>> &rows, const TableStyle &style)
{
    QList<double> weights;
    QList<BlockPtr> titles;
    for (const TableColumn &c : columns) {
        weights.append(c.weight);
        titles.append(text(c.title, style.header));
    }
    Table result;
    result.header = std::make_shared<TableRow>(titles, weights, style.headerFill, style, false);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The fills repeat in turn: with two of them, rows 0, 2 and 4 take the first and rows 1
        // and 3 the second.
        const QColor fill
            = style.rowFills.isEmpty() ? QColor(Qt::transparent) : style.rowFills[i % style.rowFills.size()];
        result.rows.append(std::make_shared<TableRow>(rows[i], weights, fill, style, true));
    }
    return result;
}

// The two lists run in parallel, and renderPdf looks up the repeated header by the block's index,
// so blocks must be added through here.
void Section::add(BlockPtr block, BlockPtr repeatHeader)
{
    blocks.append(std::move(block));
    repeatHeaders.append(std::move(repeatHeader));
}

void Section::addTable(const Table &table)
{
    add(table.header);
    for (const BlockPtr &r : table.rows)
        add(r, table.header);
}

QByteArray renderPdf(const DocumentSetup &setup, const QList<Section> &sections)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(setup.pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
    // The writer gets no margins of its own. They are taken off below instead, which lets the
    // background reach the edges of the paper.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(setup.title);
    writer.setCreator(setup.creator);
    const Canvas canvas(&writer);

    const QRectF page(QPointF(0, 0), setup.pagePoints * canvas.unit());
    const QMarginsF margins = setup.marginPoints * canvas.unit();
    const QRectF content = page.marginsRemoved(margins);
    const auto heightOf = [&](const std::function<BlockPtr(PageInfo)> &builder, PageInfo info) {
        if (!builder)
            return 0.0;
        // Builds a block just to measure it; painting builds it anew with the final page count.
        return builder(info)->layout(canvas, content.width());
    };

    // Lay out: the header's height may depend on the page (the first is larger), the footer's does
    // not depend on the count, so the pages can be filled before the count is known.
    QList<QList<Placement>> pages;
    for (const Section &section : sections) {
        // A section always opens a new page, even when the last one has room left.
        double y = 0, bottom = 0;
        bool pageEmpty = true;
        const auto newPage = [&] {
            pages.append(QList<Placement>());
            // The count is still unknown and passed as 0.
            const PageInfo info{int(pages.size()), 0};
            y = content.top() + heightOf(setup.header, info);
            bottom = content.bottom() - heightOf(setup.footer, info);
            pageEmpty = true;
        };
        newPage();
        for (qsizetype i = 0; i < section.blocks.size(); ++i) {
            const BlockPtr &block = section.blocks[i];
            const double height = block->layout(canvas, content.width());
            // On an empty page the block is placed whatever its height, so one taller than the
            // page runs over the bottom instead of leaving a blank page before it. Otherwise, with
            // y at 700 and bottom at 780, a block of 100 moves to the next page.
            if (y + height > bottom && !pageEmpty) {
                newPage();
                if (const BlockPtr &repeated = section.repeatHeaders.value(i)) {
                    pages.last().append(Placement{repeated, QPointF(content.left(), y)});
                    // Laying the shared header out again gives the same result, because the width
                    // is the same on every page.
                    y += repeated->layout(canvas, content.width());
                }
            }
            pages.last().append(Placement{block, QPointF(content.left(), y)});
            y += height;
            pageEmpty = false;
        }
    }

    // Paint, every page knowing the count.
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("the PDF writer could not start");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(Qt::RightToLeft);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The writer starts with its first page open, so a new one is asked for only from the
        // second on.
        if (p > 0 && !writer.newPage())
            throw std::runtime_error("the PDF writer could not add a page");
        const PageInfo info{int(p + 1), int(pages.size())};
        // Drawn first, over the whole paper including the margins, so that everything else lies on
        // top.
        if (setup.background)
            setup.background(painter, page, canvas);
        if (setup.header) {
            const BlockPtr header = setup.header(info);
            // This is a fresh block, not the one measured earlier, so it needs its own layout
            // before it can be painted.
            header->layout(canvas, content.width());
            header->paint(painter, canvas, content.topLeft());
        }
        // Every block was laid out at the content's width during pagination.
        for (const Placement &placed : pages[p])
            placed.block->paint(painter, canvas, placed.topLeft);
        if (setup.footer) {
            const BlockPtr footer = setup.footer(info);
            const double height = footer->layout(canvas, content.width());
            // The footer hangs from the bottom margin, so its own height sets where it starts.
            footer->paint(painter, canvas, QPointF(content.left(), content.bottom() - height));
        }
    }
    // Ending the painter completes the document, so bytes must not be used before this has
    // succeeded.
    if (!painter.end())
        throw std::runtime_error("the PDF writer could not finish");
    return bytes;
}

} // namespace varnelo::documents
