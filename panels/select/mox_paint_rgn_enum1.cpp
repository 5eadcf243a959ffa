/*
 * Edits a Bezier outline on the canvas and turns it into a selection region. The canvas and button
 * handlers drive outline.mode from empty through adding to closed, and from there to a selected
 * node and a dragged handle. Anchors sit at point indexes divisible by 3, with two control points
 * between neighbours, and the hit tests, dragging, nudging and painting rely on that layout.
 * Changes of mode end in set_mode, which brings the buttons into line. apply_selection builds the
 * region, combines it with the selection and empties the outline.
 */
#include "panels/select/mox_paint_rgn_enum1.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "document/view/view_drawing.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/drawing/dib_draw.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/select/mox_paint_rgn_kind.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>
#include <new>

namespace {

// The row number is the button's index, so the table order has to match button_clear, button_ok
// and button_close.
struct button_row {
    const char* image;
    const char* mask;
    int x, y;
};
// Clear, OK and close, each three frames: normal, pressed, disabled.
constexpr button_row k_buttons[mox_paint_rgn_enum1::button_count] = {
    {"Rsame\\bclear.jpg", "Rsame\\bcleara.bmp", 420, 27},
    {"Rsame\\bok.jpg", "Rsame\\boka.bmp", 370, 27},
    {"Rsame\\bclose.jpg", "Rsame\\bclosea.bmp", 320, 27},
};
constexpr int frame_pressed = 1;

// Colours of the squares: anchors while adding and once closed, the node's two handles, and
// the last anchor when it is the selected node.
constexpr COLORREF anchor_adding = 0xFF0000;
// COLORREF keeps red in the low byte and blue in the high one, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr COLORREF anchor_closed = 0x0000FF;
constexpr COLORREF mirrored_handle = 0x00FF00;
constexpr COLORREF direct_handle = 0xFF0000;
constexpr COLORREF last_anchor = 0xFF00FF;


void grow(RECT* r, LONG by) { *r = RECT{r->left - by, r->top - by, r->right + by, r->bottom + by}; }

// The handle square of a point (half sizes by integer division; right and bottom excluded).
RECT point_square(const bezier_points& b, POINT p) {
    // A handle width of 7 gives hw = 3 and so a square 6 wide, centred on the point.
    const LONG hw = b.handle_width / 2, hh = b.handle_height / 2;
    return RECT{p.x - hw, p.y - hh, p.x + hw, p.y + hh};
}

void fill_square(dib* target, const RECT& r, COLORREF colour) {
    dib_fill_rect(target, colour, r.left, r.top, r.right, r.bottom);
}

} // namespace

// Appends two control points and a copy of the first anchor. The controls lie at thirds of the way
// back, which makes the closing segment straight: from last (30,60) to first (0,0) they are
// (20,40) and (10,20). A second call changes nothing because the last point then equals the first.
// Without room for three more points the outline is left as it is.
void bezier_close_outline(bezier_points* b) {
    if (!b || b->count < 2 || b->count + 3 > BEZIER_MAX_POINTS) return;
    const POINT first = b->points[0], last = b->points[b->count - 1];
    if (first.x == last.x && first.y == last.y) return;
    // Not through bezier_add_point: its limit must not keep an outline open.
    b->points[b->count] = POINT{(first.x + 2 * last.x) / 3, (first.y + 2 * last.y) / 3};
    b->points[b->count + 1] = POINT{(last.x + 2 * first.x) / 3, (last.y + 2 * first.y) / 3};
    b->points[b->count + 2] = first;
    b->count += 3;
}

void bezier_drag_handle(bezier_points* b, int side, LONG x, LONG y) {
    // Node 0 is refused because no segment ends at it, and a node whose anchor lies past the held
    // points is refused too.
    if (!b || b->current < 1 || 3 * b->current >= b->count) return;
    const int c = b->current;
    const POINT anchor = b->points[3 * c], previous = b->points[3 * c - 3];
    // Side 0 reflects the pointer about the anchor. With anchor (30,0), previous anchor (0,0) and
    // pointer (40,10), the target is (20,-10) and the other control point becomes (10,-5).
    const POINT target = side ? POINT{x, y} : POINT{2 * anchor.x - x, 2 * anchor.y - y};
    b->points[3 * c - 1] = target;
    b->points[3 * c - 2] = POINT{(previous.x + target.x) / 2, (previous.y + target.y) / 2};
}

