/*
 * Turns mouse and key input on a list into two callbacks, onOpen and onManage, which get the
 * record's id and are skipped while unset. A press remembers its row and starts a single-shot
 * timer; if the timer fires first the row is managed, otherwise the release stops it and may open
 * the row. m_longPressed carries that outcome to the release.
 */
#include "widgets/record_list_view.h"

#include "widgets/common.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace varnelo {

RecordListView::RecordListView(int idRole, QWidget *parent) : QListView(parent), m_idRole(idRole)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view measures one item and reuses its size, so the delegate must give all rows the same
    // size.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setAutoFillBackground(false);
    m_press.setSingleShot(true);
    m_press.setInterval(kLongPressMs);
    connect(&m_press, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_pressed.isValid() && onManage)
            onManage(idOf(m_pressed));
    });
}

qint64 RecordListView::idOf(const QModelIndex &index) const
{
    return index.data(m_idRole).toLongLong();
}

void RecordListView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = indexAt(event->position().toPoint());
    m_longPressed = false;
    if (event->button() == Qt::LeftButton)
        m_press.start();
    QListView::mousePressEvent(event);
}

void RecordListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_press.stop();
    const QModelIndex released = indexAt(event->position().toPoint());
    // Press and release must hit the same row, so sliding off a card cancels the tap; a long press
    // has already been handled by the timer.
    if (!m_longPressed && event->button() == Qt::LeftButton && released.isValid() && released == m_pressed && onOpen)
        onOpen(idOf(released));
    QListView::mouseReleaseEvent(event);
}

void RecordListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key points at no position, so it acts on the current row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (index.isValid() && onManage)
        onManage(idOf(index));
}

void RecordListView::keyPressEvent(QKeyEvent *event)
{
    // Enter or Space opens the card in focus, as a click does.
    if (activatesItem(event) && currentIndex().isValid() && onOpen) {
        onOpen(idOf(currentIndex()));
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace varnelo
