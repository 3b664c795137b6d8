#pragma once

#include <QStringList>

namespace varnelo {

// The lines the profile header rotates through at `hour` (0–23 local time): five for the time of
// day, then the same ten for every hour.
QStringList greetingsForHour(int hour);

} // namespace varnelo
