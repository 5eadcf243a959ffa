/*
 * Turns raw input from the backends into window messages and keeps the state that the query
 * functions read. Pointer and key events update the current state at once, pick a window by
 * capture, position or focus, and are queued; input_taken later brings the message-time key state
 * up to date as each message is taken. Pen samples and touch points bypass the queue and are kept
 * in lists of their own. The pen data has a lock, while the rest of the state here has none.
 */
#include "platform/window/win_input.h"

#include "platform/backends/backend.h"
#include "platform/system/win_time.h"
#include "platform/utf8_text.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>

// Input routing and the state that input leaves behind: keys, pointer, capture, confinement,
// double clicks, cursor, caret, drops, pen and touch samples, screen metrics and layouts.

using namespace platform_internal;

namespace {

// Keys: the state as of the last taken message, and now.
BYTE g_keys[256];
// In both tables bit 0x80 means down and bit 0x01 is the toggle that flips with each new press.
BYTE g_async_keys[256];

// Pointer.
POINT g_pointer{0, 0};
// Set by SetCapture; it goes before the implicit capture.
HWND g_capture = nullptr;
// The window that took the first button press, kept until all buttons are up, so that a drag
// leaving the window still reports to it.
HWND g_implicit_capture = nullptr;
int g_buttons = 0; // bit 0 left, 1 right, 2 middle
bool g_clipped = false;
// Right and bottom lie outside the allowed area.
RECT g_clip{0, 0, 0, 0};
// The previous press, against which the next one is tested for a double click. Button -1 matches
// none.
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
// The cursor shows while this is zero or more.
int g_cursor_count = 0;
HWND g_caret_window = nullptr;
RECT g_caret{0, 0, 0, 0};

// Owns the drops handed to the program. A handle is looked up here before it is read through.
std::set<HDROP> g_drops;

// Pen and touch samples.
std::mutex g_pen_lock;
std::deque<platform_pen_sample> g_pen_queue;
platform_pen_sample g_pen_latest{};
bool g_pen_seen = false;
std::string g_pen_name; // the device's name, when the backend knows it
// The fingers now down, in the order they went down.
std::vector<platform_touch_point> g_touches;
platform_touch_listener g_touch_listener = nullptr;


// Reads the current state, not the message-time one, as the message being built describes this
// moment.
WPARAM mouse_keys() {
    WPARAM k = 0;
    if (g_buttons & 1) k |= MK_LBUTTON;
    if (g_buttons & 2) k |= MK_RBUTTON;
    if (g_buttons & 4) k |= MK_MBUTTON;
    if (g_async_keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (g_async_keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

void set_key(BYTE* keys, int vk, bool down) {
    vk &= 0xFF;
    if (down) {
        // Only a change from up to down flips the toggle, so auto-repeat leaves it alone: press,
        // release, press goes 0x81, 0x01, 0x80.
        if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= static_cast<BYTE>(~0x80);
    }
    // Keep the generic and the left/right codes in step.
    auto pair = [&](int generic, int left, int right) {
        // The generic key is down while either side is, so letting go of right Shift with left
        // Shift held keeps VK_SHIFT down.
        if (vk == left || vk == right) {
            bool any = (keys[left] & 0x80) || (keys[right] & 0x80);
            keys[generic] = static_cast<BYTE>((keys[generic] & 0x01) | (any ? 0x80 : 0));
        } else if (vk == generic) {
            // A generic code does not tell the side, so it is recorded as the left key and the
            // right one is cleared.
            keys[left] = static_cast<BYTE>((keys[left] & 0x01) | (down ? 0x80 : 0));
            keys[right] &= static_cast<BYTE>(~0x80);
        }
    };
    pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    pair(VK_MENU, VK_LMENU, VK_RMENU);
}

// Stamps the time and pointer position of queueing, so callers that move the pointer must set
// g_pointer first.
MSG make_msg(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{w, message, wparam, lparam, GetTickCount(), g_pointer, {}};
    return m;
}

LPARAM client_lparam(HWND w, POINT screen) {
    POINT p = screen;
    ScreenToClient(w, &p);
    return MAKELPARAM(p.x, p.y);
}

// A captured window gets the pointer wherever it is. A capture whose window has died is passed
// over.
HWND pointer_target(POINT screen) {
    if (is_live(g_capture)) return g_capture;
    if (is_live(g_implicit_capture)) return g_implicit_capture;
    return window_from_point(screen);
}

// A disabled parent blocks its children. The walk ends at the first window that is not a child,
// which is tested as well.
bool accepts_input(HWND w) {
    for (HWND p = w; p; p = (p->style & WS_CHILD) ? p->parent : nullptr) {
        if (!is_enabled(p)) return false;
    }
    return true;
}

// With right at 100 the largest x is 99. The clamp needs a rectangle that is not empty, which
// ClipCursor makes sure of.
POINT clamp_to_clip(int x, int y) {
    if (!g_clipped) return POINT{x, y};
    return POINT{std::clamp<LONG>(x, g_clip.left, g_clip.right - 1), std::clamp<LONG>(y, g_clip.top, g_clip.bottom - 1)};
}

void move_pointer(POINT p) {
    // Recorded before the target is tested, so GetCursorPos is right even when no window takes the
    // move.
    g_pointer = p;
    HWND target = pointer_target(p);
    if (!target || !accepts_input(target)) return;
    queue_input(queued_input{make_msg(target, WM_MOUSEMOVE, mouse_keys(), client_lparam(target, p))});
}

int stock_of(HCURSOR c) { return c ? c->stock_id : 0; }

void show_cursor_state() {
    // Shape 0 stands for no cursor, both for a null cursor and for a count below zero.
    if (platform_backend* b = platform_current_backend())
        b->set_cursor_shape(g_cursor_count >= 0 ? stock_of(g_cursor) : 0);
}

} // namespace

namespace platform_internal {

POINT pointer_position() { return g_pointer; }

// Until this runs for a key message, GetKeyState still gives the older state, so a handler sees
// the keys as they were at its message and not as they are now.
void input_taken(const queued_input& taken) {
    if (taken.vk) set_key(g_keys, taken.vk, taken.vk_down);
    UINT m = taken.msg.message;
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
        click_activate(taken.msg.hwnd);
    }
    // The window may have been destroyed while the message waited.
    if (m == WM_MOUSEMOVE && is_live(taken.msg.hwnd)) {
        SendMessageA(taken.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(taken.msg.hwnd),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
}

void discard_drop(HDROP drop) {
    // Erase tells whether the drop was still listed, so one already finished is not deleted twice.
    if (g_drops.erase(drop)) delete drop;
}

// Drops the pointers kept to a window that goes away. The last click is compared by address alone,
// so a new window at the same address could otherwise complete a double click.
void forget_input(HWND w) {
    if (g_capture == w) g_capture = nullptr;
    if (g_implicit_capture == w) g_implicit_capture = nullptr;
    if (g_caret_window == w) g_caret_window = nullptr;
    if (g_last_click.window == w) g_last_click = last_click{};
}

// Clears keys, buttons, captures, confinement and cursor; the pointer position, caret, drops, pen
// and touch data stay.
void reset_input() {
    std::memset(g_keys, 0, sizeof g_keys);
    std::memset(g_async_keys, 0, sizeof g_async_keys);
    g_buttons = 0;
    g_capture = g_implicit_capture = nullptr;
    g_clipped = false;
    g_last_click = last_click{};
    g_cursor_count = 0;
    g_cursor = &g_stock_cursors[0];
}

void caret_changed() {
    platform_backend* b = platform_current_backend();
    // The backend hears of the caret only while its window has the focus.
    if (!b || !is_live(g_caret_window) || g_caret_window != GetFocus()) return;
    POINT o{0, 0};
    ClientToScreen(g_caret_window, &o);
    RECT r = g_caret;
    OffsetRect(&r, o.x, o.y);
    b->set_caret_rect(r);
}

} // namespace platform_internal

// Input.

void platform_input_move(int x, int y) {
    POINT p = clamp_to_clip(x, y);
    move_pointer(p);
}

void platform_input_button(int x, int y, int button, bool down) {
    if (button < 0 || button > 2) return;
    POINT p = clamp_to_clip(x, y);
    // A press at a new place is preceded by a move, so the window sees the pointer arrive before
    // the button.
    if (p.x != g_pointer.x || p.y != g_pointer.y) move_pointer(p);
    g_pointer = p;
    int bit = 1 << button;
    if (down == ((g_buttons & bit) != 0)) return; // a second press without a release is noise
    static const int vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // The zero means the middle button gives no double click, just two presses.
    static const UINT doubles[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, 0};
    // Picked before the implicit capture is set or cleared, so a release goes to the window that
    // got the press.
    HWND target = pointer_target(p);
    if (down) {
        g_buttons |= bit;
        set_key(g_async_keys, vks[button], true);
        if (!target) return;
        // The press is noted in the current state, but a disabled window gets neither a message
        // nor the capture.
        if (!accepts_input(target)) {
            MessageBeep(0);
            return;
        }
        // A second button pressed during a drag finds this set and goes to the same window.
        if (!g_capture && !g_implicit_capture) g_implicit_capture = target;
        UINT message = downs[button];
        DWORD now = GetTickCount();
        // The metric is the width of the whole area, 4, so the second press may be up to 2 pixels
        // away on either side.
        int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The unsigned subtraction stays right when the tick count wraps around between the two
        // presses.
        if (doubles[button] && (target->window_class->style & CS_DBLCLKS) && g_last_click.window == target &&
            g_last_click.button == button && now - g_last_click.time <= GetDoubleClickTime() &&
            std::abs(p.x - g_last_click.at.x) <= dx && std::abs(p.y - g_last_click.at.y) <= dy) {
            message = doubles[button];
            // Forgetting the click makes a third quick press a plain one that can start a new
            // pair.
            g_last_click = last_click{};
        } else {
            g_last_click = last_click{target, button, now, p};
        }
        queue_input(queued_input{make_msg(target, message, mouse_keys(), client_lparam(target, p)), vks[button], true});
    } else {
        g_buttons &= ~bit;
        set_key(g_async_keys, vks[button], false);
        if (target && accepts_input(target)) {
            queue_input(queued_input{make_msg(target, ups[button], mouse_keys(), client_lparam(target, p)), vks[button],
                                     false});
        } else {
            // The key state still learns of the release.
            set_key(g_keys, vks[button], false);
        }
        // Only the last button to come up ends the capture, as the others may still be dragging.
        if (g_buttons == 0) g_implicit_capture = nullptr;
    }
}

void platform_input_wheel(int x, int y, int delta) {
    POINT p = clamp_to_clip(x, y);
    HWND target = pointer_target(p);
    if (!target || !accepts_input(target)) return;
    WPARAM wparam = MAKEWPARAM(static_cast<int>(mouse_keys()), delta);
    // Wheel messages carry screen coordinates, unlike the other pointer messages, which go through
    // client_lparam.
    queue_input(queued_input{make_msg(target, WM_MOUSEWHEEL, wparam, MAKELPARAM(p.x, p.y))});
}

void platform_input_key(int vk, bool down, const char* text) {
    vk &= 0xFF;
    if (vk == 0) return;
    // Read before the state changes, as it tells a repeat from a first press.
    bool was_down = (g_async_keys[vk] & 0x80) != 0;
    set_key(g_async_keys, vk, down);
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target || !accepts_input(target)) {
        // No message will carry this key, so the message-time table is updated here; otherwise a
        // key released now would stay down in it.
        set_key(g_keys, vk, down);
        return;
    }
    // Alt together with Ctrl does not count, as on layouts where AltGr arrives as both and has to
    // type characters.
    bool alt = (g_async_keys[VK_MENU] & 0x80) != 0 && !(g_async_keys[VK_CONTROL] & 0x80);
    // VK_MENU is tested by itself because at its own release the Alt state is already up.
    bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is a repeat count of 1, and the key code fills the place of the scan code.
    // Pressing A (0x41) gives 0x00410001 and releasing it 0xC0410001.
    LPARAM lparam = 1 | (static_cast<LPARAM>(vk & 0xFF) << 16);
    if (alt) lparam |= 1L << 29;
    if (was_down) lparam |= 1L << 30;
    if (!down) lparam |= (1L << 30) | static_cast<LPARAM>(0x80000000UL);
    // Going through int32_t carries bit 31 into the sign, so a release is negative however wide
    // LPARAM is.
    queued_input q{make_msg(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<int32_t>(lparam))),
                   vk, down};
    if (down && text) utf8_copy_bounded(q.msg.platform_text, text, sizeof q.msg.platform_text);
    queue_input(q);
}

void platform_input_text(const char* utf8) {
    if (!utf8) return;
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target || !accepts_input(target)) return;
    size_t n = std::strlen(utf8);
    // Invalid bytes never reach the program as characters.
    if (!utf8_is_valid(utf8, n)) return;
    // Each byte becomes a WM_CHAR of its own: "é" arrives as 0xC3 and then 0xA9. The unsigned cast
    // keeps such bytes from turning negative.
    for (size_t i = 0; i < n; ++i) {
        queue_input(queued_input{make_msg(target, WM_CHAR, static_cast<unsigned char>(utf8[i]), 1)});
    }
}

void platform_input_drop(int x, int y, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    POINT p{x, y};
    // Capture plays no part here; the files go to the window under the pointer, or to its nearest
    // parent that accepts files.
    HWND target = window_from_point(p);
    while (target && !target->accepts_files) target = (target->style & WS_CHILD) ? target->parent : nullptr;
    if (!target || !accepts_input(target)) return;
    auto* drop = new platform_drop;
    drop->paths = paths;
    drop->point = p;
    ScreenToClient(target, &drop->point);
    // From here the list owns the drop, until DragFinish or discard_drop removes it; wParam
    // carries its address as the handle.
    g_drops.insert(drop);
    queue_input(queued_input{make_msg(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)});
}

void platform_input_pen(int x, int y, float pressure, bool eraser, bool down) {
    platform_pen_sample s{x, y, std::clamp(pressure, 0.0f, 1.0f), eraser, down, GetTickCount()};
    std::lock_guard<std::mutex> hold(g_pen_lock);
    // Kept apart from the queue, so platform_pen_latest still answers after platform_pen_take has
    // emptied it.
    g_pen_latest = s;
    g_pen_seen = true;
    // Past 256 waiting samples the oldest are dropped, so a program that never takes them does not
    // make the queue grow.
    g_pen_queue.push_back(s);
    while (g_pen_queue.size() > 256) g_pen_queue.pop_front();
}

void platform_input_pen_device(const char* name) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    // A named device counts as present before its first sample.
    g_pen_seen = true;
    g_pen_name = name && name[0] ? name : "pen";
}

