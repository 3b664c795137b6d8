#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace varnelo::test {

// Waits until `done` holds, letting events run between looks; false when it did not within `ms`.
// For conditions that take a real server's time, where QTRY's expression would be slow to ask.
inline bool eventually(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace varnelo::test
