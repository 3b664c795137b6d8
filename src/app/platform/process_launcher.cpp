#include "platform/process_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace varnelo {

bool SystemProcessLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool SystemProcessLauncher::openWithSystem(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace varnelo
