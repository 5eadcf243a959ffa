/*
 * Emulates the Win32 message loop on top of a replaceable platform backend. The platform_input_*
 * functions turn raw events into messages in g_input, while PostMessageA and TranslateMessage fill
 * g_posted. GetMessageA and PeekMessageA draw from both through take_message, which also makes up
 * quit, paint and timer messages on demand from flags and timestamps. DispatchMessageA then calls
 * the window procedure. Other threads may add to g_posted and g_copy_data under g_lock, but the
 * input queue, timers and pointer state have no lock during normal use and belong to the UI
 * thread.
 */
#include "platform/win_message.h"

#include "platform/backend.h"
#include "platform/platform_clock.h"
#include "platform/utf8_text.h"
#include "platform/win_input.h"
#include "platform/win_internal.h"
#include "platform/win_time.h"
#include "platform/win_window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// The message queue, timers, input routing and the state that input leaves behind (keys,
// pointer, capture, cursor, caret, drops, pen and touch samples).

using namespace platform_internal;

// Allocated by platform_input_drop and passed to the program as an HDROP. It stays listed in
// g_drops until DragFinish or forget_window deletes it.
struct platform_drop {
    std::vector<std::string> paths;
    POINT point{0, 0};  // client coordinates of the receiving window
};

// The id doubles as the shape number given to the backend, where 0 stands for no cursor.
struct platform_cursor {
    int stock_id;
};

// Has no content of its own; LoadIconA needs an address to return as a handle.
struct platform_icon {
    int unused;
};

namespace {

// An input message and the key it moves, applied to GetKeyState when it is taken.
struct queued_input {
    MSG msg;
    int vk = 0;        // 0: none
    bool vk_down = false;
};

// A message another thread sends to the first window of a class (the hand-over from a second
// copy of the program), delivered on the UI thread; the sender may wait for the result.
struct cross_send {
    std::string class_name;
    UINT message = 0;
    // Reaches the window procedure unchanged, for both WM_COPYDATA and WM_CLOSE.
    WPARAM wparam = 0;
    ULONG_PTR tag = 0;
    // A private copy of the payload, so the sender's buffer may disappear before the UI thread
    // gets to it.
    std::string bytes;
    // Written under g_lock together with result. The waiting sender tests it as its predicate, so
    // a delivery that finishes before the wait begins is still noticed.
    bool done = false;
    LRESULT result = 0;
    std::condition_variable finished;
};

struct timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    // Tick count when the timer was set or last taken from the queue; the next message is due at
    // last + period.
    DWORD last;
    TIMERPROC procedure;
};

std::mutex g_lock;  // guards g_posted and g_copy_data (other threads post)
std::deque<MSG> g_posted;
std::vector<std::shared_ptr<cross_send>> g_copy_data;
// Not covered by g_lock, so events must be fed in on the same thread that runs the message loop.
std::deque<queued_input> g_input;
// Quit is a flag, not a queue entry, which lets messages already waiting go out ahead of it.
bool g_quit = false;
int g_quit_code = 0;
std::vector<timer> g_timers;
// Incremented before use, so the first timer without a window gets 0x7F01.
UINT_PTR g_next_free_timer = 0x7F00;
platform_dispatch_hook g_hook = nullptr;
DWORD g_message_time = 0;

// Keys: the state as of the last taken message, and now.
BYTE g_keys[256];
// Updated as soon as an event arrives, whereas g_keys catches up when the matching message is
// removed from g_input. A key pressed and released before the program reads its queue is already
// up here but still passes through both states in g_keys.
BYTE g_async_keys[256];

// Pointer.
POINT g_pointer{0, 0};
HWND g_capture = nullptr;
// The window that received a button press while nothing was captured. It keeps getting pointer
// input until the last button is up, so a drag that leaves the window still ends with its release
// message.
HWND g_implicit_capture = nullptr;
int g_buttons = 0;  // bit 0 left, 1 right, 2 middle
bool g_clipped = false;
// Meaningful while g_clipped is set. ClipCursor refuses empty rectangles, so it is at least one
// pixel wide and high.
RECT g_clip{0, 0, 0, 0};
// The press that a following one is compared with to detect a double click. The default values
// match no real press, because a target window is not null and button numbers start at 0.
struct last_click {
    HWND window = nullptr;
    int button = -1;
    DWORD time = 0;
    POINT at{0, 0};
} g_last_click;

// Cursor and caret.
platform_cursor g_stock_cursors[] = {{32512}, {32513}, {32514}, {32515}, {32646}, {32649}};
platform_icon g_stock_icon{0};
HCURSOR g_cursor = &g_stock_cursors[0];
// The cursor shows while this is 0 or more, as with the ShowCursor counter in Windows.
int g_cursor_count = 0;
HWND g_caret_window = nullptr;
RECT g_caret{0, 0, 0, 0};

