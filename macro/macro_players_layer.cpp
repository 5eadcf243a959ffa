// The players of the painting effects and of the adjustment tab's operations.
#include "macro/macro_players.h"

#include "document/mox_file.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/filters/dib_filter.h"
#include "paint/effects/distort.h"
#include "paint/effects/filter.h"
#include "paint/effects/shade.h"
#include "paint/effects/wand.h"
#include "panels/widgets/gradient_strip.h"

#include <cmath>

namespace {

constexpr int palette_width = 256;
constexpr int max_channel = 255;
constexpr int max_noise_scale = 12;
constexpr int max_noise_octaves = 4;
constexpr int max_blur = 32;
constexpr int max_blur_angle = 180;
constexpr int max_shadow_distance = 32767;
constexpr float max_strength = 1000.0f;
// The widest sector a wide light can cover, in radians.
constexpr float full_turn = 6.2831850f;

// An index other than 0 or 1 reads the third value.
int32_t value(const macro_record* r, int i) {
    return r->i32(i == 0 ? macro_at::value0 : i == 1 ? macro_at::value1 : macro_at::value2);
}

} // namespace

// ---- painting effects ----

int mox_macro_effect::execute(HWND window, const macro_record* r) {
    // Both the recorded and the shifted points are kept: effects are placed by the shifted ones,
    // while the wide light takes its direction from the recorded ones. Both shifted points must
    // pass the range check, even for effects that use only the first or none.
    const LONG ux0 = r->i32(macro_at::fx_x0), uy0 = r->i32(macro_at::fx_y0);
    const LONG ux1 = r->i32(macro_at::fx_x1), uy1 = r->i32(macro_at::fx_y1);
    const LONG x0 = shift_x(r, ux0), y0 = shift_y(r, uy0), x1 = shift_x(r, ux1), y1 = shift_y(r, uy1);
    for (LONG v : {x0, y0, x1, y1})
        if (!macro_check::coordinate_ok(v)) return 0;
    const float strength = r->f32(macro_at::fx_strength);
    // Strength is refused rather than clamped when it is not finite or exceeds 1000 in either
    // direction, so nothing is painted with a changed value.
    if (!std::isfinite(strength) || std::fabs(strength) > max_strength) return 0;
    const int32_t radius = r->i32(macro_at::fx_radius);
    layer_bitmap* layer = current_layer();
    const rgn* sel = selection();
    const COLORREF colour = r->u32(macro_at::fore_colour);
    const float opacity = macro_check::opacity(r);
    RECT dirty{0, 0, 0, 0};
    int painted = 0;
    switch (r->sub_kind()) {
    case MACRO_EFFECT_PLUG:
        // As the plug page calls it: the alpha dragged along kept whole.
        painted = warp_stroke_apply(layer, radius, x0, y0, x1, y1, strength, 1.0f, sel, &dirty);
        break;
    case MACRO_EFFECT_ZOOM:
        painted = lens_apply(layer, x0, y0, macro_check::clamp_int(radius, 0, LENS_MAX_RADIUS), strength, sel, &dirty);
        break;
    case MACRO_EFFECT_WATER:
        painted = water_drop_apply(layer, x0, y0, macro_check::clamp_int(radius, 0, WATER_DROP_MAX_RADIUS), sel, &dirty);
        break;
    case MACRO_EFFECT_WRAP:
        painted = mesh_distort_apply(layer, sel, macro_check::clamp_int(radius, 0, MESH_MAX_AMOUNT), &dirty);
        break;
    case MACRO_EFFECT_PLIGHT:
        painted = point_light_apply(&dirty, sel, layer, x0, y0, macro_check::clamp_int(radius, 0, LIGHT_MAX_SIZE),
                                    strength, colour, opacity);
        break;
    case MACRO_EFFECT_WLIGHT: {
        const float width = r->f32(macro_at::fx_width);
        if (!std::isfinite(width)) return 0;
        // The direction comes from the recorded points, unshifted; y points up.
        const int64_t dx = int64_t(ux1) - ux0, dy = int64_t(uy0) - uy1;
        // The difference of two 32-bit coordinates can need 33 bits, so it is formed in 64 bits
        // and checked before being narrowed for vec_angle.
        if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return 0;
        const float a = vec_angle(int(dx), int(dy));
        // The sector opens equally to both sides of the direction: a width of 1.0 covers a - 0.5
        // to a + 0.5, and widths above a full turn are cut to one.
        const float half = macro_check::clamp_float(width, 0.0f, full_turn) * 0.5f;
        painted = wide_light_apply(sel, layer, x0, y0, a - half, a + half,
                                   macro_check::clamp_int(radius, 0, LIGHT_MAX_SIZE), strength, colour, opacity, &dirty);
        break;
    }
    default: return 0;
    }
    // The effects report the area they changed through dirty, so only that part is marked and
    // redrawn, and only when something was painted.
    if (painted) show_result(window, &dirty);
    return painted;
}

