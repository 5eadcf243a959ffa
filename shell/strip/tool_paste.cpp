// The floating paste of the tool strip.
#include "shell/strip/tool_paste.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "framework/app_ui.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "image/drawing/dib_draw.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/strip/tool_buttons.h"
#include "shell/strip/tool_canvas.h"

#include <algorithm>
#include <new>

namespace {

// Runs a floating paste from start to commit or cancel. start takes its own copy of the copied
// pixels and opens a working layer, presses and moves track a drag of the move button, and the
// release lays the pixels at the new place. Confirming keeps the layer's content and cancelling
// removes the layer; both set finished and post a notification. The region and drag points are in
// document coordinates, the frame and buttons in view coordinates, and repaint rectangles in
// screen coordinates, so most methods convert between them.
constexpr int MOVE = 0, COMMIT = 1, CANCEL = 2;
constexpr int VK_RETURN_KEY = 0x0D, VK_ESCAPE_KEY = 0x1B;

RECT to_screen(RECT r) {
    LONG l = r.left, t = r.top, rr = r.right, b = r.bottom;
    canvas_area_to_screen(&l, &t);
    canvas_area_to_screen(&rr, &b);
    return RECT{l, t, rr, b};
}

// Empty or inverted rectangles are skipped, as is a null window.
void invalidate_screen(HWND window, const RECT& r) {
    if (window && r.right > r.left && r.bottom > r.top) InvalidateRect(window, &r, FALSE);
}

RECT button_rect(const app_common_button* b) {
    RECT r;
    b->get_rect(&r);
    return to_screen(r);
}

} // namespace

mox_tool_paste::mox_tool_paste() = default;
mox_tool_paste::~mox_tool_paste() { release(); }

// Returns the object to its idle state and nulls what it frees, so start can call it first and
// again on each failure. The value -1 in pressed means no button is held.
void mox_tool_paste::release() {
    rgn_free(region);
    region = nullptr;
    for (app_common_button*& b : buttons) {
        delete b;
        b = nullptr;
    }
    copy_buffer_clear(&source);
    running = finished = 0;
    frame = RECT{0, 0, 0, 0};
    origin_x = origin_y = 0;
    press_x = press_y = drag_x = drag_y = -1;
    pressed = -1;
}

// Returns 1 with the paste running, or 0 with everything released. The pictures are loaded in the
// order of the MOVE, COMMIT and CANCEL indices.
int mox_tool_paste::start() {
    release();
    for (int i = 0; i < 3; ++i) {
        char name[64];
        format_bounded(name, sizeof name, "Rdesktop\\paste\\op%d.jpg", {i});
        buttons[i] = new (std::nothrow) app_common_button_simple(nullptr);
        if (!buttons[i] || !buttons[i]->load(name, "Rdesktop\\paste\\opa.bmp", 0, 0, 0, 3)) {
            release();
            return 0;
        }
    }
    // Everything the paste needs is checked and copied before the document changes.
    mox_file* doc = view_document();
    const ::copy_buffer* buffer = doc ? doc->copy_buffer : nullptr;
    if (!buffer || !buffer->valid || !buffer->region || !buffer->bitmap || !doc->can_add_working_layer() ||
        !copy_buffer_set(&source, buffer->bitmap, buffer->region)) {
        release();
        return 0;
    }
    // A second copy, because this region moves with the paste while the source keeps its own.
    region = rgn_copy(source.region);
    // Stays null when there is no selection, so the test below tells that case from a copy that
    // failed.
    rgn* kept_selection = doc->selection() ? rgn_copy(doc->selection()) : nullptr;
    if (!region || (doc->selection() && !kept_selection)) {
        rgn_free(kept_selection);
        release();
        return 0;
    }
    // Recorded before the working layer is added, so the undo step holds the document as it was
    // before the paste.
    doc->push_undo(UNDO_ALL_LAYERS);
    int ok = doc->begin_paste();
    if (ok) {
        // Press and drag start equal, so the first apply moves by 0 and simply lays the pixels at
        // their original place.
        origin_x = press_x = drag_x = region->x;
        origin_y = press_y = drag_y = region->y;
        running = 1;
        apply();
        // apply returns nothing but removes the working layer when laying fails, so a missing
        // layer is the sign of failure.
        ok = doc->working_layer_index() >= 0;
    }
    if (!ok) {
        // Restoring the selection must not need memory: this is where memory may have run out.
        doc->remove_working_layer();
        // The kept selection is handed to the document here, so it is not freed on this path as it
        // is on success.
        doc->take_selection(kept_selection);
        release();
        return 0;
    }
    rgn_free(kept_selection);
    return 1;
}

