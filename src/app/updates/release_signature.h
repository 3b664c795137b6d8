#pragma once

#include <QByteArray>
#include <QString>

namespace varnelo {

// The release key this build trusts: the 32 bytes of an Ed25519 public key, built in through the
// CMake setting VARNELO_RELEASE_PUBLIC_KEY (Base64). A development build takes the test key
// when the setting is empty, and lets the environment variable of the same name override it; a
// build to ship never reads the environment. Empty when none is set: nothing downloaded is run.
QByteArray releasePublicKey();
// The same from a Base64 text; empty unless it is the Base64 of exactly 32 bytes.
QByteArray releasePublicKeyFrom(const QString &base64);

// Whether `signature` (64 bytes) is the Ed25519 signature of `message` under `publicKey`
// (32 bytes). Anything malformed is simply false.
bool verifyReleaseSignature(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// The SHA-256 of a file's bytes, read in pieces; FileError naming the path when it cannot be read.
QByteArray sha256OfFile(const QString &path);

} // namespace varnelo
