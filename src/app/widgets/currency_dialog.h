#pragma once
#include "models/currency_option.h"

#include <QCoro/QCoroTask>

#include <optional>
class QWidget;
namespace varnelo {
struct Theme;
QCoro::Task<std::optional<CurrencyOption>> showCurrencyDialog(
    QWidget *parent, const Theme &theme, QList<CurrencyOption> known);
} // namespace varnelo
