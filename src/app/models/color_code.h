#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

namespace varnelo {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white), as the contrast guidelines define it.
double relativeLuminance(const QColor &color);
// Text over `background` is drawn dark from this luminance up, light below it: the same threshold
// picks the automatic ink colour over the primary colour.
inline constexpr double kDarkTextLuminance = 0.43;
bool wantsDarkText(const QColor &background);
// The contrast ratio of two colours, 1 to 21, as the contrast guidelines define it.
double contrastRatio(const QColor &a, const QColor &b);
// `top`, with its alpha, laid over the opaque `ground`: the colour seen.
QColor composited(const QColor &ground, const QColor &top);
// `color` as text on `ground`: moved towards white on a dark ground (black on a light one) until it
// reads at `ratio`; unchanged when it already does.
QColor readableOn(QColor color, const QColor &ground, double ratio = 4.5);

// A colour typed as a code: surrounding spaces, every "#" and every "0x" are ignored; six hexadecimal
// digits are RRGGBB (opaque), eight are AARRGGBB. Nothing for anything else ("4F79G2", five digits).
std::optional<QColor> parseColorCode(const QString &text);
// "#RRGGBB" in upper case; the alpha is left out.
QString colorCode(const QColor &color);

// The hue wheel drawn in a square of `side` pixels: a ring from 0.62 to 1 of the half side, an inner
// disc of 0.48. A pick at `point` (relative to the square's top left) between the disc and the outer
// edge gives the fully saturated colour of the point's angle, measured clockwise on screen from the
// right-hand direction (below the centre is hue 90); inside the disc or outside the ring, nothing.
inline constexpr double kWheelRingInner = 0.62;
inline constexpr double kWheelDisc = 0.48;
std::optional<QColor> wheelColorAt(QPointF point, double side);

// One channel of `color` set to `value` (rounded, held to 0..255), the other two kept; always opaque.
enum class ColorChannel { red, green, blue };
QColor withChannel(const QColor &color, ColorChannel channel, double value);

} // namespace varnelo
