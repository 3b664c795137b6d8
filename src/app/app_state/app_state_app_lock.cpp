#include "app_state/app_state.h"
#include "models/app_error.h"
#include "platform/pin_lock_store.h"
#include "platform/secure_store.h"

#include <QDebug>

namespace varnelo {

QCoro::Task<> AppState::setAppLock(AppLockKind kind)
{
    const Running op = running();
    auto checking = pin_lock::isSet(m_secureStore);
    const bool pinSet = co_await std::move(checking);
    op.check();
    if (kind == AppLockKind::Pin && !pinSet)
        throw StateError(QStringLiteral("لم يُحفظ رمز سري على هذا الكمبيوتر."));
    auto writing = app_lock::writeKind(m_secureStore, kind);
    co_await std::move(writing);
    op.check();
    m_lockKind = kind;
    m_lockPinSet = pinSet;
    Q_EMIT changed();
}

QCoro::Task<> AppState::reloadAppLock()
{
    const Running op = running();
    co_await loadAppLock();
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::loadAppLock()
{
    const Running op = running();
    try {
        auto reading = app_lock::readKind(m_secureStore);
        std::optional<AppLockKind> kind = co_await std::move(reading);
        op.check();
        auto checking = pin_lock::isSet(m_secureStore);
        const bool pinSet = co_await std::move(checking);
        op.check();
        if (!kind && pinSet && m_settings.value(QStringLiteral("pin_lock_enabled")) == QLatin1String("true")) {
            // Earlier versions kept the switch in each account's settings. Until the lock is first
            // switched here, an account file's PIN lock is taken over when its PIN is saved on this
            // computer; a file's flags alone (copied from another computer, restored from a
            // backup) never switch a lock on here.
            kind = AppLockKind::Pin;
            auto writing = app_lock::writeKind(m_secureStore, *kind);
            co_await std::move(writing);
            op.check();
        }
        m_lockKind = kind.value_or(AppLockKind::Off);
        m_lockPinSet = pinSet;
        m_lockUnreadable = false;
    } catch (const AppError &error) {
        // Without the store no PIN can be checked either: a lock now could never be opened.
        qWarning().noquote() << "the app lock could not be read:" << error.message();
        m_lockUnreadable = true;
    }
}

} // namespace varnelo
