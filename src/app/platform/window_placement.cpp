#include "platform/window_placement.h"

#include "models/app_error.h"
#include "platform/atomic_file.h"
#include "platform/bounded_read.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace varnelo {

namespace {

// A few hundred bytes at most; anything larger is not ours.
constexpr qsizetype kMaxFileBytes = 4096;
// How much of the window's top edge must lie on one screen for the window to be grabbed there,
// and how deep that band is.
constexpr int kGrabWidth = 120;
constexpr int kTopBand = 32;
// The first start's window, in logical pixels before the screen's scale.
constexpr int kFirstMargin = 32;
constexpr QSize kFirstMinimum(390, 600);
constexpr QSize kFirstMaximum(1280, 800);

// A length in logical pixels times the scale, cut to whole device pixels.
int devicePixels(qreal length, qreal scale)
{
    return int(length * scale);
}

} // namespace

std::optional<WindowPlacement> readWindowPlacement(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = readFileBounded(path, kMaxFileBytes);
    } catch (const FileError &) {
        return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (const char *key : {"x", "y", "width", "height"})
        if (!object.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    WindowPlacement placement;
    placement.geometry = QRect(object.value(QLatin1String("x")).toInt(), object.value(QLatin1String("y")).toInt(),
        object.value(QLatin1String("width")).toInt(), object.value(QLatin1String("height")).toInt());
    placement.maximised = object.value(QLatin1String("maximised")).toBool();
    if (placement.geometry.isEmpty())
        return std::nullopt;
    return placement;
}

void writeWindowPlacement(const QString &path, const WindowPlacement &placement)
{
    const QJsonObject object{{QStringLiteral("x"), placement.geometry.x()},
        {QStringLiteral("y"), placement.geometry.y()}, {QStringLiteral("width"), placement.geometry.width()},
        {QStringLiteral("height"), placement.geometry.height()}, {QStringLiteral("maximised"), placement.maximised}};
    writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QRect> placedOnScreens(const QRect &saved, const QList<QRect> &screenAreas)
{
    if (saved.isEmpty())
        return std::nullopt;
    const QRect topBand(saved.topLeft(), QSize(saved.width(), kTopBand));
    const QRect *best = nullptr;
    int bestWidth = 0;
    for (const QRect &area : screenAreas) {
        const QRect held = area.intersected(topBand);
        if (held.height() == kTopBand && held.width() > bestWidth) {
            best = &area;
            bestWidth = held.width();
        }
    }
    if (!best || bestWidth < std::min(kGrabWidth, saved.width()))
        return std::nullopt;
    QRect placed(saved.topLeft(), saved.size().boundedTo(best->size()));
    placed.moveLeft(std::clamp(placed.left(), best->left(), best->right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), best->top(), best->bottom() + 1 - placed.height()));
    return placed;
}

QRect firstStartGeometry(const QRect &workArea, qreal scale)
{
    if (scale <= 0)
        scale = 1;
    const int margin = devicePixels(kFirstMargin, scale);
    const int width = std::clamp(devicePixels(workArea.width(), scale) - margin,
        devicePixels(kFirstMinimum.width(), scale), devicePixels(kFirstMaximum.width(), scale));
    const int height = std::clamp(devicePixels(workArea.height(), scale) - margin,
        devicePixels(kFirstMinimum.height(), scale), devicePixels(kFirstMaximum.height(), scale));
    QRect placed(QPoint(), QSize(qRound(width / scale), qRound(height / scale)));
    // Centred, also when larger than the area: it then overhangs each side alike.
    placed.moveTopLeft(workArea.topLeft()
        + QPoint((workArea.width() - placed.width()) / 2, (workArea.height() - placed.height()) / 2));
    return placed;
}

qsizetype screenNearestOrigin(const QList<QRect> &screens)
{
    // Not the origin itself: the place a window is first asked for, which picks its screen.
    constexpr qint64 x = 10;
    constexpr qint64 y = 10;
    qsizetype nearest = -1;
    qint64 nearestDistance = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect &screen = screens[i];
        // How far the point lies outside the screen on each axis (0 when inside).
        const qint64 dx = std::max({screen.left() - x, x - screen.right(), qint64(0)});
        const qint64 dy = std::max({screen.top() - y, y - screen.bottom(), qint64(0)});
        const qint64 distance = dx * dx + dy * dy;
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace varnelo
