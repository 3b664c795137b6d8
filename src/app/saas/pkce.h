#pragma once

#include <QString>

namespace varnelo {

// The proof key of one browser sign-in: the verifier stays in the program until the code exchange;
// only its S256 challenge goes into the authorize address.
struct PkcePair {
    QString verifier;
    QString challenge;
};

// A verifier of 64 characters from 48 bytes of the system's CSPRNG.
PkcePair newPkcePair();
// BASE64URL(SHA-256(verifier)) without padding.
QString pkceChallenge(const QString &verifier);

} // namespace varnelo
