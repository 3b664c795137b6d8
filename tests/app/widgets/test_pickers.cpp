/*
 * Drives the colour-code, RGB wheel and currency dialogs with real widgets and checks what each
 * gives back. A dialog test starts a task with one of the show functions, takes the open dialog,
 * works its fields by object name, and passes the task to blockingWait once the dialog has been
 * told to close or its window is gone. An empty optional means the dialog ended without a value.
 * Two tests need no dialog: the black or white text choice, and the painted ring against the
 * colours it picks.
 */
#include "async/blocking_wait.h"
#include "models/color_code.h"
#include "models/currency_option.h"
#include "support/dialogs.h"
#include "ui/theme.h"
#include "widgets/color_code_dialog.h"
#include "widgets/currency_dialog.h"
#include "widgets/rgb_color_picker_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <optional>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Captions the tests pass to button() to choose what to press, so they have to match the dialogs'
// wording.
const QString kAdd = QStringLiteral("إضافة");
const QString kCancel = QStringLiteral("إلغاء");
const QString kUseColor = QStringLiteral("استخدام اللون");

// Where to press on the wheel, in radii from its centre (0, 0 is the centre, 1, 0 the right edge).
QPoint wheelPoint(const HueWheelPainter &wheel, double x, double y)
{
    // Both axes scale by half the side of the square, and y grows downwards: on a square 200 wide,
    // (0, 0.8) is 80 px below the centre. toPoint() rounds to whole pixels, since mouse events are
    // sent to one.
    const QRectF square = wheel.square();
    const double radius = square.width() / 2;
    return (square.center() + QPointF(x * radius, y * radius)).toPoint();
}

