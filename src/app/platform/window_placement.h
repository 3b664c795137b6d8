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

} // namespace varnelo
