#include "ui/navigator.h"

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