void platform_input_touch(DWORD id, int x, int y, int phase) {
    auto it = std::find_if(g_touches.begin(), g_touches.end(),
                           [&](const platform_touch_point& t) { return t.id == id; });
    platform_touch_point point{id, x, y, std::clamp(phase, 0, 2)};
    if (it == g_touches.end()) {
        if (phase == 2) return;
        // A finger not seen before starts with phase 0 even if it was reported as moving, so the
        // listener gets a beginning for each finger. A lift of an unknown finger is ignored.
        point.phase = 0;
        g_touches.push_back(point);
    } else {
        *it = point;
    }
    HWND top = top_level_of(window_from_point(POINT{x, y}));
    // Called while a lifted finger is still listed, with phase 2; the listener counts on that.
    if (g_touch_listener) g_touch_listener(top, point);
    // Searches by id again, since adding the point or the listener's own work may have made the
    // earlier iterator invalid.
    if (point.phase == 2) {
        g_touches.erase(std::remove_if(g_touches.begin(), g_touches.end(),
                                       [&](const platform_touch_point& t) { return t.id == id; }),
                        g_touches.end());
    }
}

void platform_input_app_active(bool active) { set_app_active(active); }

// Brings the recorded state in line with what is really held. Keys that came up unseen get an
// ordinary release message, while keys held without a press are only recorded.
void platform_input_resync(const bool held[256], int buttons) {
    // The left and right codes follow their generic key; the buttons have their own bits.
    auto own_key = [](int vk) {
        return vk != VK_LBUTTON && vk != VK_RBUTTON && vk != VK_MBUTTON && (vk < VK_LSHIFT || vk > VK_RMENU);
    };
    for (int vk = 1; vk < 256; ++vk) {
        if (!own_key(vk)) continue;
        const bool down = (g_async_keys[vk] & 0x80) != 0;
        if (down && !held[vk]) {
            platform_input_key(vk, false, "");
        } else if (!down && held[vk]) {
            // Held without a press: the toggle (Caps Lock and the like) stays as it was.
            for (BYTE* keys : {g_keys, g_async_keys}) {
                const BYTE toggle = keys[vk] & 0x01;
                set_key(keys, vk, true);
                // Puts back the toggle that set_key has just flipped.
                keys[vk] = static_cast<BYTE>((keys[vk] & ~0x01) | toggle);
            }
        }
    }
    for (int button = 0; button < 3; ++button) {
        // Buttons are only ever released here; one held without a seen press is not made up.
        if ((g_buttons & (1 << button)) && !(buttons & (1 << button))) {
            platform_input_button(g_pointer.x, g_pointer.y, button, false);
        }
    }
}

