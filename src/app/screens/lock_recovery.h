#pragma once

#include "screens/screen_context.h"

#include <QCoroTask>

namespace varnelo {

// The way back into a locked program for someone who forgot the PIN (or whose Windows Hello no
// longer works), proven by what the lock's owner has beyond the PIN: signing in again in the
// browser with the Google account whose books are here (the signed-in one, or, signed out, the
// computer's first account), else Windows Hello, which asks for the Windows account's own sign-in.
// A Windows Hello lock that nothing on the computer can open any more (no Windows Hello, no PIN,
// no account) counts as proven. True when proven, false when the person declined the prompt; a sentence to show
// otherwise (AppError), also when this computer offers no way at all. The context is copied: the screen that asks may
// go while the browser is open.
QCoro::Task<bool> proveLockOwner(ScreenContext context);

} // namespace varnelo
