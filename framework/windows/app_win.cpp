/*
 * Keeps the panels in a singly linked list and passes every pointer move, click, tick, hint query
 * and paint call through three levels. The manager chooses the order and skips disabled nodes in
 * most walks, the window checks that it has a body and is shown, and then the call is shared
 * between the frame (the body) and the content class. The class gets input only while it is active
 * and says it is enabled, and pointer and hint calls also need the body in its open state. Bodies
 * report a dirty rectangle, which is invalidated here, while a class reports only whether it
 * handled or changed something. An attached class has to be installed through attach, which marks
 * it active before its controls are built.
 */
#include "framework/windows/app_win.h"

#include "framework/app_list.h"
#include "framework/host/app_host.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Panel windows, the content class base and the window manager's dispatch: hit tests and input
// from the top of the z-order down, timer ticks and painting from the bottom up.

namespace {

bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// True when the two rectangles share at least one pixel. Right and bottom edges are exclusive, so
// 0..10 and 10..20 on one axis do not meet (10 < 10 fails). The empty tests are needed because a
// zero-width rectangle at 5 inside 0..10 would pass the four comparisons.
bool meets(const RECT& a, const RECT& b) {
    return !rect_empty(a) && !rect_empty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

void invalidate_in(HWND hwnd, const RECT& r) {
    // Both tests matter: InvalidateRect with a null window would invalidate every window on the
    // desktop, and an empty area needs no paint message. FALSE keeps the background from being
    // erased before the repaint.
    if (hwnd && !rect_empty(r)) InvalidateRect(hwnd, &r, FALSE);
}

} // namespace

// app_win_class

app_win_class::app_win_class() = default;

app_win_class::~app_win_class() {
    release_children();
    active = 0;
    // A window must not keep pointing at a class that is gone.
    if (win && win->cls == this) win->cls = nullptr;
}

// Leaves the pointer null, so a derived destructor and the base destructor can both call it, and
// so can attach on a class that has no list yet.
void app_win_class::release_children() {
    delete children;
    children = nullptr;
}

int app_win_class::attach(app_win* window, app_win_class* cls) {
    if (!cls) return 0;
    cls->release_children();
    cls->active = 0;
    if (!window) return 1;
    cls->children = new (std::nothrow) app_queue(static_cast<int>(sizeof(void*)));
    if (!cls->children) return 0;
    cls->win = window;
    cls->active = 1;
    // Attaching a class to the window that already holds it replaces nothing.
    if (window->cls && window->cls != cls) delete window->cls;
    // Assigned after the delete because the old class's destructor sets window->cls to null when
    // it still points at that class.
    window->cls = cls;
    // Runs last, so that create finds win, the list and window->cls already set. On failure,
    // clearing active is what keeps the installed class out of input and painting.
    if (!cls->create(window, window->body)) {
        cls->active = 0;
        return 0;
    }
    return 1;
}

int app_win_class::routes_to_children() { return 0; }
int app_win_class::is_enabled() { return 0; }
int app_win_class::on_opened(HWND) { return 0; }
int app_win_class::on_closed(HWND) { return 0; }
int app_win_class::reserved(int, int, int, int, int, int) { return 0; }
int app_win_class::hit_content(int, int, app_win*) { return 0; }
int app_win_class::create(app_win*, app_win_body*) { return 1; }
int app_win_class::hint_hit_test(int, int, int*, int*, char*, int*, app_win*) { return 0; }
int app_win_class::on_mouse_down(HWND, int, int, app_win*) { return 0; }
int app_win_class::on_mouse_move(HWND, int, int, app_win*) { return 0; }
int app_win_class::on_mouse_up(HWND, int, int, app_win*) { return 0; }
int app_win_class::on_timer(HWND, UINT_PTR, app_win*) { return 0; }
int app_win_class::get_extra_rect(RECT* out, app_win*) {
    if (out) *out = RECT{0, 0, 0, 0};
    return 0;
}
void app_win_class::paint(HDC, HDC, const RECT&, app_win*) {}

// app_win

app_win::app_win() = default;

app_win::~app_win() {
    delete body;
    body = nullptr;
    cls = nullptr;
    visible = 1;
}

void app_win::set_body(app_win_body* new_body) {
    // Installing the body that is already there must not delete it, hence the comparison.
    if (body && body != new_body) delete body;
    body = new_body;
    if (body) body->win = this;
}

void app_win::get_body_rect(RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (body) body->get_rect(out);
}

// Turns a rectangle relative to the body's corner into root-window coordinates. With a corner at
// (200, 50), a left of 10 becomes 210. The rectangle is left as it is when the body has no place
// yet.
void app_win::offset_to_body(RECT* rect) const {
    if (!rect) return;
    RECT r;
    get_body_rect(&r);
    if (!rect_empty(r)) OffsetRect(rect, r.left, r.top);
}

void app_win::reopen() {
    if (!body || !body->parent || !body->live || body->state == BODY_STATE_OPEN) return;
    body->open(0);
}

int app_win::class_takes_input() const { return cls && cls->active && cls->is_enabled() ? 1 : 0; }

// Looks at neither visible nor is_enabled: a hidden panel still answers for its area, which
// hide_if_under relies on to know when the pointer has left it.
int app_win::is_under(int px, int py) {
    if (!body) return 0;
    if (body->hit_test(px, py)) return 1;
    return cls && cls->active && cls->hit_content(px, py, this) ? 1 : 0;
}

// Hides the panel while the point is over it and shows it again once the point is elsewhere.
// Returns 1 only on a change, so repeated calls at one point cause no further repaints. In both
// directions the update rectangle is fetched while visible is 1.
int app_win::hide_if_under(HWND hwnd, int px, int py) {
    if (!body) return 0;
    bool under = is_under(px, py) != 0;
    RECT r{0, 0, 0, 0};
    if (under && visible) {
        body->get_update_rect(&r);
        invalidate_in(hwnd, r);
        visible = 0;
        return 1;
    }
    if (!under && !visible) {
        visible = 1;
        body->get_update_rect(&r);
        invalidate_in(hwnd, r);
        return 1;
    }
    return 0;
}

// The hide button can give a hint in any body state, the class only while the body is open. When
// both match, the class's hint overwrites the button's.
int app_win::hint_hit_test(int px, int py, int* panel_id, int* hint_x, int* hint_y, char* key, int* greyed) {
    if (!body || !visible) return 0;
    int found = 0;
    if (body->hide_button_hint(px, py, hint_x, hint_y, key)) {
        if (panel_id) *panel_id = body->id;
        if (greyed) *greyed = 0;
        found = 1;
    }
    if (body->state == BODY_STATE_OPEN && class_takes_input()) {
        int hx = 0, hy = 0, grey = 0;
        // The class writes into local storage, so a class that finds nothing cannot disturb a hint
        // already taken from the hide button. The caller's key must hold HINT_TEXT_SIZE bytes, as
        // all of them are copied.
        char text[HINT_TEXT_SIZE] = {};
        if (cls->hint_hit_test(px, py, &hx, &hy, text, &grey, this)) {
            if (panel_id) *panel_id = body->id;
            if (hint_x) *hint_x = hx;
            if (hint_y) *hint_y = hy;
            if (key) std::memcpy(key, text, HINT_TEXT_SIZE);
            if (greyed) *greyed = grey;
            found = 1;
        }
    }
    return found;
}

// The class has first claim on a press, and the body sees it only when the class declines. Returns
// 1 when the class took it and 2 when the body did; the manager tests only for nonzero.
int app_win::on_mouse_down(HWND hwnd, int px, int py) {
    if (!body || !visible) return 0;
    if (body->state == BODY_STATE_OPEN && class_takes_input() && cls->on_mouse_down(hwnd, px, py, this)) return 1;
    RECT dirty{0, 0, 0, 0};
    if (body->on_mouse_down(px, py, &dirty)) {
        invalidate_in(hwnd, dirty);
        return 2;
    }
    return 0;
}

// Body and class both get the move, whatever the other one answers.
int app_win::on_mouse_move(HWND hwnd, int px, int py) {
    if (!body || !visible) return 0;
    int changed = 0;
    RECT dirty{0, 0, 0, 0};
    if (body->on_mouse_move(px, py, &dirty)) {
        invalidate_in(hwnd, dirty);
        changed = 1;
    }
    if (body->state == BODY_STATE_OPEN && class_takes_input() && cls->on_mouse_move(hwnd, px, py, this)) changed = 1;
    return changed;
}

int app_win::on_mouse_up(HWND hwnd, int px, int py) {
    if (!body || !visible) return 0;
    RECT dirty{0, 0, 0, 0};
    // The reverse order of a press: the body goes first, so a release that it uses up never
    // reaches the class.
    if (body->on_mouse_up(&dirty)) {
        invalidate_in(hwnd, dirty);
        return 1;
    }
    if (body->state == BODY_STATE_OPEN && class_takes_input() && cls->on_mouse_up(hwnd, px, py, this)) return 1;
    return 0;
}

// Timer 1 ticks the class and timer 2 advances the body's slide. Class ticks continue while the
// panel is closed, unlike pointer input, but pause while it slides or has not been placed.
int app_win::on_timer(HWND hwnd, UINT_PTR timer_id) {
    if (!body || !visible) return 0;
    if (timer_id == 1) {
        bool placed = body->state == BODY_STATE_OPEN || body->state == BODY_STATE_CLOSED;
        return placed && class_takes_input() && cls->on_timer(hwnd, 1, this) ? 1 : 0;
    }
    if (timer_id == 2) {
        RECT dirty{0, 0, 0, 0};
        if (!body->animation_step(&dirty)) return 0;
        invalidate_in(hwnd, dirty);
        return 1;
    }
    return 0;
}

void app_win::paint(HDC target, HDC window_dc, const RECT& clip) {
    if (!body || !visible) return;
    RECT area{0, 0, 0, 0};
    body->get_update_rect(&area);
    if (meets(area, clip)) {
        body->paint(target, window_dc, clip, 0);
        // Painting needs only an active class; is_enabled is not asked, so a class that refuses
        // input is still drawn.
        if (cls && cls->active) cls->paint(target, window_dc, clip, this);
        body->paint(target, window_dc, clip, 1);
    }
    // The panel's hint stays above the panel and below the panels over it.
    app_get_host().paint_hint(window_dc, target, 0, body->id, &clip);
}

// app_win_manager

app_win_manager::app_win_manager() = default;

app_win_manager::~app_win_manager() {
    while (head) {
        node* next = head->next;
        delete head->win;
        delete head;
        head = next;
    }
}

int app_win_manager::add(app_win* window) {
    if (!window) return 0;
    node* added = new (std::nothrow) node{window, 1, nullptr};
    if (!added) return 0;
    node** tail = &head;
    while (*tail) tail = &(*tail)->next;
    *tail = added;
    // A body installed after this call does not get the parent here; it has to wait for
    // set_parent_window.
    if (window->body) window->body->parent = parent;
    return 1;
}

// Ids are not checked for duplicates when windows are added, so with two equal ids the lower panel
// is found. index is written only on success.
app_win_manager::node* app_win_manager::find_by_id(int* index, int panel_id) const {
    int i = 0;
    for (node* n = head; n; n = n->next, ++i) {
        if (n->win && n->win->body && n->win->body->id == panel_id) {
            if (index) *index = i;
            return n;
        }
    }
    return nullptr;
}

app_win* app_win_manager::find(int panel_id) const {
    node* n = find_by_id(nullptr, panel_id);
    return n ? n->win : nullptr;
}

int app_win_manager::set_enabled(int panel_id, int enabled) {
    node* n = find_by_id(nullptr, panel_id);
    if (!n) return 0;
    n->enabled = enabled ? 1 : 0;
    return 1;
}

int app_win_manager::is_enabled(int panel_id) const {
    node* n = find_by_id(nullptr, panel_id);
    return n ? n->enabled : 0;
}

// Fills the array from the end of the list: with three windows the head goes to ids[2] and the
// last node to ids[0]. A capacity of 2 therefore drops the bottom window. Returns the full count,
// which can exceed what was written; -1 stands for a window without a body.
int app_win_manager::ids_top_down(int* ids, int capacity) const {
    int total = 0;
    for (node* n = head; n; n = n->next) ++total;
    int i = total;
    for (node* n = head; n; n = n->next) {
        --i;
        if (ids && i < capacity) ids[i] = n->win && n->win->body ? n->win->body->id : -1;
    }
    return total;
}

// Same backward numbering as ids_top_down, but returns the number of entries stored, so callers
// can loop over the result directly.
int app_win_manager::top_down(node** out, int capacity) const {
    int total = 0;
    for (node* n = head; n; n = n->next) ++total;
    int i = total;
    for (node* n = head; n; n = n->next) {
        --i;
        if (i < capacity) out[i] = n;
    }
    return std::min(total, capacity);
}

namespace {
// Size of the stack arrays for top-down walks. Beyond 64 panels the bottom ones drop out of those
// walks, while the timer and paint walks follow the list itself.
constexpr int k_max_panels = 64;
}

void app_win_manager::set_parent_window(HWND window) {
    parent = window;
    // Every body gets the new parent before the first one is placed, so a body whose placement
    // carries other panels along finds them on the same window.
    for (node* n = head; n; n = n->next) {
        if (n->win && n->win->body) n->win->body->parent = window;
    }
    if (!window) return;
    for (node* n = head; n; n = n->next) {
        if (n->win && n->win->body) n->win->body->apply_state();
    }
}

int app_win_manager::hit_test(int px, int py) const {
    node* order[k_max_panels];
    int count = top_down(order, k_max_panels);
    for (int i = 0; i < count; ++i) {
        node* n = order[i];
        if (!n->enabled || !n->win || !n->win->body || !n->win->visible) continue;
        if (n->win->is_under(px, py)) return 1;
    }
    return 0;
}

int app_win_manager::intersects_any(const RECT& rect) {
    for (node* n = head; n; n = n->next) {
        if (!n->enabled || !n->win || !n->win->body || !n->win->visible) continue;
        RECT r{0, 0, 0, 0};
        n->win->body->get_update_rect(&r);
        if (meets(r, rect)) return 1;
    }
    return 0;
}

// Asks every panel without stopping at the first hit, since one call may have to hide some panels
// and bring back others. Disabled panels take part too.
int app_win_manager::hide_under_point(int px, int py) {
    node* order[k_max_panels];
    int count = top_down(order, k_max_panels);
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        if (order[i]->win && order[i]->win->body && order[i]->win->hide_if_under(parent, px, py)) changed = 1;
    }
    return changed;
}

