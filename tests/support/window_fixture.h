#pragma once

#include "main/main_window.h"
#include "platform/app_paths.h"
#include "screens/home_shell.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "support/test_platform.h"
#include "widgets/record_list_view.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace varnelo::test {

// Where a screen stands in its test window.
enum class ScreenPlace {
    Window, // a child of the window
    BesideHome, // a child of the window, over an empty home page that its pages are pushed on
    Home, // the navigator's home page
};

struct ScreenOptions {
    QSize size{1200, 800}; // of the window and of the screen
    ScreenPlace place = ScreenPlace::Window;
    bool activate = false; // the window takes the keys and the focus
};

struct HomeOptions {
    QSize size{1280, 800};
    bool activate = false;
};

// The window a screen test works in, over a fresh state of its own: one screen in a test window
// with its context (the theme, the routes, recording printer, share and file services), or the
// program's own window with its home shell. A test calls reset() in init() and cleanup() in
// cleanup(); a new window replaces the one before.
class WindowFixture {
public:
    ~WindowFixture() { close(); }

    // A new database file and a loaded state over it.
    void reset()
    {
        close();
        m_states.reset();
        launcher.opened.clear();
        announcements = nullptr;
        profiles = nullptr;
    }
    // The window goes, then whatever the state still runs (queued row writes, refreshes), before
    // the next test's state.
    void cleanup()
    {
        close();
        m_states.drain();
    }
    // The window goes; the state stays, for a window built again over it.
    void close()
    {
        m_screenWindow.reset();
        m_mainWindow.reset();
        m_platform.reset();
        m_screen = nullptr;
        m_shell = nullptr;
    }

    // The program's account files go in this fixture's folder, not the user's.
    void keepAccountFilesApart()
    {
        AppPaths paths = AppPaths::defaults();
        paths.databasesFolder = m_states.folder.filePath(QStringLiteral("databases"));
        AppPaths::setCurrent(paths);
    }

    // The fixture's own temporary folder (the database files are in it too).
    const QTemporaryDir &folder() const { return m_states.folder; }
    AppState &state() const { return *m_states.state; }
    AppDatabase &db() const { return *m_states.db; }

    // What the screens' links open; it answers `opens`.
    RecordingUrlLauncher launcher;
    // The announcements the test windows' screens read (none: a local build's).
    AnnouncementBackend *announcements = nullptr;
    // The profile the test windows' screens read (none: a local build's).
    ProfileBackend *profiles = nullptr;

    // A new test window with no screen in it yet (for a sheet opened over it), shown.
    ScreenWindow &openWindow(QSize size)
    {
        close();
        m_screenWindow = std::make_unique<ScreenWindow>(state(), launcher, nullptr, announcements, profiles);
        m_screenWindow->resize(size);
        m_screenWindow->show();
        return *m_screenWindow;
    }

    // A new test window holding one screen, built as Screen(context, args..., parent) and shown.
    template <class Screen, class... Args> Screen &open(ScreenOptions options, Args &&...args)
    {
        close();
        m_screenWindow = std::make_unique<ScreenWindow>(state(), launcher, nullptr, announcements, profiles);
        Navigator &pages = m_screenWindow->navigator();
        if (options.place == ScreenPlace::BesideHome)
            pages.setHome(new QWidget);
        const bool home = options.place == ScreenPlace::Home;
        auto *screen
            = new Screen(m_screenWindow->context(), std::forward<Args>(args)..., home ? nullptr : m_screenWindow.get());
        if (home)
            pages.setHome(screen);
        m_screen = home ? static_cast<QWidget *>(&pages) : screen;
        resize(options.size);
        m_screenWindow->show();
        if (options.activate)
            QApplication::setActiveWindow(m_screenWindow.get());
        return *screen;
    }

    // The same, once the screen has read its data; null when it did not within three seconds.
    template <class Screen, class... Args> Screen *openLoaded(ScreenOptions options, Args &&...args)
    {
        Screen &screen = open<Screen>(options, std::forward<Args>(args)...);
        return QTest::qWaitFor([&] { return !screen.loading(); }, 3000) ? &screen : nullptr;
    }

    // The test window and the screen in it take a new size together.
    void resize(QSize size)
    {
        m_screenWindow->resize(size);
        if (m_screen)
            m_screen->resize(size);
    }

    // The program's window showing its home shell over the state, with the machine's services as
    // tests play them; false when the window was not exposed.
    bool openHome(HomeOptions options = {})
    {
        close();
        m_platform = std::make_unique<TestPlatform>(m_states.secureStore);
        m_mainWindow = std::make_unique<MainWindow>();
        m_mainWindow->resize(options.size);
        m_shell = m_mainWindow->showHome(state(), m_platform->platform());
        m_platform->launcher.opened.clear(); // what the test opens, not what the start did
        m_mainWindow->show();
        if (options.activate)
            QApplication::setActiveWindow(m_mainWindow.get());
        return QTest::qWaitForWindowExposed(m_mainWindow.get());
    }

    ScreenWindow &window() const { return *m_screenWindow; }
    MainWindow &mainWindow() const { return *m_mainWindow; }
    HomeShell &shell() const { return *m_shell; }
    TestPlatform &platform() const { return *m_platform; }

    // The home shell's tab `index` made current, and its screen.
    template <class Screen = QWidget> Screen *showTab(int index)
    {
        state().setTab(index);
        return qobject_cast<Screen *>(m_shell->tabScreen(index));
    }
    // The list of records on the home shell's tab `index`.
    RecordListView *recordList(int index) const { return m_shell->tabScreen(index)->findChild<RecordListView *>(); }

    // The context, the pages and the message bar of whichever window is open.
    const ScreenContext &context() const
    {
        return m_screenWindow ? m_screenWindow->context() : *m_mainWindow->screenContext();
    }
    Navigator &navigator() const { return context().navigator; }
    MessageBar &messages() const { return context().messages; }
    Theme theme() const { return context().theme.theme(); }

    // The recording services of a test window.
    RecordingPrinter &printer() const { return dynamic_cast<RecordingPrinter &>(context().documents.printing); }
    RecordingShareService &shares() const { return dynamic_cast<RecordingShareService &>(context().documents.share); }
    ScriptedFilePicker &files() const { return dynamic_cast<ScriptedFilePicker &>(context().documents.files); }

private:
    StateFixture m_states; // outlives the windows
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<ScreenWindow> m_screenWindow;
    std::unique_ptr<MainWindow> m_mainWindow;
    QWidget *m_screen = nullptr; // what resize() sizes with the test window
    HomeShell *m_shell = nullptr;
};

} // namespace varnelo::test
