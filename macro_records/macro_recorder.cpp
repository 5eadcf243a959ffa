// The recorders: each turns one tool action into a record of the macro store while the macro
// panel records.
#include "macro_records/macro_recorder.h"

#include "document/mox_file.h"
#include "image/drawing/trace_points.h"
#include "macro_records/mox_macro_data.h"
#include "platform/utf8_text.h"
#include "program/records/core_record.h"

#include <climits>

namespace {

// Writes tool actions into records of the macro store. Each recorder asks the store for a slot,
// writes the payload fields into it and calls count_in last; a null slot ends the call with 0. Pen
// and eraser points may instead reuse the record of the previous move, which is not counted again.
// Shapes, text, character stamps and effects come in screen coordinates and are mapped to document
// pixels through the store's document, while stroke and fill points are stored as given. The
// adjustment kinds share one helper for their three integers.
constexpr COLORREF eraser_colour = 0x00FFFFFF;
// Each segment takes two of the 43 point slots: 21 segments fill 42, and a 22nd would need 44.
constexpr int max_segments = 21;

// A borrowed pointer: nothing here deletes it, so the store's owner must register null before the
// store goes away. The recorders work on the store passed to them, not on this one.
mox_macro_data* g_registered_store = nullptr;

// A screen point in document pixels through the current view (0 without a document with
// layers).
LONG doc_x(const mox_macro_data* store, LONG x, LONG y) {
    const mox_file* doc = store->document_or_null();
    return doc ? doc->screen_to_doc_x(x, y) : 0;
}
LONG doc_y(const mox_macro_data* store, LONG x, LONG y) {
    const mox_file* doc = store->document_or_null();
    return doc ? doc->screen_to_doc_y(x, y) : 0;
}

// Shape points are stored in 16 bits: points beyond that range stay at its edge instead of
// wrapping round to the other side of the picture.
int16_t to_i16(LONG v) { return static_cast<int16_t>(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v); }

// x and y values sit in two separate arrays of 16-bit numbers. i must be below 43: point 42 puts x
// at byte 104 and y at 190, and one more would write its x over the first y and its y over the
// point count.
void set_draw_point(macro_record* r, int i, LONG x, LONG y) {
    r->set_i16(macro_at::draw_xs + 2 * i, to_i16(x));
    r->set_i16(macro_at::draw_ys + 2 * i, to_i16(y));
}

void set_pen_fields(macro_record* r, int pen_key, int line_width, int texture) {
    r->set_i32(macro_at::draw_pen_key, pen_key);
    r->set_i32(macro_at::draw_width, line_width);
    r->set_i32(macro_at::draw_texture, texture);
}

// Writes every stroke field except the clone source, so a reused move ends up with the newest
// pressure, size and event numbers, not a mix.
void fill_pen_point(macro_record* r, int x, int y, float pressure, int has_pressure, int event_index, int event_count,
                    int pen_key, int erasing, float size, int texture) {
    r->set_i32(macro_at::x, x);
    r->set_i32(macro_at::y, y);
    r->set_f32(macro_at::pressure, pressure);
    r->set_i32(macro_at::has_pressure, has_pressure);
    r->set_i32(macro_at::event_index, event_index);
    r->set_i32(macro_at::event_count, event_count);
    r->set_i32(macro_at::pen_key, pen_key);
    r->set_i32(macro_at::erasing, erasing);
    r->set_f32(macro_at::size, size);
    r->set_i32(macro_at::texture, texture);
}

// Pen and eraser points: a move on the point of the move recorded last updates that record.
int record_pen_point(mox_macro_data* store, uint8_t kind, int sub_kind, int x, int y, float pressure, int has_pressure,
                     int event_index, int event_count, int pen_key, int erasing, float size, int texture) {
    if (!store) return 0;
    // Asked first, so that a repeated move can reuse its record; null here means a new slot is
    // needed.
    macro_record* r = store->update_pen_move(kind, sub_kind, x, y);
    const bool fresh = r == nullptr;
    if (fresh) r = store->new_record(kind, sub_kind);
    if (!r) return 0;
    fill_pen_point(r, x, y, pressure, has_pressure, event_index, event_count, pen_key, erasing, size, texture);
    if (kind == MACRO_KIND_RUB) r->set_u32(macro_at::fore_colour, eraser_colour);
    if (fresh) store->count_in();
    return 1;
}

// The three int32 values of the adjustment tab's kinds.
int record_values(mox_macro_data* store, uint8_t kind, int sub_kind, int32_t v0, int32_t v1, int32_t v2) {
    macro_record* r = store ? store->new_record(kind, sub_kind) : nullptr;
    if (!r) return 0;
    r->set_i32(macro_at::value0, v0);
    r->set_i32(macro_at::value1, v1);
    r->set_i32(macro_at::value2, v2);
    store->count_in();
    return 1;
}

} // namespace

