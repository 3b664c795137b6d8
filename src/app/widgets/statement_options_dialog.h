#pragma once

#include "models/currency_option.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

// What the user chose for a statement: one currency (empty for all), the period, the notes.
struct StatementOptions {
    QString currency;
    std::optional<QDate> from, to;
    bool showNotes = false;
};

// "خيارات كشف الحساب": the currency ("جميع العملات" first, then `currencies`), the period
// ("كل الحركات", "هذا الشهر" or "تحديد فترة"), and the notes. Nothing when not continued.
QCoro::Task<std::optional<StatementOptions>> askStatementOptions(
    QWidget *parent, const Theme &theme, QList<CurrencyOption> currencies, QDate today = QDate::currentDate());

} // namespace varnelo
