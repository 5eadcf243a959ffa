// The warp: pushes a layer's pixels along a dragged stroke, one 10-px piece at a time.
#include "paint/effects/distort.h"

#include "image/dib_geometry.h"
#include "paint/effects/fx_layer.h"

#include <algorithm>
#include <cmath>

namespace {

// Each target pixel is traced back to where its content came from, and the blend found there is
// written into the layer. The stroke is cut into short pieces; for each one the surrounding pixels
// are copied into a buffer, the rows of a capsule around the piece are walked, and a profile along
// its direction gives the source position. Pieces must run in order, since each copies the layer
// as the one before left it, and so content is carried along. One state holds the settings of the
// whole stroke and gathers the dirty box.
constexpr double push_per_strength = 0.013061224489795919;

struct warp_state {
    layer_bitmap* layer;
    LONG width, height;
    bool has_alpha;
    const rgn* selection;
    float alpha_factor;
    LONG radius, radius_in; // R and R - 1
    double push;            // k
    // Dirty box: least x and y, greatest x + 1 and y + 1.
    LONG left, top, right, bottom;
};

// A piece's working buffer: the layer's pixels (B, G, R, A) of its bounding box grown by the
// radius, zero where the box leaves the layer.
struct warp_buffer {
    BYTE* bytes = nullptr;
    LONG x0 = 0, y0 = 0, width = 0, height = 0;
    // The buffer owns its bytes, so hand it on by pointer or reference: a copy would free them
    // twice.
    ~warp_buffer() { mem_free_counted(bytes); }
    const BYTE* at(LONG x, LONG y) const { return bytes + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

bool fill_buffer(const warp_state& st, LONG px0, LONG py0, LONG px1, LONG py1, warp_buffer* buffer) {
    const LONG r = st.radius;
    buffer->x0 = std::min(px0, px1) - r;
    buffer->y0 = std::min(py0, py1) - r;
    // Both ends are included: a piece from x = 20 to 30 with a radius of 10 covers 10 to 40, which
    // is 31 columns.
    buffer->width = std::max(px0, px1) + r - buffer->x0 + 1;
    buffer->height = std::max(py0, py1) + r - buffer->y0 + 1;
    buffer->bytes = static_cast<BYTE*>(mem_alloc_counted(size_t(buffer->width) * size_t(buffer->height) * 4));
    if (!buffer->bytes) return false;
    // The root of the factor is used, but not less than 0.8: 0.81 gives 0.9, while 0.25 gives 0.8
    // instead of 0.5. A negative factor counts as 0 before the root is taken.
    const float thinning = std::max(0.8f, std::sqrt(std::max(st.alpha_factor, 0.0f)));
    const size_t stride = dib_row_stride(st.layer->image);
    const size_t alpha_stride = st.has_alpha ? dib_row_stride(st.layer->alpha) : 0;
    for (LONG j = 0; j < buffer->height; ++j) {
        const LONG y = buffer->y0 + j;
        // Rows and columns outside the layer are not filled, so the allocation has to come back
        // zeroed for them to read as transparent black.
        if (y < 0 || y >= st.height) continue;
        const LONG from = std::max(buffer->x0, LONG(0)), to = std::min(buffer->x0 + buffer->width, st.width);
        const BYTE* row = st.layer->image_bits + size_t(st.height - 1 - y) * stride;
        const BYTE* alpha_row = st.has_alpha ? st.layer->alpha_bits + size_t(st.height - 1 - y) * alpha_stride : nullptr;
        for (LONG x = from; x < to; ++x) {
            BYTE* out = buffer->bytes + (size_t(j) * size_t(buffer->width) + size_t(x - buffer->x0)) * 4;
            out[0] = row[x * 3], out[1] = row[x * 3 + 1], out[2] = row[x * 3 + 2];
            out[3] = alpha_row ? BYTE(std::min(255.0f, std::round(float(alpha_row[x]) * thinning))) : 255;
        }
    }
    return true;
}

// Where the content that ends at along-coordinate u of the line at v comes from: pushed
// quadratically along the first phase, linearly along the second, and back to the identity
// across the end disc.
double warp_profile(double u, double v, double length, const warp_state& st) {
    const double R = st.radius;
    // Half the chord that the line at v cuts from an end disc. It is a divisor below, so callers
    // must keep |v| under R. The piece itself starts at u = R, and the line enters the start disc
    // at s0 and leaves the end disc at G.
    const double w = std::sqrt(R * R - v * v);
    const double s0 = R - w, G = R + length + w;
    // The push is full on the axis and fades to 0 at the rim. On the axis, with R = 10, a length
    // of 10 and strength 1, F is about 0.013 and u = 10 maps to about 9.28: the piece's start
    // shows content from 0.72 px behind it.
    const double F = st.push * (R * R - v * v) / (R * R);
    const double d = u - s0;
    // T is the slope the first phase ends with and r1 the value it ends at, so the linear phase
    // continues it without a kink.
    const double T = 1 - F * length - F / 2;
    const double r1 = s0 + length * (1 - F * (length + 1) / 2);
    const double E = R + length;
    if (u < s0 + length) return s0 + d * (1 - F * (d + 1) / 2);
    if (u <= E) return r1 + T * (u - s0 - length);
    // The closing parabola takes over the linear phase's value and slope at E and returns G at u =
    // G, so the pushed content meets the still pixels beyond the disc.
    const double a = 2 * ((G - r1 - w * T) / w - T) / w;
    const double b = T - E * a;
    return a * u * u / 2 + b * u + G * (1 - b - a * G / 2);
}

// The columns (relative to the piece's start) that the capsule of radius R - 1 covers on row
// offset y; false when the row misses it. The capsule is convex, so its row is the hull of the
// rows of the two end discs and of the band between them.
bool capsule_row(double y, double end_x, double end_y, double c, double s, double length, double radius, double* left,
                 double* right) {
    // An inside-out range stands for an empty row; it stays so when neither a disc nor the band
    // reaches y.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    auto disc = [&](double centre_x, double centre_y) {
        const double a = y - centre_y;
        if (std::fabs(a) > radius) return;
        const double w = std::sqrt(radius * radius - a * a);
        lo = std::min(lo, centre_x - w), hi = std::max(hi, centre_x + w);
    };
    disc(0, 0);
    disc(end_x, end_y);
    // The band: 0 <= x c + y s <= length and |y c - x s| <= radius, each a slab in x.
    double band_lo = -HUGE_VAL, band_hi = HUGE_VAL;
    // Narrows the band to the x that meet one condition. When k is close to 0 the condition does
    // not depend on x, so it keeps the whole row or empties it; dividing by k would fail there.
    auto slab = [&](double k, double offset, double low, double high) {
        // low <= k x + offset <= high
        if (std::fabs(k) < 1e-12) {
            if (offset < low || offset > high) band_lo = HUGE_VAL, band_hi = -HUGE_VAL;
            return;
        }
        double a = (low - offset) / k, b = (high - offset) / k;
        if (a > b) std::swap(a, b);
        band_lo = std::max(band_lo, a), band_hi = std::min(band_hi, b);
    };
    slab(c, y * s, 0, length);
    slab(-s, y * c, -radius, radius);
    if (band_lo <= band_hi) lo = std::min(lo, band_lo), hi = std::max(hi, band_hi);
    if (lo > hi) return false;
    *left = lo, *right = hi;
    return true;
}

void write_pixel(warp_state& st, LONG x, LONG y, const BYTE* bgra) {
    if (st.has_alpha) {
        // A fully transparent result is stored as white, so no blended colour remains under zero
        // alpha.
        if (bgra[3] == 0)
            fx_layer_set_pixel(st.layer, x, y, 255, 255, 255, 0);
        else
            fx_layer_set_pixel(st.layer, x, y, bgra[2], bgra[1], bgra[0], float(bgra[3]) / 255.0f);
    } else {
        fx_layer_set_pixel(st.layer, x, y, bgra[2], bgra[1], bgra[0], 1);
    }
    st.left = std::min(st.left, x), st.top = std::min(st.top, y);
    st.right = std::max(st.right, x + 1), st.bottom = std::max(st.bottom, y + 1);
}

void warp_segment(warp_state& st, LONG x0, LONG y0, LONG x1, LONG y1) {
    const double dx = double(x1 - x0), dy = double(y1 - y0);
    const double length = std::sqrt(dx * dx + dy * dy);
    // The division needs a length above 0; the stroke loop ends before it would pass a piece
    // shorter than 1 px.
    const double c = dx / length, s = dy / length;
    warp_buffer buffer;
    if (!fill_buffer(st, x0, y0, x1, y1, &buffer)) return;
    const double R = st.radius;
    const LONG first_row = std::min(LONG(0), y1 - y0) - st.radius_in;
    const LONG last_row = std::max(LONG(0), y1 - y0) + st.radius_in;
    for (LONG Y = first_row; Y <= last_row; ++Y) {
        const LONG y = y0 + Y;
        if (y < 0 || y >= st.height) continue;
        double left = 0, right = 0;
        if (!capsule_row(Y, dx, dy, c, s, length, st.radius_in, &left, &right)) continue;
        for (LONG X = LONG(left + 1); X <= LONG(right); ++X) {
            const LONG x = x0 + X;
            if (x < 0 || x >= st.width) continue;
            // Turns the offset into distances along and across the piece; sx and sy below turn the
            // source back the same way. R is added because the profile counts from the rear edge
            // of the start disc.
            const double u = X * c + Y * s + R, v = Y * c - X * s;
            if (std::fabs(v) >= R) continue;
            DWORD cell = 0;
            // Only the target is tested against the selection; the content pushed into it may come
            // from outside.
            if (!rgn_get_cell(st.selection, x, y, &cell)) continue;
            const double along = warp_profile(u, v, length, st) - R;
            const double sx = double(x0) + along * c - v * s - double(buffer.x0);
            const double sy = double(y0) + along * s + v * c - double(buffer.y0);
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            // The range is tested on doubles before the casts, since a great strength can put the
            // source far outside the buffer. Such a pixel keeps its colour.
            if (fx0 < 0 || fy0 < 0 || fx0 + 1 >= buffer.width || fy0 + 1 >= buffer.height) continue;
            const LONG bx = LONG(fx0), by = LONG(fy0);
            const float fx = float(sx - fx0), fy = float(sy - fy0);
            const BYTE *c00 = buffer.at(bx, by), *c10 = buffer.at(bx + 1, by), *c01 = buffer.at(bx, by + 1),
                       *c11 = buffer.at(bx + 1, by + 1);
            BYTE sample[4];
            for (int k = 0; k < 4; ++k) {
                float value = fx * float(c10[k] - c00[k]) + float(c00[k]);
                value = value + fy * (fx * float(c11[k] - c01[k]) + float(c01[k]) - value);
                sample[k] = BYTE(std::clamp(value, 0.0f, 255.0f));
            }
            write_pixel(st, x, y, sample);
        }
    }
}

} // namespace

int warp_stroke_apply(layer_bitmap* layer, LONG radius, LONG x0, LONG y0, LONG x1, LONG y1, float strength,
                      float alpha_factor, const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!layer) return 0;
    for (LONG v : {x0, y0, x1, y1})
        if (v < -WARP_MAX_COORDINATE || v > WARP_MAX_COORDINATE) return 0;
    const double total = std::hypot(double(x1 - x0), double(y1 - y0));
    if (total < 1) return 0;
    // Written as a negation so that a NaN strength also becomes 0.05.
    if (!(strength >= 0.05f)) strength = 0.05f;
    warp_state st{};
    st.layer = layer;
    st.width = layer->width, st.height = layer->height;
    st.has_alpha = layer->alpha != nullptr;
    st.selection = selection;
    st.alpha_factor = std::isfinite(alpha_factor) ? alpha_factor : 1.0f;
    st.radius = std::clamp(radius, LONG(WARP_MIN_RADIUS), LONG(WARP_MAX_RADIUS));
    st.radius_in = st.radius - 1;
    st.push = double(std::min(strength, WARP_MAX_STRENGTH)) * push_per_strength;
    st.left = st.width, st.top = st.height, st.right = 0, st.bottom = 0;

