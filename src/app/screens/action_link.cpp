#include "screens/action_link.h"

#include <QHash>

namespace varnelo {

void openActionLink(const ActionLinkTarget &target, const QString &link)
{
    const QString trimmed = link.trimmed();
    // Strict mode marks a malformed address invalid instead of trying to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    const auto fail = [&] { target.showMessage(kLinkFailedMessage); };
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return fail();

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!target.openExternal(url))
            fail();
        return;
    }
    // Exactly app://<host>: no path, query or fragment.
    if (scheme != QLatin1String("app") || trimmed != QStringLiteral("app://") + url.host())
        return fail();
    static const QHash<QString, int> tabs{{QStringLiteral("notebooks"), 0}, {QStringLiteral("accounts"), 1},
        {QStringLiteral("reports"), 2}, {QStringLiteral("settings"), 3}};
    if (const auto tab = tabs.constFind(url.host()); tab != tabs.cend()) {
        target.showTab(*tab);
        return;
    }
    if (!target.openScreen(url.host()))
        fail();
}

} // namespace varnelo