// ---- adjustments ----

int mox_macro_adjust::execute(HWND window, const macro_record* r) {
    layer_bitmap* layer = current_layer();
    const rgn* sel = selection();
    // Out-of-range fields are pulled to the nearest limit instead of refusing the record: 250
    // percent plays as 100, and a channel value of -20 plays as 0.
    auto percent = [r](int i) { return macro_check::clamp_int(value(r, i), -100, 100); };
    auto channel = [r](int i) { return macro_check::clamp_int(value(r, i), 0, max_channel); };
    switch (r->sub_kind()) {
    case 1: hsv_shift_apply(sel, layer, macro_check::clamp_int(value(r, 0), -180, 180), percent(1), percent(2)); break;
    case 2: brightness_contrast_apply(sel, layer, percent(0), percent(1)); break;
    case 3: channel_percent_apply(sel, layer, percent(0), percent(1), percent(2)); break;
    case 4: channel_offset_apply(sel, layer, channel(0), channel(1), channel(2)); break;
    case 5:
        // The colours of the record, whatever the colours are now.
        replace_colour_apply(sel, layer, r->u32(macro_at::fore_colour), r->u32(macro_at::back_colour), channel(0));
        break;
    case 6: grey_apply(sel, layer); break;
    case 7: threshold_apply(sel, layer); break;
    case 8: invert_apply(sel, layer); break;
    // Leaves before show_result, so an unknown operation neither marks the layer nor causes a
    // redraw.
    default: return 0;
    }
    show_result(window, nullptr);
    return 1;
}

int mox_macro_filter::execute(HWND window, const macro_record* r) {
    const int repeat = value(r, 0);
    // A count of zero or less plays nothing, while a large one is cut: 8 plays as 5 passes. The
    // sub-kind is passed on as the filter code, so it must lie below the number of codes.
    if (repeat <= 0 || r->sub_kind() >= FILTER_CODE_COUNT) return 0;
    const int amount = macro_check::clamp_int(value(r, 1), 0, FILTER_MAX_AMOUNT);
    layer_bitmap* layer = current_layer();
    // The passes run on the same layer, so a later one starts from what the earlier ones left
    // there.
    for (int i = 0; i < repeat && i < macro_check::max_repeat; i++)
        filter_apply(layer, selection(), r->sub_kind(), amount);
    show_result(window, nullptr);
    return 1;
}

int mox_macro_edge::execute(HWND window, const macro_record* r) {
    const int repeat = value(r, 0);
    // Same repeat rule as the filter player; edges have no amount, so only the type is checked
    // against its count.
    if (repeat <= 0 || r->sub_kind() >= EDGE_TYPE_COUNT) return 0;
    layer_bitmap* layer = current_layer();
    for (int i = 0; i < repeat && i < macro_check::max_repeat; i++) edge_apply(layer, selection(), r->sub_kind());
    show_result(window, nullptr);
    return 1;
}

// ---- gradient map ----

mox_macro_gradient::~mox_macro_gradient() { dib_free(palette); }

