/*
 * Blends, sets and erases single pixels stored as B, G, R bytes with an optional alpha byte,
 * working in floats and truncating back to bytes. The cell functions first clear the caller's
 * change list, then decode a border cell into a kind with its values and turn that into up to four
 * paint or erase calls on the pixel and its neighbours. Those calls go through change_at, which
 * finds the addresses, applies the change and compares the pixel before and after. No state is
 * kept here between calls.
 */
#include "image/pixel_layer.h"

#include "image/dib_geometry.h"
#include "image/regions/rgn_border.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float near_tolerance = 0.01f;

// Fractions are cut off, not rounded: 183.9 becomes 183. The range is tested before the cast
// because converting an out-of-range float to BYTE is undefined.
BYTE channel(float v) { return v > 0.0f ? (v < 255.0f ? BYTE(v) : 255) : 0; } // not a number: 0

// The pixel and alpha addresses of (x, y); the alpha only where it lies inside the plane.
BYTE* pixel_at(dib* image, dib* alpha, LONG x, LONG y, BYTE** alpha_byte) {
    *alpha_byte = nullptr;
    if (!dib_is_24bit(image)) return nullptr;
    BYTE* pixel = dib_pixel_ptr(image, x, y);
    // An alpha plane of any depth but 8 bits counts as missing, so the caller falls back to the
    // opaque form.
    if (pixel && alpha && dib_bits_per_pixel(alpha) == 8) *alpha_byte = dib_pixel_ptr(alpha, x, y);
    return pixel;
}

