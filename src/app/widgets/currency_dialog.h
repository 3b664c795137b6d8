#pragma once

#include "models/currency_option.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

// Defines a currency of the user's own: code, name, symbol and decimals, checked when "إضافة" is
// pressed (a code that one of the `known` currencies has is refused). Gives the currency, or
// nothing when cancelled or dismissed; the caller registers it.
QCoro::Task<std::optional<CurrencyOption>> showCurrencyDialog(
    QWidget *parent, const Theme &theme, QList<CurrencyOption> known);

} // namespace varnelo
