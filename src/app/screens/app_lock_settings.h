#pragma once
#include <QCoro/QCoroTask>
class QWidget;
namespace varnelo {
struct ScreenContext;
QCoro::Task<> setAppLock(const ScreenContext &context, QWidget *parent, bool on, bool windowsHelloSupported);
} // namespace varnelo