mox_paint_rgn_enum1::mox_paint_rgn_enum1(int item, mox_fun_class* group) : mox_paint_rgn_page(item, group) {
    outline.handle_width = outline.handle_height = bezier_handle_size();
}

mox_paint_rgn_enum1::~mox_paint_rgn_enum1() { teardown(); }

void mox_paint_rgn_enum1::status_key(char* out, size_t size) const { text_format(out, size, "paint_rgn_bezier", {}); }

// On a 0 return the buttons made so far stay in the array, where teardown_page finds and deletes
// them.
int mox_paint_rgn_enum1::build_page(app_win_body* body) {
    for (int k = 0; k < button_count; ++k) {
        buttons[k] = new (std::nothrow) app_common_button_simple(body);
        if (!buttons[k] ||
            !buttons[k]->load(k_buttons[k].image, k_buttons[k].mask, 0, k_buttons[k].x, k_buttons[k].y, 3))
            return 0;
    }
    pressed_button = -1;
    update_buttons();
    return 1;
}

void mox_paint_rgn_enum1::teardown_page() {
    // The loop variable is a reference to the pointer, so the null lands in the array itself and a
    // repeated teardown deletes nothing twice.
    for (app_common_button_simple*& b : buttons) {
        delete b;
        b = nullptr;
    }
    bezier_clear_points(&outline, 1);
    outline.mode = mode_empty;
    outline.current = -1;
    outline.side = 0;
    outline.handle_width = outline.handle_height = bezier_handle_size();
    pressed_button = -1;
}

// Close works just while anchors are being added; clear and OK work in each mode above empty. The
// comparison depends on mode_empty being the lowest mode value.
int mox_paint_rgn_enum1::button_enabled(int index) const {
    if (index == button_close) return outline.mode == mode_adding ? 1 : 0;
    return outline.mode > mode_empty ? 1 : 0;
}

// Compares state and frame before and after for each button, so set_mode can skip the repaint when
// nothing looks different.
int mox_paint_rgn_enum1::update_buttons() {
    int changed = 0;
    for (int k = 0; k < button_count; ++k) {
        app_common_button_simple* b = buttons[k];
        if (!b) continue;
        const int before_state = b->state, before_frame = b->frame;
        if (!button_enabled(k)) {
            b->set_disabled();
        } else if (k == pressed_button) {
            b->state = BUTTON_PRESSED;
            b->frame = frame_pressed;
        } else {
            b->set_normal();
        }
        if (b->state != before_state || b->frame != before_frame) changed = 1;
    }
    return changed;
}

// Also called with the mode already stored, to refresh the buttons after code that assigned
// outline.mode directly.
void mox_paint_rgn_enum1::set_mode(int mode) {
    outline.mode = mode;
    if (update_buttons() && body_) body_->invalidate();
}

RECT mox_paint_rgn_enum1::outline_rect() const {
    // The shared outline box (the points grown by half a handle and 1, with the node's handles
    // while one is selected), grown by 1 more, and by 1 around the handles.
    RECT r = bezier_outline_rect(&outline, 1);
    // An empty rectangle is returned ungrown; growing (0,0,0,0) by 1 would give a 2 by 2 area and
    // a pointless repaint.
    if (r.right <= r.left || r.bottom <= r.top) return r;
    grow(&r, outline.mode >= mode_node ? 2 : 1);
    return r;
}

void mox_paint_rgn_enum1::invalidate_outline(HWND hwnd) const {
    const RECT r = outline_rect();
    if (hwnd && r.right > r.left && r.bottom > r.top) InvalidateRect(hwnd, &r, FALSE);
}

// With fewer than 2 points no region is made and the selection stays as it was, but the outline is
// still cleared. The region has to be built before the points are cleared.
void mox_paint_rgn_enum1::apply_selection() {
    rgn* region = nullptr;
    if (outline.count >= 2) {
        bezier_close_outline(&outline);
        region = rgn_create_bezier(false, outline.points, outline.count);
        mox_file* doc = tool_document();
        if (region && doc) region = map_region_through_canvas(doc->view, region);
    }
    bezier_clear_points(&outline, 1);
    outline.current = -1;
    if (region && kind) kind->apply(region);
    rgn_free(region);
    set_mode(mode_empty);
}

