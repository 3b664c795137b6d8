#include "main/main_window.h"
#include "main/window_setup.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace varnelo;

namespace {

// Where the window stood when it drew its first frame.
class FirstFrame final : public QObject {
public:
    explicit FirstFrame(QWidget &window) : m_window(window) { window.installEventFilter(this); }

    bool drawn = false;
    QRect geometry;
    bool maximised = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !drawn) {
            drawn = true;
            geometry = m_window.geometry();
            maximised = m_window.isMaximized();
        }
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

// The first start's window on a real X server under a window manager (with_window_manager.sh).
class TestFirstWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1366, 768));
    }

    // It draws its first frame at its own size, centred on the screen, then the window manager
    // maximises it; leaving the maximised state brings that size back.
    void opensAtItsGeometryThenMaximised()
    {
        MainWindow window;
        FirstFrame first(window);
        QtWindowManager manager;
        const ScreenArea screen = manager.screenNearestOrigin();
        QCOMPARE(screen.workArea, QRect(0, 0, 1366, 768));
        const QRect expected = firstStartGeometry(screen.workArea, screen.scale);
        QCOMPARE(expected, QRect(43, 16, 1280, 736));
        setUpWindow(window, manager, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(first.drawn);
        QCOMPARE(first.geometry, expected);
        QVERIFY(!first.maximised);
        QTRY_VERIFY(window.isMaximized());
        // The frame, title bar included, fills the screen.
        QTRY_COMPARE(window.frameGeometry(), screen.workArea);
        window.showNormal();
        QTRY_COMPARE(window.geometry(), expected);
    }
};

QTEST_MAIN(TestFirstWindow)
#include "test_first_window.moc"
