#include "ui/theme.h"
#include "widgets/ledger_cell_input.h"
#include "widgets/ledger_glyph_metrics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace varnelo;

namespace {
const QColor kInk(0x20, 0x20, 0x20);
}

class TestLedgerCellInput : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_page;
    LedgerGlyphMetrics &metrics() { return LedgerGlyphMetrics::shared(); }

    // A cell of a 24 px row (or `rowHeight`), as the page places it, its top at y 40.
    LedgerCellInput *cell(const QString &text, int x = 0, int rowHeight = 24)
    {
        if (!m_page) {
            m_page = std::make_unique<QWidget>();
            m_page->resize(400, 200);
            m_page->setStyleSheet(ledgerCellStyleSheet(Theme::startup()));
            m_page->show();
        }
        auto *c = new LedgerCellInput(false, m_page.get());
        c->setTextColor(Theme::startup().onSurface);
        c->setCellFont(ledgerCellFont(Theme::startup(), 13 * rowHeight / 24.0));
        c->setText(text);
        c->setArea(QRect(x, 40, 120, rowHeight));
        c->show();
        return c;
    }

    static void typeSlowly(QLineEdit *field, const QString &text, int gapMs)
    {
        for (const QChar ch : text) {
            field->insert(QString(ch));
            QTest::qWait(gapMs);
        }
    }

