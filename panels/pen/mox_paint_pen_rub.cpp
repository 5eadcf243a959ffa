/*
 * Erases either freehand or along one straight drag, and line_toggle decides which. Freehand
 * passes through the shared begin, move and end calls; line mode only keeps the drag's two ends in
 * screen points, and erase_line does the undo step, the painting and the macro records on the
 * release. A start_x of -1 means there is no line, which the painting and notice handlers rely on.
 * Size and toggles come from the eraser's category row in build and go back to it through save.
 */
#include "panels/pen/mox_paint_pen_rub.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/widgets/app_common.h"
#include "image/drawing/dib_draw.h"
#include "macro_records/macro_recorder.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_sample.h"
#include "paint/pen/pen_table.h"
#include "panels/family/panel_helpers.h"
#include "panels/pen/pen_page_common.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_pen_size.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <new>

namespace {

constexpr int eraser_row = 9;
constexpr RECT slider_track{167, 51, 315, 51};
constexpr RECT slider_label{64, 43, 133, 59};
constexpr POINT line_toggle_at{370, 28};
constexpr POINT tip_toggle_at{420, 28};
constexpr int toggle_frames = 2;

// A toggle's state (0 off, 1 on) and the frame that shows it.
void toggle_set(app_common_button_radio* toggle, int state) {
    // Any nonzero value becomes 1, so the number is also a valid index into the two frames.
    toggle->state = state ? 1 : 0;
    toggle->frame = toggle->state;
}

// A missing toggle counts as off, so pen_key then gives the soft tip and line_mode gives freehand.
int toggle_on(const app_common_button_radio* toggle) { return toggle && toggle->state == 1 ? 1 : 0; }

} // namespace

mox_paint_pen_rub::~mox_paint_pen_rub() { release(); }

void mox_paint_pen_rub::save() {
    // Until build has finished, the widgets may not hold the row's values yet, so nothing is
    // written back.
    if (!built) return;
    pen_category& row = pen_categories[eraser_row];
    row.size = slider ? slider->get_value() : 1.0f;
    row.eraser_line = toggle_on(line_toggle);
    row.eraser_alt_tip = toggle_on(tip_toggle);
}

void mox_paint_pen_rub::release() {
    // Reads the slider and both toggles, so it must run before they are deleted.
    save();
    delete line_toggle;
    delete tip_toggle;
    line_toggle = tip_toggle = nullptr;
    drop_pen_parts();
    clear_line();
}

void mox_paint_pen_rub::clear_line() { start_x = start_y = end_x = end_y = -1; }

int mox_paint_pen_rub::build(app_win_body* body) {
    release();
    pen_category& row = pen_categories[eraser_row];
    if (!row.initialised) pen_category_set_defaults(&row);
    if (!background || !background->load("penr")) return 0;
    if (!make_pen_parts()) return 0;
    line_toggle = new (std::nothrow) app_common_button_radio(body);
    tip_toggle = new (std::nothrow) app_common_button_radio(body);
    if (!line_toggle || !tip_toggle) return 0;
    if (!place_slider(body, slider_track, slider_label, "paint_pen_rub", row.size)) return 0;
    // The toggles are plain strips (no mask): two frames side by side, off and on.
    if (!line_toggle->load_bitmap(toggle_frames, "Rpaint\\pen\\kind.jpg", 0, line_toggle_at.x, line_toggle_at.y) ||
        !tip_toggle->load_bitmap(toggle_frames, "Rpaint\\pen\\para.jpg", 0, tip_toggle_at.x, tip_toggle_at.y))
        return 0;
    toggle_set(line_toggle, row.eraser_line);
    toggle_set(tip_toggle, row.eraser_alt_tip);
    // Set last, after the toggles have taken the row's states; an earlier return leaves the row as
    // it was.
    built = 1;
    return 1;
}

void mox_paint_pen_rub::reset_defaults(app_win_body* body) {
    // The defaults follow release because release saves the old size and toggles into the same
    // row.
    release();
    pen_category_set_defaults(&pen_categories[eraser_row]);
    build(body);
}

int32_t mox_paint_pen_rub::pen_key() const { return toggle_on(tip_toggle) ? hard_tip_pen : soft_tip_pen; }

int mox_paint_pen_rub::line_mode() const { return toggle_on(line_toggle); }

void mox_paint_pen_rub::prepare_pen() {
    engine->select_pen(pen_key(), 1);
    engine->set_size(slider->get_value());
}

void mox_paint_pen_rub::record_stroke(int sub_kind, int x, int y, float pressure, int has_pressure, int index,
                                      int count) const {
    const float size = engine && engine->size > 0.0f ? engine->size : 0.0f;
    // The pen key comes from the tip toggle, not from the engine.
    macro_record_rub(get_macro_data(), sub_kind, x, y, pressure, has_pressure, index, count, pen_key(), size);
}

RECT mox_paint_pen_rub::line_rect() const {
    // Right and bottom are exclusive in a RECT, so adding 3 there matches taking 2 off at left and
    // top. Ends (10, 40) and (30, 20) give 8, 18, 33, 43.
    return RECT{std::min(start_x, end_x) - 2, std::min(start_y, end_y) - 2, std::max(start_x, end_x) + 3,
                std::max(start_y, end_y) + 3};
}

int mox_paint_pen_rub::canvas_lbutton_down(HWND, int x, int y) {
    // A press during an active stroke is refused, so it cannot move the start of a line being
    // dragged.
    if (!built || stroke_active || !pen_page_press_allowed(x, y)) return 0;
    // Line mode only notes the point here; pen, undo step and painting wait for the release.
    if (line_mode()) {
        start_x = end_x = x;
        start_y = end_y = y;
        stroke_active = 1;
        return 0;
    }
    mox_file* doc = pen_page_document();
    prepare_pen();
    painted = 0;
    sample->press(x, y);
    begin_freehand(doc);
    return 1;
}

