/*
 * Keeps the tables of window classes and windows and implements creation, destruction, geometry,
 * visibility, focus, activation and invalid areas on them. Changes are announced through
 * SendMessageA, which runs the window procedure before it returns; that procedure may destroy
 * windows or move the focus, so handles, g_focus and g_active are checked again after such calls
 * in several places. A child's rectangle is relative to its parent's client area, a top-level
 * window's is in screen coordinates. InvalidateRect only records an area, which the message queue
 * or paint_now later turns into WM_PAINT. The tables have no lock.
 */
#include "platform/window/win_window.h"

#include "platform/backends/backend.h"
#include "platform/utf8_text.h"
#include "platform/window/win_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

#include <strings.h>

// The window table. Handles are pointers to platform_window records; a handle is checked
// against the set of live windows before it is used, so a stale or random handle is simply
// "not a window".

namespace {

// Held by pointer so that a class keeps its address when the vector grows; each window stores a
// raw pointer to its class.
std::vector<std::unique_ptr<platform_class>> g_classes;
// There is no separate z-order: code that wants the top-most window walks this list backwards, so
// a newer window counts as above an older one.
std::vector<HWND> g_windows; // creation order
std::unordered_set<HWND> g_live;
HWND g_focus = nullptr;
HWND g_active = nullptr;
// Changes together with a WM_ACTIVATEAPP round to the top-level windows.
bool g_app_active = false;
// The window to reactivate when the program becomes active again. It may have been destroyed
// meanwhile, so it goes through is_live before use.
HWND g_last_active = nullptr;

// Class names compare without regard to case, as on Windows.
platform_class* find_class(const char* name) {
    if (!name) return nullptr;
    for (auto& c : g_classes) {
        if (strcasecmp(c->name.c_str(), name) == 0) return c.get();
    }
    return nullptr;
}

// Needs the parent as well as the style bit: SetWindowLongPtrA can set WS_CHILD on a window
// without a parent, and that window still counts as top-level here.
bool is_child(HWND w) { return (w->style & WS_CHILD) != 0 && w->parent; }

// Sends both messages whichever of the two changed. WM_MOVE carries the client origin: relative to
// the parent for a child, on the screen otherwise, so a bordered window at 100,100 reports
// 101,101.
void send_size_and_move(HWND w) {
    RECT client;
    GetClientRect(w, &client);
    SendMessageA(w, WM_SIZE, w->iconic ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    POINT origin{0, 0};
    if (is_child(w)) {
        origin = {w->rect.left, w->rect.top};
    } else {
        ClientToScreen(w, &origin);
    }
    SendMessageA(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

void tell_backend(HWND w) {
    if (is_child(w)) return;
    if (platform_backend* b = platform_current_backend()) b->window_changed(w);
}

// Only top-level windows get a picture sized here, and it matches the client area. The size test
// avoids allocating and copying a new buffer when nothing changed.
void resize_picture(HWND w) {
    if (is_child(w)) return;
    RECT client;
    GetClientRect(w, &client);
    if (client.right != w->picture.width || client.bottom != w->picture.height) {
        w->picture.resize(client.right, client.bottom);
    }
}

// The window and everything inside it, parents first.
void collect_tree(HWND w, std::vector<HWND>* out) {
    out->push_back(w);
    for (HWND c : w->children) collect_tree(c, out);
}

bool is_descendant(HWND w, HWND ancestor) {
    for (HWND p = w; p; p = p->parent) {
        if (p == ancestor) return true;
    }
    return false;
}

void activate(HWND w, WPARAM how);
void send_activate_app(bool active);

// After the active window went away or was hidden: the top-most window that can take input.
void activate_next(HWND gone);

} // namespace

// Rows are packed without padding, so a new width moves every row and they are copied one by one:
// going from 4 to 6 pixels wide, row 1 moves from index 4 to index 6. Newly exposed pixels are 0.
void platform_picture::resize(int w, int h) {
    std::vector<uint32_t> fresh(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0);
    int cw = std::min(w, width), ch = std::min(h, height);
    for (int y = 0; y < ch; ++y) {
        std::memcpy(&fresh[static_cast<size_t>(y) * w], &pixels[static_cast<size_t>(y) * width], sizeof(uint32_t) * cw);
    }
    pixels.swap(fresh);
    width = std::max(w, 0);
    height = std::max(h, 0);
}

namespace platform_internal {

const std::vector<HWND>& windows() { return g_windows; }

// Looks the pointer up without reading through it, so a freed handle may be passed. A window in
// the middle of DestroyWindow is still live until its record is erased.
bool is_live(HWND window) { return window && g_live.count(window) != 0; }

HWND top_level_of(HWND w) {
    while (w && is_child(w)) w = w->parent;
    return w;
}

// Only a top-level window loses client area to a border; WS_BORDER on a child does not change its
// client rectangle.
int border_of(HWND w) { return (!is_child(w) && (w->style & WS_BORDER)) ? 1 : 0; }

RECT client_screen_rect(HWND w) {
    RECT r{0, 0, 0, 0};
    GetClientRect(w, &r);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    OffsetRect(&r, o.x, o.y);
    return r;
}

// Where the window's client area starts inside the picture of its top-level window. The top-level
// border is left out because the picture covers the client area only.
POINT picture_offset(HWND w) {
    POINT p{0, 0};
    while (w && is_child(w)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = w->parent;
    }
    return p;
}

// A hidden or dying ancestor hides everything inside it. Owners are not consulted, so an owned
// window can be visible while its owner is hidden.
bool is_visible(HWND w) {
    for (; w; w = is_child(w) ? w->parent : nullptr) {
        if (!(w->style & WS_VISIBLE) || w->destroying) return false;
    }
    return true;
}

// Three independent causes disable a window: the flag set by EnableWindow, a nonzero modal_holds
// and the WS_DISABLED style. Parents are not looked at.
bool is_enabled(HWND w) { return w && !w->disabled && w->modal_holds == 0 && !(w->style & WS_DISABLED); }

// Picks the newest visible top-level window under the point, then descends one child level per
// pass until no child contains it. Disabled windows are found too; callers that care must check.
HWND window_from_point(POINT screen) {
    for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
        HWND w = *it;
        if (is_child(w) || !is_visible(w) || w->iconic) continue;
        if (!PtInRect(&w->rect, screen)) continue;
        // Deepest visible child under the point.
        HWND hit = w;
        for (bool found = true; found;) {
            found = false;
            // Child rectangles are shifted by the client origin of the window found so far. With a
            // bordered window at 100,100 and a child {10,10,50,50}, the origin is 101,101 and the
            // child is tested as {111,111,151,151}.
            RECT client = client_screen_rect(hit);
            for (auto c = hit->children.rbegin(); c != hit->children.rend(); ++c) {
                if (!((*c)->style & WS_VISIBLE)) continue;
                RECT cr = (*c)->rect;
                OffsetRect(&cr, client.left, client.top);
                if (PtInRect(&cr, screen)) {
                    hit = *c;
                    found = true;
                    break;
                }
            }
        }
        return hit;
    }
    return nullptr;
}

uint64_t next_serial() {
    static uint64_t serial = 0;
    return ++serial;
}

// Takes rect in the client coordinates of w and marks the overlap in each direct visible child,
// converted to that child's own coordinates. For a child at {20,20,60,60} and rect {0,0,40,40},
// the overlap {20,20,40,40} becomes {0,0,20,20}.
void invalidate_children_under(HWND w, const RECT& rect) {
    for (HWND c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        RECT cr = c->rect, hit;
        if (IntersectRect(&hit, &cr, &rect)) {
            OffsetRect(&hit, -cr.left, -cr.top);
            InvalidateRect(c, &hit, FALSE);
        }
    }
}

namespace {
void (*g_builtin_classes)() = nullptr;
} // namespace

void set_builtin_classes(void (*registrar)()) { g_builtin_classes = registrar; }

// Runs on each window creation and class query. RegisterClassA refuses a name that is already in
// the table, so registering the same classes again changes nothing.
void register_builtin_classes() {
    if (g_builtin_classes) g_builtin_classes();
}

} // namespace platform_internal

using namespace platform_internal;

// Returns 0 for missing data or a name already taken, otherwise a nonzero number; the first class
// registered gets 0xC001.
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || find_class(wc->lpszClassName)) return 0;
    auto c = std::make_unique<platform_class>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->procedure = wc->lpfnWndProc;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    g_classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc) return 0;
    WNDCLASSA plain{wc->style, wc->lpfnWndProc, wc->cbClsExtra,    wc->cbWndExtra,   wc->hInstance,
                    wc->hIcon, wc->hCursor,     wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
    return RegisterClassA(&plain);
}

