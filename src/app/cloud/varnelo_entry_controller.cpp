#include "cloud/varnelo_entry_controller.h"

#include "app_state/app_state.h"
#include "async/with_timeout.h"
#include "cloud/customer_push_notifications.h"
#include "cloud/deletion_aware_auth_refresh.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"

#include <QGuiApplication>
#include <QPromise>

namespace varnelo {

namespace {

using Profile = std::optional<QVariantMap>;

// The backend's profile within `timeout`; a time-out is a failure like any other.
QCoro::Task<Profile> profileWithin(QPointer<VarneloSaasService> service, std::chrono::milliseconds timeout)
{
    if (!service)
        throw NetworkError(QStringLiteral("the cloud service is gone"));
    QCoro::Task<std::optional<Profile>> waiting = resultWithin(service->loadProfile(), timeout);
    const std::optional<Profile> loaded = co_await std::move(waiting);
    if (!loaded)
        throw NetworkError(QStringLiteral("the profile did not arrive in time"));
    co_return *loaded;
}

QVariantMap minimalProfile(const QString &userId)
{
    return {{QStringLiteral("id"), userId}};
}

} // namespace

VarneloEntryController::VarneloEntryController(AppState &state, VarneloSaasService *service, QObject *parent)
    : QObject(parent), m_state(state), m_service(service),
      m_refreshGuard(new DeletionAwareAuthRefresh(
          [this] { return m_state.accountDeletionInProgress; }, [this] { refresh(); }, this))
{
}

VarneloEntryController::~VarneloEntryController()
{
    m_refreshGuard->dispose();
}

VarneloSaasService *VarneloEntryController::service() const
{
    return m_service;
}

void VarneloEntryController::setPushNotifications(CustomerPushNotifications *push)
{
    m_push = push;
}

CustomerPushNotifications *VarneloEntryController::pushNotifications() const
{
    return m_push;
}

void VarneloEntryController::openPendingTap()
{
    if (m_push)
        m_push->openPendingTapIfSignedIn();
}

bool VarneloEntryController::backendUsable() const
{
    return m_backendUsable && m_service;
}

void VarneloEntryController::start()
{
    if (m_started)
        return;
    m_started = true;
    // Decided once: a backend that became ready only after the start (a slow start-up task) waits
    // for the next start rather than switching the books under a user already at work.
    m_backendUsable = m_service && m_service->saas().backendConfigured() && m_service->saas().ready();
    // Coming back to the program (from the browser, say) re-reads the session.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            if (active && !m_wasActive && backendUsable())
                requestRefresh();
            m_wasActive = active;
        });
    }
    // The first view is told whatever came before it (the view before the start is the home shell).
    const bool signedInNow = backendUsable() && m_service->currentUser().has_value();
    m_signedIn = signedInNow;
    m_loading = signedInNow;
    Q_EMIT viewChanged();
    if (!backendUsable())
        return;
    openPendingTap();
    connect(m_service, &VarneloSaasService::authStateChanged, this, &VarneloEntryController::requestRefresh);
    connect(&m_state, &AppState::changed, m_refreshGuard, &DeletionAwareAuthRefresh::stateChanged);
    refresh();
}

VarneloEntryController::View VarneloEntryController::view() const
{
    if (!backendUsable())
        return View::Home;
    if (m_loading)
        return View::Loading;
    return m_signedIn ? View::Home : View::Welcome;
}

void VarneloEntryController::requestRefresh()
{
    m_refreshGuard->request();
}

bool VarneloEntryController::refreshBlocked(const QString &userId) const
{
    return m_state.isBlockedAccount(userId);
}

QString VarneloEntryController::currentUserId() const
{
    if (!m_service)
        return {};
    const std::optional<AuthUser> user = m_service->currentUser();
    return user ? user->id : QString();
}

void VarneloEntryController::setFlags(bool signedIn, bool loading)
{
    const View before = view();
    m_signedIn = signedIn;
    m_loading = loading;
    if (view() != before)
        Q_EMIT viewChanged();
}

void VarneloEntryController::applyProfile(const QVariantMap &profile, bool fromBackend)
{
    m_state.setCommercialProfile(profile);
    // Only what the backend gave is remembered: the minimal profile is never cached.
    if (fromBackend && m_service)
        m_service->cacheProfile(profile);
}

QCoro::Task<> VarneloEntryController::refresh()
{
    if (!backendUsable())
        co_return;
    QPointer<VarneloEntryController> self(this);
    const int generation = ++m_generation;
    const QString userId = currentUserId();
    QPointer<VarneloSaasService> service = m_service;
    // Each awaited step goes on only while this is still the newest refresh of the same user.
    const auto mayApply = [self, generation, userId] {
        return self && self->m_generation == generation && !self->refreshBlocked(userId)
            && self->currentUserId() == userId;
    };

    if (userId.isEmpty()) {
        m_state.setCommercialProfile(std::nullopt);
        if (m_generation == generation)
            setFlags(false, false);
        co_return;
    }
    if (refreshBlocked(userId))
        co_return;

    Profile cached;
    try {
        if (!m_signedIn)
            setFlags(true, true);
        QCoro::Task<> selecting = m_state.selectCommercialAccountDatabase(userId);
        co_await std::move(selecting);
        if (!mayApply() || !service)
            co_return;
        QCoro::Task<Profile> reading = service->readCachedProfile(userId);
        cached = co_await std::move(reading);
        if (!mayApply())
            co_return;
        self->applyProfile(cached.value_or(minimalProfile(userId)), false);
        self->setFlags(true, false);
        self->openPendingTap();

        QCoro::Task<Profile> loading = profileWithin(service, self->m_profileTimeout);
        const Profile loaded = co_await std::move(loading);
        if (!mayApply())
            co_return;
        if (loaded)
            self->applyProfile(*loaded, true);
        self->setFlags(true, false);
        self->openPendingTap();
    } catch (const std::exception &) {
        // Offline or refused: the books open with what is known about the user.
        if (!mayApply())
            co_return;
        self->applyProfile(cached.value_or(minimalProfile(userId)), false);
        self->setFlags(true, false);
        self->openPendingTap();
    }
}

} // namespace varnelo
