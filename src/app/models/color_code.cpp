#include "models/color_code.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace varnelo {

double relativeLuminance(const QColor &color)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

bool wantsDarkText(const QColor &background)
{
    return relativeLuminance(background) >= kDarkTextLuminance;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composited(const QColor &ground, const QColor &top)
{
    const double a = top.alphaF();
    const auto mix = [a](double below, double above) { return below * (1 - a) + above * a; };
    return QColor::fromRgbF(
        mix(ground.redF(), top.redF()), mix(ground.greenF(), top.greenF()), mix(ground.blueF(), top.blueF()));
}

QColor readableOn(QColor color, const QColor &ground, double ratio)
{
    const double target = relativeLuminance(ground) < 0.5 ? 1.0 : 0.0; // white or black
    const auto towards = [target](double channel) { return channel + (target - channel) * 0.15; };
    // Each step closes 15 % of the distance: 30 steps reach white or black within 1 %.
    for (int step = 0; step < 30 && contrastRatio(color, ground) < ratio; ++step)
        color = QColor::fromRgbF(towards(color.redF()), towards(color.greenF()), towards(color.blueF()));
    return color;
}

std::optional<QColor> parseColorCode(const QString &text)
{
    // The field upper-cases as it is typed, so a pasted "0x" arrives as "0X": both are prefixes.
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
    // Checked digit by digit: the number parser would also take a sign or inner spaces.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    quint32 argb = digits.toUInt(nullptr, 16);
    if (digits.size() == 6)
        argb |= 0xFF000000u;
    return QColor::fromRgba(argb);
}

QString colorCode(const QColor &color)
{
    return QLatin1Char('#') + QStringLiteral("%1").arg(color.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> wheelColorAt(QPointF point, double side)
{
    const double radius = side / 2;
    const double dx = point.x() - radius;
    const double dy = point.y() - radius;
    const double distance = std::hypot(dx, dy);
    if (distance > radius || distance < kWheelDisc * radius)
        return std::nullopt;
    // Screen coordinates grow downwards, so atan2 turns clockwise on screen.
    double hue = std::atan2(dy, dx) * 180.0 / M_PI;
    if (hue < 0)
        hue += 360;
    return QColor::fromHsvF(hue / 360.0, 1.0, 1.0);
}

QColor withChannel(const QColor &color, ColorChannel channel, double value)
{
    auto held = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    int red = held(color.redF() * 255);
    int green = held(color.greenF() * 255);
    int blue = held(color.blueF() * 255);
    switch (channel) {
    case ColorChannel::red: red = held(value); break;
    case ColorChannel::green: green = held(value); break;
    case ColorChannel::blue: blue = held(value); break;
    }
    return QColor(red, green, blue);
}

} // namespace varnelo
