/*
 * Takes the colour under the pointer from the document's composite picture and stores it as the
 * foreground or background colour. A press turns picking on, moves repeat it until the release,
 * and the key handlers keep the Ctrl state that sample reads.
 */
#include "panels/pen/mox_paint_pen_color.h"

#include "document/mox_file.h"
#include "image/dib_core.h"
#include "panels/pen/pen_page_common.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

namespace {
constexpr int key_control = 17;
} // namespace

mox_paint_pen_color::mox_paint_pen_color(int item, mox_fun_class* group) : mox_enum_class(item, group) {}

mox_paint_pen_color::~mox_paint_pen_color() = default;

int mox_paint_pen_color::build(app_win_body*) {
    set_status("paint_pen_color");
    built = 1;
    return 1;
}

bool mox_paint_pen_color::sample(int x, int y) {
    mox_file* doc = pen_page_document();
    const dib* picture = doc ? doc->composite_dib() : nullptr;
    if (!picture || !dib_is_24bit(picture)) return false;
    const LONG dx = doc->screen_to_doc_x(x, y), dy = doc->screen_to_doc_y(x, y);
    // Points off the picture must be turned away before the pixel address is worked out.
    if (dx < 0 || dy < 0 || dx >= dib_width(picture) || dy >= dib_height(picture)) return false;
    const BYTE* p = dib_pixel_ptr(picture, dx, dy);
    // The pixel's bytes run blue, green, red, while a COLORREF has red lowest: bytes 0x10, 0x20,
    // 0x30 give 0x102030.
    const colour_record colour{{0, 0, 0, 0}, COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16};
    if (ctrl_held) {
        // The colour is stored before the notice is posted, so whoever handles it reads the new
        // value.
        set_back_colour(&colour);
        notify_post(NOTIFY_BACK_COLOUR, 0);
    } else {
        set_fore_colour(&colour);
        notify_post(NOTIFY_FORE_COLOUR, 0);
    }
    return true;
}

int mox_paint_pen_color::canvas_lbutton_down(HWND, int x, int y) {
    if (!built || !pen_page_press_allowed(x, y)) return 0;
    pressing = 1;
    sample(x, y);
    // The press is taken even when no colour could be read, and the drag goes on picking.
    return 1;
}

int mox_paint_pen_color::canvas_mouse_move(HWND, int x, int y) {
    if (!built || !pressing || !point_on_document(x, y, 0)) return 0;
    return sample(x, y) ? 1 : 0;
}

int mox_paint_pen_color::canvas_lbutton_up(HWND, int, int) {
    pressing = 0;
    return 0;
}

int mox_paint_pen_color::canvas_key_down(HWND, int key) {
    if (key != key_control) return 0;
    ctrl_held = 1;
    return 1;
}

int mox_paint_pen_color::canvas_key_up(HWND, int key) {
    if (key != key_control) return 0;
    ctrl_held = 0;
    return 1;
}
