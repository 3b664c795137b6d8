#pragma once

#include "platform/window_placement.h"

#include <QString>

#include <optional>

class QWidget;

namespace varnelo {

class WindowManager;

// The file in the support folder that keeps the window's placement between runs.
QString windowPlacementFile(const QString &supportFolder);

// The window's start: its minimum size and, on Windows, its title bar's colours; then the
// placement it had when the program last closed, when that still lies on a screen; otherwise (the
// first start, or a screen since gone) at firstStartGeometry on the screen nearest the origin,
// shown and maximised once its first frame is drawn (without `maximiseFirst`, at the size it has,
// centred there, and not maximised); then focused.
void setUpWindow(
    QWidget &window, WindowManager &manager, const std::optional<WindowPlacement> &saved, bool maximiseFirst = true);

// Brings the window to the front for a second start: out of the minimised state, into the one it
// had before (maximised stays maximised), then raised and focused.
void raiseWindow(QWidget &window, WindowManager &manager);

// Where the window stands now: its size and place when not maximised, and whether it is.
WindowPlacement placementOf(const QWidget &window);

// Keeps the window's placement in `file` for the next start; a failure is only logged, since the
// next start then simply opens as the first did.
void keepWindowPlacement(const QWidget &window, const QString &file);

} // namespace varnelo
