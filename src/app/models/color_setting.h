#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

namespace varnelo {

// Eight lower-case hexadecimal digits of ARGB ('ff4f7942').
QString colorToSetting(const QColor &color);

// Reads '#4F7942' (opaque RGB), '804F7942' or '0xff4f7942' (ARGB); anything else gives the fallback.
QColor colorFromSetting(const QVariant &value, const QColor &fallback);

} // namespace varnelo
