#include "main/window_setup.h"

#include "main/main_window.h"
#include "models/app_error.h"
#include "platform/window_manager.h"

#ifdef Q_OS_WIN
#include <winlayer/title_bar.h>
#endif

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

namespace varnelo {

QString windowPlacementFile(const QString &supportFolder)
{
    return QDir(supportFolder).filePath(QStringLiteral("window_placement.json"));
}

void setUpWindow(
    QWidget &window, WindowManager &manager, const std::optional<WindowPlacement> &saved, bool maximiseFirst)
{
    window.createWinId();
#ifdef Q_OS_WIN
    winlayer::applyTitleBarTheme(reinterpret_cast<void *>(window.winId()));
#endif
    QWindow &handle = *window.windowHandle();
    manager.setMinimumSize(handle, QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight));
    const std::optional<QRect> placed
        = saved ? placedOnScreens(saved->geometry, manager.availableAreas()) : std::nullopt;
    if (placed) {
        // Through the widget, which would otherwise give the window its own size when shown; it
        // is also the size the window returns to from the maximised state.
        window.setGeometry(*placed);
        if (saved->maximised)
            manager.maximise(handle);
        manager.show(handle);
    } else {
        // The first start: a size of its own on the screen nearest the origin, which it returns
        // to from the maximised state; maximised once its first frame is on the screen. Pictures
        // keep the size they were given, centred there.
        // The size and place are the outer window's, its frame included, where the frame is
        // known before the window is shown (on Windows once it is created; an X11 window manager
        // frames it only later, and there it is the client area's).
        const ScreenArea screen = manager.screenNearestOrigin();
        const QMargins frame = handle.frameMargins();
        QRect outer = firstStartGeometry(screen.workArea, screen.scale);
        if (!maximiseFirst) {
            outer.setSize(window.size().grownBy(frame));
            outer.moveCenter(screen.workArea.center());
        }
        window.setGeometry(outer.marginsRemoved(frame));
        manager.show(handle);
        if (maximiseFirst)
            manager.maximiseAfterFirstFrame(handle);
    }
    manager.focus(handle);
}

void raiseWindow(QWidget &window, WindowManager &manager)
{
    // Only the minimised flag goes: showNormal() would also drop a maximised state.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
    if (window.windowHandle())
        manager.focus(*window.windowHandle());
}

WindowPlacement placementOf(const QWidget &window)
{
    // normalGeometry() is the size and place the window returns to when it leaves the maximised
    // state; while it is neither maximised nor full screen, it is the geometry itself.
    const bool maximised = window.windowState() & Qt::WindowMaximized;
    const QRect normal = window.normalGeometry();
    return WindowPlacement{maximised && normal.isValid() ? normal : window.geometry(), maximised};
}

void keepWindowPlacement(const QWidget &window, const QString &file)
{
    try {
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeWindowPlacement(file, placementOf(window));
    } catch (const FileError &error) {
        qWarning().noquote() << "the window's placement was not kept:" << error.message();
    }
}

} // namespace varnelo