// The live drop handles. The Drag* functions look a handle up here before following the pointer,
// so a finished handle yields 0 or FALSE instead of a read of freed memory.
std::set<HDROP> g_drops;

// Pen and touch samples.
std::mutex g_pen_lock;
std::deque<platform_pen_sample> g_pen_queue;
platform_pen_sample g_pen_latest{};
bool g_pen_seen = false;
std::vector<platform_touch_point> g_touches;
platform_touch_listener g_touch_listener = nullptr;

// A range of 0 to 0 means no filtering, as in the Win32 calls.
bool in_range(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

// A null filter accepts everything, and -1 accepts messages that have no window. Otherwise the
// walk goes up through child windows to their top-level window, so filtering on a window also
// accepts its descendants. The parent of a window without WS_CHILD is not followed.
bool window_matches(HWND hwnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
    for (HWND w = hwnd; w; w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        if (w == filter) return true;
    }
    return false;
}

// Gives 0 for a top-level window, 1 for its direct children, and so on.
int depth_of(HWND w) {
    int d = 0;
    for (; w && (w->style & WS_CHILD); w = w->parent) ++d;
    return d;
}

// Reads the immediate key state, because the flags must describe the moment the event is queued
// and not the last message taken.
WPARAM mouse_keys() {
    WPARAM k = 0;
    if (g_buttons & 1) k |= MK_LBUTTON;
    if (g_buttons & 2) k |= MK_RBUTTON;
    if (g_buttons & 4) k |= MK_MBUTTON;
    if (g_async_keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (g_async_keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

void wake_backend() {
    if (platform_backend* b = platform_current_backend()) b->wake();
}

// Runs the waiting cross-thread requests on the UI thread and hands each result back to its
// sender. A request whose window class is not found is still marked done, with result 0, so its
// sender does not sit out the full timeout.
void deliver_copy_data() {
    std::vector<std::shared_ptr<cross_send>> items;
    {
        // The list is swapped out so that window procedures run without g_lock. The mutex is not
        // recursive, and a handler that called PostMessageA would otherwise deadlock.
        std::lock_guard<std::mutex> hold(g_lock);
        items.swap(g_copy_data);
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

// Bit 0x80 means held and bit 0x01 is the toggle, which flips only on the change from up to down
// so that auto-repeat leaves it alone. From 0x00, a press gives 0x81, a repeat keeps 0x81, a
// release gives 0x01 and the next press gives 0x80.
void set_key(BYTE* keys, int vk, bool down) {
    vk &= 0xFF;
    if (down) {
        if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= static_cast<BYTE>(~0x80);
    }
    // Keep the generic and the left/right codes in step.
    auto pair = [&](int generic, int left, int right) {
        // The generic code stays down while either side is held: with both Shift keys pressed,
        // releasing the left one leaves VK_SHIFT down. An event that carries only the generic code
        // is credited to the left key.
        if (vk == left || vk == right) {
            bool any = (keys[left] & 0x80) || (keys[right] & 0x80);
            keys[generic] = static_cast<BYTE>((keys[generic] & 0x01) | (any ? 0x80 : 0));
        } else if (vk == generic) {
            keys[left] = static_cast<BYTE>((keys[left] & 0x01) | (down ? 0x80 : 0));
            keys[right] &= static_cast<BYTE>(~0x80);
        }
    };
    pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    pair(VK_MENU, VK_LMENU, VK_RMENU);
}

// Work that GetMessage would hand out now; fills msg (and removes it with remove).
bool take_message(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    if (remove) deliver_copy_data();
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
            // Copied and erased before any window procedure runs, since activation or WM_SETCURSOR
            // handlers may change g_input and invalidate the iterator.
            queued_input taken = *it;
            g_input.erase(it);
            // GetKeyState moves forward here, so a handler sees the keys as they were at this
            // message even if the user has typed on since.
            if (taken.vk) set_key(g_keys, taken.vk, taken.vk_down);
            UINT m = taken.msg.message;
            if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
                click_activate(taken.msg.hwnd);
            }
            if (m == WM_MOUSEMOVE && is_live(taken.msg.hwnd)) {
                SendMessageA(taken.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(taken.msg.hwnd),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            }
        }
        g_message_time = msg->time;
        return true;
    }
    // Checks the message range but not the window filter, so a loop that reads one window's
    // messages also learns of the quit.
    if (g_quit && in_range(WM_QUIT, first, last)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quit_code), 0, GetTickCount(), g_pointer, {}};
        if (remove) g_quit = false;
        return true;
    }
    if (in_range(WM_PAINT, first, last)) {
        HWND best = nullptr;
        // Picks the invalid window nearest the top level, so parents paint before the children
        // that lie over them. The message is not stored anywhere: it comes up again on each call
        // until the window is validated, even with remove set.
        for (HWND w : windows()) {
            if (!w->invalid || !is_visible(w) || w->iconic || !window_matches(w, filter)) continue;
            if (!best || depth_of(w) < depth_of(best)) best = w;
        }
        if (best) {
            *msg = MSG{best, WM_PAINT, 0, 0, GetTickCount(), g_pointer, {}};
            return true;
        }
    }
    if (in_range(WM_TIMER, first, last)) {
        DWORD now = GetTickCount();
        timer* best = nullptr;
        DWORD best_late = 0;
        // Chooses the timer that is most overdue, so one with a short period cannot starve the
        // rest. With last 1000, period 50 and now 1070, since is 70 and late is 20. The unsigned
        // subtraction stays right when the tick count wraps to 0.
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
            *msg = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->procedure), now, g_pointer, {}};
            // Restarts from now and not from the due time, so ticks missed during a long handler
            // collapse into one message.
            if (remove) best->last = now;
            g_message_time = now;
            return true;
        }
    }
    return false;
}

