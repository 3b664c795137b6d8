#pragma once

#include "startup/app_startup_tasks.h"

#include <QString>

#include <functional>
#include <memory>

namespace varnelo {

class AppState;

// The operations the start-up runs, in its order. The program hands in the real ones; tests
// hand in their own.
struct StartupOperations {
    std::function<QCoro::Task<>()> initializeDatabaseEngine; // the SQLite binding and its folder
    std::function<QCoro::Task<>()> setUpWindow; // minimum size, centring, maximise, show
    std::function<QCoro::Task<>()> initializeBackend; // the hosted backend's client
    std::function<bool()> backendReady; // whether that left a usable backend
    std::function<QCoro::Task<>()> recoverDeletedAccountCleanup; // an interrupted account deletion
    std::function<QCoro::Task<>()> initializeLoginCallbacks; // the browser's return channel
    std::function<QCoro::Task<>()> openDefaultDatabase; // the default account file
    std::function<std::unique_ptr<AppState>()> createState; // bound to the default database
    std::function<QCoro::Task<>()> initializeNotifications;
    double timeoutScale = 1.0; // tests shorten every time-out
};

namespace detail {

// Brings the program from process start to a loaded application state: the named tasks with their
// progress texts, time-outs, titles and messages. A retry re-runs only what has not completed and
// reuses the state created by an earlier pass.
class VarneloStartup {
public:
    explicit VarneloStartup(StartupOperations operations);
    ~VarneloStartup();

    QCoro::Task<AppState *> load(std::function<void(const QString &)> progress);
    // Starts the notification service once per process; its errors and time-out are ignored.
    void initializeNotifications();
    AppState *state() const { return m_state.get(); }
    const AppStartupTasks &tasks() const { return m_tasks; }

private:
    QCoro::Task<> task(const char *key, const std::function<QCoro::Task<>()> &work, const QString &title,
        const QString &message, int timeoutSeconds, bool essential);

    StartupOperations m_ops;
    AppStartupTasks m_tasks;
    std::unique_ptr<AppState> m_state;
    bool m_notificationsStarted = false;
};

} // namespace detail

// What the gate shows for an error of a load pass: the failure itself, or the general one. A task
// failure is also written to varnelo-startup-error.txt in the temporary folder (errors of writing
// it are ignored).
AppStartupFailure startupFailureToShow(const std::exception &error, const QString &temporaryFolder);

} // namespace varnelo
