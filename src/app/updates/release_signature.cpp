/*
 * Holds the cryptography behind an update: the release key decoded from Base64, Ed25519
 * verification through OpenSSL, and the SHA-256 of a file. A missing or malformed key becomes an
 * empty array, which verifyReleaseSignature() refuses by its length. An unreadable file throws,
 * while the key and signature functions report failure through their return value.
 */
#include "updates/release_signature.h"

#include "models/app_error.h"

#include <QCryptographicHash>
#include <QFile>

#include <memory>
#include <openssl/evp.h>

#ifndef VARNELO_BUILTIN_RELEASE_PUBLIC_KEY
#define VARNELO_BUILTIN_RELEASE_PUBLIC_KEY ""
#endif

namespace varnelo {

namespace {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray releasePublicKeyFrom(const QString &base64)
{
    const QByteArray text = base64.trimmed().toLatin1();
    // By default Qt skips invalid characters, so a mistyped key could still decode; this option
    // refuses it. 32 bytes take 44 Base64 characters with padding.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPublicKeyBytes)
        return {};
    return decoded.decoded;
}

QByteArray releasePublicKey()
{
#ifdef VARNELO_ENVIRONMENT_OVERRIDES
    // A variable that is set but malformed gives an empty key, not the built-in one.
    if (qEnvironmentVariableIsSet("VARNELO_RELEASE_PUBLIC_KEY"))
        return releasePublicKeyFrom(qEnvironmentVariable("VARNELO_RELEASE_PUBLIC_KEY"));
#endif
    return releasePublicKeyFrom(QString::fromLatin1(VARNELO_BUILTIN_RELEASE_PUBLIC_KEY));
}

bool verifyReleaseSignature(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes)
        return false;
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char *>(publicKey.constData()), static_cast<size_t>(publicKey.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 hashes the message itself, which is also why the one-shot
    // EVP_DigestVerify is used below.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL may return a negative value on error, which would convert to true; only 1 means
    // verified.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<size_t>(message.size()))
        == 1;
}

QByteArray sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that breaks off throws, so the digest of a partial read is not returned.
    if (!hash.addData(&file))
        throw FileError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return hash.result();
}

} // namespace varnelo
