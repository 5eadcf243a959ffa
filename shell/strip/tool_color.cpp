// The colour picker of tool mode 4 and the two-finger gestures on the view.
#include "document/mox_file.h"
#include "framework/system/app_touch.h"
#include "image/dib_core.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/chrome/mox_cursor.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/strip/tool_canvas.h"

// ---- colour picker -------------------------------------------------------------------------------

mox_tool_color::mox_tool_color() = default;

// Clears the cursor's tool and sets its current value to 0, but only while a live cursor object
// exists, so destruction after the cursor has gone does nothing.
mox_tool_color::~mox_tool_color() {
    mox_cursor* cursor = g_core.cursor;
    if (cursor && cursor->live) {
        cursor->clear_tool(g_env.main_hwnd);
        cursor->current = 0;
    }
}

// Returns 1 only when a colour was set. The point goes from screen to view area to document
// pixels, and the range test must come before the pixel is read, since a view can show space
// outside the picture.
int mox_tool_color::pick_at(int x, int y) {
    const mox_file* doc = view_document();
    if (!doc || !doc->view->composite) return 0;
    LONG vx = x, vy = y;
    canvas_area_from_screen(&vx, &vy);
    doc->view->view_to_doc(&vx, &vy);
    const dib* picture = doc->view->composite;
    if (vx < 0 || vy < 0 || vx >= dib_width(picture) || vy >= dib_height(picture)) return 0;
    // The visible picture, not the current layer: what the user sees under the pointer.
    const BYTE* p = dib_pixel_ptr(picture, int(vx), int(vy));
    // The bytes lie in the order blue, green, red, so p[2] is the red part: bytes 10, 20, 30 give
    // RGB(30, 20, 10).
    colour_record picked{{0, 0, 0, 0}, RGB(p[2], p[1], p[0])};
    set_fore_colour(&picked);
    notify_post(NOTIFY_FORE_COLOUR, 0);
    return 1;
}

// The result is 0 even after a successful pick, so callers cannot tell from it whether the colour
// changed. Picking starts even if pick_at finds no pixel, which lets a drag reach one.
int mox_tool_color::on_press(int x, int y) {
    if (!g_core.running || !point_on_document(x, y, 1)) return 0;
    picking = 1;
    pick_at(x, y);
    return 0;
}

int mox_tool_color::on_move(int x, int y) {
    if (picking && point_on_document(x, y, 1)) pick_at(x, y);
    return 0;
}

// ---- gestures ---------------------------------------------------------------------------------------

mox_tool_gesture::mox_tool_gesture(mox_tool* owner_strip) : owner(owner_strip) {}
mox_tool_gesture::~mox_tool_gesture() = default;

// Puts back the values held between gestures, so nothing from one gesture leaks into the next.
void mox_tool_gesture::reset() {
    kind = 0;
    start = last = POINT{0, 0};
    scroll_x = scroll_y = 0;
    zoom = 1;
    rotation = 0;
}

// Takes a snapshot of the view. Updates are computed from it rather than from the previous update.
void mox_tool_gesture::begin(int x, int y) {
    start = last = POINT{x, y};
    const mox_file* doc = view_document();
    scroll_x = doc ? doc->view->scroll_x : 0;
    scroll_y = doc ? doc->view->scroll_y : 0;
    zoom = doc ? doc->view->zoom : 1;
    rotation = doc ? doc->view->rotation() : 0;
}

int mox_tool_gesture::on_gesture(const app_gesture_result& g, HWND window) {
    if (!active) return 0;
    // A gesture that begins off the document stays in the reset state, so its start point and view
    // values are never taken up.
    if (g.began) {
        reset();
        if (g_core.running && view_document() && point_on_document(g.start_x, g.start_y, 0)) {
            begin(g.start_x, g.start_y);
            kind = g.kind;
        }
    }
    mox_file* doc = view_document();
    int changed = 0;
    if (doc && kind == GESTURE_PAN && point_on_document(g.x, g.y, 0)) {
        last = POINT{g.x, g.y};
        LONG dx = g.x - start.x, dy = g.y - start.y;
        // The offset is the total since the start: from x 100 to 130 it is 30, whatever updates
        // came between.
        changed = doc->view->scroll_by(scroll_x, scroll_y, &dx, &dy);
    } else if (doc && kind == GESTURE_ZOOM && point_on_document(start.x, start.y, 0)) {
        // The zoom call's outcome is judged by comparing zoom and scroll, as the view may move
        // even when the zoom stays the same.
        const LONG before = doc->view->zoom, bx = doc->view->scroll_x, by = doc->view->scroll_y;
        doc->view->zoom_at(start.x, start.y, zoom, g.scale);
        changed = doc->view->zoom != before || doc->view->scroll_x != bx || doc->view->scroll_y != by;
    } else if (doc && kind == GESTURE_ROTATE && point_on_document(start.x, start.y, 0)) {
        // The angle is added to the starting rotation: 30 at the start and an angle of 20 ask for
        // 50, and a later angle of 25 asks for 55.
        changed = doc->view->set_rotation(rotation + g.angle);
    }
    // Done after the update, so the final record still takes effect.
    if (g.ended) reset();
    if (changed && window) InvalidateRect(window, nullptr, FALSE);
    return changed ? 1 : 0;
}
