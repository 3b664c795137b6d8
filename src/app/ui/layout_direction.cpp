// The program is right to left everywhere. The direction is set once, for the application, as
// soon as a graphical application exists (the program and every test program alike); widgets and
// painters then place things by leading and trailing sides rather than setting it themselves.

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

void setRightToLeft()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setRightToLeft)
