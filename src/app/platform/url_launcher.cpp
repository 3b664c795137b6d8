/*
 * Passes addresses to Qt's desktop services and returns their answer unchanged.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace varnelo {

bool SystemUrlLauncher::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace varnelo