void queue_input(const queued_input& item) {
    g_input.push_back(item);
    wake_backend();
}

MSG make_msg(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{w, message, wparam, lparam, GetTickCount(), g_pointer, {}};
    return m;
}

// Each coordinate is packed into 16 bits. During a capture they can be negative, so -5 travels as
// 0xFFFB and the reader must sign-extend it.
LPARAM client_lparam(HWND w, POINT screen) {
    POINT p = screen;
    ScreenToClient(w, &p);
    return MAKELPARAM(p.x, p.y);
}

// An explicit SetCapture wins over the implicit capture of a button press, and the window under
// the point counts only when neither is alive.
HWND pointer_target(POINT screen) {
    if (is_live(g_capture)) return g_capture;
    if (is_live(g_implicit_capture)) return g_implicit_capture;
    return window_from_point(screen);
}

// A disabled ancestor blocks its whole subtree, so the check climbs as far as the top-level
// window.
bool accepts_input(HWND w) {
    for (HWND p = w; p; p = (p->style & WS_CHILD) ? p->parent : nullptr) {
        if (!is_enabled(p)) return false;
    }
    return true;
}

// The right and bottom edges are exclusive: a clip from 0 to 100 allows 0 to 99. std::clamp needs
// its low bound no greater than its high one, which holds because ClipCursor rejects empty
// rectangles.
POINT clamp_to_clip(int x, int y) {
    if (!g_clipped) return POINT{x, y};
    return POINT{std::clamp<LONG>(x, g_clip.left, g_clip.right - 1), std::clamp<LONG>(y, g_clip.top, g_clip.bottom - 1)};
}

// The position is recorded even if no window can take the move, so GetCursorPos stays current over
// disabled windows.
void move_pointer(POINT p) {
    g_pointer = p;
    HWND target = pointer_target(p);
    if (!target || !accepts_input(target)) return;
    MSG m = make_msg(target, WM_MOUSEMOVE, mouse_keys(), client_lparam(target, p));
    // Moves are coalesced: a move still waiting for the same window is replaced.
    if (!g_input.empty() && g_input.back().msg.message == WM_MOUSEMOVE && g_input.back().msg.hwnd == target) {
        g_input.back().msg = m;
        return;
    }
    queue_input(queued_input{m});
}

int stock_of(HCURSOR c) { return c ? c->stock_id : 0; }

void show_cursor_state() {
    if (platform_backend* b = platform_current_backend()) b->set_cursor_shape(g_cursor_count >= 0 ? stock_of(g_cursor) : 0);
}

}  // namespace

namespace platform_internal {

// Removes every trace of a window from the queues and input state, so no later message or timer
// refers to it.
void forget_window(HWND w) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [&](const MSG& m) { return m.hwnd == w; }),
                       g_posted.end());
    }
    for (auto& q : g_input) {
        // The program will not see this message and so cannot call DragFinish; the drop has to be
        // freed here, before the entry holding its pointer is erased.
        if (q.msg.hwnd == w && q.msg.message == WM_DROPFILES) {
            HDROP d = reinterpret_cast<HDROP>(q.msg.wParam);
            if (g_drops.erase(d)) delete d;
        }
    }
    g_input.erase(std::remove_if(g_input.begin(), g_input.end(), [&](const queued_input& q) { return q.msg.hwnd == w; }),
                  g_input.end());
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const timer& t) { return t.window == w; }),
                   g_timers.end());
    if (g_capture == w) g_capture = nullptr;
    if (g_implicit_capture == w) g_implicit_capture = nullptr;
    if (g_caret_window == w) g_caret_window = nullptr;
    if (g_last_click.window == w) g_last_click = last_click{};
    // Keeps take_message from choosing the window for another WM_PAINT.
    w->invalid = false;
}