int mox_paint_pen_rub::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!stroke_active || !g_core.running) return 0;
    if (line_mode()) {
        if (start_x < 0) return 0;
        // The old line's box is invalidated before the end moves and the new one after, so the old
        // line is wiped and the new one drawn.
        RECT r = line_rect();
        invalidate_canvas_rect(hwnd, &r);
        end_x = x;
        end_y = y;
        r = line_rect();
        invalidate_canvas_rect(hwnd, &r);
        return 1;
    }
    // The eraser passes plain white and no texture.
    return move_freehand(hwnd, x, y, 0x00FFFFFF, nullptr);
}

int mox_paint_pen_rub::erase_line(HWND hwnd) {
    mox_file* doc = pen_page_document();
    if (!doc || start_x < 0) return 0;
    prepare_pen();
    const LONG x0 = doc->screen_to_doc_x(start_x, start_y), y0 = doc->screen_to_doc_y(start_x, start_y);
    const LONG x1 = doc->screen_to_doc_x(end_x, end_y), y1 = doc->screen_to_doc_y(end_x, end_y);
    // The ends are already in document points here, and the undo step must be taken before
    // stroke_straight changes the layer.
    doc->push_undo(UNDO_CURRENT_LAYER);
    RECT dirty{0, 0, 0, 0};
    engine->stroke_straight(doc->current_layer_bitmap(), &dirty, static_cast<float>(x0), static_cast<float>(y0),
                            static_cast<float>(x1), static_cast<float>(y1), g_params.opacity, doc->selection());
    doc->data->mark_dirty_rect(&dirty, true);
    pen_page_invalidate_all(hwnd);
    // The line is recorded as a down, a move and an up, the same kinds of record a clone stroke
    // makes, with pressure fixed at 1.0 and has_pressure at 0.
    record_stroke(MACRO_PEN_DOWN, x0, y0, 1.0f, 0, 0, 0);
    record_stroke(MACRO_PEN_MOVE, x1, y1, 1.0f, 0, 0, 0);
    record_stroke(MACRO_PEN_UP, x1, y1, 1.0f, 0, 0, 0);
    clear_line();
    return 1;
}

int mox_paint_pen_rub::canvas_lbutton_up(HWND hwnd, int x, int y) {
    if (!built) return 0;
    if (line_mode()) {
        // Copied before the flag is cleared, so a release without a drag behind it erases nothing.
        const int had_stroke = stroke_active;
        stroke_active = 0;
        if (!had_stroke) return 0;
        const int erased = erase_line(hwnd);
        // erase_line returns early, with the ends still set, when there is no document; this
        // forgets the line in that case too.
        clear_line();
        return erased;
    }
    if (!stroke_active) return 0;
    end_freehand(x, y);
    return 0;
}

int mox_paint_pen_rub::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built || !(key & NOTIFY_LAYERS)) return 0;
    // The box is worked out from the ends, so it has to be invalidated before clear_line resets
    // them.
    if (start_x >= 0) {
        RECT r = line_rect();
        invalidate_canvas_rect(hwnd, &r);
    }
    drop_freehand();
    clear_line();
    return 1;
}

void mox_paint_pen_rub::canvas_paint(dib* back_buffer, const RECT* update) {
    // The start_x test keeps a freehand stroke, which sets stroke_active but no ends, from drawing
    // a line.
    if (!built || !stroke_active || start_x < 0 || !back_buffer || !update) return;
    mox_file* doc = pen_page_document();
    if (!doc) return;
    // The update rectangle comes in canvas-area coordinates, the line in screen points.
    RECT r = line_rect();
    // The converted box serves only the overlap test; the line itself is drawn with the screen
    // points.
    doc->rect_from_screen(&r);
    if (!rects_meet(r, *update)) return;
    dib_draw_line(back_buffer, start_x, start_y, end_x, end_y, 0x000000, 1.0f, false);
}

int mox_paint_pen_rub::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built) return 0;
    if (slider->hint_at(x, y, hint_x, hint_y, text, style)) return 1;
    const struct {
        app_common_button_radio* toggle;
        const char* off;
        const char* on;
    } toggles[] = {{line_toggle, "paint_pen_rub0", "paint_pen_rub1"},
                   {tip_toggle, "paint_pen_rubpara0", "paint_pen_rubpara1"}};
    for (const auto& t : toggles) {
        if (!t.toggle->hit_test(x, y)) continue;
        RECT r;
        t.toggle->get_rect(&r);
        hint_below(r, hint_x, hint_y);
        // The hint names the toggle's present state, so its text changes with each click.
        set_hint_text(text, toggle_on(t.toggle) ? t.on : t.off);
        *style = 0;
        return 1;
    }
    return 0;
}

int mox_paint_pen_rub::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    if (slider->on_mouse_down(hwnd, x, y)) return 1;
    for (app_common_button_radio* t : {line_toggle, tip_toggle}) {
        // Mode and tip are read from the toggles whenever they are needed, so a click has nothing
        // to update but the button's picture.
        if (!t->toggle(x, y)) continue;
        invalidate_button(hwnd, *t);
        return 1;
    }
    return 0;
}

// The toggles act on the press, so only the slider needs the release.
int mox_paint_pen_rub::panel_mouse_up(HWND hwnd, int, int, app_win*) { return built ? slider->on_mouse_up(hwnd) : 0; }

void mox_paint_pen_rub::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    slider->paint(target, reference, clip, window);
    line_toggle->draw(reference, clip, target, line_toggle->frame);
    tip_toggle->draw(reference, clip, target, tip_toggle->frame);
}