    LONG cx = x0, cy = y0;
    for (;;) {
        const double remaining = std::hypot(double(x1 - cx), double(y1 - cy));
        if (remaining < 1) break;
        LONG nx = x1, ny = y1;
        if (remaining > WARP_STEP) {
            // Each piece aims afresh from the rounded point at the stroke's end, so rounding does
            // not add up: (0, 0) to (25, 0) goes through 10 and 20 and ends exactly on 25.
            nx = round_nearest(float(double(cx) + WARP_STEP * double(x1 - cx) / remaining));
            ny = round_nearest(float(double(cy) + WARP_STEP * double(y1 - cy) / remaining));
        }
        // A piece that cannot reach the layer moves nothing.
        const LONG reach = st.radius + 1;
        if (std::max(cx, nx) + reach >= 0 && std::min(cx, nx) - reach < st.width && std::max(cy, ny) + reach >= 0 &&
            std::min(cy, ny) - reach < st.height)
            warp_segment(st, cx, cy, nx, ny);
        cx = nx, cy = ny;
    }
    // With no pixel written the box is still inside out, and dirty keeps the zeros set at the
    // start.
    if (st.left < st.right && st.top < st.bottom && dirty) {
        *dirty = RECT{st.left, st.top, st.right, st.bottom};
        layer_bitmap_clip_to_painted_box(dirty, layer, true);
    }
    return 1;
}
