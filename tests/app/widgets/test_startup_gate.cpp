/*
 * Drives the startup gate with a scripted loader that fails on its first pass and succeeds on its
 * second. The loader is a coroutine that reports progress, waits on a timer and then throws or
 * returns, so the test can look at the gate while a pass is under way. The helpers search the
 * gate's child widgets by their text, which ties the test to the exact Arabic wording.
 */
#include "ui/theme.h"
#include "widgets/app_startup_gate.h"
#include "widgets/busy_indicator.h"

#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace varnelo;

namespace {

bool showsText(QWidget &widget, const QString &text)
{
    for (auto *label : widget.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// Finds the button whether or not it is visible, unlike showsText, so the caller checks visibility
// itself; gives null when no button has this text.
QPushButton *retryButton(QWidget &widget)
{
    for (auto *button : widget.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("إعادة المحاولة"))
            return button;
    return nullptr;
}

} // namespace

class TestStartupGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureThenRetry()
    {
        QTemporaryDir temp;
        int passes = 0;
        auto *state = reinterpret_cast<AppState *>(0x1); // never used, only handed on
        AppStartupGate gate(
            [&](std::function<void(const QString &)> progress) -> QCoro::Task<AppState *> {
                ++passes;
                progress(QStringLiteral("نفتح دفاترك المحفوظة…"));
                // The 30 ms wait hands control back to the event loop, so startPass() returns with
                // the pass still open and the loading state can be checked.
                QTimer timer;
                timer.start(30);
                co_await timer;
                if (passes == 1)
                    throw AppStartupFailure(QStringLiteral("تعذر فتح البيانات المحلية"),
                        QStringLiteral("أغلق أي نسخة أخرى"), QStringLiteral("DatabaseError"), QStringLiteral("locked"));
                co_return state;
            },
            temp.path());
        gate.resize(500, 700);
        gate.show();
        QSignalSpy loaded(&gate, &AppStartupGate::loaded);

        gate.startPass();
        QVERIFY(gate.loading());
        QVERIFY(showsText(gate, QStringLiteral("نفتح دفاترك المحفوظة…")));
        // A circular indicator in the theme's primary colour turns from the first frame.
        auto *busy = gate.findChild<BusyIndicator *>();
        QVERIFY(busy && busy->isVisible() && busy->turning());
        QCOMPARE(busy->color(), Theme::startup().primary);
        QTRY_VERIFY(gate.failure().has_value());
        QVERIFY(!busy->isVisible() && !busy->turning());
        QVERIFY(showsText(gate, QStringLiteral("تعذر فتح البيانات المحلية")));
        QVERIFY(showsText(gate, QStringLiteral("أغلق أي نسخة أخرى")));
        QVERIFY(retryButton(gate)->isVisible());
        QVERIFY(QFile::exists(temp.filePath("varnelo-startup-error.txt")));

        retryButton(gate)->click();
        QVERIFY(!gate.failure()); // retrying: the failure is cleared
        gate.startPass(); // a second press while a pass runs does nothing
        QTRY_COMPARE(loaded.count(), 1);
        // One failed pass plus one retry; a pass started by the extra startPass() would make it 3.
        QCOMPARE(passes, 2);
    }
};

QTEST_MAIN(TestStartupGate)
#include "test_startup_gate.moc"
