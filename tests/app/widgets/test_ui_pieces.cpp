/*
 * Checks separate pieces of the interface: theme colours, header and confetti animations, dialogs,
 * the message bar, the record form, the balance card and the date picker. The dialog tests share
 * one pattern: a call shows the dialog and returns a pending task, the test then plays the user
 * with key presses, clicks or a timer, and blockingWait() collects the answer. Anything that must
 * happen during that wait has to be scheduled before it starts. Several tests find child widgets
 * by object name or by visible text, so renaming either breaks them.
 */
#include "async/blocking_wait.h"
#include "models/color_code.h"
#include "support/dialogs.h"
#include "support/figures_fit.h"
#include "support/state_fixture.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "widgets/animated_header_icon_button.h"
#include "widgets/balance_overview_card.h"
#include "widgets/celebration.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/record_form_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>

using namespace varnelo;

class TestUiPieces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The primary colour as text or border reads at 4.5:1 on every ground it is drawn over, in
    // both themes, whatever primary colour the trader chose; a primary that already reads stays.
    void primaryInkReadsOnEveryGround_data()
    {
        QTest::addColumn<QColor>("primary");
        QTest::addColumn<bool>("dark");
        // Each colour yields a light and a dark row, so the four give eight runs.
        const QList<std::pair<const char *, QColor>> primaries{{"default green", QColor(0x4F, 0x79, 0x42)},
            {"pale yellow", QColor(0xF2, 0xE2, 0x7A)}, {"near black", QColor(0x1A, 0x1A, 0x2E)},
            {"bright blue", QColor(0x21, 0x96, 0xF3)}};
        for (const auto &[name, color] : primaries) {
            QTest::addRow("%s, light", name) << color << false;
            QTest::addRow("%s, dark", name) << color << true;
        }
    }
    void primaryInkReadsOnEveryGround()
    {
        QFETCH(QColor, primary);
        QFETCH(bool, dark);
        test::StateFixture fixture;
        fixture.reset();
        // The colour and the mode go through the saved state, and both must be finished before the
        // theme is built from it.
        blockingWait(fixture.state->setPrimaryColor(primary));
        blockingWait(fixture.state->setDarkMode(dark));
        const Theme theme = Theme::fromState(*fixture.state);
        // The primary colour at partial opacity, to be laid over a ground by composited(), since a
        // contrast ratio needs the opaque colour that results.
        const auto tint = [&theme](double alpha) {
            QColor tint = theme.primary;
            tint.setAlphaF(alpha);
            return tint;
        };
        // Four plain grounds and four tinted ones, with tints of 12, 14 and 20 percent. The
        // message names the ink and the ground, so a failing pair can be read from the log.
        for (const QColor &ground : {theme.card, theme.background, theme.surface, theme.input,
                 composited(theme.card, tint(0.12)), composited(theme.input, tint(0.14)),
                 composited(theme.card, tint(0.2)), composited(theme.background, tint(0.2))})
            QVERIFY2(contrastRatio(theme.primaryInk, ground) >= 4.5,
                qPrintable(theme.primaryInk.name() + QStringLiteral(" on ") + ground.name()));
        // Near black already reads on light grounds, so the ink must be the chosen colour itself;
        // a theme that always adjusted the ink would pass the ratio check and fail here.
        if (!dark && primary == QColor(0x1A, 0x1A, 0x2E))
            QCOMPARE(theme.primaryInk, theme.primary);
    }

    void pulseCurve_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("scale");
        QTest::newRow("start") << 0.0 << 1.0;
        QTest::newRow("smallest at 24 %") << 0.24 << 0.84;
        QTest::newRow("largest at 60 %") << 0.60 << 1.10;
        QTest::newRow("settled") << 1.0 << 1.0;
    }
    void pulseCurve()
    {
        QFETCH(double, t);
        QFETCH(double, scale);
        // Compared as whole thousandths, so 0.84 becomes 840 and tiny rounding errors in the curve
        // do not matter. It also avoids the relative comparison QCOMPARE uses for doubles, which
        // is unsuited to an expected value of 0, as for the tilt below.
        QCOMPARE(qRound(AnimatedHeaderIconButton::scaleAt(t) * 1000), qRound(scale * 1000));
        // The tilt does not depend on the row: at the end of the pulse the icon must stand upright
        // again.
        QCOMPARE(qRound(AnimatedHeaderIconButton::tiltAt(1.0) * 1000), 0);
    }

    void pulseHonoursReducedMotion()
    {
        AnimatedHeaderIconButton button;
        // The variable is changed between two pulses of the same button, so the setting has to be
        // looked up at each pulse and not once at construction.
        qputenv("VARNELO_REDUCED_MOTION", "1");
        button.pulse();
        QVERIFY(!button.pulsing());
        qputenv("VARNELO_REDUCED_MOTION", "0");
        button.pulse();
        QVERIFY(button.pulsing());
        QTRY_VERIFY_WITH_TIMEOUT(!button.pulsing(), 2000);
        // Removed again so that the tests that run later do not inherit the setting.
        qunsetenv("VARNELO_REDUCED_MOTION");
    }

    void confettiBurstsAndStops()
    {
        QWidget host;
        host.resize(400, 500);
        ConfettiBurst burst(&host, Qt::green);
        burst.start();
        // Waits 100 ms past the end of emission before taking the count that must then stay fixed.
        QTest::qWait(ConfettiBurst::kEmitMs + 100);
        const int emitted = burst.particleCount();
        QVERIFY(emitted > 0);
        // The equal count after another 300 ms shows two things: no particle was added, and none
        // was dropped from the count while the burst is still falling.
        QTest::qWait(300);
        QCOMPARE(burst.particleCount(), emitted); // emission ended after 650 ms
        // The burst lies over its host, so clicks have to pass through it to the widgets below.
        QVERIFY(burst.testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY_WITH_TIMEOUT(!burst.running(), ConfettiBurst::kLifetimeMs + 1000);
    }

    void awaitedDialogsEndWhenTheirParentGoes()
    {
        // Qt emits no finished() for an open dialog deleted with its parent: the await still ends.
        auto parent = std::make_unique<QWidget>();
        parent->show();
        auto *dialog = new QDialog(parent.get());
        QCoro::Task<int> waiting = awaitDialog(dialog);
        QVERIFY(dialog->isVisible());
        // The zero timer fires when events are next processed, which happens inside
        // blockingWait(); the parent thus goes while the dialog is being awaited, not before.
        QTimer::singleShot(0, [&] { parent.reset(); });
        QCOMPARE(blockingWait(std::move(waiting)), int(QDialog::Rejected));

        QWidget host;
        auto *answered = new QDialog(&host);
        QCoro::Task<int> result = awaitDialog(answered);
        // An unusual code such as 7 shows that the dialog's own result is passed on, not just
        // accepted or rejected.
        QTimer::singleShot(0, answered, [answered] { answered->done(7); });
        QCOMPARE(blockingWait(std::move(result)), 7);
    }

    void messageBar()
    {
        QWidget window;
        window.resize(600, 400);
        MessageBar bar(&window);
        bar.applyTheme(Theme::startup());
        window.show();
        bar.showMessage(QStringLiteral("أولى"), 100);
        bar.showMessage(QStringLiteral("ثانية"), 100); // replaces the one on screen
        QCOMPARE(bar.text(), QStringLiteral("ثانية"));
        // An empty text stands for a bar with nothing to show. Both messages were given 100 ms, so
        // the bar must be empty well within the second allowed.
        QTRY_COMPARE_WITH_TIMEOUT(bar.text(), QString(), 1000);

        bool acted = false;
        bar.showPersistent(QStringLiteral("تعذر الحفظ"), QStringLiteral("إعادة المحاولة"), [&] { acted = true; });
        // Longer than the 100 ms given to the timed messages above, so a timer left over from them
        // would have cleared the persistent text by now.
        QTest::qWait(150);
        QCOMPARE(bar.text(), QStringLiteral("تعذر الحفظ")); // stays
        for (auto *button : bar.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("إعادة المحاولة"))
                button->click();
        // The one click has two effects to check: the callback has run and the bar has emptied
        // itself.
        QVERIFY(acted);
        QCOMPARE(bar.text(), QString());
    }

    void confirmationButtons()
    {
        QWidget parent;
        QStringList seen;
        // Set up before confirmAction() because the wait below does not return until the dialog is
        // answered; the callback then runs inside that wait and plays the user.
        QTimer::singleShot(50, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) {
                    // All labels are gathered before the click, since the click answers the dialog
                    // and may end it. The later comparison also fixes the order: cancel first,
                    // then the confirming action.
                    for (auto *button : dialog->findChildren<QPushButton *>())
                        seen.append(button->text());
                    for (auto *button : dialog->findChildren<QPushButton *>())
                        if (button->text() == QStringLiteral("أرشفة"))
                            button->click();
                }
            }
        });
        QVERIFY(blockingWait(confirmAction(&parent, Theme::startup(), QStringLiteral("أرشفة العميل"),
            QStringLiteral("سيختفي من القوائم."), QStringLiteral("أرشفة"))));
        QCOMPARE(seen, QStringList({QStringLiteral("إلغاء"), QStringLiteral("أرشفة")}));
    }

    // Qt's own texts are Arabic: the menu of a text field, for one.
    void qtTextsAreArabic()
    {
        QLineEdit field;
        // Qt hands ownership of this menu to the caller, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                texts.append(action->text());
        QVERIFY(!texts.isEmpty());
        // One Arabic letter per text is enough, because an entry may also carry a shortcut in
        // Latin letters.
        for (const QString &text : texts)
            QVERIFY2(std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; }),
                qPrintable(texts.join(", ")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    }

    // Enter in the name and phone moves on ("next"); Enter in the notes, or Ctrl+Enter anywhere,
    // saves; Shift+Enter in the notes starts a new line.
    void recordFormKeys_data()
    {
        // A script of steps separated by spaces, each written as field:how, where the field is the
        // widget's object name. "name:enter phone:enter" presses Return in the name, then Return
        // in the phone.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("notes");
        QTest::newRow("enter in the name moves on") << "name:enter" << false << "";
        QTest::newRow("enter through every field saves") << "name:enter phone:enter notes:enter" << true << "";
        QTest::newRow("ctrl+enter in the name saves") << "name:ctrl" << true << "";
        QTest::newRow("shift+enter is a new line") << "notes:shift notes:ctrl" << true << "سطر\nثان";
    }
    void recordFormKeys()
    {
        QFETCH(QString, keys);
        QFETCH(bool, saved);
        QFETCH(QString, notes);
        QWidget parent;
        // The form is already on screen when this returns; the task stays pending until the dialog
        // is saved or rejected.
        auto form = showRecordFormDialog(&parent, Theme::startup(), "عميل جديد", "اسم العميل", {}, {}, {});
        QDialog *dialog = test::openDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>("name")->setText("حسن"); // QTest types ASCII only
        QTest::keyClicks(dialog->findChild<QLineEdit *>("phone"), "0912");
        auto *notesField = dialog->findChild<QPlainTextEdit *>("notes");
        // Only the row that expects notes starts with text. There the first line is inserted,
        // Shift+Enter breaks the line and the second word follows, giving two lines joined by
        // "\n"; Ctrl+Enter then saves.
        if (!notes.isEmpty())
            notesField->insertPlainText("سطر");
        // Becomes null if the dialog is deleted on closing, so the loop can notice a save without
        // touching a dead object.
        QPointer<QDialog> watched(dialog);
        for (const QString &step : keys.split(' ')) {
            const QString field = step.section(':', 0, 0), how = step.section(':', 1);
            QWidget *target = dialog->findChild<QWidget *>(field);
            const Qt::KeyboardModifiers modifiers = how == "ctrl" ? Qt::ControlModifier
                : how == "shift"                                  ? Qt::ShiftModifier
                                                                  : Qt::NoModifier;
            QTest::keyClick(target, Qt::Key_Return, modifiers);
            if (how == "shift")
                notesField->insertPlainText("ثان");
            // A save ends the script; later steps would look for fields in a dialog that may be
            // gone.
            if (!watched || !watched->isVisible())
                break;
        }
        // The unsaved row has to leave the form open with the focus moved from the name to the
        // phone. The form is then rejected by hand so that its task can finish, and the result
        // must be empty.
        if (!saved) {
            QVERIFY(watched && watched->isVisible());
            QCOMPARE(dialog->focusWidget(), dialog->findChild<QLineEdit *>("phone"));
            watched->reject();
            QVERIFY(!blockingWait(std::move(form)));
            return;
        }
        const auto data = blockingWait(std::move(form));
        QVERIFY(data);
        QCOMPARE(data->name, QStringLiteral("حسن"));
        QCOMPARE(data->phone, QStringLiteral("0912"));
        QCOMPARE(data->notes, notes);
    }

    // The balance card never cuts a figure: the net, the receivable and the payable shrink to their
    // boxes at every width the card is shown at, with the currency button beside them.
    void theBalanceCardNeverCutsAFigure_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : {300, 390, 520, 760, 1280})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void theBalanceCardNeverCutsAFigure()
    {
        QFETCH(int, width);
        QWidget host;
        host.resize(width, 200);
        auto *card = new BalanceOverviewCard(&host);
        card->applyTheme(Theme::startup());
        // Each currency pairs one very long figure with a shorter one, on opposite sides, so
        // between the two pages both the receivable and the payable are tried at great length.
        card->setCards({CustomerBalance{QStringLiteral("SDG"), 1'234'567'890'125, 15'000'00},
                           CustomerBalance{QStringLiteral("USD"), 2'050, 98'765'432'109'876}},
            0);
        card->setGeometry(0, 0, width, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (const int page : {0, 1}) {
            card->setCards({CustomerBalance{QStringLiteral("SDG"), 1'234'567'890'125, 15'000'00},
                               CustomerBalance{QStringLiteral("USD"), 2'050, 98'765'432'109'876}},
                page);
            // Lets pending layout and resize events run, so the figures are measured after they
            // have been fitted to the new page.
            QApplication::processEvents();
            const QStringList cut = test::cutFigures(card);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        }
    }

    // The trader's week in the date picker: it starts on Saturday, Friday and Saturday are the
    // weekend, and every day's name has room in its column inside the dialog, in large type too.
    void shopCalendar()
    {
        const Theme theme = Theme::startup();
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPixelSize(22);
        QApplication::setFont(large);
        // Runs on every way out, including a failed check that returns early; otherwise the large
        // font would stay set for the whole application. The guard is declared after the saved
        // font, so it is destroyed first and its reference is still valid.
        const auto restoreFont = qScopeGuard([&before] { QApplication::setFont(before); });
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        auto picking = pickDate(&parent, theme, QDate(2026, 12, 13), QDate(2000, 1, 1), QDate(2100, 1, 1));
        QDialog *dialog = test::openDialog();
        QVERIFY(dialog);
        auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        QVERIFY(calendar);
        // Column widths and positions are settled once the dialog has been laid out and shown, so
        // the measurements below wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Saturday);
        // Qt counts days from Monday as 1 to Sunday as 7, whatever day the calendar starts on;
        // Friday is 5 and Saturday 6.
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            const bool weekend = day == Qt::Friday || day == Qt::Saturday;
            QCOMPARE(calendar->weekdayTextFormat(Qt::DayOfWeek(day)).foreground().color(),
                weekend ? theme.error : theme.onSurface);
        }
        // QCalendarWidget draws its days in an inner table view that has no public accessor, so it
        // is found by type.
        auto *view = calendar->findChild<QTableView *>();
        QVERIFY(view);
        const QFontMetrics metrics(view->font());
        for (int column = 0; column < 7; ++column) {
            // The day names are the first row of the calendar's table.
            const QString name = view->model()->data(view->model()->index(0, column)).toString();
            QVERIFY(!name.isEmpty());
            QVERIFY2(view->columnWidth(column) >= metrics.horizontalAdvance(name),
                qPrintable(QStringLiteral("%1: %2 < %3")
                               .arg(name)
                               .arg(view->columnWidth(column))
                               .arg(metrics.horizontalAdvance(name))));
            // …and the column stands inside the dialog, not cut off at its edge.
            const int left = view->viewport()->mapTo(dialog, QPoint(view->columnViewportPosition(column), 0)).x();
            // Both edges are checked in the dialog's coordinates. For example, a column 60 wide
            // starting at 350 would end at 410 and fail in a dialog 400 wide.
            QVERIFY2(left >= 0 && left + view->columnWidth(column) <= dialog->width(), qPrintable(name));
        }
        dialog->grab().save(QDir::temp().filePath(QStringLiteral("varnelo-shop-calendar.png")));
        dialog->reject();
        // Rejecting must give no date at all, not the date the picker was opened with.
        QCOMPARE(blockingWait(std::move(picking)), std::nullopt);
    }
};

QTEST_MAIN(TestUiPieces)
#include "test_ui_pieces.moc"
