#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWindow;

namespace varnelo {

// What the program asks of the window system for its one window.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual void setMinimumSize(QWindow &window, QSize size) = 0;
    // Centres the window on the screen that holds the mouse pointer (the primary one otherwise).
    virtual void centreOnPointerScreen(QWindow &window) = 0;
    // The area of each screen that windows may take (without task bars and docks).
    virtual QList<QRect> availableAreas() const = 0;
    virtual void maximise(QWindow &window) = 0;
    virtual void show(QWindow &window) = 0;
    virtual void focus(QWindow &window) = 0;
};

class QtWindowManager final : public WindowManager {
public:
    void setMinimumSize(QWindow &window, QSize size) override;
    void centreOnPointerScreen(QWindow &window) override;
    QList<QRect> availableAreas() const override;
    void maximise(QWindow &window) override;
    void show(QWindow &window) override;
    void focus(QWindow &window) override;
};

} // namespace varnelo
