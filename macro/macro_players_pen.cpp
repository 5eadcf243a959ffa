// The stroke players: pen, eraser and clone-brush points.
#include "macro/macro_players.h"

#include "document/mox_file.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "paint/pen/pen_table.h"

#include <cmath>
#include <new>

namespace {

// The down record of the stroke the record at the position belongs to: the first down record
// of the kind at or before the position, as long as no record of another kind lies between
// (a stroke's records follow each other; seeking past another kind would replay it forever).
int stroke_down_before(const macro_record* records, int position, int count, uint8_t kind) {
    if (position < 0 || position >= count) return position;
    for (int i = position; i >= 0; i--) {
        if (records[i].kind() != kind) return position;
        if (records[i].sub_kind() == MACRO_PEN_DOWN) return i;
    }
    return position;
}

// Sets the size a page painted with. The page recorded the size its slider value mapped to; the
// slider value that maps exactly onto it again is sought a few steps of float precision around
// the plain fraction, since turning the size into a fraction and back can miss it by a
// rounding step (and a textured tip by a whole size step).
void set_recorded_size(mox_pen_engine* engine, float size) {
    const pen_table_row* row = engine->pen_row;
    if (!row || !(row->size_max > row->size_min) || size < row->size_min || size > row->size_max) {
        engine->set_size_px(size);
        return;
    }
    constexpr int search_steps = 64;
    const float plain = (size - row->size_min) / (row->size_max - row->size_min);
    float v = plain;
    for (int i = 0; i < search_steps && engine->map_size(v) != size; i++)
        v = std::nextafter(v, engine->map_size(v) < size ? 2.0f : -1.0f);
    engine->set_size(engine->map_size(v) == size ? v : plain);
}

} // namespace

// ---- pen and eraser ----

mox_macro_penengine::~mox_macro_penengine() { delete engine; }

int mox_macro_penengine::stroke_start(const macro_record* records, int position, int count) {
    return stroke_down_before(records, position, count, erases() ? MACRO_KIND_RUB : MACRO_KIND_ENGINE);
}

int mox_macro_penengine::prepare(const macro_record* r) {
    const float size = r->f32(macro_at::size);
    if (!std::isfinite(size)) return 0;
    if (!engine) {
        engine = new (std::nothrow) mox_pen_engine;
        if (!engine) return 0;
        engine->reset();
    }
    const int erasing = erases() || r->i32(macro_at::erasing) != 0 ? 1 : 0;
    // An unknown pen leaves the engine without one: its strokes paint nothing.
    if (!engine->select_pen(r->i32(macro_at::pen_key), erasing)) return 0;
    set_recorded_size(engine, size);
    if (!erases()) texture.use(r->i32(macro_at::texture));
    return 1;
}

int mox_macro_penengine::execute(HWND window, const macro_record* r) {
    const uint8_t sub = r->sub_kind();
    if (sub < MACRO_PEN_DOWN || sub > MACRO_PEN_UP) return 0;
    if (sub == MACRO_PEN_UP) {
        if (engine && stroke_open) engine->end_stroke();
        stroke_open = 0;
        return 0;
    }
    const LONG x = shift_x(r, r->i32(macro_at::x)), y = shift_y(r, r->i32(macro_at::y));
    if (!near_layer(x, y) || !prepare(r)) return 0;
    const int has_pressure = r->i32(macro_at::has_pressure) != 0 ? 1 : 0;
    const float pressure = macro_check::clamp_float(r->f32(macro_at::pressure), 0.0f, 1.0f);
    layer_bitmap* layer = current_layer();
    if (sub == MACRO_PEN_DOWN) {
        stroke_open = engine->begin_stroke(layer, float(x), float(y), has_pressure, pressure) ? 1 : 0;
        return 0;
    }
    if (!stroke_open || !layer) return 0;
    const int event_count = macro_check::clamp_int(r->i32(macro_at::event_count), 0, macro_check::max_event_count);
    const int event_index = macro_check::clamp_int(r->i32(macro_at::event_index), 0, event_count);
    const COLORREF colour = r->u32(macro_at::fore_colour);
    const dib* pattern = erases() ? nullptr : texture.picture;
    RECT dirty{0, 0, 0, 0};
    if (!engine->stroke_segment(has_pressure, layer, float(x), float(y), colour, macro_check::opacity(r), pressure,
                                event_index, event_count, pattern, selection(), &dirty))
        return 0;
    show_result(window, &dirty);
    return 1;
}

// ---- clone brush ----

mox_macro_penclone::mox_macro_penclone(mox_macro_data* owner) : mox_macro_one(owner), brush{} {}

mox_macro_penclone::~mox_macro_penclone() {
    if (brush.ready) clone_brush_free(&brush);
}

int mox_macro_penclone::stroke_start(const macro_record* records, int position, int count) {
    return stroke_down_before(records, position, count, MACRO_KIND_CLONE);
}

int mox_macro_penclone::prepare(const macro_record* r) {
    const float recorded = r->f32(macro_at::size);
    if (!std::isfinite(recorded)) return 0;
    // The clone tip's own range bounds what a record may ask for.
    const pen_table_row* tip = pen_table_find(PEN_KEY_CLONE);
    const float largest = tip ? tip->size_max : 64.0f;
    const int32_t size = static_cast<int32_t>(macro_check::clamp_float(recorded, 0.0f, largest));
    if (brush.ready && size == brush_size) return 1;
    if (brush.ready) clone_brush_free(&brush);
    brush = clone_brush{};
    brush_size = size;
    char folder[PEN_PATH_SIZE];
    pen_resource_path(folder, "Gpenpat");
    return clone_brush_init(&brush, size, folder);
}

int mox_macro_penclone::execute(HWND window, const macro_record* r) {
    const uint8_t sub = r->sub_kind();
    if (sub < MACRO_PEN_DOWN || sub > MACRO_PEN_UP) return 0;
    if (sub == MACRO_PEN_UP) {
        if (brush.ready && stroke_open) clone_brush_end(&brush);
        stroke_open = 0;
        return 0;
    }
    const LONG x = shift_x(r, r->i32(macro_at::x)), y = shift_y(r, r->i32(macro_at::y));
    const LONG sx = shift_x(r, r->i32(macro_at::source_x)), sy = shift_y(r, r->i32(macro_at::source_y));
    if (!near_layer(x, y) || !near_layer(sx, sy) || !prepare(r)) return 0;
    const float pressure = macro_check::clamp_float(r->f32(macro_at::pressure), 0.0f, 1.0f);
    if (sub == MACRO_PEN_DOWN) {
        stroke_open = clone_brush_begin(&brush, double(x), double(y), double(pressure)) ? 1 : 0;
        return 0;
    }
    layer_bitmap* layer = current_layer();
    if (!stroke_open || !layer) return 0;
    RECT dirty{0, 0, 0, 0};
    if (!clone_brush_move(&brush, layer, layer, double(sx), double(sy), double(x), double(y),
                          double(macro_check::opacity(r)), double(pressure), selection(), &dirty))
        return 0;
    show_result(window, &dirty);
    return 1;
}
