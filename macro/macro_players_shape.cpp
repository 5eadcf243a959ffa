// The players of fills, drawn shapes, texts and character stamps.
#include "macro/macro_players.h"

#include "document/mox_file.h"
#include "framework/system/app_font.h"
#include "library_formats/girl_set.h"
#include "paint/effects/fill.h"
#include "paint/effects/text_layer.h"
#include "paint/pen/pen_engine.h"
#include "platform/gdi/win_font.h"
#include "platform/utf8_text.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Turns recorded fills, shapes, texts and stamps back into paint on the current layer. Each
// execute reads the fields of one record, shifts its points, refuses or clamps values out of range
// and hands the rest to a paint routine together with the selection. That routine fills a dirty
// rectangle, which show_result then passes on to the window. Pen engine, texture and character set
// stay with their player between records, so a later record may reuse them. A return of 0 means
// the record was refused or, for fills and stamps, painted nothing.
constexpr int max_tolerance = 255;
// The smallest half size and corner radius a rounded rectangle is drawn with.
constexpr LONG round_rect_min_half = 4;
// Has to stay at least 2 below the smallest half size: a half size of 4 caps the corner at 4 - 2 =
// 2, so the cap in execute can't push a corner under this minimum.
constexpr LONG round_rect_min_corner = 2;

// A text field of the record: at most its size - 1 bytes up to the first zero, converted from
// the older program's encoding when it is not UTF-8, always terminated.
void record_text(const macro_record* r, int at, char* out, size_t size) {
    const char* field = reinterpret_cast<const char*>(r->bytes + at);
    const size_t length = strnlen(field, macro_at::font_field_size - 1);
    utf8_from_legacy(out, size, field, length);
}

} // namespace

// ---- fill ----

int mox_macro_fill::execute(HWND window, const macro_record* r) {
    const LONG x = shift_x(r, r->i32(macro_at::x)), y = shift_y(r, r->i32(macro_at::y));
    const float strength = r->f32(macro_at::fill_strength);
    // The check follows the shift, because a recorded point within range can leave it once
    // shifted. A strength that is NaN is refused here since it has no order, so clamping to 0..1
    // could not be relied on to repair it.
    if (!macro_check::coordinate_ok(x) || !macro_check::coordinate_ok(y) || !std::isfinite(strength)) return 0;
    // The drag vector is a length: it is not shifted.
    const LONG dx = r->i32(macro_at::fill_dx), dy = r->i32(macro_at::fill_dy);
    if (!macro_check::coordinate_ok(dx) || !macro_check::coordinate_ok(dy)) return 0;
    const dib* pattern = texture.use(r->i32(macro_at::fill_texture));
    RECT dirty{0, 0, 0, 0};
    const int painted = fill_apply(current_layer(), r->sub_kind(), x, y, dx, dy, r->u32(macro_at::fore_colour),
                                   r->u32(macro_at::back_colour), macro_check::opacity(r),
                                   macro_check::clamp_float(strength, 0.0f, 1.0f), pattern, selection(),
                                   macro_check::clamp_int(r->i32(macro_at::fill_tolerance), 0, max_tolerance), &dirty);
    // A fill that changed nothing leaves the rectangle empty, so the window is not refreshed.
    if (painted) show_result(window, &dirty);
    return painted;
}

// ---- drawn shapes ----

mox_macro_draw::~mox_macro_draw() { delete engine; }

// Readies the engine for one record. The engine is made for the first shape and kept, but pen,
// width and texture are set anew for each record, since neighbouring shapes may differ in them.
// When the allocation fails, engine stays null and the next record tries again.
int mox_macro_draw::prepare(const macro_record* r) {
    if (!engine) {
        engine = new (std::nothrow) mox_pen_engine;
        if (!engine) return 0;
        engine->reset();
    }
    // Kept in a member because the stroke routines take the width as well as the engine; both have
    // to come from the same record.
    line_width = macro_check::clamp_int(r->i32(macro_at::draw_width), 0, macro_check::max_line_width);
    // The pen is chosen before its size is set, and an unknown key ends the shape here. The 0
    // selects painting, not erasing.
    if (!engine->select_pen(r->i32(macro_at::draw_pen_key), 0)) return 0;
    engine->set_size_px(float(line_width));
    texture.use(r->i32(macro_at::draw_texture));
    return 1;
}

