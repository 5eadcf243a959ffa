#pragma once
#include "platform/win_types.h"

// Control of the program's clock, for the backends and the message loop (not for the program).
//
// Contract:
// - Real mode (the default): GetTickCount counts milliseconds of the monotonic clock; Sleep and
//   wait timeouts are real.
// - Virtual mode, entered once by the headless backend with platform_clock_set_virtual(): the
//   tick count changes only through platform_clock_advance() and through Sleep and timed waits
//   on the UI thread, which advance it by their duration instead of waiting (a timed wait on
//   the UI thread still returns at once when its object is signalled, and still sees signals
//   other threads send within its timeout, in real time; when it times out, the clock has
//   advanced by the full timeout). Sleep and waits on any other thread stay real, bounded by
//   their timeout, and never move the clock.
// - The UI thread is the thread that called platform_clock_set_ui_thread() last (the backend
//   calls it at start on the thread that runs the message loop); before any call, none is.
// - Every function here is safe to call from any thread.

// Switches to the virtual clock, starting at start_ms; calling it again restarts the clock there.
void platform_clock_set_virtual(DWORD start_ms);
bool platform_clock_is_virtual();
// Back to the real clock (for tests that need both in one process).
void platform_clock_set_real();

// Moves the virtual clock forward (wrapping at 2^32); nothing in real mode.
void platform_clock_advance(DWORD milliseconds);

// Names the calling thread the UI thread; platform_clock_on_ui_thread() asks whether the
// calling thread is it.
void platform_clock_set_ui_thread();
bool platform_clock_on_ui_thread();

// Whether a wait of the calling thread is virtual: the clock is virtual and this is the UI thread.
bool platform_clock_waits_virtually();
