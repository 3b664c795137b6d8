#pragma once

#include "updates/app_release_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace varnelo {

class BackendClient;
class Clock;
class SecureStore;

// What a release check shows, over a screen that may go while it waits: the maintenance notice
// and the update dialog. Implemented by the home shell's side (widgets), by tests otherwise.
class ReleasePrompts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The maintenance notice; true when the user asked to try again.
    virtual QCoro::Task<bool> showMaintenance(QString message) = 0;
    // The update dialog for `release`; true when it closed with "later".
    virtual QCoro::Task<bool> showUpdate(AppReleaseInfo release) = 0;
};

// The release check of the whole process: the public settings row read with a time-out, at most
// one check in 20 minutes unless forced, one dialog at a time, a postponed build hidden for the rest
// of the day (across starts, in the secure store).
class AppReleaseService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kFetchTimeout{6};
    static constexpr std::chrono::minutes kCheckSpacing{20};
    static constexpr const char *kLaterKeyPrefix = "update-later-";

    struct Settings {
        // The backend client when the backend is initialised, else null.
        std::function<BackendClient *()> backend;
        SecureStore &secureStore;
        const Clock &clock;
        QString temporaryFolder; // whose downloads folder a check without a newer build empties
        QString downloadPage; // the product's download page, for a row without a link
        std::chrono::milliseconds fetchTimeout = kFetchTimeout;
    };

    explicit AppReleaseService(Settings settings, QObject *parent = nullptr);

    // The row, or none: no backend, no row, a refused or late answer.
    QCoro::Task<std::optional<AppReleaseInfo>> fetch();
    // The check (see the class); `prompts` going away stops it quietly.
    QCoro::Task<> check(ReleasePrompts *prompts, bool force = false);
    bool busy() const { return m_busy; }
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }

private:
    QString today() const;

    Settings m_settings;
    std::optional<QDateTime> m_lastCheck;
    bool m_busy = false;
};

} // namespace varnelo
