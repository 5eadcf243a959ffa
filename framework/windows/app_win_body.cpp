/*
 * Runs one panel body as a small state machine: none, opening, open, closing, closed. start_open
 * and start_close enter a sliding state and build a path; animation_step walks it and finishes
 * through open or close, which put x and y on the anchor. Handlers that move the body take
 * get_update_rect before and after the change and hand back the union, so both the old and new
 * place are repainted. Most methods do nothing until parent is set and load_skin has set live.
 */
#include "framework/windows/app_win.h"

#include "framework/host/app_host.h"
#include "framework/widgets/app_common.h"
#include "image/dib_strip.h"
#include "image/drawing/trace_points.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <new>

// The panel body: its skin, its place between the open and closed anchors, the hide button,
// dragging within bounds, and the eased slide between the anchors, one path point per tick of
// the panel animation timer.

namespace {

constexpr LONG k_path_room = 4096;
constexpr int k_hide_button_frames = 6;

// Inverted rectangles count as empty too.
bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Edges are half open: {0,0,10,10} and {10,0,20,10} touch but do not meet, since 10 < 10 fails.
bool meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// init must run first, because it writes its own id, flags and state over whatever is there.
app_win_body::app_win_body(uint16_t body_id, uint16_t body_flags, uint16_t body_state) {
    init();
    id = body_id;
    flags = body_flags;
    state = body_state;
}

app_win_body::~app_win_body() { release(); }

int app_win_body::create() { return 1; }
void app_win_body::on_reattached() {}
void app_win_body::on_state_changed() {}
// Returning 0 tells get_update_rect to ignore the rectangle it passed in.
int app_win_body::adjust_update_rect(RECT*) { return 0; }
int app_win_body::on_animation_step(RECT* out) {
    if (out) *out = RECT{0, 0, 0, 0};
    return 0;
}

// Overwrites the owning pointers without freeing them, so on a used body it may only run after the
// deletes in release.
void app_win_body::init() {
    live = 0;
    win = nullptr;
    parent = nullptr;
    background = nullptr;
    zone = nullptr;
    hide_button = nullptr;
    id = 0xFFFF;
    flags = 0;
    state = BODY_STATE_NONE;
    x = y = width = height = 0;
    for (app_anchor& a : open_anchor) a = app_anchor{0, 0};
    for (app_anchor& a : closed_anchor) a = app_anchor{0, 0};
    bounds_given = 0;
    for (app_anchor& a : bounds) a = app_anchor{0, 0};
    path_step = 0;
    path = nullptr;
    dragging = 0;
    grab_dx = grab_dy = -1;
}

// init clears the pointers afterwards, so the destructor does not free them again after an
// explicit release. It also wipes id, flags, anchors and parent, so the body must be set up anew.
void app_win_body::release() {
    delete background;
    dib_strip_free(zone);
    delete hide_button;
    delete path;
    init();
}

// The old skin goes first, so a failed load leaves no skin and live at 0, which makes get_rect
// empty and stops opening, closing and painting.
int app_win_body::load_skin(const char* zone_name, const char* back_name, const char* mask_name) {
    delete background;
    dib_strip_free(zone);
    background = nullptr;
    zone = nullptr;
    live = 0;
    auto* canvas = new (std::nothrow) app_common_canvas;
    if (!canvas) return 0;
    canvas->init_with_owner(this);
    dib_strip* strip = load_skin_mask(zone_name, 0, 1, nullptr);
    // Picture and hit mask are kept or dropped together; one without the other would leave a body
    // that shows but cannot be grabbed, or the reverse.
    if (!canvas->load(back_name, mask_name, 0, 0) || !strip) {
        delete canvas;
        dib_strip_free(strip);
        return 0;
    }
    background = canvas;
    zone = strip;
    width = canvas->width;
    height = canvas->height;
    live = 1;
    return 1;
}

void app_win_body::load_hide_button(const char* image_name, const char* mask_name, int bx, int by) {
    delete hide_button;
    hide_button = nullptr;
    // close and start_close test the same flag, so a body without a button cannot be shut through
    // them.
    if (!(flags & BODY_HIDE_BUTTON)) return;
    auto* button = new (std::nothrow) app_common_button_ward(this);
    if (!button) return;
    int loaded = mask_name && mask_name[0] ? button->load(image_name, mask_name, 0, bx, by, k_hide_button_frames)
                                           : button->load_bitmap(k_hide_button_frames, image_name, 0, bx, by);
    if (!loaded) {
        delete button;
        return;
    }
    hide_button = button;
    // The state may have been set before the button existed, so the button is brought in line with
    // it here.
    update_hide_button();
}

// The button changes when a slide begins, not when it ends, because opening already counts as open
// and closing as closed.
void app_win_body::update_hide_button() {
    if (!hide_button) return;
    hide_button->show_set(state == BODY_STATE_OPEN || state == BODY_STATE_OPENING ? 0 : 1);
}

void app_win_body::get_open_anchor(int32_t out[4]) const {
    out[0] = open_anchor[0].mode;
    out[1] = open_anchor[0].offset;
    out[2] = open_anchor[1].mode;
    out[3] = open_anchor[1].offset;
}

// The empty result makes the bounds tests in the mouse code fail for every point: px is either
// below 0 or at least 0.
void app_win_body::get_rect(RECT* out) const {
    if (!out) return;
    *out = parent && live ? RECT{x, y, x + width, y + height} : RECT{0, 0, 0, 0};
}

POINT app_win_body::open_point() const {
    POINT p{0, 0};
    anchor_point(open_anchor[0], open_anchor[1], parent, &p.x, &p.y);
    return p;
}

POINT app_win_body::closed_point() const {
    POINT p{0, 0};
    anchor_point(closed_anchor[0], closed_anchor[1], parent, &p.x, &p.y);
    return p;
}

void app_win_body::drop_path() {
    delete path;
    path = nullptr;
    path_step = 0;
}

// Starts from the current x and y, so a slide reversed halfway turns round where it is.
void app_win_body::build_path(POINT target) {
    drop_path();
    path = new (std::nothrow) dib_smart_trace;
    if (!path) return;
    // Without room the path stays empty and the next tick ends the slide at the anchor.
    if (path->reserve(k_path_room)) path->add_eased_path(x, y, target.x, target.y);
    // Point 0 is taken at once and path_step stays 0, so the first tick moves on to point 1.
    LONG px = 0, py = 0;
    if (path->get_point(0, &px, &py)) {
        x = px;
        y = py;
    }
}

// The class hears of opening only once it is complete, but on_closed runs both when a closing
// slide starts and when it ends. Its callbacks see the new state but the old position, as callers
// move the body afterwards.
void app_win_body::set_state(uint16_t new_state) {
    state = new_state;
    update_hide_button();
    if (!parent || !win || !win->cls || !win->cls->active) return;
    if (new_state == BODY_STATE_OPEN) {
        win->cls->on_opened(parent);
    } else if (new_state == BODY_STATE_CLOSED || new_state == BODY_STATE_CLOSING) {
        win->cls->on_closed(parent);
    }
}

void app_win_body::open(int force) {
    if (!parent || !live) return;
    // Without force an open body keeps the place it was dragged to; apply_state passes 1 to put it
    // back on its anchor.
    if (state == BODY_STATE_OPEN && !force) return;
    drop_path();
    set_state(BODY_STATE_OPEN);
    POINT p = open_point();
    x = p.x;
    y = p.y;
    on_state_changed();
}

void app_win_body::close() {
    if (!parent || !live || !(flags & BODY_HIDE_BUTTON)) return;
    drop_path();
    set_state(BODY_STATE_CLOSED);
    POINT p = closed_point();
    x = p.x;
    y = p.y;
    on_state_changed();
}

void app_win_body::start_open() {
    // A body in state none cannot slide; it has to be given a state first. An open one is accepted
    // and slides from where it was dragged back to its anchor.
    if (!parent || !live || state == BODY_STATE_OPENING || state == BODY_STATE_NONE) return;
    set_state(BODY_STATE_OPENING);
    build_path(open_point());
    on_state_changed();
}

void app_win_body::start_close() {
    if (!parent || !live || !(flags & BODY_HIDE_BUTTON)) return;
    if (state == BODY_STATE_CLOSING || state == BODY_STATE_NONE) return;
    set_state(BODY_STATE_CLOSING);
    build_path(closed_point());
    on_state_changed();
}

// Leaves position and path alone; with state none, animation_step and the mouse handlers ignore
// the body.
void app_win_body::reset_state() {
    if (!parent || !live) return;
    set_state(BODY_STATE_NONE);
    on_state_changed();
}

// A slide in progress is finished at once by jumping to its anchor. on_reattached runs even when
// the state is none.
void app_win_body::apply_state() {
    drop_path();
    if (state == BODY_STATE_OPEN || state == BODY_STATE_OPENING) {
        open(1);
    } else if (state == BODY_STATE_CLOSED || state == BODY_STATE_CLOSING) {
        close();
    }
    on_reattached();
}

void app_win_body::move_to(int new_x, int new_y, RECT* dirty) {
    RECT area{0, 0, 0, 0};
    get_update_rect(&area);
    // The limits apply to the top left corner. By default the body may go just out of sight: with
    // width 100 and a client width of 800, x stays within -100 to 800.
    RECT limit{-width, -height, 0, 0};
    if (bounds_given) {
        anchor_rect(bounds, parent, &limit);
    } else {
        RECT client{0, 0, 0, 0};
        if (parent) GetClientRect(parent, &client);
        limit.right = client.right;
        limit.bottom = client.bottom;
    }
    // The lower limit is applied last and wins if the limits cross: with left 50 and right 20, x
    // becomes 50.
    x = std::max<int32_t>(limit.left, std::min<int32_t>(new_x, limit.right));
    y = std::max<int32_t>(limit.top, std::min<int32_t>(new_y, limit.bottom));
    RECT after{0, 0, 0, 0};
    get_update_rect(&after);
    rect_union_into(&area, &after);
    if (dirty) *dirty = area;
}

void app_win_body::invalidate() const {
    if (!parent) return;
    RECT r{0, 0, 0, 0};
    // The cast is needed because get_update_rect is not const: it calls hooks that are not.
    const_cast<app_win_body*>(this)->get_update_rect(&r);
    if (!rect_empty(r)) InvalidateRect(parent, &r, FALSE);
}

int app_win_body::hit_test(int px, int py) const {
    if (state != BODY_STATE_OPEN && state != BODY_STATE_CLOSED) return 0;
    RECT r;
    get_rect(&r);
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) return 0;
    // The background gets the point as it came, whereas the zone test in on_mouse_down takes
    // offsets from x and y.
    return background && background->hit_test(px, py) ? 1 : 0;
}