mox_macro_data* get_macro_data() { return g_registered_store; }

void register_macro_data(mox_macro_data* store) { g_registered_store = store; }

// The store's own document wins over the program's current one. A missing document or view gives
// 0, and the tests are exact: zoom 2, or a rotation held as 360, is not plain.
int macro_view_is_plain(const mox_macro_data* store) {
    const mox_file* doc = store && store->document ? store->document : g_core.document;
    return doc && doc->view && doc->view->usable() && doc->view->zoom == 1 && doc->view->rotation_degrees == 0 ? 1 : 0;
}

int macro_record_engine(mox_macro_data* store, int sub_kind, int x, int y, float pressure, int has_pressure,
                        int event_index, int event_count, int pen_key, int erasing, float size, int texture) {
    return record_pen_point(store, MACRO_KIND_ENGINE, sub_kind, x, y, pressure, has_pressure, event_index, event_count,
                            pen_key, erasing, size, texture);
}

int macro_record_rub(mox_macro_data* store, int sub_kind, int x, int y, float pressure, int has_pressure,
                     int event_index, int event_count, int pen_key, float size) {
    return record_pen_point(store, MACRO_KIND_RUB, sub_kind, x, y, pressure, has_pressure, event_index, event_count,
                            pen_key, 1, size, 0);
}

// Goes straight to new_record, so each stored call takes a record of its own. Source and target
// are kept as passed, without mapping through the view.
int macro_record_clone(mox_macro_data* store, int sub_kind, int x, int y, int source_x, int source_y, float pressure,
                       float size) {
    macro_record* r = store ? store->new_record(MACRO_KIND_CLONE, sub_kind) : nullptr;
    if (!r) return 0;
    r->set_i32(macro_at::x, x);
    r->set_i32(macro_at::y, y);
    r->set_i32(macro_at::source_x, source_x);
    r->set_i32(macro_at::source_y, source_y);
    r->set_f32(macro_at::pressure, pressure);
    r->set_f32(macro_at::size, size);
    store->count_in();
    return 1;
}

// The mode is kept as the sub-kind. The drag is a vector, not an end point: a drag from (100, 80)
// to (130, 70) is passed as 30, -10.
int macro_record_fill(mox_macro_data* store, int fill_mode, int x, int y, int drag_x, int drag_y, int tolerance,
                      float strength, int texture) {
    macro_record* r = store ? store->new_record(MACRO_KIND_FILL, fill_mode) : nullptr;
    if (!r) return 0;
    r->set_i32(macro_at::x, x);
    r->set_i32(macro_at::y, y);
    r->set_i32(macro_at::fill_dx, drag_x);
    r->set_i32(macro_at::fill_dy, drag_y);
    r->set_i32(macro_at::fill_tolerance, tolerance);
    r->set_f32(macro_at::fill_strength, strength);
    r->set_i32(macro_at::fill_texture, texture);
    store->count_in();
    return 1;
}

