#pragma once

#include "models/records.h"

#include <QCoroTask>
#include <QDateTime>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

struct MovementFormData {
    QDateTime date;
    // What to store: the stored text itself when the user left the date alone (an old or odd date
    // is kept exactly), else the timestamp text of the picked date.
    QString dateText;
    QString description;
    MinorUnits amountMinor = 0;
    QString currencyCode;
    int kind = 1;
    QString notes;
};

// Linking mode: the notebook's total, shown read-only, and the description to propose.
struct MovementLink {
    MinorUnits amountMinor = 0;
    QString description;
};

// The form of a money movement: kind ("دين لنا" / "دين علينا"), description, amount with its
// currency, date and notes. Gives the values when saved with a valid amount, nothing when
// cancelled. Editing shows a fractional amount with its fraction, so an unchanged edit keeps it.
QCoro::Task<std::optional<MovementFormData>> showMovementForm(QWidget *parent, const Theme &theme,
    std::optional<FinancialMovement> existing, QString defaultCurrency,
    std::optional<MovementLink> link = std::nullopt);

} // namespace varnelo