// Nothing is queued, because take_message derives WM_PAINT from the invalid flag. The loop just
// has to wake up and look.
void note_invalid(HWND) { wake_backend(); }

void paint_now(HWND w) {
    if (!is_live(w) || !w->invalid || !is_visible(w)) return;
    // Comparing generations separates a handler that did nothing from one that invalidated the
    // window again while painting. In the second case the new request is kept for another
    // WM_PAINT.
    uint64_t before = w->invalid_generation;
    SendMessageA(w, WM_PAINT, 0, 0);
    // A procedure that ignored WM_PAINT must not make the loop spin on it.
    if (is_live(w) && w->invalid && w->invalid_generation == before) ValidateRect(w, nullptr);
}

// Reports the caret in screen coordinates, and only while its window has the focus.
void caret_changed() {
    platform_backend* b = platform_current_backend();
    if (!b || !is_live(g_caret_window) || g_caret_window != GetFocus()) return;
    POINT o{0, 0};
    ClientToScreen(g_caret_window, &o);
    RECT r = g_caret;
    OffsetRect(&r, o.x, o.y);
    b->set_caret_rect(r);
}

}  // namespace platform_internal

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    return take_message(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Returning does not promise a message; GetMessageA calls take_message again in a loop and waits
// once more if nothing matched.
BOOL WaitMessage() {
    if (platform_queue_has_work()) return TRUE;
    platform_backend* b = platform_current_backend();
    if (!b) {
        // No backend: nothing can arrive but timers.
        int ms = platform_next_timer_ms();
        // With neither a backend nor a timer no event could end the wait, so a quit is raised to
        // let the loop finish.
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

// Returns 0 for WM_QUIT, which ends the usual loop, and -1 for a null msg, so callers that test
// for nonzero do not stop on that error.
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last) {
    if (!msg) return -1;
    while (!take_message(msg, window, first, last, true)) WaitMessage();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Turns the text stored with a key press into one character message per byte. A two-byte UTF-8
// character such as 0xC3 0xA9 arrives as two WM_CHAR messages, and the program must join them.
// They overtake queued input because take_message scans g_posted first.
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

// The hook runs first and can swallow a message, even one without a live window. Timers with a
// procedure bypass the window procedure, and WM_PAINT goes through paint_now so that a handler
// that ignores it cannot keep the loop busy.
LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    MSG copy = *msg;
    if (g_hook && g_hook(&copy)) return 0;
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

// A null window is accepted and gives a message that belongs to no window; a dead one fails with
// FALSE. The backend is woken after the lock is released.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (window && !is_live(window)) return FALSE;
        g_posted.push_back(MSG{window, message, wparam, lparam, GetTickCount(), g_pointer, {}});
    }
    wake_backend();
    return TRUE;
}

// Calls the procedure directly on the current thread, past the queue, so it can re-enter a handler
// that is already running. A window that is neither live nor remote gives 0.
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

// Periods below 10 ms are raised to 10. Without a window the given id is ignored and a new one is
// handed out. Setting an existing window and id pair restarts that timer instead of adding a
// second.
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
    // A window timer may have id 0, but a return of 0 means failure, so 1 is returned in its
    // place. The stored id stays 0, and KillTimer needs that value.
    return window ? (id ? id : 1) : id;
}

// Timer messages are made up when asked for, so none is left waiting in a queue after the timer is
// gone.
BOOL KillTimer(HWND window, UINT_PTR id) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const timer& t) { return t.window == window && t.id == id; });
    if (it == g_timers.end()) return FALSE;
    g_timers.erase(it);
    return TRUE;
}

void platform_set_dispatch_hook(platform_dispatch_hook hook) { g_hook = hook; }

void platform_post_copy_data(const char* class_name, ULONG_PTR data_id, const void* bytes, DWORD size) {
    platform_send_from_thread(class_name, WM_COPYDATA, 0, data_id, bytes, size, 0);
}

