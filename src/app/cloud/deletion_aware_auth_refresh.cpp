/*
 * Runs the refresh callback at once, or keeps one request while the block lasts and replays it
 * from a timer after a state change.
 */
#include "cloud/deletion_aware_auth_refresh.h"

#include <QTimer>

namespace varnelo {

DeletionAwareAuthRefresh::DeletionAwareAuthRefresh(
    std::function<bool()> isBlocked, std::function<void()> refresh, QObject *parent)
    : QObject(parent), m_isBlocked(std::move(isBlocked)), m_refresh(std::move(refresh))
{
}

void DeletionAwareAuthRefresh::request()
{
    if (m_disposed)
        return;
    if (m_isBlocked()) {
        m_deferred = true;
        return;
    }
    m_refresh();
}

void DeletionAwareAuthRefresh::stateChanged()
{
    // m_scheduled keeps a burst of state changes from queuing more than one timer.
    if (m_disposed || !m_deferred || m_scheduled || m_isBlocked())
        return;
    m_scheduled = true;
    // From the event loop: the state is in the middle of telling its listeners.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        // The block may have returned before the timer fired; m_deferred then stays set for a
        // later state change.
        if (m_disposed || !m_deferred || m_isBlocked())
            return;
        m_deferred = false;
        request();
    });
}

} // namespace varnelo
