#pragma once

#include <QCoroTask>

class QWidget;

namespace varnelo {

struct ScreenContext;

// Opens the store's print settings over `parent`; true when they were saved, which the message
// bar then says for four seconds. Cancelling says nothing and changes nothing.
QCoro::Task<bool> openStorePrintSettings(const ScreenContext &context, QWidget *parent);

} // namespace varnelo
