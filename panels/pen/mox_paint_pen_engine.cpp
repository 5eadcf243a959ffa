/*
 * Drives one brush page: it builds a pen picker, a texture chooser and a size slider from the
 * category row that item_index selects, and turns presses, moves and releases into a freehand
 * stroke. The press sets the engine's pen and size before begin_freehand, the moves pass on colour
 * and texture, and the release ends the stroke. The row carries the choices from one build to the
 * next, since release saves a built page's widgets into it before deleting them.
 */
#include "panels/pen/mox_paint_pen_engine.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "macro_records/macro_recorder.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_sample.h"
#include "paint/pen/pen_table.h"
#include "paint/pen/pen_type.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/tool_page.h"
#include "panels/pen/pen_page_common.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_pen_size.h"
#include "panels/widgets/pen_controls_hint.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"

#include <new>

namespace {

// Places of the page's widgets in its body.
constexpr int texture_x = 119, texture_y = 26;
constexpr RECT slider_track{317, 52, 434, 52};
constexpr RECT slider_label{223, 43, 293, 58};

// An item outside the table falls back to row 0, so the reference is valid for every item.
pen_category& category_of(int item) { return pen_categories[item >= 0 && item < PEN_CATEGORY_COUNT ? item : 0]; }

} // namespace

mox_paint_pen_engine::~mox_paint_pen_engine() { release(); }

void mox_paint_pen_engine::save() {
    // A page whose build failed must not overwrite the row with the values of half-made widgets.
    if (!built) return;
    pen_category& row = category_of(item_index);
    row.chosen = picker && picker->loaded && picker->count > 0 ? picker->chosen : 0;
    row.texture = chooser && chooser->built ? chooser->current : 0;
    row.size = slider ? slider->get_value() : 1.0f;
}

void mox_paint_pen_engine::release() {
    // Has to come first, because it reads the widgets deleted below.
    save();
    delete chooser;
    delete picker;
    chooser = nullptr;
    picker = nullptr;
    drop_pen_parts();
}

int mox_paint_pen_engine::build(app_win_body* body) {
    release();
    pen_category& row = category_of(item_index);
    if (!row.initialised) pen_category_set_defaults(&row);
    set_status("paint_pen_normal");
    if (!background || !background->load("penw")) return 0;
    if (!make_pen_parts()) return 0;
    picker = new (std::nothrow) mox_pen_type;
    chooser = new (std::nothrow) mox_enum_tex;
    if (!picker || !chooser) return 0;
    // The row's saved pen, texture and size are the starting values of the three widgets.
    if (!picker->load(row.name, row.chosen)) return 0;
    if (!chooser->create(texture_x, texture_y, row.texture, body)) return 0;
    if (!place_slider(body, slider_track, slider_label, "paint_pen_size", row.size)) return 0;
    built = 1;
    // Alt switches to the colour picker while the page is open.
    g_params.board_selection.pen_page = 1;
    return 1;
}

void mox_paint_pen_engine::reset_defaults(app_win_body* body) {
    // release saves the current choices into the row, so the defaults can only be set after it.
    release();
    pen_category_set_defaults(&category_of(item_index));
    build(body);
}

int mox_paint_pen_engine::stroke_pen() const { return picker->current_key(); }

// Pen, eraser state and size are taken from the engine, so the record tells what really paints. A
// missing engine or pen row gives key -1, and a missing chooser gives texture 0.
void mox_paint_pen_engine::record_stroke(int sub_kind, int x, int y, float pressure, int has_pressure, int index,
                                         int count) const {
    const int key = engine && engine->pen_row ? engine->pen_row->key : -1;
    const float size = engine && engine->size > 0.0f ? engine->size : 0.0f;
    const int texture = chooser && chooser->built ? chooser->current : 0;
    macro_record_engine(get_macro_data(), sub_kind, x, y, pressure, has_pressure, index, count, key,
                        engine ? engine->erasing : 0, size, texture);
}

int mox_paint_pen_engine::canvas_lbutton_down(HWND, int x, int y) {
    // Cleared before the checks, so that a refused press leaves no old stroke for the next move to
    // continue.
    stroke_active = painted = 0;
    if (!built || !pen_page_press_allowed(x, y)) return 0;
    mox_file* doc = pen_page_document();
    // The sample must see the press first: its eraser flag decides below whether the pen paints or
    // erases.
    sample->press(x, y);
    engine->select_pen(picker->current_key(), sample->eraser);
    engine->set_size(slider->get_value());
    begin_freehand(doc);
    return 1;
}

int mox_paint_pen_engine::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!stroke_active || !g_core.running) return 0;
    const dib* pattern = chooser && chooser->built ? chooser->texture : nullptr;
    // Colour and texture are read anew at each move and not fixed at the press.
    return move_freehand(hwnd, x, y, g_params.fore_colour.colour, pattern);
}

int mox_paint_pen_engine::canvas_lbutton_up(HWND, int x, int y) {
    if (!stroke_active) return 0;
    end_freehand(x, y);
    return 0;
}

int mox_paint_pen_engine::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    // The chooser gets the key first; the slider sees only what it leaves.
    if (chooser->on_char(pen_page_window(), hwnd, key)) return 1;
    return slider->on_key(key, hwnd);
}

int mox_paint_pen_engine::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built) return 0;
    // The chooser hears of every change, while only a layer change drops the stroke and forces the
    // result to 1.
    int result = chooser->on_notify(pen_page_window(), hwnd, key);
    if (key & NOTIFY_LAYERS) {
        drop_freehand();
        result = 1;
    }
    return result;
}

int mox_paint_pen_engine::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                        app_win* window) {
    if (!built) return 0;
    return pen_controls_hint(*picker, tool_body_offset(window), *chooser, *slider, x, y, hint_x, hint_y, text, style);
}

int mox_paint_pen_engine::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    // Read before the click so that it can be compared afterwards; once it differs, no member may
    // be touched. That is why entry and epoch are locals.
    const uint32_t epoch = panel_chain_epoch();
    int entry = 0;
    if (picker->on_click(POINT{x, y}, hwnd, window, &entry)) {
        // The chooser ran a message loop: this page may have closed meanwhile.
        if (panel_chain_epoch() != epoch) return 1;
        // Only the picker's icon is redrawn, and only when choose accepts the entry.
        if (picker->choose(entry)) {
            RECT r;
            picker->icon_rect(&r, tool_body_offset(window));
            InvalidateRect(hwnd, &r, FALSE);
        }
        return 1;
    }
    if (chooser->on_mouse_down(window, x, y, hwnd)) return 1;
    return slider->on_mouse_down(hwnd, x, y);
}

int mox_paint_pen_engine::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    if (chooser->on_mouse_up(hwnd, window)) return 1;
    return slider->on_mouse_up(hwnd);
}

void mox_paint_pen_engine::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    picker->paint(target, clip, tool_body_offset(window));
    chooser->paint(clip, target, reference, window);
    slider->paint(target, reference, clip, window);
}
