/*
 * Runs the clone page from the first press, which fixes a source point and layer, through the
 * strokes that copy from it. A press begins the brush, moves feed it one step per tablet packet,
 * and the release or a layer change ends it; source_set and stroke_active decide what a given
 * event does. The widgets are made by build and dropped by release, and built gates the handlers
 * that use them. Source and pointer are kept in document points and become screen points when the
 * marker is placed.
 */
#include "panels/pen/mox_paint_pen_clone.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/widgets/app_common.h"
#include "macro_records/macro_recorder.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "paint/pen/pen_sample.h"
#include "paint/pen/pen_table.h"
#include "panels/family/panel_helpers.h"
#include "panels/pen/pen_page_common.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_pen_size.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <new>

namespace {

constexpr int clone_row = 10;
constexpr RECT slider_track{167, 51, 315, 51};
constexpr RECT slider_label{64, 43, 133, 59};
constexpr POINT clear_at{400, 28};
constexpr int clear_frames = 3;

} // namespace

mox_paint_pen_clone::~mox_paint_pen_clone() { release(); }

// Clearing built here matters to release: a second release in a row must not write a size to the
// row again.
void mox_paint_pen_clone::reset_fields() {
    built = source_set = stroke_active = 0;
    current_x = current_y = 0;
    source_layer_index = -1;
    source_x = source_y = 0;
}

void mox_paint_pen_clone::release() {
    // The size is read before the parts are dropped. A build that failed halfway leaves built at
    // 0, so the row keeps its last good size.
    if (built && slider) pen_categories[clone_row].size = slider->get_value();
    clone_brush_free(&brush);
    delete clear_button;
    delete marker;
    clear_button = nullptr;
    marker = nullptr;
    drop_pen_parts();
    reset_fields();
}

// Returns 0 at the first step that fails, with built still 0, so the handlers ignore the page;
// what was made by then stays until the next release.
int mox_paint_pen_clone::build(app_win_body* body) {
    release();
    pen_category& row = pen_categories[clone_row];
    if (!row.initialised) pen_category_set_defaults(&row);
    if (!background || !background->load("penc")) return 0;
    if (!make_pen_parts()) return 0;
    clear_button = new (std::nothrow) app_common_button(body);
    marker = new (std::nothrow) app_common_moveobj;
    if (!clear_button || !marker) return 0;
    if (!place_slider(body, slider_track, slider_label, "paint_pen_clone", row.size)) return 0;
    if (!clear_button->load("Rsame\\bclear.jpg", "Rsame\\bcleara.bmp", 0, clear_at.x, clear_at.y, clear_frames) ||
        !marker->load("Rpaint\\pen\\src.jpg", "Rpaint\\pen\\srca.bmp", 1))
        return 0;
    built = 1;
    // release has cleared source_set, so the button starts out disabled.
    update_button();
    return 1;
}

void mox_paint_pen_clone::reset_defaults(app_win_body* body) {
    // The order counts: release writes the slider's size into the row, so the defaults must follow
    // it. The release inside build then finds built at 0 and leaves them alone.
    release();
    pen_category_set_defaults(&pen_categories[clone_row]);
    build(body);
}

void mox_paint_pen_clone::update_button() {
    if (!clear_button) return;
    if (source_set)
        clear_button->set_normal();
    else
        clear_button->set_disabled();
}

void mox_paint_pen_clone::prepare() {
    engine->select_pen(clone_pen, 0);
    engine->set_size(slider->get_value());
    // The tip is made for whole sizes and kept while that number stays the same: an engine size of
    // 12.7 gives 12, and a later 12.2 reuses the brush, while 13.0 frees it and makes a new one.
    const int n = static_cast<int>(engine->size);
    if (brush.ready && brush.size == n) return;
    clone_brush_free(&brush);
    char folder[PEN_PATH_SIZE];
    pen_resource_path(folder, "Gpenpat");
    clone_brush_init(&brush, n, folder);
}

