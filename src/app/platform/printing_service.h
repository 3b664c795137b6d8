#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnelo {

// What became of a print: cancelled in the dialog, sent to a printer, or written to the file the
// dialog named (the whole path).
struct PrintOutcome {
    enum class Kind { Cancelled, Sent, SavedToFile };
    Kind kind = Kind::Cancelled;
    QString file;
};

// What the message bar says of it: nothing for a cancel, which is the user's own choice.
QString printOutcomeText(const PrintOutcome &outcome);

// The system's printers.
class PrintingService {
public:
    virtual ~PrintingService() = default;
    // The installed printers' names (empty: there is none); none when the question failed or took
    // longer than 4 s, which says nothing either way.
    virtual QCoro::Task<std::optional<QStringList>> printerNames() = 0;
    // Prints a PDF under a job name with what the user picks in the system's print dialog, a file
    // the dialog names included. Throws AppError when the document cannot be printed.
    virtual QCoro::Task<PrintOutcome> printPdf(QByteArray pdf, QString jobName) = 0;
};

} // namespace varnelo
