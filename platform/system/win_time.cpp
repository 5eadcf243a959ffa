/*
 * Gives the program its tick count and its sleep, from either the monotonic system clock or a
 * virtual counter. One atomic flag selects the source, and the virtual counter moves only when it
 * is set or advanced. Sleeping advances it only on the registered UI thread; other threads really
 * sleep, even while the clock is virtual.
 */
#include "platform/system/win_time.h"

#include "platform/system/platform_clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

namespace {

std::atomic<bool> g_virtual{false};
std::atomic<DWORD> g_virtual_now{0};
// The default id equals that of no running thread, so nothing counts as the UI thread until one
// registers.
std::atomic<std::thread::id> g_ui_thread{std::thread::id()};

DWORD real_ticks() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, which gives the wrap at 2^32.
    return static_cast<DWORD>(ms);
}

} // namespace

DWORD GetTickCount() { return g_virtual.load() ? g_virtual_now.load() : real_ticks(); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0xFFFFFFFFu) milliseconds = 0;
    if (platform_clock_waits_virtually()) {
        platform_clock_advance(milliseconds);
        return;
    }
    timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // When a signal interrupts the sleep, nanosleep writes the time left into ts, so the loop
    // waits only for the remainder.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void platform_clock_set_virtual(DWORD start_ms) {
    // The start time is stored before the flag, so a thread that sees the virtual clock on does
    // not read an older counter.
    g_virtual_now.store(start_ms);
    g_virtual.store(true);
}

void platform_clock_set_real() { g_virtual.store(false); }

bool platform_clock_is_virtual() { return g_virtual.load(); }

void platform_clock_advance(DWORD milliseconds) {
    if (g_virtual.load()) g_virtual_now.fetch_add(milliseconds);
}

void platform_clock_set_ui_thread() { g_ui_thread.store(std::this_thread::get_id()); }

bool platform_clock_on_ui_thread() { return g_ui_thread.load() == std::this_thread::get_id(); }

bool platform_clock_waits_virtually() { return g_virtual.load() && platform_clock_on_ui_thread(); }
