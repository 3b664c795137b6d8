#pragma once

#include "models/money.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace varnelo {

// Records are values built from one database row (column name → value). Text columns left null
// read as ""; a missing or mistyped required column throws FormatError.

struct CustomerRecord {
    qint64 id = 0;
    QString name;
    QString phone;
    QString notes;

    static CustomerRecord fromMap(const QVariantMap &row);
    bool operator==(const CustomerRecord &) const = default;
};

struct NotebookRecord {
    qint64 id = 0;
    QString title;
    QString phone;
    QString notes;
    int pageCount = 1;
    std::optional<QString> customerName;

    static NotebookRecord fromMap(const QVariantMap &row);
    bool operator==(const NotebookRecord &) const = default;
};

// One row of a notebook page; a row that is not stored is an empty one.
struct LedgerEntry {
    std::optional<qint64> id;
    qint64 notebookId = 0;
    int pageNumber = 1;
    int rowIndex = 0;
    QString itemName;
    double quantity = 0;
    MinorUnits unitPriceMinor = 0;
    QString notes;

    static LedgerEntry fromMap(const QVariantMap &row);
    MinorUnits totalMinor() const { return lineTotalMinor(quantity, unitPriceMinor); }
    // Blank item, zero quantity and price; the notes do not count here.
    bool isEmpty() const;
    bool operator==(const LedgerEntry &) const = default;
};

struct FinancialMovement {
    qint64 id = 0;
    QString date; // timestamp text as stored
    QString description;
    MinorUnits amountMinor = 0;
    QString currencyCode;
    int kind = 1;
    QString notes;

    static FinancialMovement fromMap(const QVariantMap &row);
    bool operator==(const FinancialMovement &) const = default;
};

struct CustomerBalance {
    QString currencyCode;
    MinorUnits receivable = 0;
    MinorUnits payable = 0;

    MinorUnits net() const { return receivable - payable; }
    bool operator==(const CustomerBalance &) const = default;
};

} // namespace varnelo
