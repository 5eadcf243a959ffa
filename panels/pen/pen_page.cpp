/*
 * Runs freehand strokes for pages that paint with a pen engine, and passes size keys and panel
 * mouse moves to the slider. make_pen_parts creates the parts, place_slider puts the slider on its
 * track and drop_pen_parts deletes them. A stroke runs from begin_freehand through move_freehand
 * calls to end_freehand or drop_freehand, with the sampler turning pointer positions into painting
 * on the current layer. The painted flag carries from the moves to the stroke's end whether the
 * document changed. built gates the input methods; the code here clears it but never sets it to 1.
 */
#include "panels/pen/pen_page.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "macro_records/macro_recorder.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_sample.h"
#include "panels/pen/pen_page_common.h"
#include "panels/widgets/mox_pen_size.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"

#include <new>

// Returns 0 and leaves both outputs untouched while the page is not built; either pointer may be
// null when that value is not wanted.
int mox_paint_pen_page::current_pen(int* key, float* size) {
    if (!built) return 0;
    if (key) *key = stroke_pen();
    if (size) *size = slider->get_value();
    return 1;
}

int mox_paint_pen_page::canvas_key_down(HWND hwnd, int key) { return built ? slider->on_key(key, hwnd) : 0; }

int mox_paint_pen_page::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? slider->on_mouse_move(hwnd, x, y) : 0;
}

int mox_paint_pen_page::make_pen_parts() {
    engine = new (std::nothrow) mox_pen_engine;
    if (!engine) return 0;
    // A failed nothrow allocation gives null, and the parts already made stay in their members, so
    // drop_pen_parts can clear up after a 0.
    sample = new (std::nothrow) mox_pen_wacom(engine, &g_env.tablet);
    slider = new (std::nothrow) mox_pen_size;
    return sample && slider ? 1 : 0;
}

int mox_paint_pen_page::place_slider(app_win_body* body, const RECT& track, const RECT& label, const char* label_key,
                                     float value) {
    if (!slider->create(track.left, track.top, track.right, track.bottom, value, body)) return 0;
    slider->set_label(label_key, label.left, label.top, label.right, label.bottom);
    return 1;
}

void mox_paint_pen_page::drop_pen_parts() {
    // The sampler was constructed with the engine pointer, so it is deleted before the engine.
    delete sample;
    delete slider;
    delete engine;
    sample = nullptr;
    slider = nullptr;
    engine = nullptr;
    built = stroke_active = painted = 0;
}

void mox_paint_pen_page::begin_freehand(mox_file* doc) {
    stroke_active = 1;
    const int dx = sample->doc_x(), dy = sample->doc_y();
    engine->begin_stroke(doc->current_layer_bitmap(), static_cast<float>(dx), static_cast<float>(dy),
                         sample->has_pressure, sample->pressure);
    // Pushed once per stroke, before move_freehand paints, so the moves add no undo steps of their
    // own.
    doc->push_undo(UNDO_CURRENT_LAYER);
    record_stroke(MACRO_PEN_DOWN, dx, dy, sample->pressure, sample->has_pressure, 0, 0);
}

int mox_paint_pen_page::move_freehand(HWND hwnd, int x, int y, COLORREF colour, const dib* pattern) {
    mox_file* doc = pen_page_document();
    if (!doc) return 0;
    sample->move(x, y);
    struct recorder {
        const mox_paint_pen_page* page;
        static void step(void* context, const mox_pen_wacom& s, int index, int did_paint) {
            const recorder* r = static_cast<const recorder*>(context);
            // A plain event is recorded whatever it painted; tablet packets only when they did.
            if (s.packet_count < 1)
                r->page->record_stroke(MACRO_PEN_MOVE, s.doc_x(), s.doc_y(), s.pressure, s.has_pressure, 0, 0);
            else if (did_paint)
                r->page->record_stroke(MACRO_PEN_MOVE, s.packet_x(index), s.packet_y(index), s.packet_pressure(index),
                                       s.has_pressure, index, s.packet_count);
        }
    } rec{this};
    RECT dirty;
    if (!sample->replay_move(doc->current_layer_bitmap(), colour, g_params.opacity, pattern, doc->selection(), &dirty,
                             recorder::step, &rec))
        return 0;
    // Passing false leaves the modified mark to pen_page_stroke_done, which runs once when the
    // stroke ends.
    pen_page_show_painted(hwnd, dirty, false);
    painted = 1;
    return 1;
}

void mox_paint_pen_page::end_freehand(int x, int y) {
    stroke_active = 0;
    if (painted && g_core.running) pen_page_stroke_done();
    painted = 0;
    sample->release_at(x, y);
    engine->end_stroke();
    record_stroke(MACRO_PEN_UP, 0, 0, 1.0f, 0, 0, 0);
}

void mox_paint_pen_page::drop_freehand() {
    if (painted) pen_page_stroke_done();
    stroke_active = painted = 0;
    // The engine is null before make_pen_parts and after drop_pen_parts.
    if (engine) engine->drop_stroke();
}
