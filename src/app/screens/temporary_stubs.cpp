// Stand-ins removed when the dialogs and the lock land.
#include "screens/app_lock_settings.h"
#include "widgets/color_code_dialog.h"
#include "widgets/currency_dialog.h"
namespace varnelo {
QCoro::Task<std::optional<QColor>> showColorCodeDialog(QWidget *, const Theme &, QString)
{
    co_return std::nullopt;
}
QCoro::Task<std::optional<CurrencyOption>> showCurrencyDialog(QWidget *, const Theme &, QList<CurrencyOption>)
{
    co_return std::nullopt;
}
QCoro::Task<> setAppLock(const ScreenContext &, QWidget *, bool, bool)
{
    co_return;
}
} // namespace varnelo
