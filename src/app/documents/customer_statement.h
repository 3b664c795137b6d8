#pragma once

#include "models/records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace varnelo {

// What a customer's statement is made of: the customer, all their movements (any order), the
// period, and the store's print profile.
struct StatementInput {
    QString currencyFilter; // a code, or empty for every currency
    CustomerRecord customer;
    QList<FinancialMovement> movements;
    std::optional<QDateTime> from; // first moment of the period
    std::optional<QDateTime> to; // its last day, whole
    bool showNotes = false;
    QString defaultCurrency;
    QString storeDescription;
    QString storePhone;
    QString storeCountry;
    std::optional<QByteArray> storeLogo;
    QDate issueDate = QDate::currentDate();
};

// A statement that cannot be made: a movement whose date does not read, a missing font, a writer
// failure. The message is Arabic and names the movement when one is at fault.
class StatementError : public std::runtime_error {
public:
    explicit StatementError(const QString &message);
    QString message() const;
};

// The account statement as PDF bytes: A4, right to left, a section per currency (the default
// currency first), each with the store's header, the customer, totals, the opening balance of a
// period, the movements with their running balance and the signature lines.
QByteArray customerStatement(const StatementInput &input);

// The text with Arabic diacritics (U+064B–U+065F, U+0670) removed.
QString withoutDiacritics(const QString &text);

} // namespace varnelo