// Releases everything, as the real releases may go to another program and leave keys stuck down.
void platform_input_focus_lost() {
    const bool none[256] = {};
    platform_input_resync(none, 0);
}

void platform_input_display_change() {
    platform_backend* b = platform_current_backend();
    if (!b) return;
    SIZE s = b->screen_size();
    // Gathered before sending, because a handler may create or destroy windows and so change the
    // list during the walk.
    std::vector<HWND> tops;
    for (HWND w : windows()) {
        if (!(w->style & WS_CHILD)) tops.push_back(w);
    }
    for (HWND w : tops)
        SendMessageA(w, WM_DISPLAYCHANGE, static_cast<WPARAM>(b->screen_depth()), MAKELPARAM(s.cx, s.cy));
}

// Keys, pointer and cursor.

SHORT GetKeyState(int vk) {
    BYTE k = g_keys[vk & 0xFF];
    // The high bit means down and the low bit toggled: Caps Lock switched on and let go gives 1.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) { return (g_async_keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0; }

HWND SetCapture(HWND w) {
    HWND old = g_capture;
    // A null or dead window leaves the capture as it was.
    if (is_live(w)) g_capture = w;
    return old;
}

BOOL ReleaseCapture() {
    // The implicit capture stays, so a pressed button goes on reporting to its window, and
    // GetCapture still names it.
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return is_live(g_capture) ? g_capture : (is_live(g_implicit_capture) ? g_implicit_capture : nullptr);
}

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(POINT* p) {
    if (!p) return FALSE;
    *p = g_pointer;
    return TRUE;
}

// Also queues a move message, just as if the user had moved the pointer.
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
    // The width test matters without a backend: the screen is then an empty rectangle, and an
    // empty request must be refused below instead of lifting the confinement.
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
    // A pointer outside the new area is brought to the nearest point inside at once.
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

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
    // The name is then a number held in a pointer and is matched with the stock ids; an unknown
    // one gives null.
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
    // The backend is told only on the step between -1 and 0, so two hides need two shows before
    // the cursor returns.
    if ((show && g_cursor_count == 0) || (!show && g_cursor_count == -1)) show_cursor_state();
    return g_cursor_count;
}

