#include "models/color_setting.h"

namespace varnelo {

QString colorToSetting(const QColor &color)
{
    return QStringLiteral("%1").arg(quint32(color.rgba()), 8, 16, QLatin1Char('0'));
}

QColor colorFromSetting(const QVariant &value, const QColor &fallback)
{
    if (value.typeId() != QMetaType::QString)
        return fallback;
    QString text = value.toString();
    text.remove(QLatin1Char('#'));
    text.remove(QStringLiteral("0x"));
    if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return fallback;
    bool ok = false;
    const qulonglong parsed = text.toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    quint32 argb = quint32(parsed & 0xFFFFFFFFu);
    if (text.size() <= 6)
        argb |= 0xFF000000u;
    return QColor::fromRgba(argb);
}

} // namespace varnelo