void mox_macro_gradient::build_palette(const macro_record* r, int start, int end) {
    // The palette depends on the range, colours and gradient number of the record, so it is
    // rebuilt for each one and the old picture is released first. The last one stays until the
    // player goes.
    dib_free(palette);
    palette = dib_create(palette_width, 1, true, 0);
    gradient_strip_fill(palette, start, end, value(r, 2), r->u32(macro_at::fore_colour), r->u32(macro_at::back_colour));
}

int mox_macro_gradient::execute(HWND window, const macro_record* r) {
    const int start = macro_check::clamp_int(value(r, 0), 0, max_channel);
    const int end = macro_check::clamp_int(value(r, 1), 0, max_channel);
    build_palette(r, start, end);
    // The map is written straight into the layer's image, limited to its painted box and the
    // selection, so the thumbnail has to be refreshed here afterwards. Both the layer and the
    // palette may be null, and then the mapping is skipped.
    if (layer_bitmap* layer = current_layer(); layer && palette) {
        RECT box;
        layer_bitmap_painted_box(layer, &box);
        dib_filter_gradient_map(layer->image, &box, selection(), palette, start, end);
        layer_bitmap_update_thumbnail(layer);
    }
    show_result(window, nullptr);
    return 1;
}

// ---- noise, shadow and blurs ----

int mox_macro_noise::execute(HWND window, const macro_record* r) {
    // The texture stays loaded between noise records that name the same number. The pointer is
    // borrowed from the cache and must not be freed here.
    const dib* pattern = texture.use(value(r, 2));
    // Scale and octaves have a lower limit of 1: a scale of 0 plays as 1 and 20 as 12, while 9
    // octaves play as 4.
    noise_texture_apply(r->u32(macro_at::fore_colour), current_layer(),
                        macro_check::clamp_int(value(r, 0), 1, max_noise_scale),
                        macro_check::clamp_int(value(r, 1), 1, max_noise_octaves), macro_check::opacity(r), pattern,
                        selection());
    show_result(window, nullptr);
    return 1;
}

int mox_macro_shade::execute(HWND window, const macro_record* r) {
    layer_bitmap* layer = current_layer();
    // The copy is taken before the shadow is painted and belongs to this method; when it cannot be
    // made, the layer is left as it was.
    layer_bitmap* copy = layer_bitmap_clone(layer);
    if (!copy) return 0;
    const int32_t raw_angle = value(r, 0);
    // Brings the angle into 0..359, since % keeps the sign of a negative number. 450 gives 90; -90
    // gives 359 - 89 = 270; -360 gives 359 - 359 = 0, not 360. The negation is done in 64 bits
    // because the lowest 32-bit value has no positive counterpart.
    const int angle = raw_angle >= 0 ? raw_angle % 360 : 359 - int((-int64_t(raw_angle) - 1) % 360);
    RECT dirty{0, 0, 0, 0};
    const int painted = shadow_apply(layer, selection(), copy, angle,
                                     macro_check::clamp_int(value(r, 1), 0, max_shadow_distance),
                                     r->u32(macro_at::back_colour), macro_check::opacity(r), &dirty);
    // Released before the result is looked at, so both outcomes free it.
    layer_bitmap_free(copy);
    if (painted) show_result(window, &dirty);
    return painted;
}

int mox_macro_motion::execute(HWND window, const macro_record* r) {
    layer_bitmap* layer = current_layer();
    int painted = 0;
    // Sub-kind 0 reads a blur length and an angle, sub-kind 1 only an amount; others play nothing.
    if (r->sub_kind() == 0)
        painted = motion_blur_apply(layer, selection(), macro_check::clamp_int(value(r, 0), 0, max_blur),
                                    macro_check::clamp_int(value(r, 1), 0, max_blur_angle));
    else if (r->sub_kind() == 1)
        painted = spin_blur_apply(layer, selection(), macro_check::clamp_int(value(r, 0), 0, max_blur));
    else
        return 0;
    // The blurs return no changed area, so the whole current layer is marked, but only when they
    // painted.
    if (painted) show_result(window, nullptr);
    return painted;
}
