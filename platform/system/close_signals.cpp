#include "platform/system/close_signals.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Read and written by the handler, which may run on any thread: lock-free, so safe in it.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The wake pipe: [0] for the waits, [1] for the handler. Made before any handler is installed.
int g_wake[2] = {-1, -1};
bool g_caught = false;

void on_close_signal(int) {
    const int saved = errno;
    g_requested.store(true);
    const char byte = 1;
    // A full pipe already wakes the wait: a write that fails loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

} // namespace

int platform_close_request_fd() {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    return g_wake[0];
}

void platform_drain_close_request_fd() {
    if (g_wake[0] < 0) return;
    char bytes[64];
    while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
    }
}

bool platform_close_requested() { return g_requested.load(); }

bool platform_take_close_request() {
    platform_drain_close_request_fd();
    return g_requested.exchange(false);
}

bool platform_catch_close_signals() {
    if (g_caught) return true;
    if (platform_close_request_fd() < 0) return false;
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_close_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
    g_caught = true;
    return true;
}