BOOL CreateCaret(HWND w, HBITMAP, int width, int height) {
    if (!is_live(w)) return FALSE;
    g_caret_window = w;
    // At least one pixel each way. The caret rests at the client origin, and the backend is not
    // told of it until SetCaretPos.
    g_caret = RECT{0, 0, std::max(width, 1), std::max(height, 1)};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!g_caret_window) return FALSE;
    OffsetRect(&g_caret, x - g_caret.left, y - g_caret.top);
    caret_changed();
    return TRUE;
}

// No visibility is kept; both this and HideCaret just tell whether a caret exists.
BOOL ShowCaret(HWND) { return g_caret_window ? TRUE : FALSE; }
BOOL HideCaret(HWND) { return g_caret_window ? TRUE : FALSE; }
BOOL DestroyCaret() {
    g_caret_window = nullptr;
    return TRUE;
}

void DragAcceptFiles(HWND w, BOOL accept) {
    if (!is_live(w)) return;
    // This flag is what platform_input_drop tests; the style bit is kept in step with it.
    w->accepts_files = accept != FALSE;
    if (accept) {
        w->ex_style |= WS_EX_ACCEPTFILES;
    } else {
        w->ex_style &= ~WS_EX_ACCEPTFILES;
    }
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!g_drops.count(drop)) return 0;
    // This index asks for the number of files. A null buffer further down asks for the length of a
    // path without its terminator.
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
    if (g_drops.erase(drop)) delete drop;
}

