#include "platform/window/win_message.h"

#include "platform/backends/backend.h"
#include "platform/system/close_signals.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_time.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The message queue: posted messages, input, quit, paint and timers in the order the program
// relies on; sending, dispatching, and messages from other threads.

using namespace platform_internal;

namespace {


// A message another thread sends to the first window of a class (the hand-over from a second
// copy of the program), delivered on the UI thread; the sender may wait for the result.
struct cross_send {
    std::string class_name;
    UINT message = 0;
    WPARAM wparam = 0;
    ULONG_PTR tag = 0;
    std::string bytes;
    bool done = false;
    LRESULT result = 0;
    std::condition_variable finished;
};

struct timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    DWORD last;
    TIMERPROC procedure;
};

std::mutex g_lock; // guards g_posted and g_copy_data (other threads post)
std::deque<MSG> g_posted;
std::vector<std::shared_ptr<cross_send>> g_copy_data;
std::deque<queued_input> g_input;
bool g_quit = false;
int g_quit_code = 0;
std::vector<timer> g_timers;
UINT_PTR g_next_free_timer = 0x7F00;
platform_dispatch_hook g_hook = nullptr;
DWORD g_message_time = 0;


bool in_range(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

bool window_matches(HWND hwnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
    for (HWND w = hwnd; w; w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        if (w == filter) return true;
    }
    return false;
}

int depth_of(HWND w) {
    int d = 0;
    for (; w && (w->style & WS_CHILD); w = w->parent) ++d;
    return d;
}


void wake_backend() {
    if (platform_backend* b = platform_current_backend()) b->wake();
}

// A close from outside (a signal, or "-close" from another copy) while a native dialog runs
// waits until the dialog has returned: the code that opened it is on the stack and must first
// go back to the program's loop. The dialog is answered as Cancel meanwhile.
bool native_dialog_open() {
    platform_backend* b = platform_current_backend();
    return b && b->native_dialog_open();
}
bool native_dialog_unanswered() {
    platform_backend* b = platform_current_backend();
    return b && b->native_dialog_unanswered();
}

// The first message from another thread that must wait for the native dialog to return; the
// ones before it are delivered at once (g_lock held).
size_t first_waiting_send_locked() {
    if (!native_dialog_open()) return g_copy_data.size();
    size_t i = 0;
    while (i < g_copy_data.size() && g_copy_data[i]->message != WM_CLOSE) ++i;
    return i;
}

// Whether a close from outside waits: a signal's request, or "-close" sent by another copy.
bool outside_close_waiting() {
    if (platform_close_requested()) return true;
    std::lock_guard<std::mutex> hold(g_lock);
    return std::any_of(g_copy_data.begin(), g_copy_data.end(),
                       [](const std::shared_ptr<cross_send>& item) { return item->message == WM_CLOSE; });
}

// A close from outside waits while a native dialog has not been answered yet: the queue has
// work, which is to answer it.
bool native_dialog_to_answer() { return native_dialog_unanswered() && outside_close_waiting(); }

// A signal asked the program to close: the window "-close" reaches gets what "-close" sends.
// While no window listens (start-up) the request waits for one.
bool close_request_deliverable() {
    return platform_close_requested() && platform_internal::hand_over_window() && !native_dialog_open();
}

void deliver_sent_messages() {
    if (native_dialog_to_answer()) platform_current_backend()->cancel_native_dialogs();
    if (close_request_deliverable() && platform_take_close_request())
        SendMessageA(platform_internal::hand_over_window(), WM_CLOSE, 1, 0);
    std::vector<std::shared_ptr<cross_send>> items;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const size_t waiting = first_waiting_send_locked();
        items.assign(g_copy_data.begin(), g_copy_data.begin() + static_cast<std::ptrdiff_t>(waiting));
        g_copy_data.erase(g_copy_data.begin(), g_copy_data.begin() + static_cast<std::ptrdiff_t>(waiting));
    }
    for (auto& item : items) {
        LRESULT result = 0;
        HWND target = platform_internal::find_local_window(item->class_name.c_str());
        if (target && item->message == WM_COPYDATA) {
            COPYDATASTRUCT cds{item->tag, static_cast<DWORD>(item->bytes.size()), item->bytes.data()};
            result = SendMessageA(target, WM_COPYDATA, item->wparam, reinterpret_cast<LPARAM>(&cds));
        } else if (target) {
            result = SendMessageA(target, item->message, item->wparam, 0);
        }
        std::lock_guard<std::mutex> hold(g_lock);
        item->result = result;
        item->done = true;
        item->finished.notify_all();
    }
    platform_internal::finish_listening();
}


