#include "screens/pin_wait_text.h"

namespace varnelo {

QString waitBeforePin(qint64 seconds)
{
    QString span;
    if (seconds <= 1)
        span = QStringLiteral("ثانية واحدة");
    else if (seconds == 2)
        span = QStringLiteral("ثانيتين");
    else if (seconds <= 10)
        span = QStringLiteral("%1 ثوانٍ").arg(seconds);
    else
        span = QStringLiteral("%1 ثانية").arg(seconds);
    return QStringLiteral("انتظر %1 ثم حاول إدخال الرمز مرة أخرى.").arg(span);
}

} // namespace varnelo
