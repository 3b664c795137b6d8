#pragma once

#include "platform/printing_service.h"

namespace varnelo {

// Printing through Qt: the printers Qt knows (CUPS on Linux, the spooler on Windows), the system's
// print dialog, and each page of the PDF drawn by QtPdf at the printer's resolution.
class QtPrintingService final : public PrintingService {
public:
    QCoro::Task<QStringList> printerNames() override;
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
};

} // namespace varnelo
