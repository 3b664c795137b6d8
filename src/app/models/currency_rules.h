#pragma once

#include "models/currency_option.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnelo {

// What the user typed to define a currency of their own.
struct CurrencyEntry {
    QString code;
    QString name;
    QString symbol;
    int decimals = 0;
};

// The outcome of checking an entry: the currency to add (code trimmed and upper-cased, name and
// symbol trimmed), or the message for each field that is wrong (empty for a field that is right).
struct CurrencyCheck {
    std::optional<CurrencyOption> currency;
    QString codeError;
    QString nameError;
    QString symbolError;
};

// Two to eight letters or digits for the code, none that a `known` currency has; a name and a symbol.
CurrencyCheck checkCurrencyEntry(const CurrencyEntry &entry, const QList<CurrencyOption> &known);

} // namespace varnelo
