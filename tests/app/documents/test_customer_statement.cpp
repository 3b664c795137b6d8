// Statements read back from their PDF bytes with poppler, as a reader of the printed page sees them.
#include "documents/customer_statement.h"
#include "documents/document_layout.h"
#include "support/pdf_read_back.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using varnelo::test::ReadBack;

namespace {

const QDate kToday(2026, 5, 20);

FinancialMovement movement(qint64 id, const QString &date, int kind, MinorUnits amount, const QString &description,
    const QString &currency = QStringLiteral("SDG"), const QString &notes = {})
{
    return FinancialMovement{id, date, description, amount, currency, kind, notes};
}

StatementInput baseInput()
{
    StatementInput input;
    input.customer
        = CustomerRecord{7, QStringLiteral("عُثمان الأمين"), QStringLiteral("0912345678"), QStringLiteral("جار المحل")};
    input.defaultCurrency = QStringLiteral("SDG");
    input.storeDescription = QStringLiteral("بقالة النِّيل");
    input.storePhone = QStringLiteral("0999111222");
    input.storeCountry = QStringLiteral("الخرطوم");
    input.issueDate = kToday;
    return input;
}

bool has(const QString &page, const QString &text)
{
    return page.contains(ReadBack::plain(text));
}

} // namespace

class TestCustomerStatement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two sections: 30 movements in the default currency over two pages, then USD on a third;
    // pages numbered across the document; the table's header again on the continuation page; the
    // compact header after the first page.
    void sectionsAndPages()
    {
        StatementInput input = baseInput();
        input.movements.append(movement(100, "2026-01-02T10:00:00.000", 1, 30000, "دولار", "USD"));
        for (int i = 0; i < 30; ++i)
            input.movements.append(
                movement(i + 1, QStringLiteral("2026-02-%1T09:00:00.000").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                    1 + i % 2, 1000 * (i + 1), QStringLiteral("صنف %1").arg(i + 1)));
        const ReadBack pdf(customerStatement(input));
        QCOMPARE(pdf.pages(), 3);
        const QString first = pdf.page(1), second = pdf.page(2), third = pdf.page(3);
        QVERIFY(has(first, "العملة: الجنيه السوداني"));
        QVERIFY(has(first, "صفحة 1 من 3"));
        QVERIFY(has(first, "0999111222")); // the first page's header carries the contact line
        QVERIFY(has(first, "بقالة النيل")); // without its diacritics
        QVERIFY(has(second, "صفحة 2 من 3"));
        QVERIFY(has(second, "الرصيد التراكمي")); // the header row again
        QVERIFY(!has(second, "العملة:"));
        QVERIFY(has(third, "صفحة 3 من 3"));
        QVERIFY(has(third, "العملة: الدولار الأمريكي"));
        QVERIFY(!has(third, "0999111222"));
        QVERIFY(has(third, "دولار")); // its one movement
    }

    // Periods: the day before the from-date sets the opening balance and the totals but prints no
    // row; the to-date's 23:59 prints; the next day's midnight counts nowhere.
    void periods()
    {
        StatementInput input = baseInput();
        input.movements = {movement(1, "2026-03-04T18:00:00.000", 1, 5000, "قبل الفترة"),
            movement(2, "2026-03-05T00:00:00.000", 2, 2000, "أول الفترة"),
            movement(3, "2026-03-06T23:59:00.000", 1, 700, "آخر دقيقة"),
            movement(4, "2026-03-07T00:00:00.000", 1, 90000, "بعد الفترة")};
        input.from = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
        input.to = QDateTime(QDate(2026, 3, 6), QTime(23, 59, 59));
        const ReadBack pdf(customerStatement(input));
        const QString page = pdf.page(1);
        QVERIFY(has(page, "من 2026/03/05 إلى 2026/03/06"));
        // Read back in poppler's order: the colon and brackets of the mixed line move about.
        QVERIFY(has(page, "الرصيد في بداية الفترة50"));
        QVERIFY(has(page, "ج.س)لنا عليه("));
        QVERIFY(!has(page, "قبل الفترة"));
        QVERIFY(has(page, "أول الفترة"));
        QVERIFY(has(page, "آخر دقيقة"));
        QVERIFY(!has(page, "بعد الفترة"));
        QVERIFY(has(page, "57 ج.س")); // receivable: 5,000 + 700 minor units
        QVERIFY(has(page, "20 ج.س")); // payable
        QVERIFY(has(page, "الصافي النهائي • لنا عليه"));
    }

    // What a section shows when it has nothing, and the cells of one movement.
    void sectionContents_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<FinancialMovement>>("movements");
        QTest::addColumn<bool>("showNotes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("no movements: the default currency, balanced")
            << QString() << QList<FinancialMovement>() << false
            << QStringList{"العملة: الجنيه السوداني", "متوازن", "لا توجد حركات في هذه الفترة"} << QStringList{};
        QTest::newRow("a currency never used")
            << "USD" << QList<FinancialMovement>{movement(1, "2026-01-01T10:00:00.000", 1, 100, "x")} << false
            << QStringList{"العملة: الدولار الأمريكي", "لا توجد حركات في هذه الفترة", "متوازن"}
            << QStringList{"الجنيه السوداني"};
        QTest::newRow("descriptions and notes")
            << QString()
            << QList<FinancialMovement>{movement(1, "2026-01-01T10:00:00.000", 1, 100, "سُكَّر", "SDG", "  كيس كبير "),
                   movement(2, "2026-01-02T10:00:00.000", 1, 100, "   "),
                   movement(3, "2026-01-03T10:00:00.000", 1, 100, "ًٌ")}
            << true << QStringList{"سكر", "كيس كبير", "—"} << QStringList{"سُكَّر"};
        QTest::newRow("notes left out") << QString()
                                        << QList<FinancialMovement>{movement(
                                               1, "2026-01-01T10:00:00.000", 1, 100, "سكر", "SDG", "كيس كبير")}
                                        << false << QStringList{"سكر"} << QStringList{"كيس كبير"};
    }
    void sectionContents()
    {
        QFETCH(QString, filter);
        QFETCH(QList<FinancialMovement>, movements);
        QFETCH(bool, showNotes);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        StatementInput input = baseInput();
        input.currencyFilter = filter;
        input.movements = movements;
        input.showNotes = showNotes;
        const ReadBack pdf(customerStatement(input));
        QCOMPARE(pdf.pages(), 1);
        const QString page = pdf.page(1);
        for (const QString &text : shown)
            QVERIFY2(has(page, text), qPrintable(text));
        for (const QString &text : absent)
            QVERIFY2(!has(page, text), qPrintable(text));
    }

    // A kind-2 movement of 5,000 minor units stands in the "علينا" column and lowers the balance;
    // same-date movements print by id.
    void columnsAndOrder()
    {
        StatementInput input = baseInput();
        input.movements = {movement(9, "2026-01-05T10:00:00.000", 2, 5000, "ثانية"),
            movement(3, "2026-01-05T10:00:00.000", 1, 123400, "أولى")};
        const ReadBack pdf(customerStatement(input));
        const QString page = pdf.page(1);
        QVERIFY(has(page, "1,184 لنا")); // 1,234 − 50
        QVERIFY(page.indexOf(ReadBack::plain("أولى")) < page.indexOf(ReadBack::plain("ثانية")));
        // The content's 539.28 pt split from the right as 1.6 : 4 : 1.8 : 1.8 : 2.2.
        const double unit = 539.28 / 11.4, right = 567.28;
        const double theirsLeft = right - unit * 9.2, theirsRight = right - unit * 7.4;
        const double x = pdf.centreOf(1, QStringLiteral("50"));
        QVERIFY2(x > theirsLeft && x < theirsRight, qPrintable(QString::number(x)));
    }

    void documentProperties()
    {
        StatementInput input = baseInput();
        input.movements = {movement(1, "2026-01-05T10:00:00.000", 1, 5000, "x")};
        const ReadBack pdf(customerStatement(input));
        const QString info = pdf.tool(QStringLiteral("pdfinfo"), {});
        QVERIFY(info.contains(QStringLiteral("Title:           كشف حساب عُثمان الأمين")));
        QVERIFY(info.contains(QStringLiteral("Creator:         فارنيلو")));
        QVERIFY(info.contains(QStringLiteral("(A4)")));
        const QString fonts = pdf.tool(QStringLiteral("pdffonts"), {});
        QVERIFY(QRegularExpression(QStringLiteral("Cairo-Regular\\s+CID TrueType\\s+Identity-H\\s+yes"))
                    .match(fonts)
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("Cairo-Bold\\s+CID TrueType\\s+Identity-H\\s+yes"))
                    .match(fonts)
                    .hasMatch());
    }

    // A phone prints left to right inside the Arabic line, in the store's header and under the
    // customer's name (phones are stored in ASCII digits, whatever keyboard typed them).
    void phonesPrintLeftToRight_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("international") << "+249 912 555 010" << QStringList{"+249", "912", "555", "010"};
        QTest::newRow("dashes") << "0912-555-010" << QStringList{"0912-555-010"};
    }
    void phonesPrintLeftToRight()
    {
        QFETCH(QString, phone);
        QFETCH(QStringList, groups);
        StatementInput input = baseInput();
        input.customer.phone = phone;
        input.customer.notes.clear();
        input.storePhone = phone;
        const ReadBack pdf(customerStatement(input));
        QList<QList<double>> lines; // the x of each group, line by line, in the order written
        for (const ReadBack::Word &word : pdf.words(1)) {
            const qsizetype at = groups.indexOf(word.text);
            if (at == 0)
                lines.append(QList<double>());
            if (at >= 0 && !lines.isEmpty())
                lines.last().append(word.box.center().x());
        }
        QCOMPARE(lines.size(), 2); // the store's header and the customer's box
        for (const QList<double> &xs : std::as_const(lines)) {
            QCOMPARE(xs.size(), groups.size());
            for (qsizetype i = 1; i < xs.size(); ++i)
                QVERIFY2(xs[i - 1] < xs[i], qPrintable(QString::number(xs[i - 1]) + " ≥ " + QString::number(xs[i])));
        }
        // Amounts, dates and counts are not phones: they keep the line's direction.
        QCOMPARE(documents::leftToRightRuns(QStringLiteral("15,000 ج.س في 2026/03/05")),
            QStringLiteral("15,000 ج.س في 2026/03/05"));
    }

    // A statement without a to-date covers every movement, a post-dated one too, and its heading
    // names the last day it covers rather than the issue day.
    void aPostDatedMovementMovesTheHeadingsLastDay()
    {
        StatementInput input = baseInput();
        input.movements = {movement(1, "2026-05-01T10:00:00.000", 1, 5000, "حاضرة"),
            movement(2, "2026-06-30T10:00:00.000", 1, 700, "مؤجلة")};
        QString page = ReadBack(customerStatement(input)).page(1);
        QVERIFY(has(page, "كل الحركات حتى 2026/06/30"));
        QVERIFY(has(page, "مؤجلة"));
        input.movements.removeLast();
        page = ReadBack(customerStatement(input)).page(1);
        QVERIFY(has(page, "كل الحركات حتى 2026/05/20")); // the issue day
    }

    // The store's logo is one image in the file however many pages draw it, and no larger than
    // the page needs.
    void theLogoIsEmbeddedOnce()
    {
        QImage logo(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x)
                logo.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 13) % 256, (x ^ y) % 256));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        StatementInput input = baseInput();
        input.storeLogo = png;
        for (int i = 0; i < 60; ++i)
            input.movements.append(movement(i + 1, "2026-02-01T09:00:00.000", 1, 100, QStringLiteral("صنف %1").arg(i)));
        const ReadBack pdf(customerStatement(input));
        QVERIFY(pdf.pages() >= 3);
        const QStringList listed
            = pdf.tool(QStringLiteral("pdfimages"), {QStringLiteral("-list")}).split('\n', Qt::SkipEmptyParts);
        QSet<QString> objects;
        int drawn = 0;
        for (const QString &line : listed.mid(2)) { // after the two heading lines
            const QStringList fields = line.simplified().split(' ');
            if (fields.size() < 12 || fields[2] != QLatin1String("image"))
                continue;
            ++drawn;
            objects.insert(fields[10]);
            QVERIFY2(std::min(fields[3].toInt(), fields[4].toInt()) <= 200, qPrintable(line));
        }
        QCOMPARE(drawn, pdf.pages());
        QCOMPARE(objects.size(), 1);
    }

    // A date that does not read ends the statement, naming the movement.
    void anUnreadableDateNamesItsMovement()
    {
        StatementInput input = baseInput();
        input.movements = {movement(1, "أمس", 1, 5000, "دفعة الجمعة")};
        try {
            customerStatement(input);
            QFAIL("no error");
        } catch (const StatementError &error) {
            QVERIFY(error.message().contains(QStringLiteral("أمس")));
            QVERIFY(error.message().contains(QStringLiteral("دفعة الجمعة")));
        }
    }
};

QTEST_MAIN(TestCustomerStatement)
#include "test_customer_statement.moc"
