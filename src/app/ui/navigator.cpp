/*
 * Keeps screens in a stacked widget whose index is their depth: 0 is home, the last is on top.
 * Removed screens go through deleteLater(), so a page can ask for its own closing from its signal;
 * its future finishes after that deletion.
 */
#include "ui/navigator.h"

#include "async/when_destroyed.h"

#include <QMetaMethod>

namespace varnelo {

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
}

void Navigator::setHome(QWidget *home)
{
    while (count() > 0) {
        QWidget *w = widget(0);
        removeWidget(w);
        w->deleteLater();
    }
    addWidget(home);
}

void Navigator::push(QWidget *screen)
{
    addWidget(screen);
    setCurrentWidget(screen);
}

QFuture<void> Navigator::openPage(QWidget *page)
{
    // Pages of different classes share the signal's name, not a base class.
    const int closeRequested = page->metaObject()->indexOfSignal("closeRequested()");
    // A page without that signal opens all the same and is closed from outside.
    if (closeRequested >= 0)
        connect(page, page->metaObject()->method(closeRequested), this,
            metaObject()->method(metaObject()->indexOfSlot("closeSender()")));
    QFuture<void> closed = whenDestroyed(page);
    push(page);
    return closed;
}

void Navigator::closeSender()
{
    closePage(qobject_cast<QWidget *>(sender()));
}

void Navigator::closePage(QWidget *page)
{
    const int index = page ? indexOf(page) : -1;
    // -1 is no page of this stack and 0 is home. With five screens, index 2 pops three and leaves
    // two.
    if (index <= 0)
        return;
    while (count() > index)
        pop();
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    QWidget *top = widget(count() - 1);
    removeWidget(top);
    top->deleteLater();
    setCurrentIndex(count() - 1);
}

void Navigator::popToHome()
{
    while (count() > 1)
        pop();
}

} // namespace varnelo