int mox_paint_rgn_enum1::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !kind) return 0;
    int changed = kind->press_deselect(x, y, hwnd);
    // The outline's area is invalidated before the change and again after it, since a new mode or
    // point can alter the rectangle and the old drawing must go too.
    invalidate_outline(hwnd);
    switch (outline.mode) {
    case mode_empty:
        if (!tool_press_accepted(x, y, 1)) return changed;
        bezier_clear_points(&outline, 1);
        bezier_add_point(&outline, 1, x, y);
        set_mode(mode_adding);
        break;
    case mode_adding:
        // A press on the first anchor closes the outline instead of adding a point.
        if (bezier_hit_point(&outline, 1, 0, x, y)) {
            bezier_close_outline(&outline);
            set_mode(mode_closed);
        } else {
            bezier_add_point(&outline, 1, x, y);
        }
        break;
    case mode_closed:
        // Starts at 1 because no segment ends at anchor 0. In a closed outline of 7 points the
        // loop tests points 3 and 6, and point 6 coincides with point 0, so the starting corner is
        // reached through it. There is no break, so where anchors overlap the highest index wins.
        for (int i = 1; 3 * i < outline.count; ++i) {
            if (!bezier_hit_point(&outline, 1, 3 * i, x, y)) continue;
            outline.current = i;
            outline.side = 0;
            outline.mode = mode_node;
        }
        set_mode(outline.mode);
        break;
    case mode_node:
        // Side 0 is tested first and wins where the two handles overlap; a press that misses both
        // drops the node selection.
        if (bezier_handle_hit(&outline, 1, 0, x, y)) {
            outline.side = 0;
            set_mode(mode_dragging);
        } else if (bezier_handle_hit(&outline, 1, 1, x, y)) {
            outline.side = 1;
            set_mode(mode_dragging);
        } else {
            set_mode(mode_closed);
        }
        break;
    default: break;
    }
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_rgn_enum1::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || outline.mode != mode_dragging) return 0;
    invalidate_outline(hwnd);
    bezier_drag_handle(&outline, outline.side, x, y);
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_rgn_enum1::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!built || outline.mode != mode_dragging) return 0;
    // Invalidated while the mode is still mode_dragging, so the area includes the handles that
    // disappear once the mode is closed.
    invalidate_outline(hwnd);
    set_mode(mode_closed);
    invalidate_outline(hwnd);
    return 1;
}

