// The handle buttons of the library placements.
#include "library/pages/lib_placement.h"

#include "document/view/dib_preview.h"
#include "document/view/mox_file_canvas.h"
#include "framework/widgets/app_common.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_draw.h"
#include "panels/family/panel_helpers.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Tracks the handle buttons around a placed library object from press to release and draws a
// preview of the drag. pressed holds the index of the held handle, or -1, and just the resize,
// move and rotate handles record a start and a current point. Those points, the buttons and the
// preview are in canvas-area coordinates, while InvalidateRect gets rectangles shifted by the
// area's origin. preview_quad works out the outline from the object's rectangle and the two
// points, and handle_released is told which handle was let go.
bool dragged(int handle) {
    return handle == lib_placement::RESIZE || handle == lib_placement::MOVE || handle == lib_placement::ROTATE;
}

POINT to_area(int x, int y) {
    LONG ax = x, ay = y;
    canvas_area_from_screen(&ax, &ay);
    return POINT{ax, ay};
}

RECT area_rect_to_screen(RECT r) {
    const RECT area = canvas_area_rect();
    OffsetRect(&r, area.left, area.top);
    return r;
}

} // namespace

// The clamp keeps every loop over handle_count inside buttons and the table of places, which both
// hold max_handles entries.
lib_placement::lib_placement(int handles, const char* kind) : handle_count(std::clamp(handles, 0, max_handles)) {
    std::snprintf(kind_name, sizeof kind_name, "%s", kind);
}

lib_placement::~lib_placement() {
    for (app_common_button*& b : buttons) {
        delete b;
        b = nullptr;
    }
}

// Buttons made by an earlier call are loaded again rather than replaced. After a failure the ones
// already made stay in the array for the destructor.
int lib_placement::load_buttons() {
    char mask[64];
    std::snprintf(mask, sizeof mask, "Rlib\\%s\\opa.bmp", kind_name);
    for (int i = 0; i < handle_count; ++i) {
        char picture[64];
        std::snprintf(picture, sizeof picture, "Rlib\\%s\\op%d.jpg", kind_name, i);
        if (!buttons[i]) buttons[i] = new (std::nothrow) app_common_button(nullptr);
        if (!buttons[i] || !buttons[i]->load(picture, mask, 0, 0, 0, 3)) return 0;
    }
    return 1;
}

// Call this after the object's rectangle changes: the hit test, the tooltips and paint_handles use
// the positions stored here.
void lib_placement::layout_handles() {
    object_rect(&handle_rect);
    expand_handle_rect(&handle_rect, 4);
    const RECT& r = handle_rect;
    const LONG mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    const LONG size = g_env.handle_height > 0 ? g_env.handle_height : 50;
    // The order is the handle number, so a subclass with n handles gets the first n places. Place
    // 6 lies one handle size above the corner of place 7: with bottom 300 and size 50 its centre
    // is at y = 250.
    const POINT places[max_handles] = {{r.right, r.top},
                                       {mx, my},
                                       {mx, r.top},
                                       {r.left, my},
                                       {r.left, r.top},
                                       {r.right, my},
                                       {r.right, r.bottom - size},
                                       {r.right, r.bottom},
                                       {r.left, r.bottom},
                                       {mx, r.bottom}};
    for (int i = 0; i < handle_count; ++i)
        if (buttons[i] && buttons[i]->live) buttons[i]->center_at(places[i].x, places[i].y);
}

int lib_placement::on_mouse_down(HWND window, int x, int y) {
    // A second press is refused while a handle is held, so one drag cannot take over the points of
    // another.
    if (!active || done || pressed >= 0) return 0;
    const POINT p = to_area(x, y);
    for (int i = 0; i < handle_count; ++i) {
        app_common_button* b = buttons[i];
        if (!b || !b->live || b->state != BUTTON_NORMAL || !b->hit_test(p.x, p.y)) continue;
        b->state = BUTTON_PRESSING;
        b->frame = std::min(1, b->frames - 1);
        pressed = i;
        if (dragged(i)) {
            // Both points start equal, so the preview begins with no offset, and later moves
            // change only the current one.
            start_x = current_x = p.x;
            start_y = current_y = p.y;
        }
        RECT r;
        b->get_rect(&r);
        r = area_rect_to_screen(r);
        if (window) InvalidateRect(window, &r, FALSE);
        return 1;
    }
    return 0;
}

int lib_placement::on_mouse_move(HWND window, int x, int y) {
    if (!active || pressed < 0) return 0;
    // This call covers the outline at its old place and the one below covers the new place;
    // without the first, the old lines would stay on screen.
    invalidate_preview(window);
    if (dragged(pressed)) {
        const POINT p = to_area(x, y);
        current_x = p.x;
        current_y = p.y;
    }
    invalidate_preview(window);
    return 1;
}

