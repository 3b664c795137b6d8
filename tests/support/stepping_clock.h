#pragma once

#include "platform/clock.h"

namespace varnelo::test {

// Starts at the real time and moves a millisecond further on every reading, so that consecutive
// changes never share a timestamp and orders by activity are decided without pauses.
class SteppingClock final : public Clock {
public:
    QDateTime now() const override
    {
        m_now = m_now.addMSecs(1);
        return m_now;
    }

private:
    mutable QDateTime m_now = QDateTime::currentDateTime();
};

} // namespace varnelo::test
