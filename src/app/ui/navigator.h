#pragma once

#include <QStackedWidget>

namespace varnelo {

// The stack of screens above the home screen: push, pop, pop to home.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    void setHome(QWidget *home);
    void push(QWidget *screen);
    void pop();
    void popToHome();
    bool homeIsTop() const { return count() <= 1; }
};

} // namespace varnelo