// Work that GetMessage would hand out now; fills msg (and removes it with remove). Messages
// other threads sent are not in it: they are delivered before it is looked at.
bool take_message(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
            if (!window_matches(it->hwnd, filter) || !in_range(it->message, first, last)) continue;
            *msg = *it;
            if (remove) g_posted.erase(it);
            g_message_time = msg->time;
            return true;
        }
    }
    for (auto it = g_input.begin(); it != g_input.end(); ++it) {
        if (!window_matches(it->msg.hwnd, filter) || !in_range(it->msg.message, first, last)) continue;
        *msg = it->msg;
        if (remove) {
            queued_input taken = *it;
            g_input.erase(it);
            input_taken(taken);
        }
        g_message_time = msg->time;
        return true;
    }
    if (g_quit && in_range(WM_QUIT, first, last)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quit_code), 0, GetTickCount(), pointer_position(), {}};
        if (remove) g_quit = false;
        return true;
    }
    if (in_range(WM_PAINT, first, last)) {
        HWND best = nullptr;
        for (HWND w : windows()) {
            if (!w->invalid || !is_visible(w) || w->iconic || !window_matches(w, filter)) continue;
            if (!best || depth_of(w) < depth_of(best)) best = w;
        }
        if (best) {
            *msg = MSG{best, WM_PAINT, 0, 0, GetTickCount(), pointer_position(), {}};
            return true;
        }
    }
    if (in_range(WM_TIMER, first, last)) {
        DWORD now = GetTickCount();
        timer* best = nullptr;
        DWORD best_late = 0;
        for (auto& t : g_timers) {
            DWORD since = now - t.last;
            if (since < t.period || !window_matches(t.window, filter)) continue;
            DWORD late = since - t.period;
            if (!best || late > best_late) {
                best = &t;
                best_late = late;
            }
        }
        if (best) {
            *msg = MSG{best->window, WM_TIMER,           best->id, reinterpret_cast<LPARAM>(best->procedure),
                       now,          pointer_position(), {}};
            if (remove) best->last = now;
            g_message_time = now;
            return true;
        }
    }
    return false;
}


} // namespace

namespace platform_internal {

void forget_window(HWND w) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [&](const MSG& m) { return m.hwnd == w; }),
                       g_posted.end());
    }
    for (auto& q : g_input) {
        if (q.msg.hwnd == w && q.msg.message == WM_DROPFILES) discard_drop(reinterpret_cast<HDROP>(q.msg.wParam));
    }
    g_input.erase(std::remove_if(g_input.begin(), g_input.end(), [&](const queued_input& q) { return q.msg.hwnd == w; }),
                  g_input.end());
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const timer& t) { return t.window == w; }),
                   g_timers.end());
    forget_input(w);
    w->invalid = false;
}

void note_invalid(HWND) { wake_backend(); }

void wake() { wake_backend(); }

void queue_input(const queued_input& item) {
    // Moves are coalesced: a move still waiting for the same window is replaced.
    if (item.msg.message == WM_MOUSEMOVE && !g_input.empty() && g_input.back().msg.message == WM_MOUSEMOVE &&
        g_input.back().msg.hwnd == item.msg.hwnd) {
        g_input.back() = item;
        return;
    }
    g_input.push_back(item);
    wake_backend();
}

void paint_now(HWND w) {
    if (!is_live(w) || !w->invalid || !is_visible(w)) return;
    uint64_t before = w->invalid_generation;
    SendMessageA(w, WM_PAINT, 0, 0);
    // A procedure that ignored WM_PAINT must not make the loop spin on it.
    if (is_live(w) && w->invalid && w->invalid_generation == before) ValidateRect(w, nullptr);
}

} // namespace platform_internal

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    // Whatever the flags, as on Windows: a loop that peeks before it takes a message would
    // otherwise leave them waiting while nothing else is queued.
    deliver_sent_messages();
    return take_message(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    if (platform_queue_has_work()) return TRUE;
    platform_backend* b = platform_current_backend();
    if (!b) {
        // No backend: nothing can arrive but timers.
        int ms = platform_next_timer_ms();
        if (ms < 0) {
            PostQuitMessage(0);
        } else {
            Sleep(static_cast<DWORD>(ms));
        }
        return TRUE;
    }
    b->wait(platform_next_timer_ms());
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last) {
    if (!msg) return -1;
    while (true) {
        deliver_sent_messages();
        if (take_message(msg, window, first, last, true)) break;
        WaitMessage();
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    size_t n = strnlen(msg->platform_text, sizeof msg->platform_text);
    if (n == 0) return FALSE;
    UINT char_message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters go ahead of later input, as Windows posts them.
    std::lock_guard<std::mutex> hold(g_lock);
    for (size_t i = 0; i < n; ++i) {
        MSG c = *msg;
        c.message = char_message;
        c.wParam = static_cast<unsigned char>(msg->platform_text[i]);
        std::memset(c.platform_text, 0, sizeof c.platform_text);
        g_posted.push_back(c);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    MSG copy = *msg;
    if (g_hook && g_hook(&copy)) return 0;
    // A timer of the thread (no window) has only its procedure.
    if (!copy.hwnd && copy.message == WM_TIMER && copy.lParam) {
        reinterpret_cast<TIMERPROC>(copy.lParam)(nullptr, WM_TIMER, copy.wParam, GetTickCount());
        return 0;
    }
    if (!is_live(copy.hwnd)) return 0;
    if (copy.message == WM_TIMER && copy.lParam) {
        reinterpret_cast<TIMERPROC>(copy.lParam)(copy.hwnd, WM_TIMER, copy.wParam, GetTickCount());
        return 0;
    }
    if (copy.message == WM_PAINT) {
        paint_now(copy.hwnd);
        return 0;
    }
    return SendMessageA(copy.hwnd, copy.message, copy.wParam, copy.lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (window && !is_live(window)) return FALSE;
        g_posted.push_back(MSG{window, message, wparam, lparam, GetTickCount(), pointer_position(), {}});
    }
    wake_backend();
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!is_live(window)) return window && is_remote(window) ? send_remote(window, message, wparam, lparam) : 0;
    return window->procedure ? window->procedure(window, message, wparam, lparam) : 0;
}

void PostQuitMessage(int exit_code) {
    g_quit = true;
    g_quit_code = exit_code;
    wake_backend();
}

DWORD GetMessageTime() { return g_message_time; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    if (window && !is_live(window)) return 0;
    UINT period = std::max<UINT>(milliseconds, 10);
    if (!window) id = ++g_next_free_timer;
    for (auto& t : g_timers) {
        if (t.window == window && t.id == id) {
            t.period = period;
            t.last = GetTickCount();
            t.procedure = procedure;
            return window ? (id ? id : 1) : id;
        }
    }
    g_timers.push_back(timer{window, id, period, GetTickCount(), procedure});
    wake_backend();
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(),
                           [&](const timer& t) { return t.window == window && t.id == id; });
    if (it == g_timers.end()) return FALSE;
    g_timers.erase(it);
    return TRUE;
}