bool same(const pixel_rgba& a, const pixel_rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Runs one change on pixel (x, y) and records it when something changed.
template <typename Change>
void change_at(pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, Change change) {
    BYTE* a = nullptr;
    BYTE* p = pixel_at(image, alpha, x, y, &a);
    if (!p) return;
    pixel_rgba before, after;
    pixel_read_rgba(&before, p, a);
    change(p, a);
    pixel_read_rgba(&after, p, a);
    // Paint too faint to alter a byte leaves no entry, so the count can be lower than the number
    // of pixels visited. The change itself is made even without a list.
    if (changes && !same(before, after) && changes->count < 4)
        changes->entries[changes->count++] = pixel_change_list::entry{x, y, after};
}

void paint(pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float o) {
    change_at(changes, image, alpha, x, y, [&](BYTE* p, BYTE* a) { pixel_paint_over(p, a, r, g, b, o, nullptr); });
}

void erase(pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b) {
    change_at(changes, image, alpha, x, y, [&](BYTE* p, BYTE* a) {
        // The given colour is used only without an alpha byte; with one, the pixel turns white
        // under alpha 0.
        if (a) {
            p[0] = p[1] = p[2] = 255;
            *a = 0;
        } else {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    });
}

bool is_border(DWORD cell) { return cell != 0 && cell != RGN_CELL_INSIDE; }

// The side offset s of an edge sample: the signed distance, turned by the edge's direction.
float edge_side(const rgn_border_values& v) {
    // Kind 2 takes its sign from step_x although its neighbours lie along y; kind 3 does the
    // reverse. A step of 0 counts as negative.
    const LONG step = v.kind == 2 ? v.step_x : v.step_y;
    return step < 1 ? -v.value : v.value;
}

// The two neighbours of an edge sample across its edge, with their cone weights.
struct edge_neighbours {
    LONG x1, y1, x2, y2;
    float w1, w2;
};

edge_neighbours neighbours_of(const rgn_border_values& v, LONG x, LONG y) {
    const float s = edge_side(v);
    edge_neighbours n{};
    if (v.kind == 2) {
        n = {x, y + v.step_y, x, y - v.step_y, 0, 0};
    } else {
        n = {x + v.step_x, y, x - v.step_x, y, 0, 0};
    }
    // The sign of s decides which neighbour gets more. With projection 0.7 and value 0.2, a
    // positive side gives cone(0.5) and cone(0.9); a negative side swaps them.
    n.w1 = rgn_cone(v.projection - s);
    n.w2 = rgn_cone(v.projection + s);
    return n;
}

void reset(pixel_change_list* changes) {
    if (changes) changes->count = 0;
}

} // namespace

int pixel_read_rgba(pixel_rgba* out, const BYTE* pixel, const BYTE* alpha) {
    if (!pixel || !out) return 0;
    *out = pixel_rgba{pixel[2], pixel[1], pixel[0], alpha ? *alpha : BYTE(255)};
    return 1;
}

BYTE pixel_alpha_over(BYTE before, float opacity, float merged) {
    return before == 255 || opacity >= 1.0f ? BYTE(255) : channel(merged * 255.0f);
}

void pixel_paint_over(BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b, float opacity, pixel_rgba* out) {
    if (!pixel) return;
    const float o = opacity_within_range(opacity);
    const BYTE colour[3] = {b, g, r};
    if (alpha) {
        const float a = opacity_of(*alpha);
        const float merged = a + o - a * o;
        // When both opacities are 0 the divisions below would be 0 / 0, so the pixel is left as it
        // is. Example: a = 0.2 and o = 0.5 merge to 0.6, so ka = 1/3 and kn = 5/6; colour 200 over
        // 100 gives 16.7 + 166.7, stored as 183.
        if (merged > 0.0f) {
            const float ka = a / merged, kn = o / merged;
            for (int c = 0; c < 3; ++c) pixel[c] = channel((1.0f - o) * (float(pixel[c]) * ka) + kn * float(colour[c]));
            *alpha = pixel_alpha_over(*alpha, o, merged);
        }
    } else {
        for (int c = 0; c < 3; ++c) pixel[c] = channel(o * (float(colour[c]) - float(pixel[c])) + float(pixel[c]));
    }
    if (out) pixel_read_rgba(out, pixel, alpha);
}

int pixel_paint_over_at(pixel_rgba* out, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity) {
    BYTE* a = nullptr;
    BYTE* p = pixel_at(image, alpha, x, y, &a);
    if (!p) return 0;
    pixel_paint_over(p, a, r, g, b, opacity, out);
    return 1;
}

void pixel_set_rgba(BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b, float opacity, pixel_rgba* out) {
    if (!pixel) return;
    pixel[0] = b;
    pixel[1] = g;
    pixel[2] = r;
    // Without an alpha byte the opacity is dropped and the colour is stored at full strength.
    if (alpha) *alpha = channel(opacity_within_range(opacity) * 255.0f);
    if (out) pixel_read_rgba(out, pixel, alpha);
}

int pixel_erase_at(dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, pixel_rgba* out) {
    BYTE* a = nullptr;
    BYTE* p = pixel_at(image, alpha, x, y, &a);
    if (!p) return 0;
    pixel_change_list ignored{};
    erase(&ignored, image, alpha, x, y, r, g, b);
    if (out) pixel_read_rgba(out, p, a);
    return 1;
}

void pixel_erase_partial(BYTE* alpha, pixel_rgba* out, BYTE* pixel, float opacity) {
    if (!pixel) return;
    const float o = opacity_within_range(opacity);
    if (alpha) {
        if (*alpha != 0) {
            const float a = opacity_of(*alpha);
            // While some alpha remains the colour is kept: alpha 204 less opacity 0.3 leaves 0.5,
            // stored as 127. An alpha that is already 0 skips this block, so its colour is not
            // whitened.
            if (o < a) {
                *alpha = channel((a - o) * 255.0f);
            } else {
                *alpha = 0;
                pixel[0] = pixel[1] = pixel[2] = 255;
            }
        }
    } else {
        for (int c = 0; c < 3; ++c) pixel[c] = channel(o * (255.0f - float(pixel[c])) + float(pixel[c]));
    }
    if (out) pixel_read_rgba(out, pixel, alpha);
}

int pixel_paint_cell(DWORD cell, pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g,
                     BYTE b, float o) {
    // Cleared before any early return, so a caller never reads entries left from an earlier cell.
    reset(changes);
    if (cell == 0) return 0;
    if (cell == RGN_CELL_INSIDE) {
        paint(changes, image, alpha, x, y, r, g, b, o);
        return 1;
    }
    rgn_border_values v;
    rgn_decode_border_cell(&v, cell);
    switch (v.kind) {
    case 0: {
        const float fx = v.fraction_x, fy = v.fraction_y;
        // The four bilinear weights add up to 1: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375
        // and 0.125.
        paint(changes, image, alpha, x, y, r, g, b, o * (1 - fx) * (1 - fy));
        paint(changes, image, alpha, x + 1, y, r, g, b, o * fx * (1 - fy));
        paint(changes, image, alpha, x, y + 1, r, g, b, o * fy * (1 - fx));
        paint(changes, image, alpha, x + 1, y + 1, r, g, b, o * fx * fy);
        break;
    }
    case 1: paint(changes, image, alpha, x, y, r, g, b, o * v.value); break;
    case 2:
    case 3: {
        const edge_neighbours n = neighbours_of(v, x, y);
        paint(changes, image, alpha, x, y, r, g, b, o * rgn_cone(v.value));
        paint(changes, image, alpha, n.x1, n.y1, r, g, b, o * n.w1);
        paint(changes, image, alpha, n.x2, n.y2, r, g, b, o * n.w2);
        break;
    }
    default: break;
    }
    return 1;
}

int pixel_paint_cell_clipped(DWORD cell, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float o,
                             const rgn* selection, pixel_change_list* changes) {
    reset(changes);
    if (cell == 0) return 0;
    // Past this test a border cell has a selection, which the neighbour lambda relies on when it
    // calls rgn_is_inside.
    if (is_border(cell) && !selection) return 0;
    // At opacity 0.5 the damped value is 0.1, so a neighbour of weight 0.4 gets 0.04 inside the
    // selection and 0.2 elsewhere.
    const float damped = float_near(o, 1.0f, near_tolerance) ? o : 0.2f * o;
    // Spill into a neighbour that is fully selected is damped, so soft edges do not over-paint it.
    auto neighbour = [&](LONG nx, LONG ny, float weight) {
        paint(changes, image, alpha, nx, ny, r, g, b, weight * (rgn_is_inside(selection, nx, ny) ? damped : o));
    };
    if (cell == RGN_CELL_INSIDE) {
        paint(changes, image, alpha, x, y, r, g, b, o);
        return 1;
    }
    rgn_border_values v;
    rgn_decode_border_cell(&v, cell);
    switch (v.kind) {
    case 0: {
        const float fx = v.fraction_x, fy = v.fraction_y;
        // Unlike pixel_paint_cell, the cell's own pixel takes the whole opacity here; only the
        // neighbours are weighted. Kinds 2 and 3 do the same.
        paint(changes, image, alpha, x, y, r, g, b, o);
        // With both fractions close to 0 the neighbours' weights would be negligible, so they are
        // skipped.
        if (float_near((1 - fx) * (1 - fy), 1.0f, near_tolerance)) break;
        neighbour(x + 1, y, fx * (1 - fy));
        neighbour(x, y + 1, fy * (1 - fx));
        neighbour(x + 1, y + 1, fx * fy);
        break;
    }
    case 1: paint(changes, image, alpha, x, y, r, g, b, o * v.value); break;
    case 2:
    case 3: {
        paint(changes, image, alpha, x, y, r, g, b, o);
        if (float_near(v.value, 0.0f, near_tolerance)) break;
        const edge_neighbours n = neighbours_of(v, x, y);
        neighbour(n.x1, n.y1, n.w1);
        neighbour(n.x2, n.y2, n.w2);
        break;
    }
    default: break;
    }
    return 1;
}

int pixel_erase_cell(DWORD cell, pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g,
                     BYTE b, const rgn* selection) {
    reset(changes);
    if (cell == 0) return 0;
    if (is_border(cell) && !selection) return 0;
    rgn_border_values v{};
    if (cell != RGN_CELL_INSIDE) rgn_decode_border_cell(&v, cell);
    // A border cell of a kind outside 0 to 3 erases nothing, yet the function still returns 1.
    if (cell == RGN_CELL_INSIDE || (v.kind >= 0 && v.kind <= 3)) erase(changes, image, alpha, x, y, r, g, b);
    if (cell == RGN_CELL_INSIDE) return 1;
    // Neighbours are erased outright, whatever their weight, so the near tests matter more than
    // when painting: without them a tiny offset would wipe whole pixels. Kind 1 reaches no
    // neighbour and ends in the default case.
    switch (v.kind) {
    case 0:
        if (float_near((1 - v.fraction_x) * (1 - v.fraction_y), 1.0f, near_tolerance)) break;
        erase(changes, image, alpha, x + 1, y, r, g, b);
        erase(changes, image, alpha, x, y + 1, r, g, b);
        erase(changes, image, alpha, x + 1, y + 1, r, g, b);
        break;
    case 2:
    case 3: {
        if (float_near(v.value, 0.0f, near_tolerance)) break;
        const edge_neighbours n = neighbours_of(v, x, y);
        erase(changes, image, alpha, n.x1, n.y1, r, g, b);
        erase(changes, image, alpha, n.x2, n.y2, r, g, b);
        break;
    }
    default: break;
    }
    return 1;
}
