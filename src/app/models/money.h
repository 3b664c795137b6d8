#pragma once

#include <QString>
#include <QtGlobal>

namespace varnelo {

// Amounts are signed 64-bit counts of minor units; a minor unit is always a hundredth of the
// major unit, whatever the currency.
using MinorUnits = qint64;

// The largest amount, unit price or notebook row total that can be entered, in minor units
// (ten trillion in the major unit): about 9,000 of them still sum within 64 bits, far beyond a
// shop's books, so every balance and total stays computable.
inline constexpr MinorUnits kMaxEnteredAmountMinor = 1'000'000'000'000'000;
// The largest quantity a notebook row takes.
inline constexpr double kMaxQuantity = 1e9;

// round(x) with halves away from zero, saturated to the 64-bit range (0 for NaN).
MinorUnits roundHalfAwayFromZero(double x);

// The total of a notebook row: round(quantity × unit price), halves away from zero.
MinorUnits lineTotalMinor(double quantity, MinorUnits unitPriceMinor);

// Whole major units with "," grouping; negative amounts carry U+2212 ("−0" for −49), after a
// left-to-right mark so that the minus stays before the digits in right-to-left text.
QString formatMinorNumber(MinorUnits minor);

// A quantity as a ledger shows and prints it: nothing for 0, an integer when whole ("3"), else its
// shortest decimal text that reads back as the same number ("2.5", "0.00001": never an exponent).
QString quantityText(double quantity);

// formatMinorNumber, one space, the currency's symbol (SDG's for an unknown code).
QString formatMinor(MinorUnits minor, const QString &currencyCode);

// The refusal of a number above those bounds, for a message ("الرقم أكبر من المسموح…").
QString tooLargeText();

// Reads typed money text; never fails (unusable text gives 0).
MinorUnits parseMoneyMinor(const QString &text);

// Reads a typed quantity; never fails (unusable text gives 0).
double parseQuantity(const QString &text);

} // namespace varnelo
