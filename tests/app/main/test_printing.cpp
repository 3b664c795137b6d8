/*
 * Prints a three-page statement through Qt and checks the resulting PDF files by page count and by
 * the amount of ink on the first page. initTestCase builds the statement once, and the later tests
 * read those bytes and the measured page count. The tests go from direct calls of printPdfPages,
 * through the print dialog driven by the service, to a CUPS queue whose output arrives later and
 * has to be polled for.
 */
#include "documents/customer_statement.h"
#include "main/qt_printing_service.h"
#include "models/app_error.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace varnelo;

namespace {

// The page count pdfinfo reads from a PDF file, or -1.
int pageCount(const QString &path)
{
    // Counting with an external tool keeps the check independent of the Qt code that printed the
    // file. A missing tool, a timeout or an unreadable file gives -1, which matches no expected
    // count.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return -1;
    // pdfinfo prints one property per line, so the multiline option is needed for ^ to match at
    // the start of the Pages line and not just at the start of the output.
    const auto match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                           .match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The share of the first page's pixels that carry ink (a blank print has none).
double inkOnFirstPage(const QString &path)
{
    // The page is rendered at one pixel per millimetre of A4, 62,370 pixels in all. The callers'
    // limit of 0.02 therefore asks for about 1,250 pixels with a grey value below 200. A file that
    // does not load gives 0 and fails that limit.
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return 0;
    const QImage page = document.render(0, QSize(210, 297)).convertToFormat(QImage::Format_RGB32);
    qsizetype inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            inked += qGray(page.pixel(x, y)) < 200;
    return double(inked) / (page.width() * page.height());
}

// A statement of three pages: 60 movements of one currency.
QByteArray threePageStatement()
{
    StatementInput input;
    input.customer = CustomerRecord{1, QStringLiteral("عثمان الأمين"), QStringLiteral("0912345678"), QString()};
    input.defaultCurrency = QStringLiteral("SDG");
    input.storeDescription = QStringLiteral("بقالة النيل");
    input.issueDate = QDate(2026, 12, 14);
    // The day is i % 28 + 1, so it runs from 01 to 28 and starts again, which keeps the dates
    // valid in November. The number of movements decides the page count that initTestCase
    // requires.
    for (int i = 0; i < 60; ++i)
        input.movements.append(
            FinancialMovement{i + 1, QStringLiteral("2026-11-%1T10:00:00.000").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                QStringLiteral("بضاعة %1").arg(i + 1), 1000 + i, QStringLiteral("SDG"), i % 3 == 0 ? 2 : 1, QString()});
    return customerStatement(input);
}

// The service does not hand out its dialog, so it is looked up among the top-level widgets. The
// result is null until the dialog is visible, so callers have to poll.
QPrintDialog *findChildDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QPrintDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

// A statement through Qt's print path: onto a printer writing a PDF file, and onto a real CUPS
// queue (the virtual PDF printer the test run adds) where there is one.
class TestPrinting : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set in initTestCase and only read afterwards, so the tests do not depend on one another's
    // order.
    QByteArray m_statement;
    int m_pages = 0;

private Q_SLOTS:
    void initTestCase()
    {
        m_statement = threePageStatement();
        const QString source = m_dir.filePath(QStringLiteral("statement.pdf"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_statement);
        file.close();
        // If this count is wrong, Qt Test runs none of the tests below, whose expected numbers
        // assume three pages.
        m_pages = pageCount(source);
        QCOMPARE(m_pages, 3);
    }

    void pageRanges_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("printed");
        // A range of 0 to 0 is QPrinter's way of saying that no range was set, so the whole
        // document prints.
        QTest::newRow("every page") << 0 << 0 << 3;
        QTest::newRow("pages 2 to 3") << 2 << 3 << 2;
        // The range is cut to the document: of pages 3 to 9 only page 3 exists, so one page comes
        // out.
        QTest::newRow("a range past the end") << 3 << 9 << 1;
    }
    void pageRanges()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, printed);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The range is part of the name, so a row cannot pass by reading the file of an earlier
        // row.
        const QString out = m_dir.filePath(QStringLiteral("printed_%1_%2.pdf").arg(from).arg(to));
        printer.setOutputFileName(out);
        printer.setFromTo(from, to);
        printPdfPages(printer, m_statement);
        QCOMPARE(pageCount(out), printed);
        QVERIFY(inkOnFirstPage(out) > 0.02);
    }

    void aDocumentThatDoesNotReadIsRefused()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("never.pdf")));
        // The bytes begin like a PDF, so looking at the header alone would not reject them. The
        // missing output file then shows that the refusal came before anything was written.
        QVERIFY_THROWS_EXCEPTION(FileError, printPdfPages(printer, QByteArray("%PDF-1.4 not really")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.pdf"))));
    }

    // The system's print dialog printing to a file: the path typed in the dialog is where the
    // document goes, whole.
    void theDialogsFileIsHonoured()
    {
        const QString out = m_dir.filePath(QStringLiteral("chosen in the dialog.pdf"));
        QtPrintingService service;
        // The task is kept and awaited only after the dialog has been accepted; waiting for it
        // here would block with nobody to answer the dialog.
        auto printing = service.printPdf(m_statement, QStringLiteral("كشف حساب"));
        QPrintDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findChildDialog()) != nullptr);
        // These object names belong to Qt's own print dialog, so the lookups are checked for null
        // before use.
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        printers->setCurrentIndex(printers->count() - 1); // the last entry prints to a file
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        QTRY_VERIFY(file->isEnabled());
        file->setText(out);
        dialog->accept();
        const PrintOutcome outcome = QCoro::waitFor(std::move(printing));
        QVERIFY(outcome.kind == PrintOutcome::Kind::SavedToFile);
        QCOMPARE(outcome.file, out);
        QCOMPARE(pageCount(out), m_pages);
    }

    // CUPS-PDF writes what it prints into ~/PDF of the job's user, named after the job.
    void printsOnTheVirtualPrinter()
    {
        const QString name = qEnvironmentVariable("VARNELO_TEST_PRINTER", QStringLiteral("VarneloPDF"));
        if (!QPrinterInfo::availablePrinterNames().contains(name))
            QSKIP("no virtual PDF printer on this machine (tests/virtual_printer.sh adds one when run as root)");
        // Twelve random hex digits make the job name unique, so a file left by an earlier run is
        // not taken for this one.
        const QString job = QStringLiteral("varnelo-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
        printer.setDocName(job);
        printPdfPages(printer, m_statement);

        const QDir out(QDir::home().filePath(QStringLiteral("PDF")));
        QString printed;
        QElapsedTimer waited;
        waited.start();
        // The queue works in another process after printPdfPages returns, so the folder is polled
        // for up to 90 seconds. The job name may be any part of the file name.
        while (printed.isEmpty() && waited.elapsed() < 90000) {
            for (const QString &file : out.entryList({QStringLiteral("*.pdf")}, QDir::Files))
                if (file.contains(job))
                    printed = out.filePath(file);
            if (printed.isEmpty())
                QTest::qWait(200);
        }
        QVERIFY2(!printed.isEmpty(), "the printed file did not appear in ~/PDF");
        // The file can appear before it is complete; until then pdfinfo may fail and give -1, so
        // the count is retried.
        QTRY_COMPARE_WITH_TIMEOUT(pageCount(printed), m_pages, 10000); // written whole by then
        QVERIFY(inkOnFirstPage(printed) > 0.02);
        // The print lands in the home folder, which the temporary directory does not clean up.
        QFile::remove(printed);
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
