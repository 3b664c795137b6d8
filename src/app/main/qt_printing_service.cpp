#include "main/qt_printing_service.h"

#include "async/with_timeout.h"
#include "models/app_error.h"
#include "ui/await_dialog.h"

#include <QApplication>
#include <QCoroFuture>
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

QCoro::Task<QStringList> QtPrintingService::printerNames()
{
    // Asking the print system can hang on a broken network printer: it is asked on a thread and
    // given four seconds.
    QFuture<QStringList> names = QtConcurrent::run([] { return QPrinterInfo::availablePrinterNames(); });
    auto waiting = finishedWithin(names, kPrinterQueryLimit);
    const bool finished = co_await std::move(waiting);
    co_return finished ? names.result() : QStringList();
}

QCoro::Task<bool> QtPrintingService::printPdf(QByteArray pdf, QString jobName)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setWindowTitle(QStringLiteral("طباعة ") + jobName);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return false;

    QTemporaryFile source;
    if (!source.open() || source.write(pdf) != pdf.size() || !source.flush())
        throw FileError(QStringLiteral("تعذر تجهيز المستند للطباعة."));
    QPdfDocument document;
    if (document.load(source.fileName()) != QPdfDocument::Error::None)
        throw FileError(QStringLiteral("تعذرت قراءة المستند للطباعة."));
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw FileError(QStringLiteral("تعذر بدء الطباعة على الطابعة المختارة."));
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        // Each page drawn at the printer's resolution, fitted to its printable area.
        const QSizeF points = document.pagePointSize(i);
        const QSize pixels
            = QSizeF(points * printer->resolution() / 72.0).scaled(page.size(), Qt::KeepAspectRatio).toSize();
        painter.drawImage(QPoint(0, 0), document.render(i, pixels));
    }
    painter.end();
    co_return true;
}

} // namespace varnelo