int app_win_manager::set_all_visible(int visible) {
    int changed = 0;
    const int flag = visible ? 1 : 0;
    for (node* n = head; n; n = n->next) {
        app_win* w = n->win;
        if (!w || !w->body || w->visible == flag) continue;
        RECT r{0, 0, 0, 0};
        // The area is invalidated both before and after the flag changes, so the repaint covers it
        // even if the update rectangle differs between the two.
        w->body->get_update_rect(&r);
        invalidate_in(w->body->parent, r);
        w->visible = flag;
        w->body->get_update_rect(&r);
        invalidate_in(w->body->parent, r);
        changed = 1;
    }
    return changed;
}

int app_win_manager::hint_hit_test(int px, int py, int* panel_id, int* hint_x, int* hint_y, char* key, int* greyed) {
    node* order[k_max_panels];
    int count = top_down(order, k_max_panels);
    for (int i = 0; i < count; ++i) {
        node* n = order[i];
        if (!n->enabled || !n->win) continue;
        if (n->win->hint_hit_test(px, py, panel_id, hint_x, hint_y, key, greyed)) return 1;
        // Panels below an opaque panel give no hints.
        if (n->win->body && n->win->visible && n->win->is_under(px, py)) return 0;
    }
    return 0;
}

int app_win_manager::on_mouse_down(HWND hwnd, int px, int py) {
    node* order[k_max_panels];
    int count = top_down(order, k_max_panels);
    for (int i = 0; i < count; ++i) {
        if (order[i]->enabled && order[i]->win && order[i]->win->on_mouse_down(hwnd, px, py)) return 1;
    }
    return 0;
}