void app_win_body::get_update_rect(RECT* out) {
    if (!out) return;
    get_rect(out);
    if (state == BODY_STATE_OPENING || state == BODY_STATE_CLOSING) {
        // The hook works on a copy, so its edits are lost if it returns 0.
        RECT widened = *out;
        if (adjust_update_rect(&widened)) rect_union_into(out, &widened);
    }
    if (win && win->cls && win->cls->active) {
        RECT extra{0, 0, 0, 0};
        if (win->cls->get_extra_rect(&extra, win)) rect_union_into(out, &extra);
    }
}

int app_win_body::hide_button_hint(int px, int py, int* hint_x, int* hint_y, char* key) const {
    if (state != BODY_STATE_OPEN && state != BODY_STATE_CLOSED) return 0;
    if (!hide_button || !hide_button->live) return 0;
    RECT r;
    hide_button->get_rect(&r);
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) return 0;
    // The hint sits centred just below the button: left 10, right 30 and bottom 40 give 20, 42.
    if (hint_x) *hint_x = (r.left + r.right) / 2;
    if (hint_y) *hint_y = r.bottom + 2;
    if (key) {
        const char* text = state == BODY_STATE_OPEN ? "win_button_hide" : "win_button_show";
        // The whole of HINT_TEXT_SIZE is cleared, so key must have that much room.
        std::memset(key, 0, HINT_TEXT_SIZE);
        std::strcpy(key, text);
    }
    return 1;
}

