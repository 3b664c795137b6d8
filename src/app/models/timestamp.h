#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace varnelo {

// Local date and time as 'yyyy-MM-ddTHH:mm:ss.zzz', followed by three digits of microseconds only
// when they are not zero, without a zone. Such texts sort in time order as plain strings.
QString timestampText(const QDateTime &local);
QString timestampText(std::chrono::system_clock::time_point time);

// The current local time as timestamp text.
QString nowTimestampText();

// Reads a timestamp text back (microseconds are dropped); invalid when it is not one.
QDateTime parseTimestampText(const QString &text);

} // namespace varnelo
