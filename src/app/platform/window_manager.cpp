#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace varnelo {

namespace {

// Maximises its window after the window's first expose has been handled: the first frame is
// drawn by then. Goes with its window, or once done.
class MaximiseAfterFirstFrame final : public QObject {
public:
    explicit MaximiseAfterFirstFrame(QWindow &window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            window->removeEventFilter(this);
            // From the event loop: the expose is still being handled, and painted, after this.
            QTimer::singleShot(
                0, window, [window] { window->setWindowStates(window->windowStates() | Qt::WindowMaximized); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void QtWindowManager::setMinimumSize(QWindow &window, QSize size)
{
    window.setMinimumSize(size);
}

ScreenArea QtWindowManager::screenNearestOrigin() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> geometries;
    for (const QScreen *screen : screens)
        geometries.append(screen->geometry());
    const qsizetype nearest = varnelo::screenNearestOrigin(geometries);
    const QScreen *screen = nearest >= 0 ? screens[nearest] : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return ScreenArea{screen->availableGeometry(), screen->devicePixelRatio()};
}

QList<QRect> QtWindowManager::availableAreas() const
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

void QtWindowManager::maximise(QWindow &window)
{
    window.setWindowStates(window.windowStates() | Qt::WindowMaximized);
}

void QtWindowManager::maximiseAfterFirstFrame(QWindow &window)
{
    if (window.isExposed())
        maximise(window);
    else
        new MaximiseAfterFirstFrame(window);
}

void QtWindowManager::show(QWindow &window)
{
    window.setVisible(true);
}

void QtWindowManager::focus(QWindow &window)
{
    window.requestActivate();
}

} // namespace varnelo
