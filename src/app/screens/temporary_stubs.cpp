// Stand-in removed when the lock lands.
#include "screens/app_lock_settings.h"
namespace varnelo {
QCoro::Task<> setAppLock(const ScreenContext &, QWidget *, bool, bool) { co_return; }
}
