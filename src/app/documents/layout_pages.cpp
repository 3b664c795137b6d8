/*
 * Turns sections of blocks into a PDF held in memory. Pagination first lays out each block and
 * records its page and corner; painting then goes through the pages with the page count known.
 * Header and footer are built anew in both passes, first to reserve their height and then to be
 * drawn, so a builder must give the same height in both.
 */
#include "documents/layout_pages.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace varnelo::documents {

namespace {

constexpr int kResolution = 1200; // dots per inch of the PDF's coordinates

// Where a block stands on a page, in device units.
struct Placement {
    BlockPtr block;
    QPointF topLeft;
};
using Page = QList<Placement>;

// The page and the part of it inside the margins, in device units.
struct PageFrame {
    QRectF page;
    QRectF content;
};

// Builds a block just to measure it; a missing builder takes no room.
double heightOf(const std::function<BlockPtr(PageInfo)> &builder, PageInfo info, const Canvas &canvas, double width)
{
    if (!builder)
        return 0.0;
    return builder(info)->layout(canvas, width);
}

// The header's height may depend on the page (the first is larger), the footer's does not depend
// on the count, so the pages can be filled before the count is known.
QList<Page> paginate(
    const DocumentSetup &setup, const QList<Section> &sections, const Canvas &canvas, const QRectF &content)
{
    QList<Page> pages;
    for (const Section &section : sections) {
        double y = 0, bottom = 0;
        bool pageEmpty = true;
        const auto newPage = [&] {
            pages.append(Page());
            // The page is appended first, so its number starts at 1. The count is still unknown
            // and passed as 0, and a builder has to cope with that.
            const PageInfo info{int(pages.size()), 0};
            y = content.top() + heightOf(setup.header, info, canvas, content.width());
            bottom = content.bottom() - heightOf(setup.footer, info, canvas, content.width());
            pageEmpty = true;
        };
        // Opened before the blocks are looked at, so a section without blocks still yields a page.
        newPage();
        for (qsizetype i = 0; i < section.blocks.size(); ++i) {
            const BlockPtr &block = section.blocks[i];
            const double height = block->layout(canvas, content.width());
            // With y at 700, a height of 50 and bottom at 740, the block moves on, since 750 >
            // 740. On a page that is still empty it is placed even if too tall: a new page would
            // give no more room, and the block runs over the bottom.
            if (y + height > bottom && !pageEmpty) {
                newPage();
                // value() gives null past the end of the list. A table's own header row has no
                // repeated header, so it isn't doubled when it is itself carried over.
                if (const BlockPtr &repeated = section.repeatHeaders.value(i)) {
                    pages.last().append(Placement{repeated, QPointF(content.left(), y)});
                    // The same header block stands on several pages; laying it out at the same
                    // width again keeps its stored sizes valid for all of them.
                    y += repeated->layout(canvas, content.width());
                }
            }
            pages.last().append(Placement{block, QPointF(content.left(), y)});
            y += height;
            pageEmpty = false;
        }
    }
    return pages;
}

void paintPage(QPainter &painter, const DocumentSetup &setup, const Page &placements, PageInfo info,
    const Canvas &canvas, const PageFrame &frame)
{
    const QRectF &content = frame.content;
    // What is painted later covers what came before: background, header, blocks, footer.
    if (setup.background)
        setup.background(painter, frame.page, canvas);
    if (setup.header) {
        const BlockPtr header = setup.header(info);
        // This is a newly built block, not the one measured during pagination, so it needs its own
        // layout before painting.
        header->layout(canvas, content.width());
        header->paint(painter, canvas, content.topLeft());
    }
    // Every block was laid out at the content's width during pagination.
    for (const Placement &placed : placements)
        placed.block->paint(painter, canvas, placed.topLeft);
    if (setup.footer) {
        const BlockPtr footer = setup.footer(info);
        const double height = footer->layout(canvas, content.width());
        footer->paint(painter, canvas, QPointF(content.left(), content.bottom() - height));
    }
}

} // namespace

void Section::add(BlockPtr block, BlockPtr repeatHeader)
{
    // Both lists grow together, because pagination looks up a block's repeated header by the same
    // index.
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
    // Must precede the canvas, which reads the resolution when constructed.
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(setup.pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
    // The writer's margins are zero so that its coordinates start at the page's corner; the
    // setup's margins are taken off in the frame instead.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(setup.title);
    writer.setCreator(setup.creator);
    const Canvas canvas(&writer);

    const QRectF page(QPointF(0, 0), setup.pagePoints * canvas.unit());
    const PageFrame frame{page, page.marginsRemoved(setup.marginPoints * canvas.unit())};
    const QList<Page> pages = paginate(setup, sections, canvas, frame.content);

    // Paint, every page knowing the count.
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("the PDF writer could not start");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(Qt::RightToLeft);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // Beginning the painter already opened the first page, so pages are added from the second
        // on.
        if (p > 0 && !writer.newPage())
            throw std::runtime_error("the PDF writer could not add a page");
        paintPage(painter, setup, pages[p], PageInfo{int(p + 1), int(pages.size())}, canvas, frame);
    }
    // Ending the painter completes the PDF, so it has to happen before the bytes are returned.
    if (!painter.end())
        throw std::runtime_error("the PDF writer could not finish");
    return bytes;
}

} // namespace varnelo::documents