// Gives an empty string when the label is missing, hidden or blank, so comparing with QString()
// asserts that no message is on show.
QString labelText(QDialog *dialog, const QString &name)
{
    // The search goes by type as well as name: "code" is a QLineEdit in the colour-code dialog but
    // a QLabel in the wheel dialog.
    auto *label = dialog->findChild<QLabel *>(name);
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. The tests share m_parent and m_theme, so each one finishes its dialog
// before it returns, or the next could come upon the wrong one.
class TestPickers : public QObject {
    Q_OBJECT

    QWidget m_parent;
    // Set when the test object is built, so the _data slots can already use its colours in their
    // rows.
    const Theme m_theme = Theme::startup();

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before the first test; the window then stays up as the parent of the dialogs.
        m_parent.resize(500, 700);
        m_parent.show();
    }

    // Codes typed into the dialog and confirmed with Enter: a valid one closes it with the colour,
    // any other keeps it open with the error on the field.
    void colorCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("argb"); // empty: refused
        QTest::newRow("hash, lower case") << "#4f7942"
                                          << "ff4f7942";
        QTest::newRow("bare digits") << "4F7942"
                                     << "ff4f7942";
        QTest::newRow("0x prefix") << "0x4F7942"
                                   << "ff4f7942";
        QTest::newRow("spaces around") << "  4F7942 "
                                       << "ff4f7942";
        // Eight digits are read as AARRGGBB: 80 is the alpha and 4F7942 the colour. Six digits get
        // the alpha ff.
        QTest::newRow("alpha first") << "804F7942"
                                     << "804f7942";
        QTest::newRow("five digits") << "4F794"
                                     << "";
        // Seven lies between the two accepted lengths, six and eight, and must not be cut or
        // padded to either.
        QTest::newRow("seven digits") << "4F79421"
                                      << "";
        QTest::newRow("a letter beyond F") << "4F79G2"
                                           << "";
        // Six characters long, so a check of the length alone would let it through; the sign
        // itself has to be refused.
        QTest::newRow("a sign") << "+4F794"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void colorCodes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, argb);
        // The dialog is already open while the task is pending, which lets the test type into it.
        // Waiting for the task at this point would block, as nothing has closed the dialog yet.
        auto task = showColorCodeDialog(&m_parent, m_theme, QStringLiteral("إضافة لون للتطبيق"));
        // A QPointer turns null when the dialog is destroyed, so it can be tested where a plain
        // pointer would dangle.
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("title")), QStringLiteral("إضافة لون للتطبيق"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("code"));
        QTest::keyClicks(field, typed);
        // Only the case changes while typing: "  4F7942 " keeps its spaces in the field and
        // "0x4F7942" reads "0X4F7942". Spaces and prefix are dropped when the code is read.
        QCOMPARE(field->text(), typed.toUpper()); // upper case as typed
        QTest::keyClick(field, Qt::Key_Return);
        if (!argb.isEmpty()) {
            const std::optional<QColor> result = blockingWait(std::move(task));
            QVERIFY(result);
            // HexArgb gives lower-case "#aarrggbb", which is why the expected values are in lower
            // case and include the alpha.
            QCOMPARE(result->name(QColor::HexArgb), QLatin1Char('#') + argb);
            return;
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(labelText(dialog, QStringLiteral("codeError")), QStringLiteral("أدخل كود لون صالحًا."));
        // The error goes because the text changed, not because it became valid: in the "empty" row
        // the field now holds "0", which is still no colour.
        QTest::keyClicks(field, QStringLiteral("0")); // any change clears the error
        QCOMPARE(labelText(dialog, QStringLiteral("codeError")), QString());
        button(dialog, kCancel)->click();
        QVERIFY(!blockingWait(std::move(task)));
    }

    void previewInk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QString>("text");
        QTest::newRow("white takes black text") << "#FFFFFF" << QColor(Qt::white) << QColor(Qt::black) << "#FFFFFF";
        QTest::newRow("dark brown takes white text")
            << "#191715" << QColor(0x19, 0x17, 0x15) << QColor(Qt::white) << "#191715";
        // Four digits make no colour, so the bar falls back to the theme's divider and hint
        // colours and shows a prompt in place of the code.
        QTest::newRow("nothing valid yet") << "#1917" << m_theme.divider << m_theme.hint << "معاينة اللون";
    }
    void previewInk()
    {
        QFETCH(QString, typed);
        QFETCH(QColor, fill);
        QFETCH(QColor, ink);
        QFETCH(QString, text);
        auto task = showColorCodeDialog(&m_parent, m_theme, QStringLiteral("لون النص والأيقونات"));
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("code")), typed);
        auto *preview = dialog->findChild<ColorPreviewBar *>();
        QCOMPARE(preview->fill(), fill);
        QCOMPARE(preview->ink(), ink);
        QCOMPARE(preview->text(), text);
        // Closes the dialog without a button; the task must then give nothing, as after Cancel.
        dialog->reject();
        QVERIFY(!blockingWait(std::move(task)));
    }

    // The automatic choice of black or white text: the boundary is a luminance of 0.43.
    void darkTextThreshold()
    {
        // For a grey, the luminance is its linearised channel: 0xB4 / 255 = 0.706, and ((0.706 +
        // 0.055) / 1.055)^2.4 = 0.456. The two greys lie close on either side of the boundary, so
        // a small shift of it fails one of these checks.
        QVERIFY(wantsDarkText(QColor(0xB4, 0xB4, 0xB4))); // 0.456
        QVERIFY(!wantsDarkText(QColor(0xAA, 0xAA, 0xAA))); // 0.402
        // The wheel's default green has a luminance of about 0.16, well on the white-text side.
        QVERIFY(!wantsDarkText(QColor::fromRgba(0xFF4F7942)));
    }

    // Real presses on the wheel of a dialog that starts at #191715.
    void wheelPicks_data()
    {
        // Positions are in radii from the centre, as wheelPoint() takes them.
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("code");
        QTest::newRow("right-hand edge of the ring is red") << QPointF(0.99, 0) << "#FF0000";
        // Straight down is 90° because angles run clockwise on screen. Hue 90 at full strength is
        // half red and full green: 127.5 rounds to 128, or 80 in hex.
        QTest::newRow("below the centre is hue 90") << QPointF(0, 0.8) << "#80FF00";
        QTest::newRow("left of the centre is cyan") << QPointF(-0.9, 0) << "#00FFFF";
        QTest::newRow("the gap inside the ring still picks") << QPointF(0.55, 0) << "#FF0000";
        QTest::newRow("inside the white disc: unchanged") << QPointF(0.3, 0) << "#191715";
        // The distance from the centre is sqrt(0.64 + 0.64) = 1.13 radii: inside the widget's
        // square but beyond the circle, so a corner must not pick.
        QTest::newRow("outside the ring: unchanged") << QPointF(0.8, 0.8) << "#191715";
    }
    void wheelPicks()
    {
        QFETCH(QPointF, at);
        QFETCH(QString, code);
        auto task = showRgbColorPickerDialog(&m_parent, m_theme, QColor(0x19, 0x17, 0x15));
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("title")), QStringLiteral("اختر لونك"));
        auto *wheel = dialog->findChild<HueWheelPainter *>();
        QTest::mouseClick(wheel, Qt::LeftButton, {}, wheelPoint(*wheel, at.x(), at.y()));
        QCOMPARE(labelText(dialog, QStringLiteral("code")), code);
        // The label and the wheel hold the colour separately, and both must have followed the
        // press. QColor::name() is lower case, hence toUpper().
        QCOMPARE(QColor(wheel->color()).name().toUpper(), code);
        QTest::keyClick(dialog, Qt::Key_Return); // Enter uses the colour
        const std::optional<QColor> result = blockingWait(std::move(task));
        QVERIFY(result);
        // Where the press changed nothing, Enter still returns the starting colour rather than an
        // empty result.
        QCOMPARE(result->name().toUpper(), code);
        QCOMPARE(result->alpha(), 255);
    }

    // Dragging picks on every move; the sliders follow the wheel.
    void wheelDragMovesTheSliders()
    {
        auto task = showRgbColorPickerDialog(&m_parent, m_theme, QColor(Qt::black));
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        auto *wheel = dialog->findChild<HueWheelPainter *>();
        // The press alone would pick red, at the right of the ring. The later checks for #80FF00
        // therefore show that the move was followed.
        QTest::mousePress(wheel, Qt::LeftButton, {}, wheelPoint(*wheel, 0.9, 0));
        // Built by hand to state that the left button is held: a move has no button that caused it
        // (NoButton), while the button state is LeftButton. Without that state it would be a
        // hover, not a drag.
        QMouseEvent move(QEvent::MouseMove, wheelPoint(*wheel, 0, 0.9), wheel->mapToGlobal(wheelPoint(*wheel, 0, 0.9)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wheel, &move);
        QTest::mouseRelease(wheel, Qt::LeftButton, {}, wheelPoint(*wheel, 0, 0.9));
        QCOMPARE(labelText(dialog, QStringLiteral("code")), QStringLiteral("#80FF00"));
        // Hue 90 split into channels: 128, 255 and 0. Red and green both had to leave the 0 of the
        // black start.
        QCOMPARE(dialog->findChild<QSlider *>(QStringLiteral("red"))->value(), 128);
        QCOMPARE(dialog->findChild<QSlider *>(QStringLiteral("green"))->value(), 255);
        QCOMPARE(dialog->findChild<QSlider *>(QStringLiteral("blue"))->value(), 0);
        button(dialog, kCancel)->click();
        QVERIFY(!blockingWait(std::move(task)));
    }

    // The ring shows, at each angle, the colour a press there picks: red at the right, hues turning
    // clockwise on screen.
    void paintedRingAgreesWithPicks()
    {
        // No dialog is needed: grab() renders the widget without it being shown.
        HueWheelPainter wheel;
        wheel.resize(HueWheelPainter::kMaxSide, HueWheelPainter::kMaxSide);
        const QImage image = wheel.grab().toImage();
        const QRectF square = wheel.square();
        for (int angle = 0; angle < 360; angle += 30) {
            const double radians = qDegreesToRadians(double(angle));
            // 0.81 radii falls within the coloured ring, clear of the gap inside it and of the
            // outer edge, where a sample could catch the background.
            const QPointF offset(std::cos(radians) * 0.81, std::sin(radians) * 0.81);
            const QPoint at = wheelPoint(wheel, offset.x(), offset.y());
            // The point is in logical pixels and the image in device pixels, so it is scaled: at a
            // ratio of 2, (10, 20) is read at (20, 40).
            const int painted = image.pixelColor(at * image.devicePixelRatio()).hsvHue();
            // Uses the rounded point, so the painted and the picked colour are taken at the same
            // place. wheelColorAt() counts from the corner of the square, not of the widget.
            const std::optional<QColor> picked = wheelColorAt(QPointF(at) - square.topLeft(), square.width());
            QVERIFY(picked);
            const int difference = std::abs(painted - picked->hsvHue()) % 360;
            // Hues wrap at 360, so the shorter way round counts: 358 against 2 differ by 356, and
            // min(356, 4) = 4 still passes. The tolerance absorbs the rounding to whole pixels.
            QVERIFY2(std::min(difference, 360 - difference) <= 4,
                qPrintable(
                    QStringLiteral("at %1°: painted %2, picked %3").arg(angle).arg(painted).arg(picked->hsvHue())));
        }
    }

    void sliderSetsItsChannel()
    {
        auto task = showRgbColorPickerDialog(&m_parent, m_theme, QColor(Qt::red));
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        // Red starts at 255, 0, 0; setting green to 128 (80 in hex) must leave the other two
        // channels alone, giving #FF8000.
        dialog->findChild<QSlider *>(QStringLiteral("green"))->setValue(128);
        QCOMPARE(labelText(dialog, QStringLiteral("code")), QStringLiteral("#FF8000"));
        button(dialog, kUseColor)->click();
        const std::optional<QColor> result = blockingWait(std::move(task));
        QVERIFY(result);
        QCOMPARE(result->rgba(), QRgb(0xFFFF8000));
    }

    // The pipette opens the wheel at the code's colour (#4F7942 without one) and writes the picked
    // colour back as an opaque upper-case code; cancelling the wheel leaves the field as it was.
    void pipetteRoundTrip()
    {
        auto task = showColorCodeDialog(&m_parent, m_theme, QStringLiteral("إضافة لون للتطبيق"));
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("code"));
        auto *pipette = dialog->findChild<QPushButton *>(QStringLiteral("pipette"));
        QCOMPARE(pipette->toolTip(), QStringLiteral("اختيار اللون من عجلة RGB"));

        // Waits for a visible wheel below the code dialog and returns the window it is in, or null
        // on timeout. The search is repeated on each poll because the picker appears some time
        // after the click.
        const auto wheelDialog = [&]() -> QDialog * {
            HueWheelPainter *wheel = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (wheel = dialog->findChild<HueWheelPainter *>()) && wheel->isVisible(); }))
                return nullptr;
            return qobject_cast<QDialog *>(wheel->window());
        };
        pipette->click();
        QPointer<QDialog> picker = wheelDialog();
        QVERIFY(picker);
        QCOMPARE(labelText(picker, QStringLiteral("code")), QStringLiteral("#4F7942"));
        button(picker, kCancel)->click();
        // The picker must be gone before the field is read, so that a late write by the cancelled
        // pick would be noticed. It also keeps the next lookup from finding this one.
        QTRY_VERIFY(!picker);
        QCOMPARE(field->text(), QString());

        QTest::keyClicks(field, QStringLiteral("1917"));
        QTest::keyClick(field, Qt::Key_Return); // refused: an error for the pick to clear
        QVERIFY(!labelText(dialog, QStringLiteral("codeError")).isEmpty());
        pipette->click();
        picker = wheelDialog();
        QVERIFY(picker);
        // "1917" gives no colour: the wheel starts at the default.
        QCOMPARE(labelText(picker, QStringLiteral("code")), QStringLiteral("#4F7942"));
        auto *wheel = picker->findChild<HueWheelPainter *>();
        QTest::mouseClick(wheel, Qt::LeftButton, {}, wheelPoint(*wheel, 0, 0.8));
        button(picker, kUseColor)->click();
        // The colour reaches the field after the wheel dialog has ended and the pipette's wait has
        // resumed, so the test polls for it instead of reading at once.
        QTRY_COMPARE(field->text(), QStringLiteral("#80FF00"));
        QCOMPARE(labelText(dialog, QStringLiteral("codeError")), QString());
        QCOMPARE(dialog->findChild<ColorPreviewBar *>()->fill().rgba(), QRgb(0xFF80FF00));

        // A translucent code: the wheel starts there, and the alpha is dropped on the way back.
        field->setText(QStringLiteral("#80191715"));
        pipette->click();
        picker = wheelDialog();
        QVERIFY(picker);
        QCOMPARE(labelText(picker, QStringLiteral("code")), QStringLiteral("#191715"));
        button(picker, kUseColor)->click();
        // Nothing was picked on the wheel, yet confirming rewrites the field: 80191715 comes back
        // as 191715, and the final result has the alpha FF.
        QTRY_COMPARE(field->text(), QStringLiteral("#191715"));
        button(dialog, kAdd)->click();
        const std::optional<QColor> result = blockingWait(std::move(task));
        QVERIFY(result);
        QCOMPARE(result->rgba(), QRgb(0xFF191715));
    }

    // The window goes while the wheel is open over the colour-code dialog: both end with nothing,
    // and the pipette's wait ends without touching the dialog that is gone.
    void windowClosedDuringPipette()
    {
        // A window of its own, because the test destroys it and m_parent has to last for the other
        // tests.
        auto window = std::make_unique<QWidget>();
        window->show();
        auto task = showColorCodeDialog(window.get(), m_theme, QStringLiteral("لون النص والأيقونات"));
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("pipette"))->click();
        QTRY_VERIFY(dialog->findChild<HueWheelPainter *>() && dialog->findChild<HueWheelPainter *>()->isVisible());
        QPointer<HueWheelPainter> wheel = dialog->findChild<HueWheelPainter *>();
        // Deleting a QWidget deletes its children on the spot, so the dialog and the wheel below
        // it are gone by the next line, with no event loop in between.
        window.reset();
        QVERIFY(!dialog && !wheel);
        QVERIFY(!blockingWait(std::move(task)));
        QTest::qWait(20); // the pipette's own wait resumes and ends
    }

    // Entries typed into the currency dialog and added; those with a wrong field keep it open
    // with each field's message, and cancelling then gives nothing.
    void currencyEntries_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        // Row of the decimals box to choose; -1 leaves the box alone, which tests its default. The
        // "decimals" column counts only in rows without errors.
        QTest::addColumn<int>("decimalsIndex");
        QTest::addColumn<QStringList>("errors"); // code, name, symbol
        QTest::addColumn<int>("decimals");
        const QStringList none{QString(), QString(), QString()};
        const QString codeRule = QStringLiteral("اكتب رمزًا من حرفين إلى 8 أحرف أو أرقام.");
        QTest::newRow("lower case with spaces, two decimals") << " eur "
                                                              << " يورو "
                                                              << " € " << 1 << none << 2;
        QTest::newRow("no fractions by default") << "KWD1"
                                                 << "دينار"
                                                 << "د.ك" << -1 << none << 0;
        // Eight is the longest code allowed; the one- and nine-character rows below fall just
        // outside the range of 2 to 8.
        QTest::newRow("eight characters") << "ABCDEFGH"
                                          << "عملة"
                                          << "ع" << 0 << none << 0;
        QTest::newRow("one character") << "E"
                                       << "يورو"
                                       << "€" << 0 << QStringList{codeRule, {}, {}} << 0;
        QTest::newRow("nine characters") << "ABCDEFGHI"
                                         << "يورو"
                                         << "€" << 0 << QStringList{codeRule, {}, {}} << 0;
        // Four characters, so the length is fine and only the hyphen can be the reason for the
        // refusal.
        QTest::newRow("a sign in the code") << "EU-R"
                                            << "يورو"
                                            << "€" << 0 << QStringList{codeRule, {}, {}} << 0;
        QTest::newRow("a built-in code in lower case")
            << "usd"
            << "دولار"
            << "$" << 0 << QStringList{QStringLiteral("هذا الرمز مضاف مسبقًا."), {}, {}} << 0;
        // Matches the EGP entry the test adds to the known list, but only once the space is
        // trimmed and the case raised: both must happen before the search for duplicates.
        QTest::newRow("a user's code") << " egp"
                                       << "جنيه"
                                       << "ج.م" << 0 << QStringList{QStringLiteral("هذا الرمز مضاف مسبقًا."), {}, {}}
                                       << 0;
        // A name of two spaces counts as empty. The three messages appear together, so checking
        // does not stop at the first wrong field.
        QTest::newRow("everything empty")
            << ""
            << "  "
            << "" << 0
            << QStringList{codeRule, QStringLiteral("اكتب اسم العملة."), QStringLiteral("اكتب رمزًا مختصرًا للعرض.")}
            << 0;
    }
    void currencyEntries()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QFETCH(int, decimalsIndex);
        QFETCH(QStringList, errors);
        QFETCH(int, decimals);
        QList<CurrencyOption> known = CurrencyOption::all();
        // Stands for a currency the user added earlier; the duplicate check must cover the list
        // passed in, not just the built-in options.
        known.append({QStringLiteral("EGP"), QStringLiteral("جنيه مصري"), QStringLiteral("ج.م"), 2});
        auto task = showCurrencyDialog(&m_parent, m_theme, known);
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, QStringLiteral("title")), QStringLiteral("إضافة عملة"));
        auto *codeField = dialog->findChild<QLineEdit *>(QStringLiteral("code"));
        QTest::keyClicks(codeField, code); // ASCII: typed, and upper-cased as typed
        // The spaces are still there while typing: " eur " shows as " EUR " and is trimmed for the
        // result.
        QCOMPARE(codeField->text(), code.toUpper());
        dialog->findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(symbol);
        auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("decimals"));
        QCOMPARE(choice->currentText(), QStringLiteral("بدون كسور"));
        if (decimalsIndex >= 0)
            choice->setCurrentIndex(decimalsIndex);
        button(dialog, kAdd)->click();
        // Three empty messages mark a row whose entry is accepted.
        if (errors == QStringList{QString(), QString(), QString()}) {
            const std::optional<CurrencyOption> added = blockingWait(std::move(task));
            QVERIFY(added);
            QCOMPARE(added->code, code.trimmed().toUpper());
            QCOMPARE(added->name, name.trimmed());
            QCOMPARE(added->symbol, symbol.trimmed());
            QCOMPARE(added->decimals, decimals);
            return;
        }
        QVERIFY(dialog->isVisible());
        const QStringList shown{labelText(dialog, QStringLiteral("codeError")),
            labelText(dialog, QStringLiteral("nameError")), labelText(dialog, QStringLiteral("symbolError"))};
        // Hidden messages read as empty, so this also checks that the correct fields show no
        // error.
        QCOMPARE(shown, errors);
        button(dialog, kCancel)->click();
        QVERIFY(!blockingWait(std::move(task)));
    }

    // Enter goes from field to field and adds from the last one.
    void currencyEnterAdds()
    {
        auto task = showCurrencyDialog(&m_parent, m_theme, CurrencyOption::all());
        QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("code")), QStringLiteral("gbp"));
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("code")), Qt::Key_Return);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        // focusWidget() is the dialog's own record of its focused child and holds even if the
        // window is not active, where hasFocus() would be false.
        QCOMPARE(dialog->focusWidget(), name);
        name->setText(QStringLiteral("جنيه إسترليني"));
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("£"));
        // The decimals box is the last field, so here Enter adds the entry instead of moving on.
        QTest::keyClick(dialog->findChild<QComboBox *>(QStringLiteral("decimals")), Qt::Key_Return);
        const std::optional<CurrencyOption> added = blockingWait(std::move(task));
        QVERIFY(added);
        QCOMPARE(added->code, QStringLiteral("GBP"));
    }
};

// Creates the QApplication before the test object, which the QWidget member m_parent requires.
QTEST_MAIN(TestPickers)
#include "test_pickers.moc"