// Does not stop at the topmost panel: one that the pointer has just left must also see the move to
// drop its highlight.
int app_win_manager::on_mouse_move(HWND hwnd, int px, int py) {
    node* order[k_max_panels];
    int count = top_down(order, k_max_panels);
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        if (order[i]->enabled && order[i]->win && order[i]->win->on_mouse_move(hwnd, px, py)) changed = 1;
    }
    return changed;
}

// Offered from the top down until a panel uses it, without first testing which panel is under the
// point, so a drag can end outside its panel.
int app_win_manager::on_mouse_up(HWND hwnd, int px, int py) {
    node* order[k_max_panels];
    int count = top_down(order, k_max_panels);
    for (int i = 0; i < count; ++i) {
        if (order[i]->enabled && order[i]->win && order[i]->win->on_mouse_up(hwnd, px, py)) return 1;
    }
    return 0;
}

int app_win_manager::on_timer(HWND hwnd, UINT_PTR timer_id) {
    int changed = 0;
    for (node* n = head; n; n = n->next) {
        if (n->enabled && n->win && n->win->on_timer(hwnd, timer_id)) changed = 1;
    }
    return changed;
}

void app_win_manager::paint_bodies(const RECT& clip, dib* back_buffer) {
    for (node* n = head; n; n = n->next) {
        app_win* w = n->win;
        if (!n->enabled || !w || !w->body || !w->visible) continue;
        RECT r{0, 0, 0, 0};
        w->body->get_update_rect(&r);
        // Works bottom up, so where backgrounds overlap the higher panel is written last.
        if (meets(r, clip)) w->body->paint_background_into(back_buffer, clip);
    }
}

void app_win_manager::paint_classes(HDC target, HDC window_dc, const RECT& clip) {
    for (node* n = head; n; n = n->next) {
        if (n->enabled && n->win) n->win->paint(target, window_dc, clip);
    }
}

// Returns 1 only when each body without BODY_ALWAYS_DRAWN is in the open state; a closed or
// unplaced one gives 0 just as a sliding one does. Hidden and disabled panels count as well, and
// an empty list gives 0.
int app_win_manager::all_settled() const {
    if (!head) return 0;
    for (node* n = head; n; n = n->next) {
        const app_win_body* b = n->win ? n->win->body : nullptr;
        if (b && !(b->flags & BODY_ALWAYS_DRAWN) && b->state != BODY_STATE_OPEN) return 0;
    }
    return 1;
}
