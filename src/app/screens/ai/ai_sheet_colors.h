#pragma once

#include <QColor>
#include <QString>

namespace varnelo::ai_sheet {

// A colour as a style sheet writes it, its transparency kept.
inline QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

inline QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace varnelo::ai_sheet
