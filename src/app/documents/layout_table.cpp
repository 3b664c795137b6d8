/*
 * Builds a table as separate row blocks, so that pagination can break between them. Header and
 * data rows go through the same row class with the same weights and insets, which lines the
 * columns up without any shared measuring. The first column stands at the right, as in any row.
 */
#include "documents/layout_table.h"

#include <QPainter>

namespace varnelo::documents {

namespace {

// A table row: its cells with their insets, a fill and a rule below.
class TableRow final : public Block {
public:
    TableRow(QList<BlockPtr> cells, QList<double> weights, QColor fill, const TableStyle &style, bool ruleBelow)
        : m_fill(std::move(fill)), m_ruleColor(style.ruleColor), m_rule(ruleBelow ? style.rulePoints : 0)
    {
        QList<Cell> laid;
        // A cell beyond the list of weights gets weight 1.
        for (qsizetype i = 0; i < cells.size(); ++i)
            laid.append({box(cells[i], BoxStyle{.insetPoints = style.cellInsetPoints}), weights.value(i, 1)});
        m_row = row(laid);
    }
    double layout(const Canvas &canvas, double width) override
    {
        // The rule's thickness is added under the cells, so rows stacked one below the other don't
        // cover it.
        m_size = QSizeF(width, m_row->layout(canvas, width) + canvas.fromPoints(m_rule));
        return m_size.height();
    }
    void paint(QPainter &painter, const Canvas &canvas, QPointF topLeft) const override
    {
        const double rule = canvas.fromPoints(m_rule);
        // The fill stops above the rule, so a translucent rule colour isn't mixed with it.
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

} // namespace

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
        // With two fills, rows 0, 2 and 4 take the first and rows 1 and 3 the second; the empty
        // check also keeps the modulo from dividing by zero.
        const QColor fill
            = style.rowFills.isEmpty() ? QColor(Qt::transparent) : style.rowFills[i % style.rowFills.size()];
        result.rows.append(std::make_shared<TableRow>(rows[i], weights, fill, style, true));
    }
    return result;
}

} // namespace varnelo::documents