// Queues a request for the UI thread and waits up to timeout_ms for its result; 0 means do not
// wait. A timeout also returns 0, so it looks the same as a handler that answered 0. Waiting on
// the UI thread itself would use up the whole timeout, since that thread does the delivery.
LRESULT platform_send_from_thread(const char* class_name, UINT message, WPARAM wparam, ULONG_PTR tag, const void* bytes,
                                  DWORD size, DWORD timeout_ms) {
    if (!class_name || (message != WM_COPYDATA && message != WM_CLOSE)) return 0;
    // Shared ownership keeps the item alive for the UI thread when the sender times out and leaves
    // first.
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

// Gives -1 without timers and 0 when one is already due. A timer with period 50 that was last
// taken 30 ms ago gives 20.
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
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Checked separately because the peek below neither delivers nor reports these requests.
        // Without it WaitMessage could sleep while a sender waits.
        if (!g_copy_data.empty()) return true;
    }
    MSG probe;
    return take_message(&probe, nullptr, 0, 0, false);
}

// Default window procedure.

LRESULT DefWindowProcA(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!is_live(w)) return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_PAINT:
        // Marks the window as painted; otherwise take_message would offer WM_PAINT for it again.
        ValidateRect(w, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 0;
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
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
        // The parent is asked first, and if it returns nonzero the child's class cursor is not
        // applied. The request climbs through all child levels this way.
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
            // Focus moves to the window only if it is not already somewhere inside it, so
            // activation does not take it away from a child control.
            if (!focus || top_level_of(focus) != w) SetFocus(w);
        }
        return 0;
    default:
        return 0;
    }
}

// Input.

void platform_input_move(int x, int y) {
    POINT p = clamp_to_clip(x, y);
    move_pointer(p);
}

void platform_input_button(int x, int y, int button, bool down) {
    if (button < 0 || button > 2) return;
    POINT p = clamp_to_clip(x, y);
    // A press at a new position is preceded by a move, so the window learns where the pointer is
    // before the button changes.
    if (p.x != g_pointer.x || p.y != g_pointer.y) move_pointer(p);
    g_pointer = p;
    int bit = 1 << button;
    if (down == ((g_buttons & bit) != 0)) return;  // a second press without a release is noise
    static const int vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // The 0 for the middle button switches off double-click detection for it.
    static const UINT doubles[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, 0};
    HWND target = pointer_target(p);
    if (down) {
        g_buttons |= bit;
        set_key(g_async_keys, vks[button], true);
        if (!target) return;
        if (!accepts_input(target)) {
            MessageBeep(0);
            return;
        }
        if (!g_capture && !g_implicit_capture) g_implicit_capture = target;
        UINT message = downs[button];
        DWORD now = GetTickCount();
        // The metric is the full width of the area, so half is allowed on each side: 4 / 2 lets
        // the second press lie up to 2 pixels away.
        int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (doubles[button] && (target->window_class->style & CS_DBLCLKS) && g_last_click.window == target &&
            g_last_click.button == button && now - g_last_click.time <= GetDoubleClickTime() &&
            std::abs(p.x - g_last_click.at.x) <= dx && std::abs(p.y - g_last_click.at.y) <= dy) {
            message = doubles[button];
            // Clearing the record makes a third quick press an ordinary one, so three clicks read
            // as down, double, down.
            g_last_click = last_click{};
        } else {
            g_last_click = last_click{target, button, now, p};
        }
        queue_input(queued_input{make_msg(target, message, mouse_keys(), client_lparam(target, p)), vks[button], true});
    } else {
        g_buttons &= ~bit;
        set_key(g_async_keys, vks[button], false);
        if (target && accepts_input(target)) {
            queue_input(queued_input{make_msg(target, ups[button], mouse_keys(), client_lparam(target, p)), vks[button], false});
        } else {
            // The key state still learns of the release.
            set_key(g_keys, vks[button], false);
        }
        // Comes after the release has been queued, because pointer_target needed the implicit
        // capture to find the window that saw the press.
        if (g_buttons == 0) g_implicit_capture = nullptr;
    }
}

// Unlike the other mouse messages, the wheel carries screen coordinates in lParam. The delta sits
// in the high word, so -120 is stored as 0xFF88.
void platform_input_wheel(int x, int y, int delta) {
    POINT p = clamp_to_clip(x, y);
    HWND target = pointer_target(p);
    if (!target || !accepts_input(target)) return;
    WPARAM wparam = MAKEWPARAM(static_cast<int>(mouse_keys()), delta);
    queue_input(queued_input{make_msg(target, WM_MOUSEWHEEL, wparam, MAKELPARAM(p.x, p.y))});
}

