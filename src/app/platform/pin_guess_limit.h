#pragma once

#include <QDateTime>

#include <optional>

namespace varnelo {

// Wrong PINs typed outside the lock screen (the question before switching the lock off): as on the
// lock screen, the fifth wrong one in a row stops the question for 30 seconds, so an open program
// is no place to try every PIN.
class PinGuessLimit {
public:
    static constexpr int kFreeWrongPins = 4;
    static constexpr qint64 kBlockSeconds = 30;

    // The seconds still to wait at `now`, or none when a PIN may be typed.
    std::optional<qint64> secondsLeft(const QDateTime &now) const
    {
        if (!m_blockedUntil || *m_blockedUntil <= now)
            return std::nullopt;
        return (now.msecsTo(*m_blockedUntil) + 999) / 1000;
    }
    void wrongPin(const QDateTime &now)
    {
        if (++m_wrong > kFreeWrongPins) {
            m_wrong = 0;
            m_blockedUntil = now.addSecs(kBlockSeconds);
        }
    }
    void rightPin()
    {
        m_wrong = 0;
        m_blockedUntil.reset();
    }

private:
    int m_wrong = 0;
    std::optional<QDateTime> m_blockedUntil;
};

} // namespace varnelo
