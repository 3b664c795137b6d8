#pragma once

#include "platform/window_placement.h"

#include <QString>

#include <optional>

class QWidget;

namespace varnelo {

class WindowManager;

// The file in the support folder that keeps the window's placement between runs.
QString windowPlacementFile(const QString &supportFolder);

// The window's start: its minimum size; then the placement it had when the program last closed,
// when that still lies on a screen; otherwise (the first start, or a screen since gone) centred on
// the screen under the mouse pointer and, when `maximiseFirst`, maximised; then shown and focused.
void setUpWindow(
    QWidget &window, WindowManager &manager, const std::optional<WindowPlacement> &saved, bool maximiseFirst = true);

// Where the window stands now: its size and place when not maximised, and whether it is.
WindowPlacement placementOf(const QWidget &window);

// Keeps the window's placement in `file` for the next start; a failure is only logged, since the
// next start then simply opens as the first did.
void keepWindowPlacement(const QWidget &window, const QString &file);

} // namespace varnelo