void platform_input_key(int vk, bool down, const char* text) {
    vk &= 0xFF;
    if (vk == 0) return;
    bool was_down = (g_async_keys[vk] & 0x80) != 0;
    set_key(g_async_keys, vk, down);
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target || !accepts_input(target)) {
        // No message will carry this change to g_keys, so it is applied at once. Otherwise a key
        // released while no window takes input would look held for good.
        set_key(g_keys, vk, down);
        return;
    }
    // Alt together with Ctrl does not count as a system key, so characters typed with AltGr arrive
    // through WM_KEYDOWN and WM_CHAR.
    bool alt = (g_async_keys[VK_MENU] & 0x80) != 0 && !(g_async_keys[VK_CONTROL] & 0x80);
    bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is a repeat count of 1, and bits 16 to 23 hold the virtual key where Windows
    // puts the scan code. Bit 29 means Alt, bit 30 that the key was down before, and bit 31 a
    // release. Releasing key 0x41 without Alt gives 0xC0410001.
    LPARAM lparam = 1 | (static_cast<LPARAM>(vk & 0xFF) << 16);
    if (alt) lparam |= 1L << 29;
    if (was_down) lparam |= 1L << 30;
    if (!down) lparam |= (1L << 30) | static_cast<LPARAM>(0x80000000UL);
    // The cast through int32_t sign-extends bit 31, so a release is negative in a 64-bit LPARAM
    // too.
    queued_input q{make_msg(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<int32_t>(lparam))), vk, down};
    if (down && text) utf8_copy_bounded(q.msg.platform_text, text, sizeof q.msg.platform_text);
    queue_input(q);
}

// For text that comes without a key press. It is queued as input, one WM_CHAR per byte, and so
// keeps its order relative to surrounding keys. One invalid sequence rejects the whole string.
void platform_input_text(const char* utf8) {
    if (!utf8) return;
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target || !accepts_input(target)) return;
    size_t n = std::strlen(utf8);
    // Invalid bytes never reach the program as characters.
    if (!utf8_is_valid(utf8, n)) return;
    for (size_t i = 0; i < n; ++i) {
        queue_input(queued_input{make_msg(target, WM_CHAR, static_cast<unsigned char>(utf8[i]), 1)});
    }
}

// The drop goes to the nearest window at or above the point that accepts files, so a child control
// need not register itself.
void platform_input_drop(int x, int y, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    POINT p{x, y};
    HWND target = window_from_point(p);
    while (target && !target->accepts_files) target = (target->style & WS_CHILD) ? target->parent : nullptr;
    if (!target || !accepts_input(target)) return;
    auto* drop = new platform_drop;
    drop->paths = paths;
    drop->point = p;
    ScreenToClient(target, &drop->point);
    g_drops.insert(drop);
    queue_input(queued_input{make_msg(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)});
}

// Pen samples have their own lock and bypass the message queue. At most 256 are kept and the
// oldest go first, so a program that does not read them cannot make the queue grow without limit.
void platform_input_pen(int x, int y, float pressure, bool eraser, bool down) {
    platform_pen_sample s{x, y, std::clamp(pressure, 0.0f, 1.0f), eraser, down, GetTickCount()};
    std::lock_guard<std::mutex> hold(g_pen_lock);
    g_pen_latest = s;
    g_pen_seen = true;
    g_pen_queue.push_back(s);
    while (g_pen_queue.size() > 256) g_pen_queue.pop_front();
}

// Phase 0 starts a contact, 1 moves it and 2 ends it. An unknown id is treated as a start whatever
// phase it reports, except an end, which is dropped.
void platform_input_touch(DWORD id, int x, int y, int phase) {
    auto it = std::find_if(g_touches.begin(), g_touches.end(), [&](const platform_touch_point& t) { return t.id == id; });
    platform_touch_point point{id, x, y, std::clamp(phase, 0, 2)};
    if (it == g_touches.end()) {
        if (phase == 2) return;
        point.phase = 0;
        g_touches.push_back(point);
    } else {
        *it = point;
    }
    HWND top = top_level_of(window_from_point(POINT{x, y}));
    if (g_touch_listener) g_touch_listener(top, point);
    // The ended point is removed after the listener has run, so the listener can still find it
    // through platform_touch_points. The search is repeated by id because the earlier iterator may
    // no longer be valid.
    if (point.phase == 2) {
        g_touches.erase(std::remove_if(g_touches.begin(), g_touches.end(), [&](const platform_touch_point& t) { return t.id == id; }),
                        g_touches.end());
    }
}

void platform_input_app_active(bool active) { set_app_active(active); }

void platform_input_display_change() {
    platform_backend* b = platform_current_backend();
    if (!b) return;
    SIZE s = b->screen_size();
    // Collected first because a WM_DISPLAYCHANGE handler may create or destroy windows and so
    // change the list being walked.
    std::vector<HWND> tops;
    for (HWND w : windows()) {
        if (!(w->style & WS_CHILD)) tops.push_back(w);
    }
    for (HWND w : tops) SendMessageA(w, WM_DISPLAYCHANGE, static_cast<WPARAM>(b->screen_depth()), MAKELPARAM(s.cx, s.cy));
}

