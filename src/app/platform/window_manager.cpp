#include "platform/window_manager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace varnelo {

void QtWindowManager::setMinimumSize(QWindow &window, QSize size)
{
    window.setMinimumSize(size);
}

void QtWindowManager::centreOnPointerScreen(QWindow &window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.setScreen(screen);
    window.setFramePosition(frame.topLeft());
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

void QtWindowManager::show(QWindow &window)
{
    window.setVisible(true);
}

void QtWindowManager::focus(QWindow &window)
{
    window.requestActivate();
}

} // namespace varnelo
