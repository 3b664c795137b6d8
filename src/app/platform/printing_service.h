#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnelo {

// The system's printers.
class PrintingService {
public:
    virtual ~PrintingService() = default;
    // The installed printers' names (empty: there is none); none when the question failed or took
    // longer than 4 s, which says nothing either way.
    virtual QCoro::Task<std::optional<QStringList>> printerNames() = 0;
    // Prints a PDF under a job name with what the user picks in the system's print dialog: false
    // when the dialog was cancelled. Throws AppError when the document cannot be printed.
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};

} // namespace varnelo
