/*
 * Creates the random verifier of a PKCE sign-in and derives its challenge by hashing.
 */
#include "saas/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace varnelo {

namespace {

// Uses - and _ in place of + and /, so the text needs no escaping in an address.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

PkcePair newPkcePair()
{
    // 12 words of 4 bytes make 48 bytes, a multiple of 3, which Base64 turns into exactly 64
    // characters.
    std::array<quint32, 12> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    PkcePair pair;
    pair.verifier = QString::fromLatin1(bytes.toBase64(base64Url));
    pair.challenge = pkceChallenge(pair.verifier);
    return pair;
}

// Hashes the verifier's text, not the random bytes behind it, because the server sees only the
// text. The 32-byte digest gives 43 characters.
QString pkceChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(base64Url));
}

} // namespace varnelo
