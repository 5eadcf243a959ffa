/*
 * Paints a freehand stroke live and at the release replaces it with the shape recognised in it.
 * The press pushes an undo step and opens an engine stroke, the moves paint segments and collect
 * points, and the release undoes the painting and calls recognise_and_draw under a new step.
 * stroke_active is set while the engine stroke is open, and painted tells whether a segment
 * reached the layer. The collected points stay in canvas coordinates, while the engine gets
 * document ones.
 */
#include "panels/draw/mox_paint_draw_m2.h"

#include "document/mox_file.h"
#include "paint/pen/pen_engine.h"
#include "paint/shapes/m2_shape.h"
#include "panels/draw/draw_common.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <new>

mox_paint_draw_m2::~mox_paint_draw_m2() { clear(); }

void mox_paint_draw_m2::clear() {
    // An open engine stroke is ended while common is still there to reach the engine, so this
    // comes before drop_parts.
    if (stroke_active && common && common->engine) common->engine->end_stroke();
    drop_parts();
    delete stroke;
    stroke = nullptr;
    stroke_active = painted = 0;
}

int mox_paint_draw_m2::build(app_win_body* body) {
    // Building again starts from nothing, so an earlier stroke object is deleted before a new one
    // is made.
    clear();
    if (!draw_settings.initialised) draw_settings_set_defaults();
    if (!background || !background->load("draw")) return 0;
    if (!make_common(body)) return 0;
    stroke = new (std::nothrow) m2_data;
    if (!stroke) return 0;
    stroke->min_spacing = M2_MIN_SPACING;
    stroke->init();
    // Set last, because the press relies on built before it uses common and stroke.
    built = 1;
    return 1;
}

int mox_paint_draw_m2::canvas_lbutton_down(HWND, int x, int y) {
    // Reset even when the press is refused, so the moves and the release that follow it do
    // nothing.
    stroke_active = painted = 0;
    if (!built || !tool_press_accepted(x, y, 1)) return 0;
    mox_file* doc = tool_document();
    common->select_pen();
    // This step must come before begin_stroke: the release takes the freehand painting back by
    // undoing it.
    doc->push_undo(UNDO_CURRENT_LAYER);
    stroke->clear();
    stroke->points->add(x, y);
    stroke_active = 1;
    const POINT d = tool_doc_point(x, y);
    common->engine->begin_stroke(doc->current_layer_bitmap(), float(d.x), float(d.y), 0, 1.0f);
    return 0;
}

int mox_paint_draw_m2::canvas_mouse_move(HWND hwnd, int x, int y) {
    // A refused position is skipped without ending the stroke, which goes on with the next
    // accepted move.
    if (!stroke_active || !g_core.running || !point_on_document(x, y, 0)) return 0;
    mox_file* doc = tool_document();
    if (!doc) return 0;
    // Collected before painting, so the point counts for recognition even when the segment changes
    // no pixels.
    stroke->add_point(x, y);
    const POINT d = tool_doc_point(x, y);
    RECT dirty{0, 0, 0, 0};
    if (!common->engine->stroke_segment(0, doc->current_layer_bitmap(), float(d.x), float(d.y),
                                        g_params.fore_colour.colour, g_params.opacity, 1.0f, 0, 0, common->texture(),
                                        doc->selection(), &dirty))
        return 0;
    tool_show_painted(hwnd, dirty, false);
    painted = 1;
    return 1;
}

int mox_paint_draw_m2::canvas_lbutton_up(HWND, int x, int y) {
    if (!stroke_active) return 0;
    // Cleared before the undo below, so a layer notification caused by it finds no stroke for
    // on_notify to end a second time.
    stroke_active = 0;
    common->engine->end_stroke();
    // A stroke that left no trace runs no recognition; the step pushed at the press stays.
    if (!painted) return 0;
    mox_file* doc = tool_document();
    if (!doc) return 0;
    if (g_core.running) {
        doc->modified = 1;
        notify_post(NOTIFY_LAYER_PIXELS, 0);
    }
    painted = 0;
    // The release point completes the list, so recognition sees where the stroke really ended.
    stroke->points->add(x, y);
    // The freehand stroke is taken back and the recognised shape drawn in its own step.
    doc->undo();
    doc->push_undo(UNDO_CURRENT_LAYER);
    // The whole document is marked, since the removed stroke and the new shape need not cover the
    // same pixels.
    const RECT whole{0, 0, doc->width(), doc->height()};
    doc->data->mark_dirty_rect(&whole, true);
    recognise_and_draw();
    invalidate_document();
    return 1;
}

int mox_paint_draw_m2::recognise_and_draw() {
    if (!built) return 0;
    m2_result* found = new (std::nothrow) m2_result;
    if (!found) return 0;
    const m2_pen pen{common->built ? common->engine : nullptr,
                     common->texture(),
                     g_params.fore_colour.colour,
                     g_params.opacity,
                     common->pen_key(),
                     common->line_width(),
                     common->texture_index()};
    int drawn = 0;
    switch (m2_recognise(stroke, found)) {
    case m2_shape_kind::line:
    case m2_shape_kind::polyline: drawn = found->line.draw(pen); break;
    // A rectangle without its valid flag draws nothing and counts as 0, like an unrecognised
    // stroke.
    case m2_shape_kind::rectangle: drawn = found->rect.valid ? found->rect.draw(pen) : 0; break;
    case m2_shape_kind::ellipse: drawn = found->ellipse.draw(pen); break;
    case m2_shape_kind::arc: drawn = found->arc.draw(pen); break;
    case m2_shape_kind::none: break;
    }
    delete found;
    return drawn;
}

int mox_paint_draw_m2::canvas_key_down(HWND hwnd, int key) { return built ? common->key(hwnd, key) : 0; }

int mox_paint_draw_m2::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built) return 0;
    int taken = common->notify(hwnd, key);
    // The layer stack changed under a stroke (an undo, another layer): the stroke ends here.
    if ((key & NOTIFY_LAYERS) && stroke_active) {
        common->engine->end_stroke();
        stroke_active = painted = 0;
        taken = 1;
    }
    return taken;
}
