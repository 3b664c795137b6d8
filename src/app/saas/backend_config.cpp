#include "saas/backend_config.h"

#include <QRegularExpression>
#include <QtGlobal>

#ifndef VARNELO_BUILTIN_BACKEND_URL
#define VARNELO_BUILTIN_BACKEND_URL ""
#endif
#ifndef VARNELO_BUILTIN_GOOGLE_CLIENT_ID
#define VARNELO_BUILTIN_GOOGLE_CLIENT_ID ""
#endif
#ifndef VARNELO_BUILTIN_SUPPORT_WHATSAPP
#define VARNELO_BUILTIN_SUPPORT_WHATSAPP ""
#endif
#ifndef VARNELO_BUILTIN_BACKEND_PUBLISHABLE_KEY
#define VARNELO_BUILTIN_BACKEND_PUBLISHABLE_KEY ""
#endif

namespace varnelo {

#ifdef VARNELO_ENVIRONMENT_OVERRIDES
const bool BackendConfig::environmentOverrides = true;
#else
const bool BackendConfig::environmentOverrides = false;
#endif

namespace {

QString setting(bool readEnvironment, const char *variable, const char *builtIn)
{
    if (readEnvironment && qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable).trimmed();
    return QString::fromUtf8(builtIn);
}

} // namespace

bool BackendConfig::backendConfigured() const
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && !publishableKey.isEmpty();
}

bool BackendConfig::googleConfigured() const
{
    static const QRegularExpression clientId(QStringLiteral("^[0-9]+-[a-z0-9]+\\.apps\\.googleusercontent\\.com$"));
    return backendConfigured() && clientId.match(googleClientId).hasMatch();
}

BackendConfig BackendConfig::fromBuild(bool readEnvironment)
{
    BackendConfig config;
    QString address = setting(readEnvironment, "VARNELO_BACKEND_URL", VARNELO_BUILTIN_BACKEND_URL);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    config.url = QUrl(address, QUrl::StrictMode);
    config.publishableKey
        = setting(readEnvironment, "VARNELO_BACKEND_PUBLISHABLE_KEY", VARNELO_BUILTIN_BACKEND_PUBLISHABLE_KEY);
    config.googleClientId = setting(readEnvironment, "VARNELO_GOOGLE_CLIENT_ID", VARNELO_BUILTIN_GOOGLE_CLIENT_ID);
    static const QRegularExpression international(QStringLiteral("^\\+[1-9]\\d{6,14}$"));
    const QString support = setting(readEnvironment, "VARNELO_SUPPORT_WHATSAPP", VARNELO_BUILTIN_SUPPORT_WHATSAPP);
    if (international.match(support).hasMatch())
        config.supportWhatsApp = support;
    // Production trusts the system's authorities only.
    config.caFile = readEnvironment ? qEnvironmentVariable("VARNELO_BACKEND_CA_FILE").trimmed() : QString();
    return config;
}

} // namespace varnelo