// Refused while windows of the class exist, because they hold a pointer to its record.
BOOL UnregisterClassA(const char* class_name, HINSTANCE) {
    platform_class* c = find_class(class_name);
    if (!c || c->windows > 0) return FALSE;
    g_classes.erase(std::find_if(g_classes.begin(), g_classes.end(), [&](auto& p) { return p.get() == c; }));
    return TRUE;
}

// The returned name is the caller's own pointer, so it lives only as long as the caller's string.
// The extra byte counts are reported as 0.
BOOL GetClassInfoA(HINSTANCE, const char* class_name, WNDCLASSA* wc) {
    register_builtin_classes();
    platform_class* c = find_class(class_name);
    if (!c || !wc) return FALSE;
    *wc = WNDCLASSA{c->style, c->procedure, 0, 0, c->instance, c->icon, c->cursor, c->background, nullptr, class_name};
    return TRUE;
}

// The record is shared, so the new brush or cursor applies to every window of the class. Other
// indexes change nothing and return 0.
ULONG_PTR SetClassLongPtrA(HWND w, int index, LONG_PTR value) {
    if (!is_live(w)) return 0;
    platform_class* c = w->window_class;
    ULONG_PTR old = 0;
    if (index == GCLP_HBRBACKGROUND) {
        old = reinterpret_cast<ULONG_PTR>(c->background);
        c->background = reinterpret_cast<HBRUSH>(value);
    } else if (index == GCLP_HCURSOR) {
        old = reinterpret_cast<ULONG_PTR>(c->cursor);
        c->cursor = reinterpret_cast<HCURSOR>(value);
    }
    return old;
}

