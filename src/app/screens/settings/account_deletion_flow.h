#pragma once

#include <QCoroTask>

#include <functional>

class QWidget;

namespace varnelo {

struct ScreenContext;

namespace settings {

// Deletes the signed-in cloud account from the settings page: asks (DeleteAccountConfirmationDialog),
// shows a progress dialog that cannot be dismissed, runs the steps in their order (prepare, the
// server's deletion, complete with the wipe, the desktop notifications, the sign-out) and tells the
// outcome. `setBusy` is called with true before the steps and with false after them.
QCoro::Task<> deleteAccount(const ScreenContext &context, QWidget *page, std::function<void(bool)> setBusy);

} // namespace settings

} // namespace varnelo
