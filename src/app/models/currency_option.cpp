#include "models/currency_option.h"

namespace varnelo {

namespace {

// The user's currencies, shared by the whole process and replaced when an account's settings load.
QList<CurrencyOption> &customCurrencies()
{
    static QList<CurrencyOption> list;
    return list;
}

} // namespace

const CurrencyOption &CurrencyOption::sdg()
{
    static const CurrencyOption option{
        QStringLiteral("SDG"), QStringLiteral("الجنيه السوداني"), QStringLiteral("ج.س"), 0};
    return option;
}

const CurrencyOption &CurrencyOption::usd()
{
    static const CurrencyOption option{
        QStringLiteral("USD"), QStringLiteral("الدولار الأمريكي"), QStringLiteral("$"), 2};
    return option;
}

bool CurrencyOption::isBuiltInCode(const QString &code)
{
    return code == sdg().code || code == usd().code;
}

QList<CurrencyOption> CurrencyOption::all()
{
    QList<CurrencyOption> list{sdg(), usd()};
    list += customCurrencies();
    return list;
}

CurrencyOption CurrencyOption::byCode(const QString &code)
{
    if (code == usd().code)
        return usd();
    for (const auto &option : customCurrencies()) {
        if (option.code == code)
            return option;
    }
    return sdg();
}

void CurrencyOption::setCustom(const QList<CurrencyOption> &currencies)
{
    QList<CurrencyOption> kept;
    for (const auto &option : currencies) {
        if (!isBuiltInCode(option.code))
            kept.append(option);
    }
    customCurrencies() = kept;
}

bool CurrencyOption::addCustom(const CurrencyOption &currency)
{
    for (const auto &option : all()) {
        if (option.code == currency.code)
            return false;
    }
    customCurrencies().append(currency);
    return true;
}

QList<CurrencyOption> CurrencyOption::custom()
{
    return customCurrencies();
}

} // namespace varnelo