// Windows delivers the first press of a double click as an ordinary button-down, so
// canvas_lbutton_down has already acted. While adding, that press has placed its anchor before the
// outline closes here. On a closed outline, a press on a selectable anchor has moved to mode_node,
// so the double click returns to closed instead of applying the selection.
int mox_paint_rgn_enum1::canvas_lbutton_dblclk(HWND hwnd, int x, int y) {
    if (!built) return 0;
    switch (outline.mode) {
    case mode_adding:
        if (!tool_document() || !point_on_document(x, y, 1)) return 0;
        bezier_close_outline(&outline);
        set_mode(mode_closed);
        break;
    case mode_closed: apply_selection(); break;
    case mode_node: set_mode(mode_closed); break;
    default: return 0;
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_rgn_enum1::canvas_key_down(HWND hwnd, int key) {
    // GetKeyState returns a negative value while a key is down, so a result of 0 or more means
    // Ctrl is up.
    if (!built || outline.mode > mode_node || GetKeyState(VK_CONTROL) >= 0) return 0;
    LONG dx = 0, dy = 0;
    const LONG step = g_env.nudge_step > 0 ? g_env.nudge_step : 2;
    switch (key) {
    case VK_LEFT: dx = -step; break;
    case VK_UP: dy = -step; break;
    case VK_RIGHT: dx = step; break;
    case VK_DOWN: dy = step; break;
    default: return 0;
    }
    invalidate_outline(hwnd);
    const int c = outline.current;
    // The closing anchor is excluded because moving it alone would part it from the first point.
    // With 7 points, node 1 moves points 1 to 3 by themselves, while node 2 moves the whole
    // outline.
    const bool one_node = outline.mode == mode_node && c > 0 && c < outline.count / 3;
    for (int k = 0; k < outline.count; ++k) {
        if (one_node && k != 3 * c && k != 3 * c - 1 && k != 3 * c - 2) continue;
        outline.points[k].x += dx;
        outline.points[k].y += dy;
    }
    invalidate_outline(hwnd);
    return 1;
}

void mox_paint_rgn_enum1::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || !back_buffer || outline.mode == mode_empty || outline.count < 1) return;
    dib_draw_bezier(back_buffer, outline.points, outline.count, false, 0, 1.0f, true, false);
    const COLORREF anchor = outline.mode == mode_adding ? anchor_adding : anchor_closed;
    for (int k = 0; k < outline.count; k += 3)
        fill_square(back_buffer, point_square(outline, outline.points[k]), anchor);
    // Handles exist for a selected node, so in the other modes painting ends with the anchors.
    if (outline.mode != mode_node && outline.mode != mode_dragging) return;
    const POINT mirrored = bezier_handle_point(&outline, 0), direct = bezier_handle_point(&outline, 1);
    dib_draw_line_inverted(back_buffer, mirrored.x, mirrored.y, direct.x, direct.y);
    fill_square(back_buffer, point_square(outline, mirrored), mirrored_handle);
    // The closing anchor lies on top of the first one. With 7 points it is node 2, point 6, and it
    // is repainted in its own colour to show that it is selected.
    if (outline.current == outline.count / 3)
        fill_square(back_buffer, point_square(outline, outline.points[3 * outline.current]), last_anchor);
    fill_square(back_buffer, point_square(outline, direct), direct_handle);
}

int mox_paint_rgn_enum1::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built) return 0;
    for (int k = 0; k < button_count; ++k) {
        if (!buttons[k] || !buttons[k]->hit_test(x, y)) continue;
        char key[64];
        // The button index completes the key, so OK uses paint_rgn_bezier1. Disabled buttons get a
        // hint as well, marked by style 1.
        text_format(key, sizeof key, "paint_rgn_bezier%d", {k});
        set_hint_text(text, key);
        RECT r;
        buttons[k]->get_rect(&r);
        hint_below(r, hint_x, hint_y);
        if (style) *style = button_enabled(k) ? 0 : 1;
        return 1;
    }
    return 0;
}

int mox_paint_rgn_enum1::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    // The base page handles the press first; a button is tried when the base returns 0.
    if (mox_paint_rgn_page::panel_mouse_down(hwnd, x, y, window)) return 1;
    if (!built) return 0;
    for (int k = 0; k < button_count; ++k) {
        if (!buttons[k] || !button_enabled(k) || !buttons[k]->hit_test(x, y)) continue;
        // The press changes just the button's look; its action waits for panel_mouse_up.
        pressed_button = k;
        update_buttons();
        invalidate_button(hwnd, *buttons[k]);
        return 1;
    }
    return 0;
}

int mox_paint_rgn_enum1::panel_mouse_up(HWND hwnd, int, int, app_win*) {
    if (!built || pressed_button < 0) return 0;
    const int acting = pressed_button;
    // Cleared before the buttons are refreshed, otherwise update_buttons would keep drawing this
    // one pressed.
    pressed_button = -1;
    // Checked again at the release because the mode may have changed since the press.
    if (button_enabled(acting)) {
        switch (acting) {
        case button_clear:
            bezier_clear_points(&outline, 1);
            outline.current = -1;
            outline.mode = mode_empty;
            break;
        case button_ok: apply_selection(); break;
        case button_close:
            bezier_close_outline(&outline);
            outline.mode = mode_closed;
            break;
        default: break;
        }
    }
    // Clear and close assign the mode directly, so this call is what updates the button states for
    // them.
    set_mode(outline.mode);
    if (body_) body_->invalidate();
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

void mox_paint_rgn_enum1::panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    // The base page paints first so that the buttons end up on top, each with the frame
    // update_buttons last gave it.
    mox_paint_rgn_page::panel_paint(target, window_dc, clip, window);
    if (!built) return;
    for (app_common_button_simple* b : buttons)
        if (b) b->draw(window_dc, clip, target, b->frame);
}
