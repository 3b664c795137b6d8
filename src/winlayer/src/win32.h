#pragma once

// The Windows headers, with windows.h ahead of those that need its types (mmsystem.h, shellapi.h,
// dwmapi.h, wintrust.h): include this first, in place of <windows.h>.
#include <windows.h>