ULONG_PTR GetClassLongPtrA(HWND w, int index) {
    if (!is_live(w)) return 0;
    if (index == GCLP_HBRBACKGROUND) return reinterpret_cast<ULONG_PTR>(w->window_class->background);
    if (index == GCLP_HCURSOR) return reinterpret_cast<ULONG_PTR>(w->window_class->cursor);
    return 0;
}

// Builds the record, enters it in the tables, then lets the procedure accept or refuse the window
// through WM_NCCREATE and WM_CREATE. Size, position and visibility are announced only after both
// succeed. Returns null when the class is unknown, the parent is not live, a child has no parent,
// or the window does not survive its creation.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    register_builtin_classes();
    platform_class* c = find_class(class_name);
    if (!c) return nullptr;
    if (parent && !is_live(parent)) return nullptr;
    if ((style & WS_CHILD) && !parent) return nullptr;
    SIZE screen = platform_current_backend() ? platform_current_backend()->screen_size() : SIZE{1024, 768};
    // A default x replaces y too, whatever the caller passed for it. A default width likewise sets
    // the height: half the screen each way, 512 by 384 without a backend.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = screen.cx / 2;
        height = screen.cy / 2;
    }
    width = std::clamp(width, 0, 32767);
    height = std::clamp(height, 0, 32767);

    auto* w = new platform_window;
    w->serial = next_serial();
    w->window_class = c;
    w->procedure = c->procedure;
    // Created hidden even when WS_VISIBLE was asked for, so that ShowWindow at the end sees a real
    // change and sends WM_SHOWWINDOW.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->accepts_files = (ex_style & WS_EX_ACCEPTFILES) != 0;
    w->instance = instance;
    w->text = title ? title : "";
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries the control id that GetDlgItem searches for.
        w->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
        parent->children.push_back(w);
    } else {
        // A child passed as parent is replaced by its top-level window, so an owner is always
        // top-level at creation.
        w->owner = parent ? top_level_of(parent) : nullptr;
    }
    w->rect = RECT{x, y, x + width, y + height};
    c->windows++;
    // The window must be in the live set before the first message, since SendMessageA does not
    // call the procedure of a handle that is not live.
    g_windows.push_back(w);
    g_live.insert(w);
    resize_picture(w);

    CREATESTRUCTA cs{param, instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
                     title, class_name, ex_style};
    // Zero from WM_NCCREATE or -1 from WM_CREATE refuses the window. DefWindowProcA answers TRUE
    // and 0, which lets creation go on.
    if (!SendMessageA(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // The procedure may have destroyed its own window while handling WM_CREATE.
    if (!is_live(w)) return nullptr;
    send_size_and_move(w);
    tell_backend(w);
    hand_over_window_created(w);
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return is_live(w) ? w : nullptr;
}

// Destroys owned windows, then the whole child tree: focus is taken away, WM_DESTROY goes out
// parents first, WM_NCDESTROY children first, and only then are records freed. The destroying flag
// makes a nested call for the same window return FALSE instead of freeing it twice.
BOOL DestroyWindow(HWND w) {
    if (!is_live(w) || w->destroying) return FALSE;
    // Owned windows go first.
    std::vector<HWND> owned;
    // Collected first because each nested DestroyWindow removes entries from g_windows.
    for (HWND o : g_windows) {
        if (o->owner == w && !o->destroying) owned.push_back(o);
    }
    for (HWND o : owned) DestroyWindow(o);
    // A procedure of an owned window may already have destroyed this one.
    if (!is_live(w)) return TRUE;

    hand_over_window_destroyed(w);
    std::vector<HWND> tree;
    collect_tree(w, &tree);
    // Must be read before the flag below is set, since is_visible reports false for a window being
    // destroyed.
    bool was_visible = is_visible(w);
    for (HWND t : tree) t->destroying = true;
    if (g_focus && is_descendant(g_focus, w)) {
        HWND old = g_focus;
        g_focus = nullptr;
        SendMessageA(old, WM_KILLFOCUS, 0, 0);
    }
    for (HWND t : tree) {
        if (is_live(t)) SendMessageA(t, WM_DESTROY, 0, 0);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        HWND t = *it;
        if (!is_live(t)) continue;
        SendMessageA(t, WM_NCDESTROY, 0, 0);
        // Drops queued messages, input and timers for the window, so that none of them refers to
        // the record after it is freed.
        forget_window(t);
    }
    // Unlink and free, children first.
    if (is_child(w) && is_live(w->parent)) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
        // The area the child covered now belongs to the parent and has to be repainted.
        if (was_visible) InvalidateRect(w->parent, &w->rect, TRUE);
    } else if (platform_backend* b = platform_current_backend()) {
        b->window_destroyed(w);
    }
    bool was_active = g_active == w;
    // Cleared before the record is freed so that g_active does not point at a dead window; the
    // replacement is chosen once the tables no longer contain it.
    if (was_active) g_active = nullptr;
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        HWND t = *it;
        g_live.erase(t);
        g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), t), g_windows.end());
        t->window_class->windows--;
        if (t->extra_free) t->extra_free(t->extra);
        delete t;
    }
    if (was_active) activate_next(nullptr);
    return TRUE;
}

