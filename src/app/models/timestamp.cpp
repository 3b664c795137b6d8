#include "models/timestamp.h"

namespace varnelo {

namespace {

QString format(const QDateTime &local, int micros)
{
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QString timestampText(const QDateTime &local)
{
    return format(local.toLocalTime(), 0);
}

QString timestampText(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch()).count();
    auto millis = sinceEpoch / 1000;
    auto micros = sinceEpoch % 1000;
    if (micros < 0) { // times before 1970
        micros += 1000;
        millis -= 1;
    }
    return format(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), int(micros));
}

QString nowTimestampText()
{
    return timestampText(std::chrono::system_clock::now());
}

QDateTime parseTimestampText(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text.left(23), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed;
}

} // namespace varnelo
