#include "widgets/open_row.h"

#include "widgets/common.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace varnelo {

OpenRow::OpenRow(QString menuLabel, QString objectName, QWidget *parent)
    : QFrame(parent), m_menuLabel(std::move(menuLabel))
{
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void OpenRow::open()
{
    if (onOpen)
        onOpen();
}

void OpenRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void OpenRow::keyPressEvent(QKeyEvent *event)
{
    if (activatesItem(event) && onOpen) {
        open();
        return;
    }
    QFrame::keyPressEvent(event);
}

void OpenRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): the list may be rebuilt while the menu is open, and the row with it.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_menuLabel, this, &OpenRow::open);
    menu->popup(event->globalPos());
}

} // namespace varnelo
