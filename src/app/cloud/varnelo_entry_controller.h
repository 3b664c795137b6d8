#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>

namespace varnelo {

class AppState;
class CustomerPushNotifications;
class DeletionAwareAuthRefresh;
class VarneloSaasService;

// Decides what the top of the window shows: the home shell (always, without a usable backend; for
// a signed-in user otherwise), a progress indicator while a signed-in user's books are being
// opened, or the welcome screen for a signed-out user. Each refresh opens the user's own database
// and applies their profile: the cached one at once, the backend's when it comes.
class VarneloEntryController : public QObject {
    Q_OBJECT
public:
    enum class View { Home, Loading, Welcome };
    Q_ENUM(View)

    static constexpr std::chrono::seconds kProfileTimeout{4};

    // `service` may be null (no backend in this build). Both must outlive the controller.
    VarneloEntryController(AppState &state, VarneloSaasService *service, QObject *parent = nullptr);
    ~VarneloEntryController() override;

    // Subscribes to the session, the state and the application's return to the foreground, and
    // runs the first refresh.
    void start();
    View view() const;
    bool signedIn() const { return m_signedIn; }
    bool loading() const { return m_loading; }
    VarneloSaasService *service() const;

    // Asks for a refresh; one asked during an account deletion runs after it.
    void requestRefresh();
    // Re-reads who is signed in and brings the screen and the state to it. A newer refresh
    // makes an older one stop at its next step.
    QCoro::Task<> refresh();

    void setProfileTimeout(std::chrono::milliseconds timeout) { m_profileTimeout = timeout; }
    // A notification clicked while signed out opens once a user's home shows.
    void setPushNotifications(CustomerPushNotifications *push);
    // The desktop notifications (null without them): the window sets their opener, the home shell
    // enables them.
    CustomerPushNotifications *pushNotifications() const;

Q_SIGNALS:
    void viewChanged();

private:
    bool backendUsable() const;
    bool refreshBlocked(const QString &userId) const;
    QString currentUserId() const;
    void setFlags(bool signedIn, bool loading);
    void applyProfile(const QVariantMap &profile, bool fromBackend);
    void openPendingTap();

    AppState &m_state;
    QPointer<VarneloSaasService> m_service;
    QPointer<CustomerPushNotifications> m_push;
    DeletionAwareAuthRefresh *m_refreshGuard;
    bool m_started = false;
    bool m_backendUsable = false; // decided once, at start
    bool m_signedIn = false;
    bool m_loading = true;
    int m_generation = 0;
    bool m_wasActive = true;
    std::chrono::milliseconds m_profileTimeout = kProfileTimeout;
};

} // namespace varnelo
