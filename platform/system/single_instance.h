#pragma once
#include "platform/win_types.h"

#include <sys/types.h>

// Hand-over between copies of the program: the running copy listens on a Unix socket
// "<runtime folder>/<name>.sock" (platform_runtime.h; mode 0600 in a 0700 folder), and a
// second copy finds it, sends it one message and waits for the answer, as a window message
// sent to the first copy's root window would. The instance lock itself is CreateMutexA with a
// name (win_sync.h).
//
// Both ends check the other: the listener serves only peers of its own user (SO_PEERCRED), and
// a sender talks only to a socket file owned by its own user whose listening process is of its
// own user. A message holds at most SINGLE_INSTANCE_MAX_DATA bytes; the listener reads exactly
// the bytes the sender declared and sent, never more, and drops a message that is cut short or
// too long. A sender that stalls is dropped after a few seconds.
//
// Wiring (the window side): when the root window class's window is created, the window layer
// calls single_instance_listen(class name, handler, ...); its handler turns a copy_data message
// into WM_COPYDATA (dwData = tag, cbData = size, lpData = data) and a close message into
// WM_CLOSE with the given wParam, delivered to the root window on the UI thread, and returns the
// window procedure's result. FindWindowA for that class in a process without such a window asks
// single_instance_running(); SendMessageA to it goes through single_instance_send().

enum class single_instance_kind : DWORD { copy_data = 1, close = 2 };

constexpr DWORD SINGLE_INSTANCE_MAX_DATA = 4096;

struct single_instance_message {
    single_instance_kind kind;
    WPARAM wparam;    // the message's wParam
    ULONG_PTR tag;    // copy_data: the sender's dwData
    const void* data; // copy_data: exactly size bytes as sent, then one zero byte not counted
    DWORD size;
};

// Runs on the listener's own thread, one message at a time; its result goes back to the sender.
using single_instance_handler = LRESULT (*)(const single_instance_message& message, void* context);

// Starts listening under the name (replacing a stale socket of an earlier run); false when the
// socket cannot be made or a listener already runs in this process.
bool single_instance_listen(const char* name, single_instance_handler handler, void* context);
// Stops the listener and removes its socket; nothing when none runs.
void single_instance_stop();

// Whether a copy of this user listens under the name.
bool single_instance_running(const char* name);

// Sends one message to the copy listening under the name and waits (bounded) for its result.
// True when the message was delivered whole; result (when given) receives the handler's result,
// 0 when the copy did not answer in time.
bool single_instance_send(const char* name, const single_instance_message& message, LRESULT* result);

// The user check both ends make: whether a peer of that uid may be served (listener side,
// checking a sender) or trusted (sender side, checking the listener and its socket file). The
// default accepts exactly the calling process's own uid; tests replace it to stand for another
// user. Null restores the default.
using single_instance_uid_check = bool (*)(uid_t uid, bool checking_listener);
void single_instance_set_uid_check(single_instance_uid_check check);
