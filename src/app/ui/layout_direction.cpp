// The program is Arabic and right to left everywhere. The direction is set once, for the
// application, as soon as a graphical application exists (the program and every test program
// alike); widgets and painters then place things by leading and trailing sides rather than setting
// it themselves. Qt's own texts (the menus of text fields, standard buttons) come from its Arabic
// translations, loaded at the same moment.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's Arabic catalogue: beside the program (where the Windows package puts it), else where the
// system's Qt keeps its translations.
void loadQtArabic()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_ar"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

void setUpArabicInterface()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadQtArabic();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setUpArabicInterface)
