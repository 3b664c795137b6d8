#pragma once

#include "models/money.h"
#include "models/records.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace varnelo {

// What a notebook print-out is made of.
struct NotebookPrintInput {
    bool continuous = false; // rows flow over pages instead of one printed page per notebook page
    QList<LedgerEntry> entries;
    MinorUnits grandTotal = 0;
    bool showGrandTotal = false;
    NotebookRecord notebook;
    QList<int> pageNumbers; // paged: the pages to print, in order (page 1 when empty)
    QString storeCountry;
    QString storeDescription;
    std::optional<QByteArray> storeLogo;
    QString storePhone;
    QMap<int, MinorUnits> pageTotals; // paged: each page's own total
    QDate printDate = QDate::currentDate();
};

// The notebook as an A4 PDF that looks like the paper notebook: the artwork, the store's identity,
// the name and date plates, the ruled rows and the total line. Paged: one PDF page per notebook
// page with its 22 rows, the last notebook page carrying the grand total when it is shown.
// Continuous: the non-empty rows flow over a first page of 20 and further pages of 22.
// FileError when a bundled asset is missing or the PDF cannot be written.
QByteArray buildNotebookPdf(const NotebookPrintInput &input);

// What a row's amount cells say in print: nothing for 0, else whole units with grouping.
QString printedAmount(MinorUnits minor);

} // namespace varnelo
