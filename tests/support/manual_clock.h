#pragma once

#include "platform/clock.h"

namespace varnelo::test {

// A clock that stands still until the test moves it.
class ManualClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now{QDate(2026, 3, 1), QTime(9, 30)};
};

} // namespace varnelo::test