// Keys, pointer and cursor.

SHORT GetKeyState(int vk) {
    BYTE k = g_keys[vk & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) { return (g_async_keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0; }

// A null or dead window leaves the current capture in place; ReleaseCapture is the way to drop it.
HWND SetCapture(HWND w) {
    HWND old = g_capture;
    if (is_live(w)) g_capture = w;
    return old;
}

// Drops only the explicit capture. An implicit one from a held button lasts until the buttons are
// up.
BOOL ReleaseCapture() {
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture() { return is_live(g_capture) ? g_capture : (is_live(g_implicit_capture) ? g_implicit_capture : nullptr); }

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(POINT* p) {
    if (!p) return FALSE;
    *p = g_pointer;
    return TRUE;
}

// Queues a WM_MOUSEMOVE as real movement does, and the clip rectangle applies to the new position.
BOOL SetCursorPos(int x, int y) {
    POINT p = clamp_to_clip(x, y);
    if (platform_backend* b = platform_current_backend()) b->warp_pointer(p);
    move_pointer(p);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    platform_backend* b = platform_current_backend();
    SIZE screen = b ? b->screen_size() : SIZE{0, 0};
    RECT whole{0, 0, screen.cx, screen.cy};
    // A rectangle equal to the whole screen counts as no clip. The width test matters without a
    // backend, where the screen is 0 by 0 and an all-zero rectangle would otherwise pass as the
    // whole screen.
    if (!rect || (EqualRect(rect, &whole) && screen.cx > 0)) {
        g_clipped = false;
        if (b) b->confine_pointer(nullptr);
        return TRUE;
    }
    if (IsRectEmpty(rect)) return FALSE;
    g_clipped = true;
    g_clip = *rect;
    if (b) b->confine_pointer(rect);
    POINT inside = clamp_to_clip(g_pointer.x, g_pointer.y);
    // The pointer is pulled inside at once, so it does not stay outside the new bounds until the
    // next movement.
    if (inside.x != g_pointer.x || inside.y != g_pointer.y) SetCursorPos(inside.x, inside.y);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    platform_backend* b = platform_current_backend();
    SIZE screen = b ? b->screen_size() : SIZE{0, 0};
    *rect = g_clipped ? g_clip : RECT{0, 0, screen.cx, screen.cy};
    return TRUE;
}

// Stock ids arrive as small integers cast to a pointer. Results point into a static table, so they
// need no release.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
    if (!instance && IS_INTRESOURCE(name)) {
        for (auto& c : g_stock_cursors) {
            if (c.stock_id == static_cast<int>(reinterpret_cast<uintptr_t>(name))) return &c;
        }
        return nullptr;
    }
    // The program's own cursor resources are drawn by the program; the arrow stands in.
    return &g_stock_cursors[0];
}

HICON LoadIconA(HINSTANCE, const char*) { return &g_stock_icon; }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    if (old != cursor) show_cursor_state();
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

int ShowCursor(BOOL show) {
    g_cursor_count += show ? 1 : -1;
    // The backend hears only of crossings between -1 and 0. After two hides the count is -2; the
    // first show gives -1 and changes nothing, the second gives 0 and brings the cursor back.
    if ((show && g_cursor_count == 0) || (!show && g_cursor_count == -1)) show_cursor_state();
    return g_cursor_count;
}

BOOL CreateCaret(HWND w, HBITMAP, int width, int height) {
    if (!is_live(w)) return FALSE;
    g_caret_window = w;
    g_caret = RECT{0, 0, std::max(width, 1), std::max(height, 1)};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!g_caret_window) return FALSE;
    // Moves by the difference from the current corner, which keeps the caret's width and height.
    OffsetRect(&g_caret, x - g_caret.left, y - g_caret.top);
    caret_changed();
    return TRUE;
}

BOOL ShowCaret(HWND) { return g_caret_window ? TRUE : FALSE; }
BOOL HideCaret(HWND) { return g_caret_window ? TRUE : FALSE; }
BOOL DestroyCaret() {
    g_caret_window = nullptr;
    return TRUE;
}

void DragAcceptFiles(HWND w, BOOL accept) {
    if (!is_live(w)) return;
    w->accepts_files = accept != FALSE;
    if (accept) {
        w->ex_style |= WS_EX_ACCEPTFILES;
    } else {
        w->ex_style &= ~WS_EX_ACCEPTFILES;
    }
}

// Index 0xFFFFFFFF asks for the number of files, and a null buffer for the path length in bytes
// without the terminator.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!g_drops.count(drop)) return 0;
    if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[index];
    if (!buffer) return static_cast<UINT>(path.size());
    if (size == 0) return 0;
    return static_cast<UINT>(utf8_copy_bounded(buffer, path.c_str(), size));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    if (!g_drops.count(drop) || !point) return FALSE;
    *point = drop->point;
    return TRUE;
}