// Looks the layer up by its index for each painted step, so no layer pointer is held between
// events.
layer_bitmap* mox_paint_pen_clone::source_layer() const {
    mox_file* doc = pen_page_document();
    if (!doc) return nullptr;
    // The layer the source was set on; when it is gone, the bottom layer.
    layer_bitmap* layer = doc->data->layer_bitmap(source_layer_index);
    return layer ? layer : doc->data->layer_bitmap(0);
}

void mox_paint_pen_clone::record(int sub_kind, int x, int y, float pressure) const {
    // Without an engine, or with a size that is not positive, the record carries size 0.
    const float size = engine && engine->size > 0.0f ? engine->size : 0.0f;
    macro_record_clone(get_macro_data(), sub_kind, x, y, source_x, source_y, pressure, size);
}

void mox_paint_pen_clone::set_source(HWND hwnd, int doc_x, int doc_y) {
    mox_file* doc = pen_page_document();
    source_layer_index = doc ? doc->data->current_index() : -1;
    source_x = doc_x;
    source_y = doc_y;
    source_set = 1;
    update_button();
    pen_page_invalidate_all(hwnd);
}

void mox_paint_pen_clone::clear_source(HWND hwnd) {
    source_set = stroke_active = 0;
    source_layer_index = -1;
    source_x = source_y = 0;
    current_x = current_y = 0;
    update_button();
    pen_page_invalidate_all(hwnd);
}

int mox_paint_pen_clone::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !pen_page_press_allowed(x, y)) return 0;
    mox_file* doc = pen_page_document();
    prepare();
    // The press that sets the source ends here and starts no stroke; copying begins with the next
    // press.
    if (!source_set) {
        set_source(hwnd, doc->screen_to_doc_x(x, y), doc->screen_to_doc_y(x, y));
        return 1;
    }
    // The undo step is taken before the brush begins, so it holds the layer as it was before the
    // stroke.
    doc->push_undo(UNDO_CURRENT_LAYER);
    sample->press(x, y);
    const int dx = sample->doc_x(), dy = sample->doc_y();
    clone_brush_begin(&brush, dx, dy, sample->pressure);
    // The pointer starts at the very point the brush was begun with, so the marker does not jump
    // before the first move.
    current_x = dx;
    current_y = dy;
    record(MACRO_PEN_DOWN, dx, dy, sample->pressure);
    stroke_active = 1;
    return 0;
}

bool mox_paint_pen_clone::marker_rect(RECT* out) const {
    mox_file* doc = pen_page_document();
    if (!built || !source_set || !marker || !marker->live || !doc || !g_core.running) return false;
    // During a stroke the marker travels with the pointer, from the source point on.
    int mx = source_x, my = source_y;
    // With the source at (100, 80), brush.start at (300, 200) and the pointer at (310, 195), the
    // marker stands at (110, 75).
    if (stroke_active) {
        mx += current_x - static_cast<int>(brush.start_x);
        my += current_y - static_cast<int>(brush.start_y);
    }
    const LONG sx = doc->doc_to_screen_x(mx, my), sy = doc->doc_to_screen_y(mx, my);
    if (!point_on_document(sx, sy, 0)) return false;
    // The hot spot, not the corner, lies on the point: screen point (200, 150) puts the picture's
    // corner at (188, 137).
    marker->get_rect(POINT{sx - marker_hot_spot.x, sy - marker_hot_spot.y}, out);
    return true;
}

