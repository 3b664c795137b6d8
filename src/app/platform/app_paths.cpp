#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace varnelo {

namespace {

AppPaths &currentPaths()
{
    static AppPaths paths = AppPaths::defaults();
    return paths;
}

} // namespace

AppPaths AppPaths::defaults()
{
    AppPaths paths;
    const QString overridden = qEnvironmentVariable("VARNELO_DATABASES_DIR");
    const QString executableFolder
        = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    paths.databasesFolder
        = !overridden.isEmpty() ? overridden : QDir(executableFolder).filePath(QStringLiteral("databases"));
    paths.supportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (paths.supportFolder.isEmpty())
        paths.supportFolder = QDir(executableFolder).filePath(QStringLiteral("support"));
    paths.temporaryFolder = QDir::tempPath();
    return paths;
}

const AppPaths &AppPaths::current()
{
    return currentPaths();
}

void AppPaths::setCurrent(const AppPaths &paths)
{
    currentPaths() = paths;
}

} // namespace varnelo
