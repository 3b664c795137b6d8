#include "platform/url_scheme_registration.h"

#include "models/app_error.h"
#include "platform/atomic_file.h"
#include "platform/login_callback_host.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <winlayer/url_scheme.h>
#endif

namespace varnelo {

namespace {

// A desktop entry's argument in double quotes, with the characters the format reserves escaped.
QString quotedExecArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted.append(u'\\');
        // A percent sign would be read as a field code.
        if (c == u'%')
            quoted.append(u'%');
        quoted.append(c);
    }
    return u'"' + quoted + u'"';
}

} // namespace

QString loginCallbackDesktopEntry(const QString &programPath)
{
    // The file's string escapes are undone before the Exec quoting is read, so every backslash of
    // the quoted argument is written twice (a literal backslash ends up as four).
    QString exec = quotedExecArgument(programPath);
    exec.replace(u'\\', QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Varnelo\n"
                          "Comment=Varnelo sign-in return\n"
                          "Exec=%1 %u\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n"
                          "MimeType=x-scheme-handler/%2;\n")
        .arg(exec, kLoginCallbackScheme.toString());
}

void registerLoginCallbackScheme(const QString &programPath)
{
#ifdef Q_OS_WIN
    // The keys under the user's classes, for the program file that runs (its module path, read in
    // full, rather than the path given).
    Q_UNUSED(programPath)
    winlayer::registerUrlScheme();
#else
    if (programPath.isEmpty())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString path = QDir(folder).filePath(kLoginDesktopEntryName.toString());
    const QByteArray entry = loginCallbackDesktopEntry(programPath).toUtf8();
    QFile current(path);
    const bool unchanged = current.open(QIODevice::ReadOnly) && current.readAll() == entry;
    if (!unchanged) {
        try {
            writeFileAtomically(path, entry);
        } catch (const FileError &) {
            return;
        }
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty())
        QProcess::startDetached(xdgMime,
            {QStringLiteral("default"), kLoginDesktopEntryName.toString(),
                QStringLiteral("x-scheme-handler/") + kLoginCallbackScheme.toString()});
#endif
}

} // namespace varnelo