int GetSystemMetrics(int index) {
    platform_backend* b = platform_current_backend();
    // Without a backend the screen counts as 1024 by 768.
    SIZE screen = b ? b->screen_size() : SIZE{1024, 768};
    switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_DIGITIZER: return platform_touch_capacity() > 0 ? 0xC1 : 0;
    case SM_MAXIMUMTOUCHES: return platform_touch_capacity();
    default: return 0;
    }
}

BOOL MessageBeep(UINT) { return TRUE; }

int GetKeyboardLayoutList(int count, HKL* layouts) {
    platform_backend* b = platform_current_backend();
    int n = b ? std::max(1, b->keyboard_layout_count()) : 1;
    // A count of zero, or no array, asks how many layouts there are.
    if (count == 0 || !layouts) return n;
    int filled = std::min(count, n);
    for (int i = 0; i < filled; ++i)
        layouts[i] = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409u + (static_cast<uintptr_t>(i) << 16)));
    return filled;
}

HKL GetKeyboardLayout(DWORD) {
    platform_backend* b = platform_current_backend();
    int i = b ? b->keyboard_layout_active() : 0;
    // The index is added to the high word: layout 0 is 0x04090409 and layout 1 is 0x040A0409.
    // ActivateKeyboardLayout takes it apart again.
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409u + (static_cast<uintptr_t>(i) << 16)));
}

