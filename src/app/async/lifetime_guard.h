#pragma once

#include <memory>

namespace varnelo {

// Lets a coroutine of an object that is not a QObject (QPointer serves those) tell, after an
// awaited step, whether the object still exists. The object holds a guard; the coroutine takes a
// watch before it awaits and asks it afterwards.
class LifetimeGuard {
public:
    class Watch {
    public:
        bool alive() const { return !m_token.expired(); }

    private:
        friend class LifetimeGuard;
        explicit Watch(std::weak_ptr<const char> token) : m_token(std::move(token)) { }
        std::weak_ptr<const char> m_token;
    };

    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;

    Watch watch() const { return Watch(m_token); }

private:
    std::shared_ptr<const char> m_token = std::make_shared<const char>(0);
};

} // namespace varnelo