int lib_placement::on_mouse_up(HWND window) {
    if (pressed < 0) return 0;
    const int handle = pressed;
    if (buttons[handle]) buttons[handle]->set_normal();
    // The subclass is called while pressed and the drag points are still set, because resized and
    // drag_angle calculate from them. They are cleared only afterwards.
    handle_released(handle);
    pressed = -1;
    start_x = start_y = current_x = current_y = -1;
    if (window) InvalidateRect(window, nullptr, FALSE);
    return 1;
}

int lib_placement::tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!active) return 0;
    for (int i = 0; i < handle_count; ++i) {
        const app_common_button* b = buttons[i];
        if (!b || !b->live) continue;
        RECT r;
        b->get_rect(&r);
        // The button rectangle is moved to the screen side here instead of converting the pointer,
        // since the hint position needs that rectangle too.
        r = area_rect_to_screen(r);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        char key[32];
        std::snprintf(key, sizeof key, "lib_%s_but%d", kind_name, i);
        set_hint_text(text, key);
        hint_below(r, hint_x, hint_y);
        if (style) *style = 0;
        return 1;
    }
    return 0;
}

// The y differences are reversed because y grows downwards in the area. Around the centre (100,
// 100), a drag from (150, 100) to (100, 50) is a quarter turn counter-clockwise.
float lib_placement::drag_angle() const {
    RECT r;
    object_rect(&r);
    const LONG cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    return vec_angle(current_x - cx, cy - current_y) - vec_angle(start_x - cx, cy - start_y);
}

// The centre stays fixed, so each pixel dragged counts on both sides. An object of 100 x 60
// dragged 10 right and 5 up becomes 120 x 70. A drag far enough inwards gives zero or negative
// sizes.
void lib_placement::resized(LONG* width, LONG* height) const {
    RECT r;
    object_rect(&r);
    *width = (r.right - r.left) + 2 * (current_x - start_x);
    *height = (r.bottom - r.top) + 2 * (start_y - current_y);
}

bool lib_placement::preview_quad(POINT* quad) const {
    if (pressed < 0 || !dragged(pressed)) return false;
    RECT o;
    object_rect(&o);
    const LONG w = o.right - o.left, h = o.bottom - o.top, cx = o.left + w / 2, cy = o.top + h / 2;
    if (pressed == RESIZE) {
        // These are half sizes: the same 100 x 60 object dragged 10 right and 5 up gives 60 and
        // 35, which matches resized. Once either reaches zero there is no outline.
        const LONG hw = current_x - start_x + w / 2, hh = start_y - current_y + h / 2;
        if (hw <= 0 || hh <= 0) return false;
        quad[0] = {cx - hw, cy - hh};
        quad[1] = {cx + hw, cy - hh};
        quad[2] = {cx + hw, cy + hh};
        quad[3] = {cx - hw, cy + hh};
    } else if (pressed == MOVE) {
        const LONG dx = current_x - start_x, dy = current_y - start_y;
        quad[0] = {o.left + dx, o.top + dy};
        quad[1] = {o.right + dx, o.top + dy};
        quad[2] = {o.right + dx, o.bottom + dy};
        quad[3] = {o.left + dx, o.bottom + dy};
    } else {
        // All four corners lie half a diagonal from the centre, so turning only adds to their
        // angles. An object of 60 x 80 has r = 50.
        const float r = 0.5f * std::sqrt(float(w) * float(w) + float(h) * float(h));
        const float turn = drag_angle();
        const LONG corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
        for (int i = 0; i < 4; ++i) {
            const float a = vec_angle(corners[i][0], -corners[i][1]) + turn;
            quad[i] = {cx + LONG(std::cos(a) * r), cy - LONG(std::sin(a) * r)};
        }
    }
    return true;
}

void lib_placement::invalidate_preview(HWND window) const {
    POINT q[4];
    // Without a dragged handle there is no outline, and nothing is invalidated.
    if (!window || !preview_quad(q)) return;
    RECT r{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const POINT& p : q) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    InflateRect(&r, 2, 2);
    r = area_rect_to_screen(r);
    InvalidateRect(window, &r, FALSE);
}

// The frame uses handle_rect as layout_handles last left it, so that call must come before the
// first paint.
void lib_placement::paint_handles(dib* area, const RECT* clip) const {
    if (!active || !area) return;
    dib_draw_rect_outline_black(area, handle_rect.left, handle_rect.top, handle_rect.right, handle_rect.bottom);
    const RECT all = clip ? *clip : RECT{0, 0, dib_width(area), dib_height(area)};
    for (int i = 0; i < handle_count; ++i)
        if (buttons[i] && buttons[i]->live) buttons[i]->draw_to_dib(all, area, buttons[i]->frame);
    POINT q[4];
    if (preview_quad(q))
        for (int i = 0; i < 4; ++i)
            dib_draw_line(area, q[i].x, q[i].y, q[(i + 1) % 4].x, q[(i + 1) % 4].y, 0, 1.0f, false);
}
