#pragma once

#include <QList>
#include <QString>

namespace varnelo {

struct CurrencyOption {
    QString code;
    QString name;
    QString symbol;
    int decimals = 0;

    bool operator==(const CurrencyOption &) const = default;

    static const CurrencyOption &sdg();
    static const CurrencyOption &usd();
    static bool isBuiltInCode(const QString &code);

    // The built-ins first, then the user's currencies in order.
    static QList<CurrencyOption> all();
    // The first currency with that exact code; SDG when none has it.
    static CurrencyOption byCode(const QString &code);
    // Replaces the user's list, dropping entries with a built-in code.
    static void setCustom(const QList<CurrencyOption> &currencies);
    // Appends unless some currency already has that code.
    static bool addCustom(const CurrencyOption &currency);
    static QList<CurrencyOption> custom();
};

} // namespace varnelo
