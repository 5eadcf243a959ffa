// Light: a soft glow and random rays added to a layer's colour about a point, over the whole
// circle or a sector.
#include "paint/effects/shade.h"

#include "image/dib_geometry.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Adds light to a layer's colour bytes in two passes, a glow that fades linearly and then random
// rays that fade with the square. Both entry points clear the dirty rectangle, reject unusable
// input and meet in one routine that bounds the numbers and runs the passes over a shared box of
// touched pixels. Each pass clips its square to the layer, announces it, and then tests every
// pixel against the selection, the sector and the radius or ray length. The thumbnail is refreshed
// once, after both passes.
constexpr float full_turn = 6.283185f;

// Adds to the dirty box (least x and y, greatest x + 1 and y + 1).
struct light_box {
    // Starts inside out so that the first point sets all four sides; left < right therefore also
    // tells whether a pixel was ever added.
    LONG left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    void add(LONG x, LONG y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
};

// The square of half side `half` about (cx, cy) that lies in the layer (right and bottom
// exclusive); the caller says whether the far side is included.
bool square_in_layer(const layer_bitmap* layer, LONG cx, LONG cy, LONG half, bool far_side, RECT* out) {
    // The sums are made in 64 bits because a centre far outside the layer could overflow a LONG.
    // With cx = 10 and half = 3 the columns are 7 to 13 with the far side and 7 to 12 without it.
    const int64_t extra = far_side ? 1 : 0;
    const int64_t left = std::max<int64_t>(int64_t(cx) - half, 0), top = std::max<int64_t>(int64_t(cy) - half, 0);
    const int64_t right = std::min<int64_t>(int64_t(cx) + half + extra, layer->width);
    const int64_t bottom = std::min<int64_t>(int64_t(cy) + half + extra, layer->height);
    if (left >= right || top >= bottom) return false;
    *out = RECT{LONG(left), LONG(top), LONG(right), LONG(bottom)};
    return true;
}

// Adds in int and saturates, so 250 + 20 gives 255 and does not wrap to 14; a negative amount
// darkens down to 0.
BYTE add_channel(BYTE value, int amount) { return BYTE(std::clamp(int(value) + amount, 0, 255)); }

void light_rays_render(COLORREF colour, layer_bitmap* layer, LONG cx, LONG cy, float from, float to, float length,
                       float intensity, float ray_strength, const rgn* selection, light_box* box) {
    if (length == 0) return;
    auto table = std::make_unique<light_ray_table>();
    // The rays are drawn before the square is tested, so the shared generator moves on even when
    // the light misses the layer.
    light_rays_create(table.get(), length, intensity, colour, ray_strength);
    RECT square;
    if (!square_in_layer(layer, cx, cy, LONG(length), false, &square)) return;
    layer_bitmap_will_write(layer, square.left, square.top, square.right, square.bottom);
    for (LONG y = square.top; y < square.bottom; ++y)
        for (LONG x = square.left; x < square.right; ++x) {
            DWORD cell = 0;
            if (!rgn_get_cell(selection, x, y, &cell)) continue;
            // Rows count downwards, so dy is turned round to make up positive, as angle_in_sector
            // expects.
            const int dx = int(x - cx), dy = int(cy - y);
            if (!angle_in_sector(dx, dy, from, to)) continue;
            // Whole degrees, rounded down, to match the table. The clamp absorbs rounding at the
            // full turn; 360 itself meets no ray, since each ends below 360.
            const int t = std::clamp(int(vec_angle(dx, dy) * 360.0f / full_turn), 0, 360);
            const light_ray* ray = nullptr;
            // Both ends are inclusive and neighbouring rays lie at least 5 degrees apart, so at
            // most one can match. A direction in a gap gets no ray light.
            for (int i = 0; i < table->count && !ray; ++i)
                if (table->rays[i].start <= t && t <= table->rays[i].end) ray = &table->rays[i];
            if (!ray) continue;
            const float r = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
            if (r > ray->length) continue;
            // Squared fall-off: halfway along the ray a quarter of its colour is added, at the tip
            // nothing. The division needs a positive length, which holds here because a length of
            // 0 or less gives an empty square above.
            const float fall = (1 - r / ray->length) * (1 - r / ray->length);
            BYTE* p = dib_pixel_ptr(layer->image, x, y);
            p[0] = add_channel(p[0], int(fall * ray->b));
            p[1] = add_channel(p[1], int(fall * ray->g));
            p[2] = add_channel(p[2], int(fall * ray->r));
            box->add(x, y);
        }
}

void light_glow_render(layer_bitmap* layer, COLORREF colour, LONG cx, LONG cy, float from, float to, float radius,
                       float intensity, const rgn* selection, light_box* box) {
    // Keeps a radius near 0 out of the division below. A size of 1 gives a radius of 0.5, whose
    // square is the centre pixel alone, and that pixel gets the full glow.
    if (std::fabs(radius) <= 0.01f) return;
    RECT square;
    if (!square_in_layer(layer, cx, cy, LONG(radius), true, &square)) return;
    layer_bitmap_will_write(layer, square.left, square.top, square.right, square.bottom);
    const float r_add = float(GetRValue(colour)) * intensity, g_add = float(GetGValue(colour)) * intensity,
                b_add = float(GetBValue(colour)) * intensity;
    for (LONG y = square.top; y < square.bottom; ++y)
        for (LONG x = square.left; x < square.right; ++x) {
            DWORD cell = 0;
            if (!rgn_get_cell(selection, x, y, &cell)) continue;
            const int dx = int(x - cx), dy = int(cy - y);
            if (!angle_in_sector(dx, dy, from, to)) continue;
            const float r = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
            if (r > radius) continue;
            const float fall = 1 - r / radius;
            BYTE* p = dib_pixel_ptr(layer->image, x, y);
            p[0] = add_channel(p[0], int(fall * b_add));
            p[1] = add_channel(p[1], int(fall * g_add));
            p[2] = add_channel(p[2], int(fall * r_add));
            box->add(x, y);
        }
}

int light_apply(layer_bitmap* layer, const rgn* selection, LONG x, LONG y, float from, float to, int size,
                float intensity, COLORREF colour, float ray_strength, RECT* dirty) {
    // The bound also keeps 2 * size within an int. A negative size passes through, but both
    // squares then come out empty: nothing is drawn and the result is still 1.
    size = std::clamp(size, -LIGHT_MAX_SIZE, LIGHT_MAX_SIZE);
    // A NaN or infinity would reach the float-to-int conversions in the passes, where the result
    // is undefined, so it becomes 0 first.
    if (!std::isfinite(intensity)) intensity = 0;
    if (!std::isfinite(ray_strength)) ray_strength = 0;
    light_box box;
    light_glow_render(layer, colour, x, y, from, to, float(size) / 2, intensity, selection, &box);
    light_rays_render(colour, layer, x, y, from, to, float(2 * size), intensity, ray_strength, selection, &box);
    layer_bitmap_update_thumbnail(layer);
    // When no pixel was touched, the caller keeps the empty rectangle set at entry.
    if (dirty && box.left < box.right) {
        *dirty = RECT{box.left, box.top, box.right, box.bottom};
        layer_bitmap_clip_to_painted_box(dirty, layer, true);
    }
    return 1;
}

} // namespace