int app_win_body::on_mouse_down(int px, int py, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    // Any earlier press is forgotten before the checks, so an early return cannot leave a drag
    // running.
    dragging = 0;
    app_get_host().set_panel_pressed(0);
    if (!parent || !live) return 0;
    if (state != BODY_STATE_OPEN && state != BODY_STATE_CLOSED) return 0;
    // The button comes before dragging and also works on a closed body, where dragging is refused.
    if (hide_button && hide_button->press(px, py)) {
        if (dirty) hide_button->get_rect(dirty);
        app_get_host().set_panel_pressed(1);
        return 1;
    }
    if (state != BODY_STATE_OPEN || !(flags & BODY_DRAGGABLE)) return 0;
    if (!app_get_host().normal_tool_mode()) return 0;
    RECT r;
    get_rect(&r);
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) return 0;
    if (!zone || !dib_strip_hit(zone, 0, px - x, py - y, nullptr)) return 0;
    dragging = 1;
    app_get_host().set_panel_pressed(1);
    // Keeps the grabbed point under the pointer: a press at 130 with x at 100 stores 30, and a
    // move to 150 then asks for x = 120.
    grab_dx = px - x;
    grab_dy = py - y;
    if (dirty) get_update_rect(dirty);
    return 1;
}

int app_win_body::on_mouse_move(int px, int py, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (state != BODY_STATE_OPEN || !dragging) return 0;
    if (px - x == grab_dx && py - y == grab_dy) return 0;
    move_to(px - grab_dx, py - grab_dy, dirty);
    return 1;
}

