#pragma once

#include <functional>

class QDialog;

namespace varnelo {

// Runs the event loop until the screens have loaded, the animations have ended and `ready` (when
// given) holds, looking again after every turn of events; a picture is taken as soon as the
// window is still, not after a guessed pause. A tool's nested loop: never from a coroutine.
void settle(const std::function<bool()> &ready = {});

// The dialog on screen, once one shows.
QDialog *visibleDialog();

} // namespace varnelo
