#include "cli/cli_commands.h"
#include "data/app_database.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Varnelo"));
    const int status = varnelo::cli::runCommand(app.arguments().mid(1));
    varnelo::AppDatabase::shutdownAll();
    return status;
}