int app_win_body::on_mouse_up(RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    app_get_host().set_panel_pressed(0);
    dragging = 0;
    if (!hide_button || !hide_button->pressed) return 0;
    if (state != BODY_STATE_OPEN && state != BODY_STATE_CLOSED) return 0;
    RECT area{0, 0, 0, 0};
    // Must precede start_close and start_open, which change the state and already move the body to
    // the first path point.
    get_update_rect(&area);
    hide_button->release();
    if (state == BODY_STATE_OPEN) {
        start_close();
    } else {
        start_open();
    }
    RECT after{0, 0, 0, 0};
    get_update_rect(&after);
    rect_union_into(&area, &after);
    if (dirty) *dirty = area;
    return 1;
}

int app_win_body::animation_step(RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (state != BODY_STATE_OPENING && state != BODY_STATE_CLOSING) return 0;
    RECT area{0, 0, 0, 0};
    get_update_rect(&area);
    // With three path points, two ticks show points 1 and 2 and the third snaps to the anchor. A
    // missing path snaps on the first tick.
    ++path_step;
    LONG px = 0, py = 0;
    if (path && path_step < path->count && path->get_point(path_step, &px, &py)) {
        x = px;
        y = py;
    } else if (state == BODY_STATE_OPENING) {
        open(1);
    } else {
        close();
    }
    RECT after{0, 0, 0, 0};
    get_update_rect(&after);
    rect_union_into(&area, &after);
    RECT extra{0, 0, 0, 0};
    if (on_animation_step(&extra)) rect_union_into(&area, &extra);
    if (dirty) *dirty = area;
    return 1;
}

// paint_background_into and paint both ask this, so the background is drawn by one or the other.
// If the answer changed between them, it would be drawn twice or not at all.
bool app_win_body::drawn_into_back_buffer(const RECT& clip) const {
    if (!live || !parent || !background) return false;
    bool settled = (flags & BODY_ALWAYS_DRAWN) ||
                   (app_get_host().win_manager() && app_get_host().win_manager()->all_settled());
    if (!settled) return false;
    RECT r;
    get_rect(&r);
    return meets(r, clip);
}

void app_win_body::paint_background_into(dib* back_buffer, const RECT& clip) {
    if (back_buffer && drawn_into_back_buffer(clip)) background->draw_to_dib(clip, back_buffer);
}

void app_win_body::paint(HDC target, HDC window_dc, const RECT& clip, int pass) {
    if (!live || !parent || !target) return;
    RECT r;
    get_rect(&r);
    if (!meets(r, clip)) return;
    // Pass 0 draws the background and any other pass the button, so the button ends up on top when
    // the passes run in order.
    if (pass == 0) {
        if (background && !drawn_into_back_buffer(clip)) background->draw(window_dc, clip, target);
    } else if (hide_button) {
        hide_button->draw(window_dc, clip, target, hide_button->frame);
    }
}
