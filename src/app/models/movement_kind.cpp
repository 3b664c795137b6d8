#include "models/movement_kind.h"

namespace varnelo {

bool isValidMovementKind(int kind)
{
    return kind >= 1 && kind <= 4;
}

QString movementKindLabel(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("دين لنا");
    case 2: return QStringLiteral("دين علينا");
    case 3: return QStringLiteral("دفعة مستلمة");
    case 4: return QStringLiteral("دفعة مدفوعة");
    default: return QStringLiteral("حركة مالية");
    }
}

bool isInTradersFavour(int kind)
{
    return kind == 1 || kind == 4;
}

QColor movementKindColor(int kind)
{
    return QColor::fromRgba(isInTradersFavour(kind) ? kFavourColor : kAgainstColor);
}

bool isReceiptKind(int kind)
{
    return kind == 1 || kind == 2;
}

QString movementKindIconName(int kind)
{
    return isReceiptKind(kind) ? QStringLiteral("receipt") : QStringLiteral("payments");
}

} // namespace varnelo
