// Notebook print-outs read back from their PDF bytes with poppler: where each text stands on the
// page, which total each page carries, and how rows flow in continuous mode.
#include "documents/notebook_document.h"
#include "documents/notebook_geometry.h"
#include "support/pdf_read_back.h"

#include <QImage>
#include <QTest>

using namespace varnelo;
using namespace varnelo::notebook_geometry;
using varnelo::test::ReadBack;

namespace {

LedgerEntry row(int page, int index, const QString &item, double quantity, MinorUnits price)
{
    LedgerEntry entry;
    entry.id = page * 100 + index;
    entry.notebookId = 1;
    entry.pageNumber = page;
    entry.rowIndex = index;
    entry.itemName = item;
    entry.quantity = quantity;
    entry.unitPriceMinor = price;
    return entry;
}

NotebookPrintInput baseInput(int pageCount = 1)
{
    NotebookPrintInput input;
    input.notebook = NotebookRecord{1, QStringLiteral("دفتر السوق"), QString(), QString(), pageCount, std::nullopt};
    input.storeDescription = QStringLiteral("بقالة النيل، مواد غذائية");
    input.storePhone = QStringLiteral("0912345678");
    input.storeCountry = QStringLiteral("الخرطوم");
    input.printDate = QDate(2026, 12, 14);
    return input;
}

// `count` non-empty rows over notebook pages of 22, each with a distinct price (row n costs n+1,000
// whole units) so that every row can be found on the printed page.
QList<LedgerEntry> rows(int count)
{
    QList<LedgerEntry> list;
    for (int n = 0; n < count; ++n)
        list.append(row(n / 22 + 1, n % 22, QStringLiteral("صنف"), 1, (n + 1001) * 100));
    return list;
}

QString price(int n)
{
    return formatMinorNumber((n + 1001) * 100);
}

// The box of the first word of a page that reads `text` (after folding), or an empty box.
QRectF boxOf(const QList<ReadBack::Word> &words, const QString &text)
{
    for (const ReadBack::Word &word : words)
        if (word.text == ReadBack::plain(text))
            return word.box;
    return {};
}

bool has(const ReadBack &pdf, int page, const QString &text)
{
    return pdf.page(page).contains(ReadBack::plain(text));
}

} // namespace

class TestNotebookDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printedCells_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<QString>("totalText");
        QTest::newRow("whole quantity, a fraction in the total") << 3.0 << qint64(250) << "3"
                                                                 << "7.50";
        QTest::newRow("half quantity") << 2.5 << qint64(1000) << "2.5"
                                       << "25";
        QTest::newRow("no quantity") << 0.0 << qint64(1000) << ""
                                     << "";
        QTest::newRow("half a minor unit rounds away from zero") << 0.5 << qint64(1) << "0.5"
                                                                 << "0.01";
        QTest::newRow("a small fraction, no exponent") << 0.00001 << qint64(0) << "0.00001"
                                                       << "";
    }
    void printedCells()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, price);
        QFETCH(QString, quantityText);
        QFETCH(QString, totalText);
        QCOMPARE(varnelo::quantityText(quantity), quantityText);
        const LedgerEntry entry = row(1, 0, QStringLiteral("x"), quantity, price);
        QCOMPARE(printedAmount(entry.totalMinor()), totalText);
    }

    // A row's cells stand in their column boxes, row 21 at its ruled line; row 22 has no slot.
    void pagedRowGeometry()
    {
        NotebookPrintInput input = baseInput();
        input.entries = {row(1, 21, QStringLiteral("سكر"), 7, 123400), row(1, 22, QStringLiteral("رز"), 1, 999900),
            row(1, 3, QStringLiteral("شاي"), 0.5, 1)};
        const ReadBack pdf(buildNotebookPdf(input));
        QCOMPARE(pdf.pages(), 1);
        const auto words = pdf.words(1);
        const double top = kFirstRowTop + 21 * kTemplatePitch;
        const QRectF priceBox = boxOf(words, QStringLiteral("1,234"));
        QVERIFY2(!priceBox.isEmpty(), "the unit price of row 21 is printed");
        QVERIFY2(priceBox.top() >= top - 1 && priceBox.bottom() <= top + kTemplatePitch + 1,
            qPrintable(QStringLiteral("row 21 at %1..%2").arg(priceBox.top()).arg(priceBox.bottom())));
        QVERIFY(qAbs(priceBox.center().y() - (top + kTemplatePitch / 2)) < 1);
        QVERIFY(qAbs(priceBox.center().x() - (kPriceColumn.x + kPriceColumn.width / 2)) < 1);
        const QRectF quantityBox = boxOf(words, QStringLiteral("7"));
        QVERIFY(qAbs(quantityBox.center().x() - (kQuantityColumn.x + kQuantityColumn.width / 2)) < 1);
        const QRectF totalBox = boxOf(words, QStringLiteral("8,638"));
        QVERIFY(qAbs(totalBox.center().x() - (kTotalColumn.x + kTotalColumn.width / 2)) < 1);
        // poppler gives Arabic glyph by glyph: the item is what stands in its column on that row.
        QRectF itemBox;
        for (const auto &word : words)
            if (word.box.center().x() > kColumnRules[0] && qAbs(word.box.center().y() - priceBox.center().y()) < 2)
                itemBox = itemBox.united(word.box);
        QVERIFY2(qAbs(itemBox.right() - (kItemColumn.x + kItemColumn.width - 5)) < 1.5,
            qPrintable(QString::number(itemBox.right())));
        QVERIFY(!has(pdf, 1, QStringLiteral("9,999")));
        QVERIFY(!has(pdf, 1, QStringLiteral("رز")));
        // Half a minor unit is a total of one: "0.01" in its column, not an empty cell.
        const double row3 = kFirstRowTop + 3 * kTemplatePitch + kTemplatePitch / 2;
        bool zeroTotal = false;
        for (const auto &word : words)
            zeroTotal |= word.text == QLatin1String("0.01") && qAbs(word.box.center().y() - row3) < 2
                && qAbs(word.box.center().x() - (kTotalColumn.x + kTotalColumn.width / 2)) < 1;
        QVERIFY(zeroTotal);
    }

    // Each printed page carries its own total; the notebook's last page the grand total.
    void pagedTotals_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<bool>("grand");
        QTest::addColumn<QStringList>("labels"); // per printed page
        QTest::addColumn<QStringList>("totals");
        const QString page = QStringLiteral("مجموع الصفحة:");
        const QString all = QStringLiteral("المجموع الكلي:");
        QTest::newRow("all three pages") << QList<int>{1, 2, 3} << true << QStringList{page, page, all}
                                         << QStringList{"11", "22", "99"};
        QTest::newRow("page 2 of 3") << QList<int>{2} << true << QStringList{page} << QStringList{"22"};
        QTest::newRow("page 3 of 3 alone") << QList<int>{3} << true << QStringList{all} << QStringList{"99"};
        QTest::newRow("shared as images: no grand total")
            << QList<int>{3} << false << QStringList{page} << QStringList{"33"};
        QTest::newRow("no pages given: page 1") << QList<int>{} << true << QStringList{page} << QStringList{"11"};
    }
    void pagedTotals()
    {
        QFETCH(QList<int>, pages);
        QFETCH(bool, grand);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, totals);
        NotebookPrintInput input = baseInput(3);
        input.pageNumbers = pages;
        input.showGrandTotal = grand;
        input.grandTotal = 9900;
        input.pageTotals = {{1, 1100}, {2, 2200}, {3, 3300}};
        const ReadBack pdf(buildNotebookPdf(input));
        QCOMPARE(pdf.pages(), labels.size());
        for (int p = 1; p <= labels.size(); ++p) {
            QVERIFY2(has(pdf, p, labels[p - 1]), qPrintable(pdf.page(p)));
            const QRectF total = boxOf(pdf.words(p), totals[p - 1]);
            QVERIFY2(qAbs(total.center().y() - (789 + 31.0 / 2)) < 2, qPrintable(totals[p - 1]));
            QVERIFY(qAbs(total.center().x() - (25 + 153.0 / 2)) < 1);
        }
    }

    // A page without rows still shows its frame: the store, the plates and a total of 0.
    void anEmptyTemplatePage()
    {
        NotebookPrintInput input = baseInput();
        input.storeCountry = QStringLiteral("حي النصر - أم درمان");
        input.storePhone = QStringLiteral("   ");
        const ReadBack pdf(buildNotebookPdf(input));
        QCOMPARE(pdf.pages(), 1);
        const QString page = pdf.page(1);
        QVERIFY(page.contains(ReadBack::plain(QStringLiteral("مجموع الصفحة:"))));
        QVERIFY(page.contains(ReadBack::plain(QStringLiteral("درمان"))));
        QVERIFY(!page.contains(ReadBack::plain(QStringLiteral("النصر"))));
        QVERIFY(page.contains(ReadBack::plain(QStringLiteral("دفتر السوق"))));
        QVERIFY(page.contains(QStringLiteral("2026/12/14")));
        QVERIFY(page.contains(ReadBack::plain(QStringLiteral("بقالة النيل"))));
        // Nothing in the phone's box; the total is "0".
        for (const auto &word : pdf.words(1))
            QVERIFY(!QRectF(484, 52, 67.5, 20).contains(word.box.center()));
        QVERIFY(qAbs(boxOf(pdf.words(1), QStringLiteral("0")).center().x() - (25 + 153.0 / 2)) < 1);
        const QString fonts = pdf.tool(QStringLiteral("pdffonts"), {});
        QVERIFY(fonts.contains(QLatin1String("Cairo")));
        QVERIFY(fonts.contains(QLatin1String("NotoNaskhArabic")));
    }

    // Continuous mode: 20 rows on the first page, then pages of 22; the total after the last row.
    void continuousFlow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("20 rows") << 20 << QList<int>{20};
        QTest::newRow("21 rows") << 21 << QList<int>{20, 1};
        QTest::newRow("64 rows") << 64 << QList<int>{20, 22, 22};
    }
    void continuousFlow()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, perPage);
        NotebookPrintInput input = baseInput(3);
        input.continuous = true;
        input.showGrandTotal = true;
        input.grandTotal = 4242400;
        input.entries = rows(count);
        input.entries.append(row(1, 21, QString(), 0, 0)); // an empty stored row takes no line
        const ReadBack pdf(buildNotebookPdf(input));
        QCOMPARE(pdf.pages(), perPage.size());
        int n = 0;
        for (int p = 1; p <= perPage.size(); ++p) {
            const bool first = p == 1;
            const bool last = p == perPage.size();
            const double pitch = first ? (last ? 32.25 : 34.35) : 35.2;
            const double top = first ? kFirstRowTop : 16;
            const auto words = pdf.words(p);
            for (int i = 0; i < perPage[p - 1]; ++i, ++n) {
                const QRectF box = boxOf(words, price(n));
                QVERIFY2(!box.isEmpty(), qPrintable(QStringLiteral("row %1 on page %2").arg(n).arg(p)));
                QVERIFY2(qAbs(box.center().y() - (top + i * pitch + pitch / 2)) < 1.5,
                    qPrintable(QStringLiteral("row %1: %2").arg(n).arg(box.center().y())));
            }
            const bool labelled = has(pdf, p, QStringLiteral("المجموع الكلي:"));
            QCOMPARE(labelled, last);
            if (last) {
                const double gridHeight = first ? 43.19 + perPage[0] * pitch + 40.8 : perPage[p - 1] * pitch + 30;
                const double bandTop = first ? kGridTop + gridHeight - 40.8 : 16 + gridHeight - 30;
                const double band = first ? 40.8 : 30;
                const QRectF total = boxOf(words, QStringLiteral("42,424"));
                QVERIFY2(qAbs(total.center().y() - (bandTop + band / 2)) < 2,
                    qPrintable(QString::number(total.center().y())));
            }
        }
        QCOMPARE(n, count);
    }

    // The artwork's ruled lines lie where the rows are printed.
    void theArtworkMatchesTheGeometry()
    {
        const QImage art(QStringLiteral(":/branding/notebook_print_background.png"));
        QCOMPARE(art.size(), QSize(2480, 3508));
        const double sx = art.width() / kPageWidth;
        const double sy = art.height() / kPageHeight;
        const auto darkNear = [&](double x, double y, bool vertical) {
            for (int d = -3; d <= 3; ++d) {
                const int px = int(std::lround(x * sx)) + (vertical ? d : 0);
                const int py = int(std::lround(y * sy)) + (vertical ? 0 : d);
                if (qGray(art.pixel(px, py)) < 200)
                    return true;
            }
            return false;
        };
        for (int k = 1; k < kTemplateRows; ++k)
            QVERIFY2(darkNear(500, kFirstRowTop + k * kTemplatePitch, false), qPrintable(QString::number(k)));
        QVERIFY(!darkNear(500, kFirstRowTop + 0.5 * kTemplatePitch, false));
        for (const double x : kColumnRules)
            QVERIFY(darkNear(x, 400, true));
        QVERIFY(!darkNear(356, 400, true));
    }
};

QTEST_MAIN(TestNotebookDocument)
#include "test_notebook_document.moc"