private Q_SLOTS:
    void init() { metrics().clear(); }
    void cleanup()
    {
        m_page.reset();
        QTest::qWait(20);
    }

    void inkIsTheOpaqueTextColouredRowsOutsideTheCaret()
    {
        // A 20 × 20 field at 2×: ink on rows 10–19, a caret line over the whole height, a
        // selection band in another colour and a faint shadow lower down.
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(QRect(10, 10, 20, 10), kInk);
        painter.fillRect(QRect(2, 0, 2, 40), kInk); // caret at x = 1 logical
        painter.fillRect(QRect(10, 26, 20, 4), QColor("#3060F0")); // selection colour
        painter.fillRect(QRect(10, 32, 20, 4), QColor(0x20, 0x20, 0x20, 120)); // too faint
        painter.end();
        QCOMPARE(LedgerGlyphMetrics::inkCentre(image, QRectF(1, 0, 1, 20), kInk), 7.5);
        // Without the caret rectangle the caret is ink from top to bottom.
        QCOMPARE(LedgerGlyphMetrics::inkCentre(image, QRectF(), kInk), 10.0);
        QImage blank(40, 40, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QVERIFY(std::isnan(LedgerGlyphMetrics::inkCentre(blank, {}, kInk)));
    }

    void anEmptyCellIsNeverCaptured()
    {
        LedgerCellInput *empty = cell(QString());
        QTest::qWait(200);
        QCOMPARE(metrics().captureCount(), 0);
        QCOMPARE(empty->verticalOffset(), 0.0);
        QCOMPARE(metrics().cachedCount(), 0);
    }

    void theTextMovesOnlyAfterTypingPauses()
    {
        LedgerCellInput *field = cell(QString());
        field->setFocus();
        QTest::qWait(50);
        typeSlowly(field, QStringLiteral("سكر ناعم"), 20);
        // Every keystroke came within 120 ms of the last: nothing measured, the text where it was.
        QCOMPARE(metrics().captureCount(), 0);
        QCOMPARE(field->verticalOffset(), 0.0);
        QTRY_COMPARE(metrics().captureCount(), 1);
        QTRY_VERIFY(field->verticalOffset() != 0.0);
        QCOMPARE(metrics().captureCount(), 1); // it moved once, with no further capture
    }

    void equalCellsShareOneMeasurement()
    {
        LedgerCellInput *first = cell(QStringLiteral("زيت طعام"), 0);
        LedgerCellInput *second = cell(QStringLiteral("زيت طعام"), 200);
        QTRY_VERIFY(first->verticalOffset() != 0.0);
        QTRY_COMPARE(second->verticalOffset(), first->verticalOffset());
        QCOMPARE(metrics().captureCount(), 1);
        // Shown again later, the same text costs nothing.
        LedgerCellInput *third = cell(QStringLiteral("زيت طعام"), 120);
        QTRY_COMPARE(third->verticalOffset(), first->verticalOffset());
        QCOMPARE(metrics().captureCount(), 1);
    }

    // Once measured, the ink of each text is centred on its cell to within half a pixel (the
    // field moves by whole pixels), in the lowest, the usual and the highest rows.
    void theInkIsCentredOnTheCell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rowHeight");
        for (const int rowHeight : {16, 24, 32})
            for (const char *text : {"سكر ناعم", "بن", "يوسفي", "12.50", "Tea", "٣٠٠"})
                QTest::addRow("%s in %d px", text, rowHeight) << QString::fromUtf8(text) << rowHeight;
    }
    void theInkIsCentredOnTheCell()
    {
        QFETCH(QString, text);
        QFETCH(int, rowHeight);
        LedgerCellInput *field = cell(text, 0, rowHeight);
        QTRY_COMPARE(metrics().cachedCount(), 1); // measured (some texts need no move)
        QTest::qWait(20);
        QImage image(field->size() * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            field->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const double inkCentre = field->y() + LedgerGlyphMetrics::inkCentre(image, {}, Theme::startup().onSurface);
        const double cellCentre = 40 + rowHeight / 2.0;
        QVERIFY2(std::abs(inkCentre - cellCentre) <= 0.5,
            qPrintable(QStringLiteral("ink centre %1, cell centre %2").arg(inkCentre).arg(cellCentre)));
    }

    // The focused cell is tinted over its whole area, however far its text was moved, and the
    // row below is not.
    void theFocusTintCoversTheCellExactly()
    {
        LedgerCellInput *field = cell(QStringLiteral("٣٠٠"));
        QTRY_VERIFY(std::abs(field->verticalOffset()) >= 1.0); // the field stands a pixel lower
        QApplication::setActiveWindow(m_page.get());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QImage page = m_page->grab().toImage();
        const QColor plain = page.pixelColor(2, 20);
        const int x = 2; // left of the right-aligned text
        QVERIFY(page.pixelColor(x, 40) != plain);
        QCOMPARE(page.pixelColor(x, 40), page.pixelColor(x, 63)); // first and last line of the cell
        QCOMPARE(page.pixelColor(x, 39), plain);
        QCOMPARE(page.pixelColor(x, 64), plain);
        field->clearFocus();
        QTRY_COMPARE(m_page->grab().toImage().pixelColor(x, 40), plain);
    }

    // An item's name starts at the right of its cell, as lines are written in Arabic.
    void anItemStandsAtTheRightOfItsCell()
    {
        LedgerCellInput *field = cell(QStringLiteral("سكر"));
        QTRY_COMPARE(metrics().cachedCount(), 1);
        const QImage image = field->grab().toImage();
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100) {
                    sum += x;
                    ++count;
                }
        QVERIFY(count > 0);
        QVERIFY2(sum / count > image.width() * 0.75, qPrintable(QString::number(sum / count)));
    }

    void focusingACellDoesNotMoveItsText()
    {
        LedgerCellInput *field = cell(QStringLiteral("بن"));
        QTRY_VERIFY(field->verticalOffset() != 0.0);
        const double settled = field->verticalOffset();
        field->setFocus();
        field->setCursorPosition(1);
        QTest::qWait(300); // the caret blinks on and off meanwhile
        QCOMPARE(field->verticalOffset(), settled);
    }

    // The click that focuses a cell selects its value, so typing replaces it (as after Tab); a
    // second click places the caret and typing goes in there.
    void theFocusingClickSelectsTheValue()
    {
        LedgerCellInput *first = cell(QStringLiteral("7"));
        LedgerCellInput *field = cell(QStringLiteral("2"), 150);
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        first->setFocus();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QVERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QStringLiteral("2"));
        QTest::keyClicks(field, QStringLiteral("3"));
        QCOMPARE(field->text(), QStringLiteral("3"));
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QVERIFY(!field->hasSelectedText());
        QTest::keyClicks(field, QStringLiteral("4"));
        QCOMPARE(field->text().size(), 2);
    }

    // A quantity or price cell takes digits of any script and nothing that would read as 0.
    void aNumberCellTakesOnlyNumbers()
    {
        m_page = std::make_unique<QWidget>();
        m_page->show();
        auto *field = new LedgerCellInput(true, m_page.get());
        field->show();
        field->setFocus();
        for (const QString &typed : {QStringLiteral("١٫٥"), QStringLiteral("k"), QStringLiteral("g")})
            field->insert(typed); // as keys and pastes arrive: through the validator
        QCOMPARE(field->text(), QStringLiteral("١٫٥"));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("2*3x"));
        QCOMPARE(field->text(), QStringLiteral("23"));
    }

    // A price wider than its cell is drawn smaller, never scrolled to hide its first digits.
    void aLongNumberIsDrawnWhole()
    {
        m_page = std::make_unique<QWidget>();
        m_page->resize(400, 200);
        m_page->show();
        auto *field = new LedgerCellInput(true, m_page.get());
        field->setCellFont(ledgerCellFont(Theme::startup(), 13));
        field->setArea(QRect(0, 40, 70, 24));
        field->show();
        field->setText(QStringLiteral("1,234,567.89"));
        const QMargins margins = field->textMargins();
        const double room = field->contentsRect().width() - margins.left() - margins.right();
        QVERIFY2(QFontMetricsF(field->font()).horizontalAdvance(field->text()) <= room,
            qPrintable(QString::number(QFontMetricsF(field->font()).horizontalAdvance(field->text()))));
        QCOMPARE(field->cursorPosition(), 0);
        // A short one keeps the cells' size.
        field->setText(QStringLiteral("12"));
        QCOMPARE(field->font().pixelSize(), ledgerCellFont(Theme::startup(), 13).pixelSize());
    }

    void theOldestOf513KeysIsDropped()
    {
        LedgerCellInput *field = cell(QString());
        auto measureText = [&](int n) -> GlyphKey {
            field->setText(QString::number(n));
            auto measurement = metrics().request(field, Theme::startup().onSurface);
            if (!measurement.value)
                if (!QTest::qWaitFor([&] { return measurement.pending.isFinished(); }, 2000))
                    QTest::qFail("the measurement did not finish", __FILE__, __LINE__);
            return measurement.key;
        };
        const GlyphKey oldest = measureText(1);
        const GlyphKey refreshed = measureText(2);
        for (int n = 3; n <= LedgerGlyphMetrics::kCapacity; ++n)
            measureText(n);
        QCOMPARE(metrics().cachedCount(), LedgerGlyphMetrics::kCapacity);
        measureText(2); // a hit makes it the newest
        measureText(LedgerGlyphMetrics::kCapacity + 1);
        QCOMPARE(metrics().cachedCount(), LedgerGlyphMetrics::kCapacity);
        QVERIFY(!metrics().contains(oldest));
        QVERIFY(metrics().contains(refreshed));
        // Next in line is 3, not the refreshed 2.
        field->setText(QString::number(3));
        const GlyphKey third = LedgerGlyphMetrics::keyOf(*field, Theme::startup().onSurface);
        QVERIFY(metrics().contains(third));
        measureText(LedgerGlyphMetrics::kCapacity + 2);
        QVERIFY(!metrics().contains(third));
        QVERIFY(metrics().contains(refreshed));
    }
};

QTEST_MAIN(TestLedgerCellInput)
#include "test_ledger_cell_input.moc"
