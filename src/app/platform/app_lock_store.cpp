#include "platform/app_lock_store.h"

#include "platform/secure_store.h"

namespace varnelo::app_lock {

QString kindText(AppLockKind kind)
{
    switch (kind) {
    case AppLockKind::Pin: return QStringLiteral("pin");
    case AppLockKind::Biometric: return QStringLiteral("biometric");
    case AppLockKind::Off: break;
    }
    return QStringLiteral("off");
}

AppLockKind kindFromText(const QString &text)
{
    if (text == QLatin1String("pin"))
        return AppLockKind::Pin;
    if (text == QLatin1String("biometric"))
        return AppLockKind::Biometric;
    return AppLockKind::Off;
}

QCoro::Task<std::optional<AppLockKind>> readKind(SecureStore &store)
{
    auto reading = store.read(QString(kKindKey));
    const std::optional<QString> text = co_await std::move(reading);
    if (!text)
        co_return std::nullopt;
    co_return kindFromText(*text);
}

QCoro::Task<> writeKind(SecureStore &store, AppLockKind kind)
{
    auto writing = store.write(QString(kKindKey), kindText(kind));
    co_await std::move(writing);
}

} // namespace varnelo::app_lock
