// The lens, the water drop and the mesh: distortions that resample a layer's own pixels.
#include "paint/effects/distort.h"

#include "image/dib_geometry.h"
#include "paint/effects/fx_layer.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Direct addressing of a 24-bit picture's rows from the top.
struct pixel_rows {
    BYTE* bits;
    size_t stride;
    LONG width, height;
    explicit pixel_rows(dib* d)
        : bits(dib_bits(d)), stride(dib_row_stride(d)), width(dib_width(d)), height(dib_height(d)) {}
    // Rows are stored bottom up, so row y from the top starts height - 1 - y strides into the
    // bits. Nothing is checked here: callers test contains first or keep to a range inside the
    // picture.
    BYTE* at(LONG x, LONG y) const { return bits + size_t(height - 1 - y) * stride + size_t(x) * 3; }
    bool contains(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// The least and greatest corner of what an effect touched (right and bottom exclusive).
struct touch_box {
    LONG left, top, right, bottom;
    // The box starts inside out, so the first point added sets all four edges, and grew stays
    // false until then.
    touch_box(LONG width, LONG height) : left(width), top(height), right(0), bottom(0) {}
    void add(LONG x, LONG y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
    bool grew() const { return left < right && top < bottom; }
};

bool selected(const rgn* selection, LONG x, LONG y) {
    DWORD cell = 0;
    return rgn_get_cell(selection, x, y, &cell) != 0;
}

void zero_rect(RECT* r) {
    if (r) *r = RECT{0, 0, 0, 0};
}

// The effect's rectangle grown by one pixel and clipped to the layer's painted box.
void dirty_from(const layer_bitmap* layer, LONG left, LONG top, LONG right, LONG bottom, RECT* dirty) {
    if (!dirty) return;
    *dirty = RECT{left, top, right, bottom};
    layer_bitmap_clip_to_painted_box(dirty, layer, true);
}

// Bilinear sample of one channel at fractions (fx, fy) between c00, c10 (right), c01 (below)
// and c11, capped at 255 and truncated.
BYTE bilinear(float fx, float fy, BYTE c00, BYTE c10, BYTE c01, BYTE c11) {
    float v = fx * float(c10 - c00) + float(c00);
    v = v + fy * (fx * float(c11 - c01) + float(c01) - v);
    return BYTE(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

int lens_apply(layer_bitmap* layer, LONG x, LONG y, LONG radius, float strength, const rgn* selection, RECT* dirty) {
    zero_rect(dirty);
    if (!layer || layer->alpha || !dib_is_24bit(layer->image)) return 0;
    // The fit is checked in 64 bits: a centre near the ends of the coordinate range must not wrap.
    const int64_t r64 = radius, cx64 = x, cy64 = int64_t(y) - 1;
    // One pixel of margin must remain on each side: with a width of 100 and a radius of 10, cx may
    // run from 11 to 88.
    const bool fits = r64 >= 1 && r64 <= LENS_MAX_RADIUS && cx64 - r64 >= 1 && cx64 + r64 <= layer->width - 2 &&
                      cy64 - r64 >= 1 && cy64 + r64 <= layer->height - 2;
    // The negated test also turns away a NaN strength, which a plain strength <= 0 would let
    // through.
    if (!fits || !(strength > 0) || std::fabs(strength - 1.0f) <= 0.01f) return 1;
    const LONG r = radius, cx = x, cy = LONG(cy64);
    dib* copy = dib_clone(layer->image);
    if (!copy) return 0;
    // map reads the untouched layer and writes into the copy, so no pixel is sampled after it has
    // been moved.
    const pixel_rows from(layer->image), to(copy);
    touch_box box(layer->width, layer->height);
    const float s = strength, rf = float(r);
    auto map = [&](LONG j, LONG e) {
        const LONG dx = cx + j, dy = cy + e;
        if (!from.contains(dx, dy) || !selected(selection, dx, dy)) return;
        const float d = std::sqrt(float(j * j + e * e));
        // At the rim the source distance equals d, so the disc meets its surroundings without a
        // step. With s = 0.5 and r = 100, a pixel 50 out takes what lies at 50 * (0.5 + 0.5 * 0.5)
        // = 37.5, which magnifies; with s = 2 it takes what lies at 75.
        const float d2 = d * (s + (1 - s) * d / rf);
        const float sx = float(cx) + float(j) * d2 / d, sy = float(cy) + float(e) * d2 / d;
        const LONG x0 = LONG(std::floor(sx)), y0 = LONG(std::floor(sy));
        const float fx = sx - float(x0), fy = sy - float(y0);
        for (LONG k = 0; k < 4; ++k) {
            const LONG px = x0 + (k & 1), py = y0 + (k >> 1);
            if (!from.contains(px, py) || !selected(selection, px, py)) return;
            // Sampled pixels join the box too, even when a later neighbour fails the test, so the
            // box can be larger than what was written but not smaller.
            box.add(px, py);
        }
        const BYTE *c00 = from.at(x0, y0), *c10 = from.at(x0 + 1, y0), *c01 = from.at(x0, y0 + 1),
                   *c11 = from.at(x0 + 1, y0 + 1);
        BYTE* out = to.at(dx, dy);
        for (int c = 0; c < 3; ++c) out[c] = bilinear(fx, fy, c00[c], c10[c], c01[c], c11[c]);
        box.add(dx, dy);
    };
    for (LONG e = -r; e <= r; ++e) {
        // map divides by the distance from the centre, so the centre pixel is left out and keeps
        // its colour.
        if (e == 0) {
            for (LONG j = -r; j <= r; ++j)
                if (j != 0) map(j, 0);
            continue;
        }
        // Half the width of the disc's row: r = 10 and e = 6 give 8. Rounding can carry the row's
        // end just past the radius, as e = 5 gives 9.
        const LONG m = round_nearest(std::sqrt(float(r * r - e * e)));
        for (LONG j = -m; j <= m; ++j) map(j, e);
    }
    // Only the box can differ: the copy is laid back there alone, so that undo saves only the
    // tiles the lens touched.
    if (box.grew())
        dib_blit_unscaled(layer->image, box.left, box.top, copy, box.left, box.top, box.right - box.left,
                          box.bottom - box.top);
    dib_free(copy);
    if (box.grew()) {
        layer_bitmap_update_thumbnail(layer);
        if (dirty) *dirty = RECT{box.left, box.top, box.right, box.bottom};
    }
    return 1;
}

int water_drop_apply(layer_bitmap* layer, LONG x, LONG y, LONG radius, const rgn* selection, RECT* dirty) {
    zero_rect(dirty);
    if (!layer || layer->alpha || !dib_is_24bit(layer->image)) return 0;
    RECT area;
    if (!fx_layer_area(layer, selection, &area)) return 0;
    if (int64_t(radius) + 8 <= 1) return 0;
    const LONG r = std::min(radius, LONG(WATER_DROP_MAX_RADIUS));
    // A radius of 20 runs 28 steps over a window reaching 38 pixels from the centre.
    const LONG n = r + 8, reach = r / 2 + r + 8;
    const LONG w = layer->width, h = layer->height;
    // A drop whose ripples cannot reach the layer changes nothing (and keeps the arithmetic below
    // far from overflowing).
    if (x < -reach - 2 || y < -reach - 2 || x > w + reach + 2 || y > h + reach + 2) return 1;
    // The layer's outermost rows and columns are left out, because each cell reads its four
    // neighbours and these must have a place in the fields.
    const LONG row0 = std::max(y - reach, LONG(1)), row1 = std::min(y + reach, h - 1);
    const LONG col0 = std::max(x - reach, LONG(1)), col1 = std::min(x + reach, w - 1);
    if (row0 >= row1 || col0 >= col1) return 1;
    // The height fields cover the rows and columns that ripple plus the one-pixel rim they read.
    const LONG fx0 = col0 - 1, fy0 = row0 - 1, fw = col1 - col0 + 2, fh = row1 - row0 + 2;
    const size_t cells = size_t(fw) * size_t(fh);
    // Both fields have to start out as zeros: before the first step only the disc is written, yet
    // that step reads the cells around it and the whole of next.
    int* current = static_cast<int*>(mem_alloc_counted(cells * sizeof(int)));
    int* next = static_cast<int*>(mem_alloc_counted(cells * sizeof(int)));
    dib* copy = dib_clone(layer->image);
    if (!current || !next || !copy) {
        mem_free_counted(current);
        mem_free_counted(next);
        dib_free(copy);
        return 0;
    }
    auto field = [&](int* f, LONG i, LONG j) -> int& { return f[size_t(j - fy0) * size_t(fw) + size_t(i - fx0)]; };
    for (LONG j = fy0; j < fy0 + fh; ++j)
        for (LONG i = fx0; i < fx0 + fw; ++i)
            if (int64_t(i - x) * (i - x) + int64_t(j - y) * (j - y) < int64_t(r) * r) field(current, i, j) = -128;
    for (LONG step = 0; step < n; ++step) {
        for (LONG j = row0; j < row1; ++j)
            for (LONG i = col0; i < col1; ++i) {
                // A wave step: half the sum of the four neighbours less the cell's own height two
                // steps back, which next still holds. The following line damps the result by about
                // 1/32. Inside the fresh disc the first step gives -512 / 2 - 0 = -256, damped to
                // -248.
                int v = ((field(current, i, j - 1) + field(current, i, j + 1) + field(current, i - 1, j) +
                          field(current, i + 1, j)) >>
                         1) -
                        field(next, i, j);
                v -= v >> 5;
                field(next, i, j) = v;
            }
        // After the swap current is the newest field and next the one before it, which the
        // following step reads and then overwrites.
        std::swap(current, next);
    }
    const pixel_rows source(copy), target(layer->image);
    layer_bitmap_will_write(layer, col0, row0, col1, row1);
    for (LONG j = row0; j < row1; ++j)
        for (LONG i = col0; i < col1; ++i) {
            if (!selected(selection, i, j)) continue;
            // The slope of the water shifts the sample: heights of 5 on the left and -3 on the
            // right fetch the pixel 8 columns to the right, while level water fetches the pixel
            // itself.
            const LONG sx = i + field(current, i - 1, j) - field(current, i + 1, j);
            const LONG sy = j + field(current, i, j - 1) - field(current, i, j + 1);
            if (!source.contains(sx, sy)) continue;
            std::memcpy(target.at(i, j), source.at(sx, sy), 3);
        }
    mem_free_counted(current);
    mem_free_counted(next);
    dib_free(copy);
    layer_bitmap_update_thumbnail(layer);
    dirty_from(layer, x - reach, y - reach, x + reach, y + reach, dirty);
    return 1;
}

int mesh_distort_apply(layer_bitmap* layer, const rgn* selection, int amount, RECT* dirty) {
    zero_rect(dirty);
    if (!layer || layer->alpha || !dib_is_24bit(layer->image)) return 0;
    RECT area;
    if (!fx_layer_area(layer, selection, &area)) return 0;
    constexpr LONG cell = 16;
    const int a = std::clamp(amount, 8, MESH_MAX_AMOUNT);
    // Cells are rounded up to cover the layer: a width of 100 gives 7 cells, whose last vertex
    // lies at 112.
    const LONG gx = (layer->width + cell - 1) / cell, gy = (layer->height + cell - 1) / cell;
    const size_t vertices = size_t(gx + 1) * size_t(gy + 1);
    float* grid = static_cast<float*>(mem_alloc_counted(vertices * 2 * sizeof(float)));
    if (!grid) return 0;
    auto vx = [&](LONG i, LONG j) -> float& { return grid[(size_t(j) * size_t(gx + 1) + size_t(i)) * 2]; };
    auto vy = [&](LONG i, LONG j) -> float& { return grid[(size_t(j) * size_t(gx + 1) + size_t(i)) * 2 + 1]; };
    for (LONG j = 0; j <= gy; ++j)
        for (LONG i = 0; i <= gx; ++i) {
            vx(i, j) = float(cell * i), vy(i, j) = float(cell * j);
            // Vertices on the rim stay in place and use up no random draws. The inner ones draw x
            // before y, row by row, so another order would give another mesh from the same
            // generator state.
            if (i == 0 || i == gx || j == 0 || j == gy) continue;
            vx(i, j) += float(crt_rand() - 64 * a) / 2000.0f;
            vy(i, j) += float(crt_rand() - 64 * a) / 2000.0f;
        }
    const pixel_rows image(layer->image);
    layer_bitmap_will_write(layer, area.left, area.top, area.right, area.bottom);
    // Reads and writes share one picture, so a pixel can pick up one that was already moved; the
    // order of these loops is part of the result.
    for (LONG j = 0; j < gy; ++j)
        for (LONG i = 0; i < gx; ++i)
            for (LONG q = 0; q < cell; ++q)
                for (LONG p = 0; p < cell; ++p) {
                    const LONG x = cell * i + p, y = cell * j + q;
                    if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) continue;
                    if (!selected(selection, x, y)) continue;
                    const float wx = float(p) / cell, wy = float(q) / cell;
                    // The four vertices hold source positions, which are blended across the cell:
                    // at p = 4, corners at 16 and 30 give 16 + 0.25 * 14 = 19.5.
                    const float top_x = vx(i, j) + wx * (vx(i + 1, j) - vx(i, j));
                    const float top_y = vy(i, j) + wx * (vy(i + 1, j) - vy(i, j));
                    const float bottom_x = vx(i, j + 1) + wx * (vx(i + 1, j + 1) - vx(i, j + 1));
                    const float bottom_y = vy(i, j + 1) + wx * (vy(i + 1, j + 1) - vy(i, j + 1));
                    const LONG sx = LONG(top_x + wy * (bottom_x - top_x));
                    const LONG sy = LONG(top_y + wy * (bottom_y - top_y));
                    if (!image.contains(sx, sy)) continue;
                    // Source and target may be the same pixel, which memmove allows and memcpy
                    // does not.
                    std::memmove(image.at(x, y), image.at(sx, sy), 3);
                }
    mem_free_counted(grid);
    layer_bitmap_update_thumbnail(layer);
    dirty_from(layer, area.left, area.top, area.right, area.bottom, dirty);
    return 1;
}
