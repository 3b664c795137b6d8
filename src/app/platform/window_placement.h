#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace varnelo {

// Where the window stood when the program last closed: its size and place when not maximised
// (client area, logical pixels of the desktop) and whether it was maximised.
struct WindowPlacement {
    QRect geometry;
    bool maximised = false;

    bool operator==(const WindowPlacement &) const = default;
};

// The placement kept in `path`; none when there is no such file or it does not read as one.
std::optional<WindowPlacement> readWindowPlacement(const QString &path);

// Keeps `placement` in `path`, written whole (a FileError when it cannot be).
void writeWindowPlacement(const QString &path, const WindowPlacement &placement);

// The rectangle to open a window saved at `saved` in, given the screens' available areas: on the
// area that holds most of its top edge (where the title bar is grabbed), shrunk to that area and
// moved inside it. None when no area holds enough of that edge to grab it (a screen since
// unplugged or rearranged): the window then opens as on the first start.
std::optional<QRect> placedOnScreens(const QRect &saved, const QList<QRect> &screenAreas);

// The work area of a screen (logical pixels of the desktop) and its scale (device pixels per
// logical pixel).
struct ScreenArea {
    QRect workArea;
    qreal scale = 1;
};

// Where the window first opens on a screen of `workArea` at `scale`: in device pixels, the work
// area less a margin of 32 × scale, at least 390 × 600 and at most 1280 × 800 times the scale
// (each product cut to whole pixels), centred in the work area; returned in logical pixels.
QRect firstStartGeometry(const QRect &workArea, qreal scale);

// The index of the screen whose geometry lies nearest to the point (10, 10) near the desktop's
// origin, where a window would first be placed (the one holding it, else the closest); -1 without
// screens.
qsizetype screenNearestOrigin(const QList<QRect> &screens);

} // namespace varnelo
