#include "cli/cli_commands.h"
#include "data/app_database.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Documents need fonts and a PDF writer, which need a graphical application; it draws off
    // screen, so the command runs without a display.
    std::unique_ptr<QCoreApplication> app;
    if (varnelo::cli::needsGraphics(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Varnelo"));
    const int status = varnelo::cli::runCommand(QCoreApplication::arguments().mid(1));
    varnelo::AppDatabase::shutdownAll();
    return status;
}
