#pragma once

#include <QString>

#include <optional>

namespace varnelo {

// Arabic-Indic and Eastern Arabic-Indic digits become ASCII digits; everything else stays.
QString asciiPhone(const QString &text);

// The international form of a typed phone number ("+249912345678"), or none when it cannot be one.
// Numbers without a country code are taken as Sudanese.
std::optional<QString> customerPhone(const QString &text);

// An amount as the movement form shows it: whole units with grouping ("1,250"), or with its two
// decimals when it has a fraction ("12.50"), so that saving an unchanged form keeps the amount.
QString editableAmountText(qint64 minor);

} // namespace varnelo
