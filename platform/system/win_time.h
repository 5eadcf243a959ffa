#pragma once
#include "platform/win_types.h"

// The program's clock. All time the program reads comes from GetTickCount, so a backend that
// controls the clock (the headless one) controls time everywhere; see platform_clock.h.

// Milliseconds since an arbitrary start, wrapping at 2^32 like Windows' tick count.
DWORD GetTickCount();

// Waits the given milliseconds (INFINITE is not accepted here: it waits 0). On the UI thread of
// a virtual clock it advances the clock instead of waiting.
void Sleep(DWORD milliseconds);
