#pragma once

#include "documents/layout_blocks.h"
#include "documents/layout_text.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>

namespace varnelo::documents {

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

} // namespace varnelo::documents