BOOL IsWindow(HWND window) { return is_live(window) ? TRUE : FALSE; }

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return procedure ? procedure(window, message, wparam, lparam) : 0;
}

// The second parameter, the window to insert after, is ignored, so no call changes the stacking
// order. Sizes are limited to 0..32767.
BOOL SetWindowPos(HWND w, HWND, int x, int y, int width, int height, UINT flags) {
    if (!is_live(w)) return FALSE;
    RECT old = w->rect;
    RECT fresh = old;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&fresh, x - old.left, y - old.top);
    if (!(flags & SWP_NOSIZE)) {
        fresh.right = fresh.left + std::clamp(width, 0, 32767);
        fresh.bottom = fresh.top + std::clamp(height, 0, 32767);
    }
    bool moved = fresh.left != old.left || fresh.top != old.top;
    bool sized = (fresh.right - fresh.left) != (old.right - old.left) ||
                 (fresh.bottom - fresh.top) != (old.bottom - old.top);
    w->rect = fresh;
    if (moved || sized) {
        resize_picture(w);
        bool visible = is_visible(w);
        if (visible && !(flags & SWP_NOREDRAW)) {
            // A moved child uncovers part of its parent, so both are repainted. A top-level window
            // that only moved keeps its picture and needs no repaint.
            if (is_child(w)) {
                InvalidateRect(w->parent, &old, TRUE);
                InvalidateRect(w, nullptr, TRUE);
            } else if (sized) {
                InvalidateRect(w, nullptr, TRUE);
            }
        }
        if (!is_child(w) && w->owner == nullptr) {
            // Owned overlays keep their place relative to nothing: they are placed in screen
            // coordinates by their code, as on Windows.
        }
        send_size_and_move(w);
        tell_backend(w);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(w, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(w, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(w, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window's own WS_VISIBLE bit was set before, not whether it could be seen
// through its parents.
BOOL ShowWindow(HWND w, int command) {
    if (!is_live(w)) return FALSE;
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    bool was_iconic = w->iconic;
    if (command == SW_SHOWMAXIMIZED && !is_child(w)) {
        // A maximised window without a frame covers the screen.
        if (platform_backend* b = platform_current_backend()) {
            SIZE s = b->screen_size();
            // Cleared before SetWindowPos because GetClientRect reports an empty area for a
            // minimised window, which would give it an empty picture. was_iconic was saved above,
            // so the change is still announced below.
            w->iconic = false;
            SetWindowPos(w, nullptr, 0, 0, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        w->iconic = true;
    } else if (command == SW_RESTORE || command == SW_SHOWMAXIMIZED || command == SW_SHOWNORMAL) {
        w->iconic = false;
    }
    if (show != was_visible) {
        // Sent before the style bit changes, so a procedure handling it still sees the old state.
        // InvalidateRect comes after the change.
        SendMessageA(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!is_live(w)) return FALSE;
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~WS_VISIBLE;
        }
        if (is_child(w)) {
            InvalidateRect(w->parent, &w->rect, TRUE);
        }
        if (show) InvalidateRect(w, nullptr, TRUE);
    }
    if (was_iconic != w->iconic) {
        if (!w->iconic) InvalidateRect(w, nullptr, TRUE);
        send_size_and_move(w);
    }
    tell_backend(w);
    if (!is_child(w)) {
        // The two no-activate commands show the window and leave the active one alone. A disabled
        // window, such as one held by a modal dialog, is not activated either.
        if (show && !w->iconic && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && is_enabled(w)) {
            activate(w, WA_ACTIVE);
        } else if ((!show || w->iconic) && g_active == w) {
            g_active = nullptr;
            SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
            activate_next(w);
        }
    } else if (!show && g_focus && is_descendant(g_focus, w)) {
        // Keyboard focus must not stay inside a child that was just hidden, so it moves to the
        // top-level window.
        SetFocus(top_level_of(w));
    }
    return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND w) { return is_live(w) && is_visible(w) ? TRUE : FALSE; }
BOOL IsIconic(HWND w) { return is_live(w) && w->iconic ? TRUE : FALSE; }

// The client area starts at 0,0 and loses the border on both sides: a bordered window of 200 by
// 100 has a client area of 198 by 98. Minimised windows report an empty one.
BOOL GetClientRect(HWND w, RECT* rect) {
    if (!is_live(w) || !rect) return FALSE;
    if (w->iconic) {
        *rect = RECT{0, 0, 0, 0};
        return TRUE;
    }
    int b = border_of(w);
    *rect = RECT{0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - 2 * b),
                 std::max<LONG>(0, w->rect.bottom - w->rect.top - 2 * b)};
    return TRUE;
}

// Gives screen coordinates for children too, by adding the screen position of the parent's client
// area.
BOOL GetWindowRect(HWND w, RECT* rect) {
    if (!is_live(w) || !rect) return FALSE;
    if (!is_child(w)) {
        *rect = w->rect;
        return TRUE;
    }
    POINT o{0, 0};
    ClientToScreen(w->parent, &o);
    *rect = w->rect;
    OffsetRect(rect, o.x, o.y);
    return TRUE;
}

// Adds up the rectangle origins and borders from the window to its top-level window, whose own
// rectangle is already in screen coordinates.
BOOL ClientToScreen(HWND w, POINT* p) {
    if (!is_live(w) || !p) return FALSE;
    for (HWND c = w; c; c = is_child(c) ? c->parent : nullptr) {
        int b = border_of(c);
        p->x += c->rect.left + b;
        p->y += c->rect.top + b;
    }
    return TRUE;
}

BOOL ScreenToClient(HWND w, POINT* p) {
    if (!is_live(w) || !p) return FALSE;
    POINT o{0, 0};
    ClientToScreen(w, &o);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

// A null window stands for the screen on either side. From a client origin of 100,50 to one of
// 30,20 each point shifts by 70,30, and that shift is also returned packed.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from) ClientToScreen(from, &a);
    if (to) ClientToScreen(to, &b);
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return MAKELPARAM(a.x - b.x, a.y - b.y);
}

// For a top-level window this is the owner, which may be null.
HWND GetParent(HWND w) {
    if (!is_live(w)) return nullptr;
    return is_child(w) ? w->parent : w->owner;
}

HWND GetWindow(HWND w, UINT relation) {
    if (!is_live(w)) return nullptr;
    if (relation == GW_OWNER) return is_child(w) ? nullptr : w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    return nullptr;
}

HWND GetDesktopWindow() { return nullptr; }

// Windows match in creation order, and a null class or title matches anything. A search by class
// alone may return a handle that is not in the local table; SendMessageA recognises such a handle,
// while functions here that check is_live reject it.
HWND FindWindowA(const char* class_name, const char* title) {
    for (HWND w : g_windows) {
        if (is_child(w) || w->destroying) continue;
        if (class_name && strcasecmp(w->window_class->name.c_str(), class_name) != 0) continue;
        if (title && w->text != title) continue;
        return w;
    }
    // Another copy of the program's window of that class.
    return (class_name && !title && *class_name) ? find_remote_window(class_name) : nullptr;
}

// Searches direct children only; with duplicate ids the one created first wins.
HWND GetDlgItem(HWND dialog, int id) {
    if (!is_live(dialog)) return nullptr;
    for (HWND c : dialog->children) {
        if (c->id == id) return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND w) { return is_live(w) && is_child(w) ? w->id : 0; }

// The text functions go through messages so that a window procedure can keep or supply the text in
// its own way; DefWindowProcA uses the text field.
BOOL SetWindowTextA(HWND w, const char* text) {
    if (!is_live(w)) return FALSE;
    return SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND w, char* buffer, int size) {
    if (!is_live(w) || !buffer || size <= 0) return 0;
    return static_cast<int>(SendMessageA(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND w) {
    if (!is_live(w)) return 0;
    return static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR SetWindowLongPtrA(HWND w, int index, LONG_PTR value) {
    if (!is_live(w)) return 0;
    LONG_PTR old = GetWindowLongPtrA(w, index);
    switch (index) {
    case GWL_STYLE: {
        // The visible bit is kept whatever the caller passes, because only ShowWindow changes it
        // together with the messages and repainting that belong to it.
        DWORD visible = w->style & WS_VISIBLE;
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | visible;
        break;
    }
    case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(value); break;
    case GWLP_WNDPROC:
        // A dialog keeps its procedure; the request is ignored, though the current one is still
        // returned.
        if (!w->is_dialog) w->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID: w->id = static_cast<int>(value); break;
    case GWLP_USERDATA: w->user_data = value; break;
    case DWLP_MSGRESULT:
        if (w->is_dialog) w->dialog_result_slot = value;
        break;
    case DWLP_USER:
        if (w->is_dialog) w->dialog_user = value;
        break;
    default: return 0;
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND w, int index) {
    if (!is_live(w)) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->user_data;
    case DWLP_MSGRESULT: return w->is_dialog ? w->dialog_result_slot : 0;
    case DWLP_USER: return w->is_dialog ? w->dialog_user : 0;
    default: return 0;
    }
}

LONG SetWindowLongA(HWND w, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtrA(w, index, value)); }
LONG GetWindowLongA(HWND w, int index) { return static_cast<LONG>(GetWindowLongPtrA(w, index)); }

// Returns whether the window was disabled before. Enabling does not lift modal_holds, so a held
// window stays disabled until the holds are gone, and WM_ENABLE is sent only when the combined
// state changes.
BOOL EnableWindow(HWND w, BOOL enable) {
    if (!is_live(w)) return FALSE;
    bool was_disabled = !is_enabled(w);
    w->disabled = !enable;
    // The style bit from creation is dropped in both directions; from here on the disabled flag
    // carries the state, otherwise the window could never be enabled.
    if (w->style & WS_DISABLED) w->style &= ~WS_DISABLED;
    bool now_disabled = !is_enabled(w);
    if (now_disabled != was_disabled) {
        if (now_disabled && g_focus && is_descendant(g_focus, w)) SetFocus(nullptr);
        SendMessageA(w, WM_ENABLE, now_disabled ? FALSE : TRUE, 0);
    }
    return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND w) { return is_live(w) && is_enabled(w) ? TRUE : FALSE; }

// Activates the top-level window first if needed, then records the new focus before sending
// WM_KILLFOCUS and WM_SETFOCUS, so that GetFocus is already right inside the handlers. Null
// removes the focus.
HWND SetFocus(HWND w) {
    if (w && (!is_live(w) || w->destroying)) return nullptr;
    HWND old = g_focus;
    if (w == old) return old;
    if (w) {
        HWND top = top_level_of(w);
        if (top != g_active && is_visible(top)) activate(top, WA_ACTIVE);
        // Activation can set the focus itself, as DefWindowProcA does on WM_ACTIVATE. If it
        // already chose this window, the messages have been sent; otherwise the old focus is read
        // again.
        if (g_focus == w) return old;
        old = g_focus;
    }
    g_focus = w;
    if (old && is_live(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed the window, in
    // which case WM_SETFOCUS would be wrong.
    if (w && is_live(w) && g_focus == w) SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    caret_changed();
    return old;
}

HWND GetFocus() { return g_focus; }

namespace {

// Takes the newest visible, enabled, unminimised top-level window other than gone. If there is
// none, no window is active.
void activate_next(HWND gone) {
    for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
        HWND t = *it;
        if (t == gone || is_child(t) || t->destroying || !is_visible(t) || t->iconic || !is_enabled(t)) continue;
        activate(t, WA_ACTIVE);
        return;
    }
}

// Makes the window active, telling the old one before the new one. When the program itself was
// inactive, WM_ACTIVATEAPP goes out first.
void activate(HWND w, WPARAM how) {
    if (!is_live(w) || g_active == w) return;
    if (!g_app_active) {
        g_app_active = true;
        send_activate_app(true);
        // The handlers of WM_ACTIVATEAPP may have destroyed this window or activated it already.
        if (!is_live(w) || g_active == w) return;
    }
    HWND old = g_active;
    g_active = w;
    if (old && is_live(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w));
    // If the old window's handler activated another one, this window is no longer active and must
    // not be told that it is.
    if (!is_live(w) || g_active != w) return;
    SendMessageA(w, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
}

} // namespace

HWND SetActiveWindow(HWND w) {
    HWND old = g_active;
    if (!is_live(w)) return nullptr;
    activate(top_level_of(w), WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return g_active; }
// SetActiveWindow returns the previously active window, which is null when there was none, so the
// second test recognises success in that case.
BOOL SetForegroundWindow(HWND w) { return SetActiveWindow(w) || g_active == top_level_of(w) ? TRUE : FALSE; }
HWND GetForegroundWindow() { return g_active; }


namespace {

void send_activate_app(bool active) {
    // Works on a copy because handlers may create or destroy windows, which would invalidate a
    // loop over g_windows.
    std::vector<HWND> tops;
    for (HWND w : g_windows) {
        if (!is_child(w)) tops.push_back(w);
    }
    for (HWND w : tops) {
        if (is_live(w)) SendMessageA(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }
}
} // namespace

namespace platform_internal {


// Called with the program's overall state; a repeated state does nothing. Going inactive remembers
// the active window, and coming back prefers it over the newest visible one.
void set_app_active(bool active) {
    if (active == g_app_active) return;
    if (!active) {
        HWND old = g_active;
        g_last_active = old;
        g_active = nullptr;
        if (old && is_live(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, 0);
        g_app_active = false;
        send_activate_app(false);
        return;
    }
    HWND again = is_live(g_last_active) ? g_last_active : nullptr;
    if (!again) {
        for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
            if (!is_child(*it) && is_visible(*it)) {
                again = *it;
                break;
            }
        }
    }
    if (again) {
        activate(again, WA_ACTIVE);
    } else {
        // Without a window to activate, activate() does not run, so the flag and the message are
        // handled here.
        g_app_active = true;
        send_activate_app(true);
    }
}

void click_activate(HWND w) {
    HWND top = top_level_of(w);
    if (is_live(top) && top != g_active && is_enabled(top)) activate(top, WA_CLICKACTIVE);
}

uint64_t invalid_generation(HWND w) { return is_live(w) ? w->invalid_generation : 0; }

} // namespace platform_internal

// Invalid areas.

BOOL InvalidateRect(HWND w, const RECT* rect, BOOL erase) {
    // A null window marks every top-level window, without descending into children.
    if (!w) {
        for (HWND t : g_windows) {
            if (!is_child(t)) InvalidateRect(t, nullptr, erase);
        }
        return TRUE;
    }
    if (!is_live(w)) return FALSE;
    RECT client, area;
    GetClientRect(w, &client);
    // The area is clipped to the client area, and nothing is recorded when no part remains. A
    // minimised window therefore never becomes invalid; ShowWindow marks it when it is restored.
    if (rect) {
        if (!IntersectRect(&area, rect, &client)) return TRUE;
    } else {
        area = client;
        if (IsRectEmpty(&area)) return TRUE;
    }
    // Only one rectangle is kept, so two distant areas grow into their bounding box: {0,0,10,10}
    // and {90,90,100,100} give {0,0,100,100}.
    if (w->invalid) {
        UnionRect(&w->invalid_rect, &w->invalid_rect, &area);
    } else {
        w->invalid_rect = area;
        w->invalid = true;
    }
    w->erase = w->erase || erase;
    // Counts each invalidation so that paint_now can tell a new request made during WM_PAINT from
    // an area the procedure simply left invalid.
    w->invalid_generation++;
    note_invalid(w);
    return TRUE;
}

BOOL ValidateRect(HWND w, const RECT* rect) {
    if (!is_live(w)) return FALSE;
    if (!rect) {
        w->invalid = false;
        w->erase = false;
        return TRUE;
    }
    // Only a rectangle that covers the invalid area on a whole side shrinks it.
    if (!w->invalid) return TRUE;
    RECT& r = w->invalid_rect;
    // With {0,0,100,100} invalid, validating {0,0,100,40} leaves {0,40,100,100}. A strip across
    // the middle changes nothing, since the rest would not be one rectangle. Full cover moves top
    // to 100 and keeps bottom at 100, which is empty and ends the invalid state.
    if (rect->left <= r.left && rect->right >= r.right) {
        if (rect->top <= r.top && rect->bottom > r.top) r.top = std::min(rect->bottom, r.bottom);
        if (rect->bottom >= r.bottom && rect->top < r.bottom) r.bottom = std::max(rect->top, r.top);
    } else if (rect->top <= r.top && rect->bottom >= r.bottom) {
        if (rect->left <= r.left && rect->right > r.left) r.left = std::min(rect->right, r.right);
        if (rect->right >= r.right && rect->left < r.right) r.right = std::max(rect->left, r.left);
    }
    if (IsRectEmpty(&r)) w->invalid = false;
    return TRUE;
}

// Only reports the area; the window stays invalid until ValidateRect is called.
BOOL GetUpdateRect(HWND w, RECT* rect, BOOL) {
    if (!is_live(w)) return FALSE;
    if (rect) *rect = w->invalid ? w->invalid_rect : RECT{0, 0, 0, 0};
    return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND w) {
    if (!is_live(w)) return FALSE;
    paint_now(w);
    return TRUE;
}

// With RDW_ALLCHILDREN the area also reaches direct visible children, and RDW_UPDATENOW paints the
// whole tree at once, parents before children.
BOOL RedrawWindow(HWND w, const RECT* rect, void*, UINT flags) {
    if (!is_live(w)) return FALSE;
    if (flags & RDW_INVALIDATE) {
        InvalidateRect(w, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_ALLCHILDREN) {
            RECT area;
            if (rect) {
                area = *rect;
            } else {
                GetClientRect(w, &area);
            }
            invalidate_children_under(w, area);
        }
    }
    if (flags & RDW_UPDATENOW) {
        // Collected before painting because a paint procedure may change the child lists.
        // paint_now skips handles that have died by then.
        std::vector<HWND> tree;
        collect_tree(w, &tree);
        for (HWND t : tree) paint_now(t);
    }
    return TRUE;
}

namespace platform_internal {

// Finds the target for messages from other threads: the oldest top-level window of the class,
// visible or not. class_name must not be null.
HWND find_local_window(const char* class_name) {
    for (HWND w : g_windows) {
        if (!is_child(w) && !w->destroying && strcasecmp(w->window_class->name.c_str(), class_name) == 0) return w;
    }
    return nullptr;
}

} // namespace platform_internal
