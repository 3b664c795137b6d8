#pragma once

#include <QColor>
#include <QString>

namespace varnelo {

// The four kinds of money movement; the stored amount is never negative, the kind gives the
// direction.
enum class MovementKind : int {
    DebtForUs = 1, // the customer owes us: adds to receivable
    DebtAgainstUs = 2, // we owe the customer: adds to payable
    PaymentReceived = 3, // subtracts from receivable
    PaymentMade = 4, // subtracts from payable
};

bool isValidMovementKind(int kind);
QString movementKindLabel(int kind);
// Kinds 1 and 4 are in the trader's favour, 2 and 3 against him.
bool isInTradersFavour(int kind);
QColor movementKindColor(int kind);
// Kinds 1 and 2 are receipts, 3 and 4 payments.
bool isReceiptKind(int kind);
QString movementKindIconName(int kind);

inline constexpr QRgb kFavourColor = 0xFF26836A;
inline constexpr QRgb kAgainstColor = 0xFFBD5543;

} // namespace varnelo
