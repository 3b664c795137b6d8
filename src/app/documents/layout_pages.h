#pragma once

#include "documents/layout_blocks.h"
#include "documents/layout_table.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace varnelo::documents {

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
