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

// The major units with "," grouping, and the two decimals of the minor units only when the amount
// has them ("1,500", "20.50", "0.49": nothing stored is rounded away on screen or paper); negative
// amounts carry U+2212, after a left-to-right mark so that the minus stays before the digits in
// right-to-left text.
QString formatMinorNumber(MinorUnits minor);

// A quantity as a ledger shows and prints it: nothing for 0, an integer when whole ("3"), else its
// shortest decimal text that reads back as the same number ("2.5", "0.00001": never an exponent).
QString quantityText(double quantity);

// formatMinorNumber, one space, the currency's symbol (SDG's for an unknown code).
QString formatMinor(MinorUnits minor, const QString &currencyCode);

// The refusal of a number above those bounds, for a message ("الرقم أكبر من المسموح…").
QString tooLargeText();

// Arabic-Indic (U+0660–0669) and Persian (U+06F0–06F9) digits become ASCII digits; everything
// else stays. Every number typed goes through it: an Arabic keyboard types those digits.
QString asciiDigits(const QString &text);

// Whether a number field may hold the text while it is typed: digits of the three scripts,
// grouping commas, one decimal point (or the Arabic one) and a leading minus, nothing else. What
// it refuses would read as 0 under a field still showing it.
bool isNumberText(const QString &text);

// Reads typed money text (Arabic-Indic and Persian digits as well); never fails (unusable text
// gives 0).
MinorUnits parseMoneyMinor(const QString &text);

// Reads a typed quantity (Arabic-Indic and Persian digits as well); never fails (unusable text
// gives 0).
double parseQuantity(const QString &text);

} // namespace varnelo
