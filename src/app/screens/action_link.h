#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace varnelo {

// What a link may do; the home shell supplies each.
struct ActionLinkTarget {
    std::function<bool(const QUrl &)> openExternal; // the system's URL launcher; false when it failed
    std::function<void(int)> showTab; // close screens above home, clear search, select
    std::function<bool(const QString &host)> openScreen; // a screen of the program; false when unknown here
    std::function<void(const QString &)> showMessage;
};

inline const QString kLinkFailedMessage = QStringLiteral("تعذّر فتح الرابط في هذه النسخة من فارنيلو.");

// Opens an announcement's, a popup's or the assistant's link: web links outside the program,
// app://<host> inside it; anything else shows the failure message.
void openActionLink(const ActionLinkTarget &target, const QString &link);

} // namespace varnelo