int mox_macro_draw::execute(HWND window, const macro_record* r) {
    const uint8_t sub = r->sub_kind();
    if (sub < MACRO_DRAW_POLYLINE || sub > MACRO_DRAW_ROUND_RECT) return 0;
    // Points beyond the arrays do not exist; polylines and segments use whole pairs.
    int n = macro_check::clamp_int(r->i32(macro_at::draw_count), 0, macro_at::draw_max_points);
    // Clears the lowest bit, so 5 points become 4 and the unpaired last one is dropped. A single
    // point becomes 0 and fails the count test below.
    if (sub == MACRO_DRAW_SEGMENTS) n &= ~1;
    // Filled to its full length whatever n is, so no slot is uninitialised. The x and y values lie
    // in two separate arrays of 16-bit numbers, hence the 2 * i byte offsets.
    POINT points[macro_at::draw_max_points];
    for (int i = 0; i < macro_at::draw_max_points; i++)
        points[i] = POINT{r->i16(macro_at::draw_xs + 2 * i), r->i16(macro_at::draw_ys + 2 * i)};
    // A round rectangle needs three entries: centre, half sizes and corner. An ellipse needs
    // centre and radii, a polyline or segment list at least one line. Testing this before prepare
    // keeps a short record from changing the engine.
    const int needed = sub == MACRO_DRAW_BEZIER ? 1 : sub == MACRO_DRAW_ROUND_RECT ? 3 : 2;
    if (n < needed || !prepare(r)) return 0;
    layer_bitmap* layer = current_layer();
    const COLORREF colour = r->u32(macro_at::fore_colour);
    const float opacity = macro_check::opacity(r);
    const dib* pattern = texture.picture;
    RECT dirty{0, 0, 0, 0};
    if (sub == MACRO_DRAW_POLYLINE || sub == MACRO_DRAW_SEGMENTS || sub == MACRO_DRAW_BEZIER) {
        for (int i = 0; i < n; i++) points[i] = POINT{shift_x(r, points[i].x), shift_y(r, points[i].y)};
    }
    if (sub == MACRO_DRAW_POLYLINE || sub == MACRO_DRAW_SEGMENTS) {
        const BYTE red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
        // The lines between begin and end form one path, and the dirty rectangle is only filled in
        // by pen_path_end, so the loop must not return early.
        pen_path_begin(line_width, engine);
        const int step = sub == MACRO_DRAW_SEGMENTS ? 2 : 1;
        // With 4 points a polyline draws 0-1, 1-2 and 2-3, while segments draw only 0-1 and 2-3.
        // The test on i + 1 keeps the second end inside the points used.
        for (int i = 0; i + 1 < n; i += step)
            pen_stroke_line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, layer, red, green, blue,
                            opacity, pattern, selection());
        pen_path_end(&dirty, layer);
    } else if (sub == MACRO_DRAW_BEZIER) {
        pen_stroke_bezier(colour, line_width, engine, layer, points, n, opacity, pattern, selection(), &dirty);
    } else {
        // Only the centre is a point; the radii and half sizes are lengths.
        const LONG cx = shift_x(r, points[0].x), cy = shift_y(r, points[0].y);
        LONG a = points[1].x, b = points[1].y;
        // Negative or oversized lengths refuse the shape instead of being clamped; only lengths
        // that are too small for a round rectangle are raised.
        if (a < 0 || b < 0 || a > macro_check::max_shape_length || b > macro_check::max_shape_length) return 0;
        if (sub == MACRO_DRAW_ELLIPSE) {
            pen_stroke_ellipse(colour, line_width, engine, layer, cx, cy, a, b, opacity, pattern, selection(), &dirty);
        } else {
            a = a < round_rect_min_half ? round_rect_min_half : a;
            b = b < round_rect_min_half ? round_rect_min_half : b;
            LONG corner = points[2].x <= round_rect_min_corner ? round_rect_min_corner : points[2].x;
            const LONG smaller = a < b ? a : b;
            // The corner must stay below the shorter half size. With half sizes 10 and 30, a
            // corner of 12 becomes 8, while one of 9 is kept.
            if (corner >= smaller) corner = smaller - 2;
            pen_stroke_round_rect(colour, line_width, engine, layer, cx, cy, a, b, corner, opacity, pattern,
                                  selection(), &dirty);
        }
    }
    show_result(window, &dirty);
    return 1;
}

// ---- text ----