int macro_record_draw(mox_macro_data* store, int sub_kind, const int32_t* points, int point_count, int pen_key,
                      int line_width, int texture) {
    if (sub_kind < MACRO_DRAW_POLYLINE || sub_kind > MACRO_DRAW_ROUND_RECT) return 0;
    // Checked before a slot is asked for. Zero points with a null array is allowed; otherwise
    // points must hold two integers per point, 86 for the full 43.
    if (point_count < 0 || point_count > macro_at::draw_max_points || (point_count > 0 && !points)) return 0;
    macro_record* r = store ? store->new_record(MACRO_KIND_DRAW, sub_kind) : nullptr;
    if (!r) return 0;
    set_pen_fields(r, pen_key, line_width, texture);
    if (sub_kind == MACRO_DRAW_POLYLINE || sub_kind == MACRO_DRAW_BEZIER) {
        for (int i = 0; i < point_count; i++) {
            const LONG x = points[2 * i], y = points[2 * i + 1];
            set_draw_point(r, i, doc_x(store, x, y), doc_y(store, x, y));
        }
        r->set_i32(macro_at::draw_count, point_count);
    } else if (sub_kind == MACRO_DRAW_ELLIPSE || sub_kind == MACRO_DRAW_ROUND_RECT) {
        // Only the centre is a point; the others are lengths, which a zoomed or rotated view
        // would change.
        if (!macro_view_is_plain(store)) return 0;
        // Point 0 is the centre and goes through the view; later pairs are lengths and must not be
        // shifted by it, so 40, 25 is stored as 40, 25.
        for (int i = 0; i < point_count; i++) {
            const LONG x = points[2 * i], y = points[2 * i + 1];
            if (i == 0)
                set_draw_point(r, 0, doc_x(store, x, y), doc_y(store, x, y));
            else {
                r->set_i16(macro_at::draw_xs + 2 * i, static_cast<int16_t>(x));
                r->set_i16(macro_at::draw_ys + 2 * i, static_cast<int16_t>(y));
            }
        }
        r->set_i32(macro_at::draw_count, point_count);
    }
    store->count_in();
    return 1;
}

int macro_record_segments(mox_macro_data* store, const int32_t* segments, int segment_count, int pen_key,
                          int line_width, int texture) {
    if (segment_count < 0 || segment_count > max_segments || (segment_count > 0 && !segments)) return 0;
    macro_record* r = store ? store->new_record(MACRO_KIND_DRAW, MACRO_DRAW_SEGMENTS) : nullptr;
    if (!r) return 0;
    set_pen_fields(r, pen_key, line_width, texture);
    for (int i = 0; i < segment_count; i++) {
        const int32_t* s = segments + 4 * i;
        // Segment i uses points 2i and 2i + 1, so its ends stay side by side: segment 20 fills
        // points 40 and 41.
        set_draw_point(r, 2 * i, doc_x(store, s[0], s[1]), doc_y(store, s[0], s[1]));
        set_draw_point(r, 2 * i + 1, doc_x(store, s[2], s[3]), doc_y(store, s[2], s[3]));
    }
    // The count is in points, not segments: 5 segments store 10.
    r->set_i32(macro_at::draw_count, 2 * segment_count);
    store->count_in();
    return 1;
}

int macro_record_polyline(mox_macro_data* store, const dib_smart_ipoint* points, int pen_key, int line_width,
                          int texture) {
    const int n = points ? static_cast<int>(points->count) : 0;
    // A null list is refused even though its count was taken as 0. A list past the 43 slots is
    // refused whole, not cut short.
    if (!points || n < 0 || n > macro_at::draw_max_points || (n > 0 && !points->items)) return 0;
    macro_record* r = store ? store->new_record(MACRO_KIND_DRAW, MACRO_DRAW_POLYLINE) : nullptr;
    if (!r) return 0;
    set_pen_fields(r, pen_key, line_width, texture);
    for (int i = 0; i < n; i++) {
        const POINT p = points->items[i];
        set_draw_point(r, i, doc_x(store, p.x, p.y), doc_y(store, p.x, p.y));
    }
    r->set_i32(macro_at::draw_count, n);
    store->count_in();
    return 1;
}

int macro_record_font(mox_macro_data* store, int x, int y, const char* text, const char* face, int height, int bold,
                      int italic, int underline, int strike_out, int mirror, int flip, int fade, int shadow_offset,
                      int outline_width, int texture) {
    macro_record* r = store ? store->new_record(MACRO_KIND_FONT, 0) : nullptr;
    // Height, shadow offset and outline width are stored unscaled, so they match document pixels
    // only at zoom 1. The check comes after the slot is fetched but before count_in, so a refusal
    // leaves the slot uncounted.
    if (!r || !macro_view_is_plain(store)) return 0;
    r->set_i32(macro_at::x, doc_x(store, x, y));
    r->set_i32(macro_at::y, doc_y(store, x, y));
    // Both strings are bounded to 64 bytes: the text has bytes 28 to 91 and the face 92 to 155,
    // directly followed by the height at 156. A longer copy would run into the next field.
    utf8_copy_bounded(reinterpret_cast<char*>(r->bytes + macro_at::font_text), text, macro_at::font_field_size);
    utf8_copy_bounded(reinterpret_cast<char*>(r->bytes + macro_at::font_face), face, macro_at::font_field_size);
    r->set_i32(macro_at::font_height, height);
    r->set_i32(macro_at::font_bold, bold);
    r->set_i32(macro_at::font_italic, italic);
    r->set_i32(macro_at::font_underline, underline);
    r->set_i32(macro_at::font_strike, strike_out);
    r->set_i32(macro_at::font_zero, 0);
    r->set_i32(macro_at::font_mirror, mirror);
    r->set_i32(macro_at::font_flip, flip);
    r->set_i32(macro_at::font_fade, fade);
    r->set_i32(macro_at::font_shadow, shadow_offset);
    r->set_i32(macro_at::font_outline, outline_width);
    r->set_i32(macro_at::font_texture, texture);
    store->count_in();
    return 1;
}

