/*
 * Breaks the items into lines with one routine, arrange(), that either just measures or also moves
 * them. heightForWidth() runs it dry to tell the parent how tall a given width makes the layout,
 * and setGeometry() runs it with the real rectangle, so both break lines at the same places. The
 * list owns its items until takeAt() hands one over.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

namespace varnelo {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // QLayout callers probe with an index until they get null, so an index out of range is a
    // normal answer here.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: the others go to lines of their own.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// x counts from the leading edge, whichever side that is. In an area 100 wide with a gap of 6,
// items of 40, 40 and 30 start at 0 and 46; the third would run from 92 to 122, so it opens a new
// line.
int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool mirrored = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = area.top();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is cut to it; the x > 0 test below then keeps it from
        // leaving an empty line above itself.
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        if (x > 0 && x + hint.width() > area.width()) {
            x = 0;
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        if (place) {
            // Measured from the leading side, then mirrored in right to left.
            const int left = mirrored ? area.right() + 1 - x - hint.width() : area.left() + x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width() + m_gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y began below the top margin, so subtracting the rectangle's top counts that margin in.
    return y + lineHeight - rect.top() + contentsMargins().bottom();
}

} // namespace varnelo