void DragFinish(HDROP drop) {
    // The erase count guards the delete, so finishing the same handle twice frees it once.
    if (g_drops.erase(drop)) delete drop;
}

int GetSystemMetrics(int index) {
    platform_backend* b = platform_current_backend();
    SIZE screen = b ? b->screen_size() : SIZE{1024, 768};
    switch (index) {
    case SM_CXSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
        return screen.cy;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_DIGITIZER:
        return platform_touch_capacity() > 0 ? 0xC1 : 0;
    case SM_MAXIMUMTOUCHES:
        return platform_touch_capacity();
    default:
        return 0;
    }
}

BOOL MessageBeep(UINT) { return TRUE; }

// Handles are built from the backend's layout index, shifted left by 16 and added to a fixed base:
// index 0 is 0x04090409 and index 1 is 0x040A0409. A count of 0 or a null array returns the number
// available, which is at least 1.
int GetKeyboardLayoutList(int count, HKL* layouts) {
    platform_backend* b = platform_current_backend();
    int n = b ? std::max(1, b->keyboard_layout_count()) : 1;
    if (count == 0 || !layouts) return n;
    int filled = std::min(count, n);
    for (int i = 0; i < filled; ++i) layouts[i] = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409u + (static_cast<uintptr_t>(i) << 16)));
    return filled;
}

HKL GetKeyboardLayout(DWORD) {
    platform_backend* b = platform_current_backend();
    int i = b ? b->keyboard_layout_active() : 0;
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409u + (static_cast<uintptr_t>(i) << 16)));
}

HKL ActivateKeyboardLayout(HKL layout, UINT) {
    HKL old = GetKeyboardLayout(0);
    uintptr_t v = reinterpret_cast<uintptr_t>(layout);
    if (v < 0x04090409u) return nullptr;
    // Reverses the handle arithmetic: 0x040A0409 minus the base is 0x10000, which shifts down to
    // index 1.
    int index = static_cast<int>((v - 0x04090409u) >> 16);
    platform_backend* b = platform_current_backend();
    if (!b || index >= std::max(1, b->keyboard_layout_count())) return nullptr;
    b->activate_keyboard_layout(index);
    return old;
}

// Reports whether a pen sample has ever arrived. platform_reset_queue does not clear this.
bool platform_pen_present(char* name, size_t size) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    if (name && size) utf8_copy_bounded(name, g_pen_seen ? "pen" : "", size);
    return g_pen_seen;
}

bool platform_pen_latest(platform_pen_sample* sample) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    if (!g_pen_seen || !sample) return false;
    *sample = g_pen_latest;
    return true;
}

// Hands out the oldest samples first and removes them, while platform_pen_latest leaves the queue
// as it is. A null array takes nothing.
size_t platform_pen_take(platform_pen_sample* samples, size_t count) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    size_t n = 0;
    while (samples && n < count && !g_pen_queue.empty()) {
        samples[n++] = g_pen_queue.front();
        g_pen_queue.pop_front();
    }
    return n;
}

// With a null array it returns the number of current contacts, so a caller can size its buffer
// first.
size_t platform_touch_points(platform_touch_point* points, size_t count) {
    size_t n = std::min(count, g_touches.size());
    for (size_t i = 0; points && i < n; ++i) points[i] = g_touches[i];
    return points ? n : g_touches.size();
}

void platform_set_touch_listener(platform_touch_listener listener) { g_touch_listener = listener; }

namespace {
int g_touch_capacity = 0;
}

int platform_touch_capacity() { return g_touch_capacity; }
void platform_set_touch_capacity(int points) { g_touch_capacity = std::max(points, 0); }

// Returns queues, timers, keys, buttons and capture to their starting state. The quit flag is
// cleared too, or the next message loop would end as soon as its queue was empty.
void platform_reset_queue() {
    platform_internal::finish_listening();
    std::lock_guard<std::mutex> hold(g_lock);
    g_posted.clear();
    g_copy_data.clear();
    g_input.clear();
    g_quit = false;
    g_timers.clear();
    std::memset(g_keys, 0, sizeof g_keys);
    std::memset(g_async_keys, 0, sizeof g_async_keys);
    g_buttons = 0;
    g_capture = g_implicit_capture = nullptr;
    g_clipped = false;
    g_last_click = last_click{};
    g_cursor_count = 0;
    g_cursor = &g_stock_cursors[0];
}
