#pragma once

#include <QString>

namespace varnelo {

// "انتظر … ثم حاول إدخال الرمز مرة أخرى." with the seconds counted as Arabic counts them.
QString waitBeforePin(qint64 seconds);

} // namespace varnelo