HKL ActivateKeyboardLayout(HKL layout, UINT) {
    HKL old = GetKeyboardLayout(0);
    uintptr_t v = reinterpret_cast<uintptr_t>(layout);
    // Refused before the subtraction, which would wrap around to a huge index.
    if (v < 0x04090409u) return nullptr;
    int index = static_cast<int>((v - 0x04090409u) >> 16);
    platform_backend* b = platform_current_backend();
    if (!b || index >= std::max(1, b->keyboard_layout_count())) return nullptr;
    b->activate_keyboard_layout(index);
    return old;
}

bool platform_pen_present(char* name, size_t size) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    // The name is written even when no pen was seen; it is then empty.
    if (name && size) utf8_copy_bounded(name, !g_pen_seen ? "" : g_pen_name.empty() ? "pen" : g_pen_name.c_str(), size);
    return g_pen_seen;
}

bool platform_pen_latest(platform_pen_sample* sample) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    if (!g_pen_seen || !sample) return false;
    *sample = g_pen_latest;
    return true;
}

// Hands out the oldest samples first and removes them, so each is taken once. A null array takes
// none.
size_t platform_pen_take(platform_pen_sample* samples, size_t count) {
    std::lock_guard<std::mutex> hold(g_pen_lock);
    size_t n = 0;
    while (samples && n < count && !g_pen_queue.empty()) {
        samples[n++] = g_pen_queue.front();
        g_pen_queue.pop_front();
    }
    return n;
}

size_t platform_touch_points(platform_touch_point* points, size_t count) {
    size_t n = std::min(count, g_touches.size());
    for (size_t i = 0; points && i < n; ++i) points[i] = g_touches[i];
    // With a null array the result is the number of fingers, otherwise the number copied.
    return points ? n : g_touches.size();
}

void platform_set_touch_listener(platform_touch_listener listener) { g_touch_listener = listener; }

namespace {
int g_touch_capacity = 0;
}

int platform_touch_capacity() { return g_touch_capacity; }
// GetSystemMetrics reports a touch digitizer once this is above zero; a negative count is held at
// zero.
void platform_set_touch_capacity(int points) { g_touch_capacity = std::max(points, 0); }
