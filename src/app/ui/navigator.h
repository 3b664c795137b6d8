#pragma once

#include <QFuture>
#include <QStackedWidget>

namespace varnelo {

// The stack of screens above the home screen: push, pop, pop to home.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    void setHome(QWidget *home);
    void push(QWidget *screen);
    // Pushes a page whose closeRequested() signal pops it; the future finishes once the page is
    // gone, so a coroutine can await the page's end.
    QFuture<void> openPage(QWidget *page);
    void popToHome();

public Q_SLOTS:
    void pop();

public:
    bool homeIsTop() const { return count() <= 1; }
};

} // namespace varnelo
