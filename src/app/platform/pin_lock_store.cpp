#include "platform/pin_lock_store.h"

#include "platform/secure_store.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace varnelo::pin_lock {

namespace {

constexpr int kSaltBytes = 24;
constexpr int kDigestDigits = 64;

bool isLowerHex(const QString &text, qsizetype length)
{
    return text.size() == length && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

} // namespace

QString newSalt()
{
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), kSaltBytes);
    return QString::fromLatin1(bytes.toHex());
}

QString digest(const QString &salt, const QString &pin)
{
    const QString text = salt + QLatin1Char(':') + pin;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool sameDigest(QByteArrayView first, QByteArrayView second)
{
    // Every byte is looked at whatever the earlier ones were, so the time taken tells nothing
    // about how much of a guess was right.
    const qsizetype length = std::max(first.size(), second.size());
    unsigned difference = first.size() == second.size() ? 0U : 1U;
    for (qsizetype i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(i < first.size() ? first[i] : 0);
        const auto b = static_cast<unsigned char>(i < second.size() ? second[i] : 0);
        difference |= static_cast<unsigned>(a ^ b);
    }
    return difference == 0;
}

QCoro::Task<> save(SecureStore &store, QString pin)
{
    const QString salt = newSalt();
    const QString hash = digest(salt, pin);
    auto writeSalt = store.write(QString(kSaltKey), salt);
    co_await std::move(writeSalt);
    auto writeHash = store.write(QString(kHashKey), hash);
    co_await std::move(writeHash);
}

QCoro::Task<> clear(SecureStore &store)
{
    auto removeSalt = store.remove(QString(kSaltKey));
    co_await std::move(removeSalt);
    auto removeHash = store.remove(QString(kHashKey));
    co_await std::move(removeHash);
}

QCoro::Task<bool> isSet(SecureStore &store)
{
    auto readSalt = store.read(QString(kSaltKey));
    const std::optional<QString> salt = co_await std::move(readSalt);
    auto readHash = store.read(QString(kHashKey));
    const std::optional<QString> stored = co_await std::move(readHash);
    co_return salt &&stored &&isLowerHex(*salt, kSaltBytes * 2) && isLowerHex(*stored, kDigestDigits);
}

QCoro::Task<bool> check(SecureStore &store, QString pin)
{
    auto readSalt = store.read(QString(kSaltKey));
    const std::optional<QString> salt = co_await std::move(readSalt);
    auto readHash = store.read(QString(kHashKey));
    const std::optional<QString> stored = co_await std::move(readHash);
    if (!salt || !stored)
        co_return false;
    const QByteArray typed = digest(*salt, pin).toLatin1();
    const QByteArray saved = stored->toLatin1();
    co_return sameDigest(typed, saved);
}

} // namespace varnelo::pin_lock
