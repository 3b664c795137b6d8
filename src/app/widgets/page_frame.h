#pragma once

#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace varnelo {

// The bar of a pushed page: the back button, the title and room for buttons after it.
struct PageBar {
    QToolButton *back;
    QLabel *title;
    QHBoxLayout *row;
};

// Lays `page` out as its bar over `body`, which takes the height left. The back button, Esc and
// Alt+Left call `close`; the keys are the window's, live only while the page is the one shown
// (the navigator hides the pages under it, and a dialog over it takes its own keys).
PageBar frameAsPage(QWidget *page, const QString &title, QWidget *body, const std::function<void()> &close);

// A page's body that scrolls up and down: a column at most `maxWidth` wide, centred.
struct ScrollColumn {
    QScrollArea *scroll;
    QWidget *column;
    QVBoxLayout *layout;
};
ScrollColumn centredScrollColumn(int maxWidth, int spacing);

// A body holding only `indicator` ("loading"), centred: what a page shows until its first read ends.
QWidget *waitingPage(QWidget *indicator);

} // namespace varnelo
