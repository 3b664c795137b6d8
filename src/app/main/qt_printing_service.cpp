#include "main/qt_printing_service.h"

#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "models/app_error.h"
#include "ui/await_dialog.h"

#include <QApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace varnelo {

namespace {
constexpr std::chrono::milliseconds kPrinterQueryLimit{4000};
} // namespace

QCoro::Task<std::optional<QStringList>> QtPrintingService::printerNames()
{
    // Asking the print system can hang on a broken network printer: it is asked on a thread and
    // given four seconds.
    QFuture<QStringList> names = QtConcurrent::run([] { return QPrinterInfo::availablePrinterNames(); });
    auto waiting = finishedWithin(names, kPrinterQueryLimit);
    const bool finished = co_await std::move(waiting);
    if (!finished)
        co_return std::nullopt;
    co_return names.result();
}

void printPdfPages(QPrinter &printer, const QByteArray &pdf)
{
    constexpr int kMaxRasterDpi = 600;
    QTemporaryFile source;
    if (!source.open() || source.write(pdf) != pdf.size() || !source.flush())
        throw FileError(QStringLiteral("تعذر تجهيز المستند للطباعة."));
    QPdfDocument document;
    if (document.load(source.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        throw FileError(QStringLiteral("تعذرت قراءة المستند للطباعة."));
    // The dialog's page range counts from 1; 0 means every page.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last
        = printer.toPage() > 0 ? std::min(printer.toPage(), document.pageCount()) - 1 : document.pageCount() - 1;
    QPainter painter;
    if (!painter.begin(&printer))
        throw FileError(QStringLiteral("تعذر بدء الطباعة على الطابعة المختارة."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const double rasterDpi = std::min(printer.resolution(), kMaxRasterDpi);
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        // Fitted to the printable area; drawn from a raster of at most 600 dpi.
        const QSizeF points = document.pagePointSize(i);
        const QSizeF target = QSizeF(points * printer.resolution() / 72.0).scaled(area.size(), Qt::KeepAspectRatio);
        const QSize pixels = (target * (rasterDpi / printer.resolution())).toSize();
        painter.drawImage(QRectF(QPointF(0, 0), target), document.render(i, pixels));
    }
    if (!painter.end())
        throw FileError(QStringLiteral("تعذر إكمال الطباعة على الطابعة المختارة."));
}

QCoro::Task<PrintOutcome> QtPrintingService::printPdf(QByteArray pdf, QString jobName)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setWindowTitle(QStringLiteral("طباعة ") + jobName);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return PrintOutcome{};

    // A file named in the dialog ("print to file") is written where it says; a name typed without
    // a folder would otherwise land in whatever folder the program was started from. Windows'
    // "FILE:" port asks for the file itself.
    PrintOutcome outcome{PrintOutcome::Kind::Sent, {}};
    const QString file = printer->outputFileName();
    if (!file.isEmpty() && file != QLatin1String("FILE:")) {
        outcome = PrintOutcome{PrintOutcome::Kind::SavedToFile, QFileInfo(file).absoluteFilePath()};
        printer->setOutputFileName(outcome.file);
    }
    // Drawn on a worker thread: tens of pages at the printer's resolution would freeze the window.
    auto drawing = onWorkerThread([printer, pdf] { printPdfPages(*printer, pdf); });
    co_await std::move(drawing);
    co_return outcome;
}

} // namespace varnelo