void platform_set_dispatch_hook(platform_dispatch_hook hook) { g_hook = hook; }

void platform_post_copy_data(const char* class_name, ULONG_PTR data_id, const void* bytes, DWORD size) {
    platform_send_from_thread(class_name, WM_COPYDATA, 0, data_id, bytes, size, 0);
}

LRESULT platform_send_from_thread(const char* class_name, UINT message, WPARAM wparam, ULONG_PTR tag, const void* bytes,
                                  DWORD size, DWORD timeout_ms) {
    if (!class_name || (message != WM_COPYDATA && message != WM_CLOSE)) return 0;
    auto item = std::make_shared<cross_send>();
    item->class_name = class_name;
    item->message = message;
    item->wparam = wparam;
    item->tag = tag;
    if (bytes) item->bytes.assign(static_cast<const char*>(bytes), size);
    std::unique_lock<std::mutex> hold(g_lock);
    g_copy_data.push_back(item);
    hold.unlock();
    wake_backend();
    if (timeout_ms == 0) return 0;
    hold.lock();
    item->finished.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return item->done; });
    return item->done ? item->result : 0;
}

int platform_next_timer_ms() {
    if (g_timers.empty()) return -1;
    DWORD now = GetTickCount();
    DWORD best = 0xFFFFFFFF;
    for (auto& t : g_timers) {
        DWORD since = now - t.last;
        DWORD left = since >= t.period ? 0 : t.period - since;
        best = std::min(best, left);
    }
    return static_cast<int>(std::min<DWORD>(best, 0x7FFFFFFF));
}

bool platform_queue_has_work() {
    if (close_request_deliverable()) return true;
    if (native_dialog_to_answer()) return true;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (first_waiting_send_locked() > 0) return true;
    }
    MSG probe;
    return take_message(&probe, nullptr, 0, 0, false);
}

// Default window procedure.

LRESULT DefWindowProcA(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!is_live(w)) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_PAINT: ValidateRect(w, nullptr); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_GESTURE: gesture_default(lparam); return 0;
    case WM_SETTEXT:
        w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        if (!(w->style & WS_CHILD)) {
            if (platform_backend* b = platform_current_backend()) b->window_changed(w);
        }
        return TRUE;
    case WM_GETTEXT: {
        if (wparam == 0 || !lparam) return 0;
        return static_cast<LRESULT>(utf8_copy_bounded(reinterpret_cast<char*>(lparam), w->text.c_str(), wparam));
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent && SendMessageA(w->parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
        if (LOWORD(static_cast<uintptr_t>(lparam)) == HTCLIENT && w->window_class->cursor) {
            SetCursor(w->window_class->cursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE && !w->iconic) {
            HWND focus = GetFocus();
            if (!focus || top_level_of(focus) != w) SetFocus(w);
        }
        return 0;
    default: return 0;
    }
}


void platform_reset_queue() {
    platform_internal::finish_listening();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_posted.clear();
        g_copy_data.clear();
    }
    g_input.clear();
    g_quit = false;
    g_timers.clear();
    reset_input();
}
