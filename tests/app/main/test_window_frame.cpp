#include "main/main_window.h"
#include "main/window_setup.h"
#include "platform/atomic_file.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace varnelo;

namespace {

// The system's window manager, but the first start's window stays at its own size.
struct UnmaximisedWindowManager final : WindowManager {
    QtWindowManager system;
    void setMinimumSize(QWindow &window, QSize size) override { system.setMinimumSize(window, size); }
    ScreenArea screenNearestOrigin() const override { return system.screenNearestOrigin(); }
    QList<QRect> availableAreas() const override { return system.availableAreas(); }
    void maximise(QWindow &) override { }
    void maximiseAfterFirstFrame(QWindow &) override { }
    void show(QWindow &window) override { system.show(window); }
    void focus(QWindow &window) override { system.focus(window); }
};

} // namespace

// Where the window's frame is known before it is shown, the first start's size and place are the
// outer window's, frame included, so that the frame lies inside the work area.
class TestWindowFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartSizesTheFrame()
    {
        MainWindow window;
        UnmaximisedWindowManager manager;
        setUpWindow(window, manager, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QMargins frame = window.windowHandle()->frameMargins();
        QVERIFY(!frame.isNull());
        QCOMPARE(window.frameGeometry(), firstStartGeometry(QRect(0, 0, 1280, 800), 1));
        QCOMPARE(window.geometry(), firstStartGeometry(QRect(0, 0, 1280, 800), 1).marginsRemoved(frame));
    }

    // A window that keeps its own size (pictures) keeps it for its client area, its frame
    // centred.
    void ownSizeCentresTheFrame()
    {
        MainWindow window;
        window.resize(900, 700);
        UnmaximisedWindowManager manager;
        setUpWindow(window, manager, std::nullopt, false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(900, 700));
        QCOMPARE(window.frameGeometry().center(), QRect(0, 0, 1280, 800).center());
    }
};

int main(int argc, char **argv)
{
    // One screen of 1280 × 800 whose windows have frames.
    QTemporaryDir config;
    writeFileAtomically(config.filePath(QStringLiteral("screens.json")),
        "{\"windowFrameMargins\": true, \"screens\": "
        "[{\"name\": \"only\", \"x\": 0, \"y\": 0, \"width\": 1280, \"height\": 800}]}");
    qputenv("QT_QPA_PLATFORM",
        "offscreen:configfile=" + QFile::encodeName(config.filePath(QStringLiteral("screens.json"))));
    QApplication app(argc, argv);
    TestWindowFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_frame.moc"