int mox_macro_font::execute(HWND window, const macro_record* r) {
    const LONG x = shift_x(r, r->i32(macro_at::x)), y = shift_y(r, r->i32(macro_at::y));
    const int32_t height = r->i32(macro_at::font_height);
    if (!macro_check::coordinate_ok(x) || !macro_check::coordinate_ok(y)) return 0;
    // Both signs are valid: GDI takes a positive height as the cell height and a negative one as
    // the character height.
    if (height < -macro_check::max_font_height || height > macro_check::max_font_height) return 0;
    char text[macro_at::font_field_size], face[macro_at::font_field_size];
    record_text(r, macro_at::font_text, text, sizeof text);
    record_text(r, macro_at::font_face, face, sizeof face);
    texture.use(r->i32(macro_at::font_texture));

    LOGFONTA logical{};
    // When the face is not found, the structure is zeroed again so that nothing of the failed
    // lookup remains, and the program's own font face takes its place.
    if (!find_font_face(face, &logical)) {
        logical = LOGFONTA{};
        utf8_copy_bounded(logical.lfFaceName, g_env.font_face, sizeof logical.lfFaceName);
    }
    // These fields come after the lookup because it fills the whole structure; the record's values
    // must win. A width of 0 lets GDI choose one that suits the height.
    logical.lfHeight = height;
    logical.lfWidth = 0;
    logical.lfWeight = r->i32(macro_at::font_bold) ? FW_HEAVY : FW_THIN;
    logical.lfItalic = r->i32(macro_at::font_italic) ? 1 : 0;
    logical.lfUnderline = r->i32(macro_at::font_underline) ? 1 : 0;
    logical.lfStrikeOut = r->i32(macro_at::font_strike) ? 1 : 0;
    HFONT font = CreateFontIndirectA(&logical);
    if (!font) return 0;

    text_options options{};
    options.shadow_offset = macro_check::clamp_int(r->i32(macro_at::font_shadow), 0, TEXT_MAX_SHADOW_OFFSET);
    options.outline_width = macro_check::clamp_int(r->i32(macro_at::font_outline), 0, TEXT_MAX_OUTLINE);
    options.smooth = r->i32(macro_at::font_zero) != 0;
    options.mirror = r->i32(macro_at::font_mirror) != 0;
    options.flip = r->i32(macro_at::font_flip) != 0;
    options.fade = r->i32(macro_at::font_fade) != 0;
    options.colour = r->u32(macro_at::fore_colour);
    options.shadow_colour = r->u32(macro_at::back_colour);
    options.opacity = macro_check::opacity(r);
    options.pattern = texture.picture;
    // The null window gives the DC of the screen. There is no return between here and the release
    // below, so DC and font are both given back on this path.
    HDC dc = GetDC(nullptr);
    RECT dirty{0, 0, 0, 0};
    text_apply(font, text, dc, current_layer(), x, y, options, selection(), &dirty);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    show_result(window, &dirty);
    return 1;
}

// ---- character stamps ----

mox_macro_girl::~mox_macro_girl() { girl_set_free(set); }

int mox_macro_girl::execute(HWND window, const macro_record* r) {
    const int32_t number = r->i32(macro_at::girl_set), index = r->i32(macro_at::girl_index);
    // The set is reloaded only when number or index changes. After a failed load set is null, so
    // the next record tries again even with the same numbers.
    if (!set || number != set_number || index != set_index) {
        girl_set_free(set);
        set = girl_set_load(number, index, 0);
        set_number = number;
        set_index = index;
    }
    const int action = r->i32(macro_at::girl_action), frame = r->i32(macro_at::girl_frame);
    layer_bitmap* layer = current_layer();
    // This must precede the stamp below, which uses action and frame directly as indices into the
    // set's tables.
    if (!layer || !girl_frame_valid(set, action, frame)) return 0;
    // The record holds the frame's centre in the document; a centre far off the layer stamps
    // nothing (and keeps the frame's corner within range).
    const LONG x = shift_x(r, r->i32(macro_at::x)), y = shift_y(r, r->i32(macro_at::y));
    if (!near_layer(x, y)) return 0;
    RECT dirty{0, 0, 0, 0};
    // The stamp wants the top left corner, so half the frame is taken off the centre: with x = 100
    // and a width of 51 the left edge is 100 - 25 = 75.
    const int painted = layer_bitmap_stamp_shape(layer, x - set->frame_widths[action] / 2,
                                                 y - set->frame_heights[action] / 2, set->images[action][frame],
                                                 set->strips[action][frame], macro_check::opacity(r), selection(),
                                                 &dirty);
    if (painted) show_result(window, &dirty);
    return painted;
}
