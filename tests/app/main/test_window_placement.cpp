#include "main/main_window.h"
#include "main/window_setup.h"
#include "platform/atomic_file.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace varnelo;

namespace {

// A window as the program's start sets it up, over the placement kept in `file`.
std::unique_ptr<MainWindow> startWindow(const QString &file)
{
    QtWindowManager manager;
    auto window = std::make_unique<MainWindow>();
    setUpWindow(*window, manager, readWindowPlacement(file));
    return window;
}

// Where the window stood when it drew its first frame.
class FirstFrame final : public QObject {
public:
    explicit FirstFrame(QWidget &window) : m_window(window) { window.installEventFilter(this); }

    bool drawn = false;
    QRect geometry;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !drawn) {
            drawn = true;
            geometry = m_window.geometry();
        }
        return false;
    }

private:
    QWidget &m_window;
};

// A window manager that notes what it is asked, and where the widget stands when it is
// maximised over a size of its own.
struct RecordingWindowManager final : WindowManager {
    explicit RecordingWindowManager(QWidget &widget) : widget(widget) { }
    QWidget &widget;
    QStringList steps;

    void setMinimumSize(QWindow &, QSize) override { steps.append(QStringLiteral("minimum size")); }
    ScreenArea screenNearestOrigin() const override { return {QRect(0, 0, 1366, 768), 1}; }
    QList<QRect> availableAreas() const override { return {QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 800)}; }
    void maximise(QWindow &) override { steps.append(QStringLiteral("maximise at ") + where()); }
    void maximiseAfterFirstFrame(QWindow &) override
    {
        steps.append(QStringLiteral("maximise after the first frame at ") + where());
    }
    void show(QWindow &) override { steps.append(QStringLiteral("show")); }
    void focus(QWindow &) override { steps.append(QStringLiteral("focus")); }

    QString where() const
    {
        const QRect at = widget.geometry();
        return QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
    }
};

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    // The first start's window on a work area (logical pixels) at a scale.
    void firstStartGeometry_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("1366 x 768: the margin off the height, the width capped")
            << QRect(0, 0, 1366, 768) << 1.0 << QRect(43, 16, 1280, 736);
        QTest::newRow("1920 x 1080 at 1.5: capped both ways")
            << QRect(0, 0, 1920, 1080) << 1.5 << QRect(320, 140, 1280, 800);
        QTest::newRow("1920 x 1040 under a task bar") << QRect(0, 0, 1920, 1040) << 1.0 << QRect(320, 120, 1280, 800);
        QTest::newRow("tiny: the minimums, overhanging alike")
            << QRect(0, 0, 300, 400) << 1.0 << QRect(-45, -100, 390, 600);
        QTest::newRow("tiny at 2") << QRect(0, 0, 300, 400) << 2.0 << QRect(-45, -100, 390, 600);
        QTest::newRow("between the bounds") << QRect(0, 0, 1000, 700) << 1.0 << QRect(16, 16, 968, 668);
        // 1093 × 1.25 → 1366 device pixels, less 40: 1326 → 1061 logical; 614 × 1.25 → 767, less
        // 40: 727, below the minimum of 750 → 600 logical.
        QTest::newRow("1366 x 768 device pixels at 1.25") << QRect(0, 0, 1093, 614) << 1.25 << QRect(16, 7, 1061, 600);
        QTest::newRow("a work area off the origin") << QRect(1920, 40, 1366, 728) << 1.0 << QRect(1963, 56, 1280, 696);
        QTest::newRow("no scale reads as 1") << QRect(0, 0, 1366, 768) << 0.0 << QRect(43, 16, 1280, 736);
    }
    void firstStartGeometry()
    {
        QFETCH(QRect, workArea);
        QFETCH(qreal, scale);
        QFETCH(QRect, geometry);
        QCOMPARE(varnelo::firstStartGeometry(workArea, scale), geometry);
    }

    void screenNearestOrigin_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<qsizetype>("nearest");
        QTest::newRow("none") << QList<QRect>{} << qsizetype(-1);
        QTest::newRow("the one holding the origin")
            << QList<QRect>{QRect(1920, 0, 1280, 1024), QRect(0, 0, 1920, 1080)} << qsizetype(1);
        QTest::newRow("a screen left of the primary")
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)} << qsizetype(0);
        QTest::newRow("none holds it: the closest")
            << QList<QRect>{QRect(300, 300, 800, 600), QRect(50, 40, 800, 600)} << qsizetype(1);
        QTest::newRow("just left of the origin, farther from (10, 10)")
            << QList<QRect>{QRect(12, 12, 800, 600), QRect(-800, 0, 800, 600)} << qsizetype(0);
        QTest::newRow("holding (10, 10), not the origin")
            << QList<QRect>{QRect(-5, -5, 10, 10), QRect(5, 5, 800, 600)} << qsizetype(1);
    }
    void screenNearestOrigin()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(qsizetype, nearest);
        QCOMPARE(varnelo::screenNearestOrigin(screens), nearest);
    }

    // Two screens side by side, the second with its task bar at the bottom.
    void placedOnScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("placed"); // empty: opens as on the first start
        QTest::newRow("inside the first screen") << QRect(100, 80, 900, 700) << QRect(100, 80, 900, 700);
        QTest::newRow("on the second screen") << QRect(2000, 50, 800, 900) << QRect(2000, 50, 800, 900);
        QTest::newRow("right of every screen") << QRect(4000, 100, 800, 700) << QRect();
        QTest::newRow("screen unplugged, far below") << QRect(100, 3000, 800, 700) << QRect();
        QTest::newRow("title bar above every screen") << QRect(100, -400, 800, 700) << QRect();
        QTest::newRow("only a sliver on screen") << QRect(-760, 100, 800, 700) << QRect();
        QTest::newRow("half off the left edge") << QRect(-300, 100, 800, 700) << QRect(0, 100, 800, 700);
        QTest::newRow("larger than its screen") << QRect(0, 0, 2500, 1400) << QRect(0, 0, 1920, 1080);
        QTest::newRow("across both, mostly the second") << QRect(1700, 100, 900, 600) << QRect(1920, 100, 900, 600);
        QTest::newRow("into the second screen's task bar") << QRect(2000, 700, 800, 800) << QRect(2000, 240, 800, 800);
        QTest::newRow("nothing kept") << QRect() << QRect();
    }
    void placedOnScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1040)};
        QCOMPARE(varnelo::placedOnScreens(saved, screens).value_or(QRect()), placed);
    }

    // The kept file reads back as written; a missing, damaged or foreign one reads as nothing.
    void keptFile_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file
        QTest::addColumn<bool>("reads");
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("not JSON") << QByteArray("x=1") << false;
        QTest::newRow("a field missing") << QByteArray("{\"x\":1,\"y\":2,\"width\":800}") << false;
        QTest::newRow("a field of text") << QByteArray("{\"x\":\"1\",\"y\":2,\"width\":800,\"height\":600}") << false;
        QTest::newRow("empty size") << QByteArray("{\"x\":1,\"y\":2,\"width\":0,\"height\":600}") << false;
        QTest::newRow("too large to be ours") << QByteArray(5000, ' ') + "{}" << false;
        QTest::newRow("whole") << QByteArray("{\"x\":1,\"y\":2,\"width\":800,\"height\":600,\"maximised\":true}")
                               << true;
    }
    void keptFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        const QString file = m_dir.filePath(QStringLiteral("kept.json"));
        QFile::remove(file);
        if (!bytes.isEmpty())
            writeFileAtomically(file, bytes);
        const std::optional<WindowPlacement> read = readWindowPlacement(file);
        QCOMPARE(read.has_value(), reads);
        if (reads) {
            QCOMPARE(*read, (WindowPlacement{QRect(1, 2, 800, 600), true}));
            writeWindowPlacement(file, WindowPlacement{QRect(-5, 7, 640, 610), false});
            QCOMPARE(readWindowPlacement(file), (WindowPlacement{QRect(-5, 7, 640, 610), false}));
        }
    }

    // The first start opens maximised; a start after the user left the window somewhere opens it
    // there; a place since gone off every screen opens as the first start.
    void restartsWhereTheWindowWasLeft_data()
    {
        QTest::addColumn<QRect>("left"); // where the user left it, empty: the first start
        QTest::addColumn<QRect>("opens"); // empty: maximised on its screen
        QTest::newRow("first start") << QRect() << QRect();
        QTest::newRow("left at a size and place") << QRect(40, 30, 620, 640) << QRect(40, 30, 620, 640);
        QTest::newRow("left on the second screen") << QRect(1500, 60, 700, 700) << QRect(1500, 60, 700, 700);
        QTest::newRow("left on a screen since gone") << QRect(5000, 30, 620, 640) << QRect();
    }
    void restartsWhereTheWindowWasLeft()
    {
        QFETCH(QRect, left);
        QFETCH(QRect, opens);
        const QString file = windowPlacementFile(m_dir.filePath(QStringLiteral("support")));
        QFile::remove(file);
        if (left.isValid()) {
            // The run before: the user moves and sizes the window, and quits.
            std::unique_ptr<MainWindow> before = startWindow(file);
            QVERIFY(QTest::qWaitForWindowExposed(before.get()));
            before->showNormal();
            before->setGeometry(left);
            QTRY_COMPARE(before->geometry(), left);
            before->close();
            keepWindowPlacement(*before, file);
        }
        std::unique_ptr<MainWindow> window = startWindow(file);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (opens.isValid()) {
            QTRY_COMPARE(window->geometry(), opens);
            QVERIFY(!window->isMaximized());
            return;
        }
        QTRY_VERIFY(window->isMaximized());
        QTRY_COMPARE(window->geometry(), window->screen()->availableGeometry());
    }

    // The first start draws its first frame at its own size on the screen nearest the origin
    // (here, where maximising takes effect at once, a maximise asked earlier would show), and is
    // maximised after it.
    void firstFrameBeforeMaximised()
    {
        MainWindow window;
        FirstFrame first(window);
        QtWindowManager manager;
        setUpWindow(window, manager, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(first.drawn);
        QCOMPARE(first.geometry, QRect(16, 16, 1248, 768));
        QTRY_VERIFY(window.isMaximized());
        QCOMPARE(window.geometry(), QRect(0, 0, 1280, 800));
    }

    // Moved to a screen of twice the density, the window keeps its size in logical pixels (the
    // system's suggested rectangle on Windows): nothing of the start pins it in device pixels.
    void screenChangeKeepsTheLogicalSize()
    {
        MainWindow window;
        QtWindowManager manager;
        setUpWindow(window, manager, WindowPlacement{QRect(100, 80, 700, 600), false});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.devicePixelRatioF(), 1.0);
        window.move(1400, 80);
        QTRY_COMPARE(window.screen()->name(), QStringLiteral("second"));
        QCOMPARE(window.devicePixelRatioF(), 2.0);
        QCOMPARE(window.geometry(), QRect(1400, 80, 700, 600));
    }

    // A window left maximised opens maximised over the size and place it was left at (the one
    // it returns to); left maximised on a screen since gone, it opens as on the first start. The
    // steps are read from the window manager, since the offscreen platform does not keep a
    // maximised window's normal size.
    void maximisedWindowOpensMaximised_data()
    {
        QTest::addColumn<QRect>("left");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("on a screen") << QRect(30, 20, 500, 650)
                                     << QStringList{"minimum size", "maximise at 30,20 500x650", "show", "focus"};
        QTest::newRow("on a screen since gone") << QRect(5000, 20, 500,
            650) << QStringList{"minimum size", "show", "maximise after the first frame at 43,16 1280x736", "focus"};
    }
    void maximisedWindowOpensMaximised()
    {
        QFETCH(QRect, left);
        QFETCH(QStringList, steps);
        const QString file = m_dir.filePath(QStringLiteral("maximised.json"));
        writeWindowPlacement(file, WindowPlacement{left, true});
        MainWindow window;
        RecordingWindowManager manager(window);
        setUpWindow(window, manager, readWindowPlacement(file));
        QCOMPARE(manager.steps, steps);
    }

    // Brought forward by a second start, a window minimised from the maximised state comes back
    // maximised; one minimised from its own size comes back at it.
    void raisedWindowKeepsItsState_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised") << true;
        QTest::newRow("at its own size") << false;
    }
    void raisedWindowKeepsItsState()
    {
        QFETCH(bool, maximised);
        MainWindow window;
        QtWindowManager manager;
        setUpWindow(window, manager, WindowPlacement{QRect(100, 80, 700, 600), maximised});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.isMaximized(), maximised);
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());
        raiseWindow(window, manager);
        QTRY_VERIFY(!window.isMinimized());
        QCOMPARE(window.isMaximized(), maximised);
    }
};

int main(int argc, char **argv)
{
    // Two screens of 1280 × 800 logical pixels side by side, the second at twice the first's
    // density, and windows without frames, so that places compare exactly.
    QTemporaryDir config;
    writeFileAtomically(config.filePath(QStringLiteral("screens.json")),
        "{\"windowFrameMargins\": false, \"screens\": ["
        "{\"name\": \"first\", \"x\": 0, \"y\": 0, \"width\": 1280, \"height\": 800},"
        "{\"name\": \"second\", \"x\": 1280, \"y\": 0, \"width\": 1280, \"height\": 800, \"dpr\": 2}]}");
    qputenv("QT_QPA_PLATFORM",
        "offscreen:configfile=" + QFile::encodeName(config.filePath(QStringLiteral("screens.json"))));
    QApplication app(argc, argv);
    QTEST_DISABLE_KEYPAD_NAVIGATION
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_window_placement.moc"
