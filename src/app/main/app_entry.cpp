#include "main/app_entry.h"

#include "data/app_database.h"
#include "main/main_window.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>

namespace varnelo {

namespace {

void loadBundledFonts()
{
    QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
    QApplication::setFont(QFont(QStringLiteral("Cairo")));
}

} // namespace

int runVarneloApp(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnelo"));
    QApplication::setOrganizationName(QStringLiteral("Varnelo"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    loadBundledFonts();

    MainWindow window(AppDatabase::instance());
    window.show();
    window.reload();
    const int status = QApplication::exec();
    AppDatabase::shutdownAll();
    return status;
}

} // namespace varnelo
