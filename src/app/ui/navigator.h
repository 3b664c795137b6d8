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
    // Pushes a page whose closeRequested() signal closes it (with any page above it); the future
    // finishes once the page is gone, so a coroutine can await the page's end.
    QFuture<void> openPage(QWidget *page);
    // Removes `page` and the pages above it; nothing for the home screen or a page not here.
    void closePage(QWidget *page);
    void pop();
    void popToHome();
    bool homeIsTop() const { return count() <= 1; }

private Q_SLOTS:
    void closeSender();
};

} // namespace varnelo
