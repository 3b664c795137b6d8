#pragma once

#include "platform/window_placement.h"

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
    // The work area and scale of the screen nearest the desktop's origin (the primary screen
    // where there is none).
    virtual ScreenArea screenNearestOrigin() const = 0;
    // The area of each screen that windows may take (without task bars and docks).
    virtual QList<QRect> availableAreas() const = 0;
    virtual void maximise(QWindow &window) = 0;
    // Maximises the window once it has drawn its first frame (at once when it already has).
    virtual void maximiseAfterFirstFrame(QWindow &window) = 0;
    virtual void show(QWindow &window) = 0;
    virtual void focus(QWindow &window) = 0;
};

class QtWindowManager final : public WindowManager {
public:
    void setMinimumSize(QWindow &window, QSize size) override;
    ScreenArea screenNearestOrigin() const override;
    QList<QRect> availableAreas() const override;
    void maximise(QWindow &window) override;
    void maximiseAfterFirstFrame(QWindow &window) override;
    void show(QWindow &window) override;
    void focus(QWindow &window) override;
};

} // namespace varnelo