// Moves the region by the pending drag and redraws the paste. With the region at x 40 and a drag
// from 100 to 112, the region goes to 52 and lay_paste receives 12; a further drag of 5 gives it
// 17, the total from the origin.
void mox_tool_paste::apply() {
    mox_file* doc = view_document();
    if (!doc || !region) return;
    const LONG dx = drag_x - press_x, dy = drag_y - press_y;
    region->x += dx;
    region->y += dy;
    rgn_offset_shape(region, dx, dy);
    // The copy is redrawn from the paste's own pixels, so it stays exact however often it moves.
    if (!doc->lay_paste(region->x - origin_x, region->y - origin_y, &source)) doc->remove_working_layer();
    layout_buttons();
    // Making both points equal clears the pending distance, so another apply without a drag would
    // move nothing.
    press_x = press_y = drag_x = drag_y = -1;
}

// Must follow any change of the region. The buttons are used without null checks, which holds
// because start sets the region only after all three have loaded.
void mox_tool_paste::layout_buttons() {
    const mox_file* doc = view_document();
    if (!doc || !region) return;
    frame = RECT{region->x, region->y, region->x + region->width, region->y + region->height};
    doc->view->doc_rect_to_view(&frame);
    expand_handle_rect(&frame, 1);
    buttons[MOVE]->center_at((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    buttons[CANCEL]->center_at(frame.left, frame.bottom);
    buttons[COMMIT]->center_at(frame.right, frame.bottom);
}

// Buttons are hit in view coordinates, while the drag start is taken from the original screen
// point. Move is tested first, so it wins where the buttons overlap on a small frame.
int mox_tool_paste::on_press(HWND window, int x, int y) {
    pressed = -1;
    if (!running) return 0;
    LONG vx = x, vy = y;
    canvas_area_from_screen(&vx, &vy);
    for (int i = 0; i < 3; ++i) {
        app_common_button* b = buttons[i];
        if (!b || !b->live || b->state != STRIP_BUTTON_REST || !b->hit_test(vx, vy)) continue;
        strip_button_set(b, STRIP_BUTTON_DOWN);
        pressed = i;
        if (i == MOVE) {
            const mox_file* doc = view_document();
            press_x = drag_x = doc ? doc->screen_to_doc_x(x, y) : 0;
            press_y = drag_y = doc ? doc->screen_to_doc_y(x, y) : 0;
        }
        invalidate_screen(window, button_rect(b));
        return 1;
    }
    return 0;
}

// Gives 0 unless the move button is held. The region itself stays put during a drag; only the
// outline is shifted by the pending distance.
int mox_tool_paste::drag_outline(POINT corners[4], RECT* repaint) const {
    const mox_file* doc = view_document();
    if (pressed != MOVE || !doc || !region) return 0;
    const LONG hw = region->width / 2, hh = region->height / 2;
    const LONG dx = drag_x - press_x, dy = drag_y - press_y;
    const LONG l = region->x + dx, t = region->y + dy;
    const POINT doc_corners[4] = {{l, t}, {l + 2 * hw, t}, {l + 2 * hw, t + 2 * hh}, {l, t + 2 * hh}};
    const RECT area = canvas_area_rect();
    // Starts inverted, with the left at the area's width and the right at 0, so the corners can
    // narrow or widen it. Each corner is converted on its own, since a rotated view turns the
    // rectangle and its bounds need all four.
    RECT r{area.right - area.left, area.bottom - area.top, 0, 0};
    for (int i = 0; i < 4; ++i) {
        LONG cx = doc_corners[i].x, cy = doc_corners[i].y;
        doc->view->doc_to_view(&cx, &cy);
        corners[i] = POINT{cx, cy};
        r.left = std::min(r.left, cx);
        r.top = std::min(r.top, cy);
        r.right = std::max(r.right, cx);
        r.bottom = std::max(r.bottom, cy);
    }
    *repaint = to_screen(RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
    return 1;
}

int mox_tool_paste::on_move(HWND window, int x, int y) {
    if (!running || pressed < 0) return 0;
    int changed = 0;
    POINT corners[4];
    RECT r;
    // The outline is invalidated at its old place before the drag point changes and at its new
    // place afterwards; without the first call the old lines would remain on screen.
    if (drag_outline(corners, &r)) {
        invalidate_screen(window, r);
        changed = 1;
    }
    if (pressed == MOVE) {
        const mox_file* doc = view_document();
        const LONG nx = doc ? doc->screen_to_doc_x(x, y) : drag_x, ny = doc ? doc->screen_to_doc_y(x, y) : drag_y;
        if (nx != drag_x || ny != drag_y) changed = 1;
        drag_x = nx;
        drag_y = ny;
    }
    if (drag_outline(corners, &r)) {
        invalidate_screen(window, r);
        changed = 1;
    }
    return changed;
}

// Does nothing once the paste has ended, so callers need not test running. It takes the document
// directly, so a view that is not usable does not prevent the end.
void mox_tool_paste::commit(HWND) {
    if (!running) return;
    if (mox_file* doc = g_core.document) doc->commit_paste();
    running = 0;
    finished = 1;
    notify_post(NOTIFY_PASTE_END, 0);
}

// Has no test of running itself; the callers make it first.
void mox_tool_paste::cancel() {
    // The working layer goes whatever became of the copy buffer.
    if (mox_file* doc = g_core.document) doc->remove_working_layer();
    running = 0;
    finished = 1;
    notify_post(NOTIFY_PASTE_END, 0);
}

int mox_tool_paste::on_release(HWND window) {
    if (pressed < 0) return 0;
    // Kept in a local because pressed is cleared before the action runs. The release point is not
    // tested, so the held button acts wherever the pointer is let go.
    const int which = pressed;
    if (buttons[which]) strip_button_set(buttons[which], STRIP_BUTTON_REST);
    pressed = -1;
    if (which == MOVE && running) {
        apply();
    } else if (which == COMMIT) {
        commit(window);
    } else if (which == CANCEL && running) {
        cancel();
    }
    press_x = press_y = drag_x = drag_y = -1;
    if (window) InvalidateRect(window, nullptr, FALSE);
    return 1;
}

// Return or Ctrl+D commits; Escape, Delete or Ctrl+X cancels. Other keys give 0. The letters are
// compared as key codes, so Shift makes no difference.
int mox_tool_paste::on_key(int key, HWND window) {
    if (!running) return 0;
    const bool ctrl = is_key_down(VK_CONTROL) != 0;
    if (key == VK_RETURN_KEY || (ctrl && key == 'D')) {
        commit(window);
    } else if (key == VK_ESCAPE_KEY || key == VK_DELETE || (ctrl && key == 'X')) {
        cancel();
    } else {
        return 0;
    }
    if (window) InvalidateRect(window, nullptr, FALSE);
    return 1;
}

void mox_tool_paste::paint(dib* back, const RECT& clip) {
    const mox_file* doc = view_document();
    if (!running || !back || !doc || !region) return;
    // The clip arrives in screen coordinates, while the frame, buttons and outline are drawn in
    // view coordinates.
    RECT view_clip = clip;
    canvas_area_from_screen(&view_clip.left, &view_clip.top);
    canvas_area_from_screen(&view_clip.right, &view_clip.bottom);
    draw_region_outline_in_view(region, doc->view, 0, &view_clip);
    dib_draw_rect_outline_black(back, frame.left, frame.top, frame.right, frame.bottom);
    for (const app_common_button* b : buttons)
        if (b) b->draw_to_dib(view_clip, back, b->frame);
    POINT c[4];
    RECT unused;
    // During a drag the frame stays at the old place and this outline shows the new one. The
    // modulo joins corner 3 back to corner 0.
    if (drag_outline(c, &unused))
        for (int i = 0; i < 4; ++i)
            dib_draw_line(back, c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y, 0, 1.0f, true);
}

// The key buffer must hold 64 bytes. The hint point is taken from the button's screen rectangle,
// not from the view coordinates used for the hit test.
int mox_tool_paste::hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y) {
    if (!running) return 0;
    LONG vx = x, vy = y;
    canvas_area_from_screen(&vx, &vy);
    for (int i = 0; i < 3; ++i) {
        const app_common_button* b = buttons[i];
        if (!b || !b->hit_test(vx, vy)) continue;
        format_bounded(key, 64, "tool_paste_but%d", {i});
        const RECT r = button_rect(b);
        rect_bottom_center(&r, hint_x, hint_y);
        return 1;
    }
    return 0;
}