// Walks once round the circle in whole degrees: the first ray starts at 5 to 14, each ends 1 to 4
// degrees later, and a gap of 5 to 14 follows. Every step is at least 6 degrees, so at most 59
// rays fit and the table's limit is not reached. The order of the random draws matters: changing
// it changes the picture for a given seed.
void light_rays_create(light_ray_table* table, float length, float intensity, COLORREF colour, float ray_strength) {
    table->count = 0;
    // Rays keep at least 0.3 of the intensity, however low the given strength is.
    const float weight = std::max(ray_strength, 0.3f);
    int start = crt_rand() % 10 + 5;
    for (;;) {
        const int end = start + crt_rand() % 4 + 1;
        if (end >= 360 || table->count >= LIGHT_MAX_RAYS) break;
        light_ray& ray = table->rays[table->count++];
        ray.start = start, ray.end = end;
        ray.length = length * (float(crt_rand() % 5) / 10 + 0.5f);
        ray.intensity = intensity * weight;
        float r = float(GetRValue(colour)), g = float(GetGValue(colour)), b = float(GetBValue(colour));
        // 5 of the 20 outcomes, a quarter of the rays, take a random colour.
        if (crt_rand() % 20 <= 4) {
            r = float(crt_rand() % 256);
            g = float(crt_rand() % 256);
            b = float(crt_rand() % 256);
        }
        // Multiplied in advance so that the renderer only applies the fall-off: red 200 at an
        // intensity of 0.5 is stored as 100.
        ray.r = r * ray.intensity, ray.g = g * ray.intensity, ray.b = b * ray.intensity;
        start = end + crt_rand() % 10 + 5;
    }
}

bool angle_in_sector(int dx, int dy, float from, float to) {
    const float a = vec_angle(dx, dy);
    if (from <= a && a <= to) return true;
    // A sector reaching below 0 is tried again one turn higher: for -0.5 to 0.5, the angle 6.0
    // lies between about 5.78 and 6.78. The next test does the reverse for a sector beyond a full
    // turn. Only one turn of shift is covered.
    if (from < 0 && from + full_turn <= a && a <= to + full_turn) return true;
    if (to > full_turn && from - full_turn <= a && a <= to - full_turn) return true;
    return false;
}

int point_light_apply(RECT* dirty, const rgn* selection, layer_bitmap* layer, LONG x, LONG y, int size, float intensity,
                      COLORREF colour, float ray_strength) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!layer || size == 0) return 0;
    return light_apply(layer, selection, x, y, 0, full_turn, size, intensity, colour, ray_strength, dirty);
}

int wide_light_apply(const rgn* selection, layer_bitmap* layer, LONG x, LONG y, float from, float to, int size,
                     float intensity, COLORREF colour, float ray_strength, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    // Written as a negation so that a NaN in either angle is rejected too.
    if (!layer || size == 0 || !(to > from)) return 0;
    return light_apply(layer, selection, x, y, from, to, size, intensity, colour, ray_strength, dirty);
}