// Only the position is mapped; the set, index, action and frame numbers are stored as given,
// without a range check. As in macro_record_font, a view that is not plain ends the call before
// the slot is counted.
int macro_record_girl(mox_macro_data* store, int x, int y, int set_number, int set_index, int action, int frame) {
    macro_record* r = store ? store->new_record(MACRO_KIND_GIRL, 0) : nullptr;
    if (!r || !macro_view_is_plain(store)) return 0;
    r->set_i32(macro_at::x, doc_x(store, x, y));
    r->set_i32(macro_at::y, doc_y(store, x, y));
    r->set_i32(macro_at::girl_set, set_number);
    r->set_i32(macro_at::girl_index, set_index);
    r->set_i32(macro_at::girl_action, action);
    r->set_i32(macro_at::girl_frame, frame);
    store->count_in();
    return 1;
}

// Each end is mapped with its own x and y. The radius is stored as passed, in whatever scale the
// caller used.
int macro_record_effect(mox_macro_data* store, int sub_kind, int x0, int y0, int x1, int y1, int radius, float strength,
                        float angular_width) {
    macro_record* r = store ? store->new_record(MACRO_KIND_EFFECT, sub_kind) : nullptr;
    if (!r) return 0;
    r->set_i32(macro_at::fx_x0, doc_x(store, x0, y0));
    r->set_i32(macro_at::fx_y0, doc_y(store, x0, y0));
    r->set_i32(macro_at::fx_x1, doc_x(store, x1, y1));
    r->set_i32(macro_at::fx_y1, doc_y(store, x1, y1));
    r->set_i32(macro_at::fx_radius, radius);
    r->set_f32(macro_at::fx_strength, strength);
    r->set_f32(macro_at::fx_width, angular_width);
    store->count_in();
    return 1;
}

int macro_record_adjust(mox_macro_data* store, int sub_kind, int value0, int value1, int value2) {
    return record_values(store, MACRO_KIND_ADJUST, sub_kind, value0, value1, value2);
}

// Type 3 run twice, for example, stores sub-kind 3 and the values 2, 4, 0.
int macro_record_filter(mox_macro_data* store, int filter_type, int repeat) {
    // The adjustment tab's filters all run with the amount 4.
    return record_values(store, MACRO_KIND_FILTER, filter_type, repeat, 4, 0);
}

// The repeat count sits in value0, as for filters; the other two values are 0.
int macro_record_edge(mox_macro_data* store, int edge_type, int repeat) {
    return record_values(store, MACRO_KIND_EDGE, edge_type, repeat, 0, 0);
}

int macro_record_gradient(mox_macro_data* store, int range_start, int range_end, int gradient) {
    return record_values(store, MACRO_KIND_GRADIENT, 0, range_start, range_end, gradient);
}

int macro_record_noise(mox_macro_data* store, int first_setting, int second_setting, int texture) {
    return record_values(store, MACRO_KIND_NOISE, 0, first_setting, second_setting, texture);
}

// Angle first, then distance; a motion record of sub-kind 0 holds them the other way round.
int macro_record_shade(mox_macro_data* store, int angle, int distance) {
    return record_values(store, MACRO_KIND_SHADE, 0, angle, distance, 0);
}

int macro_record_motion(mox_macro_data* store, int sub_kind, int value0, int value1) {
    return record_values(store, MACRO_KIND_MOTION, sub_kind, value0, value1, 0);
}
