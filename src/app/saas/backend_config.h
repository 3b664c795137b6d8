#pragma once

#include <QString>
#include <QUrl>

namespace varnelo {

// Where the hosted backend is and how the program introduces itself to it. Built-in values come
// from the build (empty: a purely local program); in a development build the environment overrides
// them (tests, the stand-in), never in a build to ship.
struct BackendConfig {
    QUrl url;
    QString publishableKey;
    // An extra certificate authority to trust besides the system's (the local stand-in's); empty
    // in production.
    QString caFile;
    // The Google OAuth client of the sign-in. Only its form is tested, never sent: Google's consent
    // goes through the backend's auth service.
    QString googleClientId;
    // The support team's WhatsApp number in international form ("+249…"); empty when this build
    // has none or the setting is not an international number.
    QString supportWhatsApp;

    // Only an https address with a key: the client never speaks plain HTTP to the backend.
    bool backendConfigured() const;
    // The backend, and a Google client identifier of Google's form.
    bool googleConfigured() const;

    // Whether this build lets the environment override the built-in values.
    static const bool environmentOverrides;

    // The built-in values, with the environment's overrides when `readEnvironment`.
    static BackendConfig fromBuild(bool readEnvironment);
    // The settings this build uses: fromBuild(environmentOverrides).
    static BackendConfig fromEnvironment() { return fromBuild(environmentOverrides); }
};

} // namespace varnelo
