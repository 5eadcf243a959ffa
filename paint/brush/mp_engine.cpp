/*
 * Drives the raster brush: it owns the brush model, one setting object per model setting and the
 * surface that receives the dabs. Base values and curves are kept in the setting objects and
 * passed on to the brush's mappings. Nothing works until init has succeeded, and painting also
 * needs begin_stroke first. Each painting call points the surface at its layer and selection, lets
 * the brush place dabs on it, and reports the brush's dirty rectangle.
 */
#include "paint/brush/mp_engine.h"

#include "image/regions/rgn_border.h"
#include "paint/brush/mp_colour.h"
#include "paint/brush/mp_surface.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

float byte_unit(BYTE v) { return opacity_of(v); }

} // namespace

mp_engine_setting::mp_engine_setting(mp_brush* owner, const mp_setting_info& row) : brush(owner), info(row) {
    // The base needs a defined value before reset, because set_base compares against it.
    base = 0.0f;
    std::memset(points, 0, sizeof points);
    std::memset(counts, 0, sizeof counts);
    reset();
}

void mp_engine_setting::set_base(float value) {
    // The comparison is with this object's own copy, so a base written straight into the brush's
    // mappings would go unnoticed here.
    if (value == base) return;
    base = value;
    if (!brush) return;
    brush->mappings[info.index].base = value;
    brush->update_speed_mapping();
}

void mp_engine_setting::set_points(int input, const float* xy, int count) {
    if (input < 0 || input >= MP_INPUT_COUNT) return;
    if (count < 0 || !xy) count = 0;
    if (count > MP_CURVE_POINTS) count = MP_CURVE_POINTS;
    // The caller's array is read only up to count pairs; the remaining slots become 0.
    for (int i = 0; i < 2 * MP_CURVE_POINTS; ++i) points[input][i] = i < 2 * count ? xy[i] : 0.0f;
    counts[input] = count;
    if (brush) brush->mappings[info.index].set_points(input, points[input], count);
}

void mp_engine_setting::reset() {
    set_base(info.default_value);
    for (int i = 0; i < MP_INPUT_COUNT; ++i) set_points(i, nullptr, 0);
    // This must follow the loop that clears the curves. The curve from (0, 0) to (1, 1) adds
    // nothing at no pressure and 1 to the base at full pressure.
    if (info.index == MP_OPAQUE_MULTIPLY) {
        const float linear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        set_points(MP_INPUT_PRESSURE, linear, 2);
    }
}

mp_engine::mp_engine() = default;

mp_engine::~mp_engine() { release(); }

// Pointers are nulled as they are freed, so this can run on a half-built engine, before a new init
// and again in the destructor.
void mp_engine::release() {
    for (mp_engine_setting*& s : settings) {
        delete s;
        s = nullptr;
    }
    delete brush;
    brush = nullptr;
    delete surface;
    surface = nullptr;
    ready = 0;
    stroke_started = 0;
}

// The brush comes first because each setting writes its defaults into it on construction. A failed
// allocation frees everything made so far, and ready is set only at the end.
int mp_engine::init() {
    release();
    brush = new (std::nothrow) mp_brush;
    if (!brush) return 0;
    for (int i = 0; i < MP_SETTING_COUNT; ++i) {
        settings[i] = new (std::nothrow) mp_engine_setting(brush, mp_settings[i]);
        if (!settings[i]) {
            release();
            return 0;
        }
    }
    surface = new (std::nothrow) mp_surface(1.0f, 1.0f, 1.0f);
    if (!surface) {
        release();
        return 0;
    }
    ready = 1;
    return 1;
}

void mp_engine::set_paint(COLORREF colour, float opacity, float radius, const dib* texture, const dib* grain, int mode) {
    if (!ready) return;
    set_colour(colour);
    set_opaque(opacity);
    set_radius(radius);
    // Texture and grain are handed over as pointers, with no copy made here.
    surface->texture = texture;
    surface->grain = grain;
    surface->mode = mode;
}

void mp_engine::set_colour(COLORREF colour) {
    if (!ready) return;
    // A COLORREF has red in its lowest byte: 0x00804020 is red 0x20, green 0x40, blue 0x80. The
    // surface takes the colour as RGB, the brush settings as HSV.
    const float r = byte_unit(static_cast<BYTE>(colour & 0xFF));
    const float g = byte_unit(static_cast<BYTE>((colour >> 8) & 0xFF));
    const float b = byte_unit(static_cast<BYTE>((colour >> 16) & 0xFF));
    surface->r = r;
    surface->g = g;
    surface->b = b;
    float h = r, s = g, v = b;
    mp_rgb_to_hsv(&h, &s, &v);
    set_hsv(h, s, v);
}

void mp_engine::set_hsv(float h, float s, float v) {
    if (!ready) return;
    settings[MP_COLOR_H]->set_base(h);
    settings[MP_COLOR_S]->set_base(s);
    settings[MP_COLOR_V]->set_base(v);
}

void mp_engine::set_opaque(float opacity) {
    if (!ready) return;
    settings[MP_OPAQUE]->set_base(mp_clamp(opacity, 0.0f, 1.0f));
}

void mp_engine::set_radius(float radius) {
    if (!ready) return;
    // Without a size (the pen engine's -1) the logarithm has no value: the brush keeps the
    // radius its file gave it.
    if (!(radius > 0.0f) || !std::isfinite(radius)) return;
    // The setting holds the natural logarithm of the radius: 10 pixels, if within the limits, is
    // stored as about 2.303.
    settings[MP_RADIUS_LOGARITHMIC]->set_base(std::log(mp_clamp(radius, MP_RADIUS_MIN, MP_RADIUS_MAX)));
}

// The flag stays set until release; a further call simply restarts the brush state at the new
// point.
int mp_engine::begin_stroke(float x, float y, float pressure) {
    if (!ready) return 0;
    stroke_started = 1;
    brush->reset_at(x, y, pressure);
    return 1;
}

int mp_engine::dabs_at(layer_bitmap* layer, float x, float y, float pressure, const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!ready || !layer || !stroke_started) return 0;
    surface->layer = layer;
    surface->selection = selection;
    if (!brush->dabs_in_place(surface, x, y, pressure)) return 0;
    const RECT& r = brush->dirty_rect();
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    if (dirty) *dirty = r;
    return 1;
}

void mp_engine::follow_points_exactly(bool exact) {
    // The flag lives in the brush, so a new init sets it back to false.
    if (ready) brush->follow_exactly = exact;
}

int mp_engine::stroke_to(layer_bitmap* layer, float x, float y, float pressure, float dtime, const rgn* selection,
                         RECT* dirty) {
    // Cleared before the checks, so the caller gets an empty rectangle whenever 0 is returned.
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!ready || !layer || !stroke_started) return 0;
    surface->layer = layer;
    surface->selection = selection;
    // The two zeros are the x and y tilt: strokes made through the engine carry none.
    brush->stroke_to(surface, x, y, pressure, 0.0f, 0.0f, dtime);
    const RECT& r = brush->dirty_rect();
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    if (dirty) *dirty = r;
    return 1;
}