int mox_paint_pen_clone::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built) return 0;
    RECT r;
    // The marker's old place is invalidated before current_x and current_y change and its new
    // place after; with only one of the two, a stale marker would stay or the new one would not
    // show.
    if (marker_rect(&r)) invalidate_canvas_rect(hwnd, &r);
    mox_file* doc = pen_page_document();
    if (doc) {
        current_x = doc->screen_to_doc_x(x, y);
        current_y = doc->screen_to_doc_y(x, y);
    }
    if (marker_rect(&r)) invalidate_canvas_rect(hwnd, &r);
    if (!g_core.running || !doc || !source_set || !stroke_active) return 0;
    sample->move(x, y);
    RECT all{0, 0, 0, 0};
    int painted_any = 0;
    // A move that brought no packets still paints one step, from the sample's own position and
    // pressure.
    const int packets = sample->packet_count;
    for (int i = 0; i < (packets < 1 ? 1 : packets); ++i) {
        const int px = packets < 1 ? sample->doc_x() : sample->packet_x(i);
        const int py = packets < 1 ? sample->doc_y() : sample->packet_y(i);
        const float pressure = packets < 1 ? sample->pressure : sample->packet_pressure(i);
        RECT d;
        // A step for which the brush reports nothing painted is neither recorded nor added to the
        // box.
        if (!clone_brush_move(&brush, source_layer(), doc->current_layer_bitmap(), source_x, source_y, px, py,
                              g_params.opacity, pressure, doc->selection(), &d))
            continue;
        record(MACRO_PEN_MOVE, px, py, pressure);
        // The boxes of all painted steps are merged, so the canvas is refreshed once per move and
        // not once per packet.
        if (!painted_any)
            all = d;
        else
            UnionRect(&all, &all, &d);
        painted_any = 1;
    }
    if (!painted_any) return 0;
    pen_page_show_painted(hwnd, all, true);
    return 1;
}

int mox_paint_pen_clone::canvas_lbutton_up(HWND hwnd, int x, int y) {
    if (!built) return 0;
    // Kept because the flag is cleared below and the result must tell whether a stroke ended. The
    // release after the press that set the source returns 0.
    const int was_active = stroke_active;
    if (source_set && stroke_active) {
        sample->release_at(x, y);
        clone_brush_end(&brush);
        // The closing record carries no position: point and pressure are fixed at 0, 0 and 1.0.
        record(MACRO_PEN_UP, 0, 0, 1.0f);
    }
    stroke_active = 0;
    // With the stroke over, marker_rect goes back to the source point, so the marker has to be
    // redrawn away from the stroke's end.
    if (was_active) pen_page_invalidate_all(hwnd);
    return was_active;
}

int mox_paint_pen_clone::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built || !(key & NOTIFY_LAYERS) || !stroke_active) return 0;
    // The source point and its layer index are kept, so the next press starts a new stroke from
    // the same source.
    clone_brush_end(&brush);
    stroke_active = 0;
    pen_page_stroke_done();
    pen_page_invalidate_all(hwnd);
    return 1;
}

void mox_paint_pen_clone::canvas_paint(dib* back_buffer, const RECT* update) {
    RECT r;
    mox_file* doc = pen_page_document();
    // marker_rect also covers the case of a page that is not built or has no source.
    if (!back_buffer || !update || !doc || !marker_rect(&r)) return;
    // The update rectangle comes in canvas-area coordinates, the marker in screen points.
    RECT clip = *update;
    doc->rect_to_screen(&clip);
    marker->draw_to_dib(clip, POINT{r.left, r.top}, back_buffer);
}

int mox_paint_pen_clone::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built) return 0;
    if (slider->hint_at(x, y, hint_x, hint_y, text, style)) return 1;
    if (!clear_button->hit_test(x, y)) return 0;
    RECT r;
    clear_button->get_rect(&r);
    hint_below(r, hint_x, hint_y);
    set_hint_text(text, "paint_pen_clone");
    *style = source_set ? 0 : 1; // greyed while there is no source to forget
    return 1;
}

int mox_paint_pen_clone::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    if (slider->on_mouse_down(hwnd, x, y)) return 1;
    if (!clear_button->press(x, y)) return 0;
    invalidate_button(hwnd, *clear_button);
    return 1;
}

int mox_paint_pen_clone::panel_mouse_up(HWND hwnd, int, int, app_win*) {
    if (!built) return 0;
    if (slider->on_mouse_up(hwnd)) return 1;
    // The button acts on the release, and only when the press began on it; clear_source then
    // disables it through update_button.
    if (clear_button->state != BUTTON_PRESSING) return 0;
    clear_source(hwnd);
    return 1;
}

void mox_paint_pen_clone::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    slider->paint(target, reference, clip, window);
    clear_button->draw(reference, clip, target, clear_button->frame);
}
