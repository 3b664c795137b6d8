#pragma once

#include <QString>
#include <QtGlobal>

namespace varnelo {

// Amounts are signed 64-bit counts of minor units; a minor unit is always a hundredth of the
// major unit, whatever the currency.
using MinorUnits = qint64;

// round(x) with halves away from zero, saturated to the 64-bit range (0 for NaN).
MinorUnits roundHalfAwayFromZero(double x);

// The total of a notebook row: round(quantity × unit price), halves away from zero.
MinorUnits lineTotalMinor(double quantity, MinorUnits unitPriceMinor);

// Whole major units with "," grouping; negative amounts carry U+2212 ("−0" for −49).
QString formatMinorNumber(MinorUnits minor);

// formatMinorNumber, one space, the currency's symbol (SDG's for an unknown code).
QString formatMinor(MinorUnits minor, const QString &currencyCode);

// Reads typed money text; never fails (unusable text gives 0).
MinorUnits parseMoneyMinor(const QString &text);

// Reads a typed quantity; never fails (unusable text gives 0).
double parseQuantity(const QString &text);

} // namespace varnelo
