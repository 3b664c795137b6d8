#pragma once

#include <QObject>

#include <functional>

namespace varnelo {

// Holds back the entry gate's refresh while an account is being deleted: a refresh asked meanwhile
// is remembered and carried out once, after the deletion ended, never during it.
class DeletionAwareAuthRefresh : public QObject {
    Q_OBJECT
public:
    DeletionAwareAuthRefresh(std::function<bool()> isBlocked, std::function<void()> refresh, QObject *parent = nullptr);

    void request();
    // The application state changed: a deferred refresh is queued once the block has gone.
    void stateChanged();
    void dispose() { m_disposed = true; }

    bool deferred() const { return m_deferred; }

private:
    std::function<bool()> m_isBlocked;
    std::function<void()> m_refresh;
    bool m_deferred = false;
    bool m_scheduled = false;
    bool m_disposed = false;
};

} // namespace varnelo
