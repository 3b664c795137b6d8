/*
 * Checks how a statement PDF becomes files to share: flattening a page image onto white, writing a
 * three-page statement as numbered PNG files, building a file name from a typed customer name, and
 * clearing old shares when a new one is written. Data-driven tests fetch their rows from the _data
 * slot of the same name. Tests that write files use a QTemporaryDir of their own, so nothing
 * carries over between them.
 */
#include "documents/customer_statement.h"
#include "documents/page_images.h"
#include "documents/share_document.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;

class TestShareDocument : public QObject {
    Q_OBJECT

    // A statement of three sections: three pages.
    static QByteArray threePages()
    {
        StatementInput input;
        input.customer = CustomerRecord{5, QStringLiteral("منى"), QString(), QString()};
        input.defaultCurrency = QStringLiteral("SDG");
        // One movement in each of three currencies gives the three sections; the image test's
        // count of three files depends on this list.
        for (const char *code : {"SDG", "USD", "EUR"})
            input.movements.append(FinancialMovement{1, "2026-01-01T10:00:00.000", "x", 100, code, 1, {}});
        return customerStatement(input);
    }

private Q_SLOTS:
    void flattening_data()
    {
        QTest::addColumn<QColor>("pixel");
        QTest::addColumn<QColor>("flat");
        QTest::newRow("transparent") << QColor(10, 20, 30, 0) << QColor(255, 255, 255);
        // Alpha 128 is about 0.502, so red becomes 200 × 0.502 + 255 × 0.498 ≈ 227, green 177 and
        // blue 127.
        QTest::newRow("half") << QColor(200, 100, 0, 128) << QColor(227, 177, 127);
        QTest::newRow("opaque") << QColor(12, 34, 56, 255) << QColor(12, 34, 56);
    }
    void flattening()
    {
        QFETCH(QColor, pixel);
        QFETCH(QColor, flat);
        QImage raster(3, 2, QImage::Format_RGBA8888);
        raster.fill(pixel);
        const QImage result = flattenOnWhite(raster);
        QCOMPARE(result.size(), raster.size());
        // This is the far corner of the 3 × 2 image, so flattening that stopped before the last
        // row or column would show here.
        QCOMPARE(result.pixelColor(2, 1), flat);
    }

    void imagesAreNamedByPageAndOpaque()
    {
        QTemporaryDir temp;
        const auto files = writeSharedDocument(threePages(), QStringLiteral("كشف-حساب-5"), true, temp.path());
        QCOMPARE(files.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QFileInfo info(files[i].path);
            // The number is padded to four digits, 0001 for the first page, which keeps the pages
            // in order when sorted by name.
            QCOMPARE(info.fileName(), QStringLiteral("%1-كشف-حساب-5.png").arg(i + 1, 4, 10, QLatin1Char('0')));
            QCOMPARE(files[i].mimeType, QStringLiteral("image/png"));
            const QImage page(files[i].path);
            QVERIFY(std::abs(page.width() - 2480) <= 1); // A4 at 300 dpi
            QVERIFY(!page.hasAlphaChannel() || page.pixelColor(0, 0).alpha() == 255);
            QCOMPARE(info.dir().entryList(QDir::Files | QDir::Hidden).size(), 3); // the source PDF is gone
        }
    }

    // Names typed by the user become file names that Windows and every other system accept.
    void fileNames_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("name");
        QTest::newRow("a plain name") << "عثمان الأمين"
                                      << "كشف حساب عثمان الأمين 2026-12-15";
        // Each forbidden character becomes one underscore and runs are not merged: the closing
        // quote and the six characters after it give seven.
        QTest::newRow("characters no file name holds") << "أم سلمى / بنات: \"الحلة\"?*<>|\\"
                                                       << "كشف حساب أم سلمى _ بنات_ _الحلة_______ 2026-12-15";
        QTest::newRow("a line break and a tab") << "منى\n\tعلي"
                                                << "كشف حساب منى__علي 2026-12-15";
        QTest::newRow("trailing dots and spaces") << "  محل.. . "
                                                  << "كشف حساب محل 2026-12-15";
        // With nothing left of the customer's name, its separating space goes too, so no double
        // space precedes the date.
        QTest::newRow("nothing but spaces") << "   "
                                            << "كشف حساب 2026-12-15";
    }
    void fileNames()
    {
        QFETCH(QString, customer);
        QFETCH(QString, name);
        QCOMPARE(statementFileName(customer, QDate(2026, 12, 15)), name);
    }

    // A PDF share is one file; shares older than a day are removed at the next share.
    void pdfAndOldShares()
    {
        QTemporaryDir temp;
        // One base time is passed to the three shares with offsets of an hour and two days, so
        // ageing is tested without waiting.
        const QDateTime now = QDateTime::currentDateTime();
        const auto first = writeSharedDocument("%PDF-1.4 x", QStringLiteral("a"), false, temp.path(), now);
        QCOMPARE(first.size(), 1);
        QCOMPARE(QFileInfo(first[0].path).fileName(), QStringLiteral("a.pdf"));
        QCOMPARE(first[0].mimeType, QStringLiteral("application/pdf"));
        const QString firstFolder = QFileInfo(first[0].path).absolutePath();
        writeSharedDocument("%PDF-1.4 y", QStringLiteral("b"), false, temp.path(), now.addSecs(3600));
        QVERIFY(QFileInfo::exists(firstFolder)); // an hour later it stays
        writeSharedDocument("%PDF-1.4 z", QStringLiteral("c"), false, temp.path(), now.addDays(2));
        QVERIFY(!QFileInfo::exists(firstFolder));
    }
};

QTEST_MAIN(TestShareDocument)
#include "test_share_document.moc"
