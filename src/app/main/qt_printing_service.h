#pragma once

#include "platform/printing_service.h"

class QPrinter;

namespace varnelo {

// Draws the pages of a PDF onto a printer that is set up already (the dialog's choice, or a named
// printer): every page, or the range chosen in the dialog, each fitted to the printable area at
// the printer's resolution (at most 600 dpi, which keeps a page's raster under 140 MB).
// FileErrors when the PDF does not read or the printer does not start.
void printPdfPages(QPrinter &printer, const QByteArray &pdf);

// Printing through Qt: the printers Qt knows (CUPS on Linux, the spooler on Windows), the system's
// print dialog, and each page of the PDF drawn by QtPdf at the printer's resolution.
class QtPrintingService final : public PrintingService {
public:
    QCoro::Task<std::optional<QStringList>> printerNames() override;
    QCoro::Task<PrintOutcome> printPdf(QByteArray pdf, QString jobName) override;
};

} // namespace varnelo
