/*
 * Rewrites the cell array of a region: cuts empty margins, turns it by a quarter or any angle,
 * resamples, mirrors and flips it. Mirror and flip reorder the cells where they lie; the other
 * methods fill a new array from the old one and only then hand it to replace_cells, so a failed
 * allocation leaves the region as it was. Border or outline is brought in line after the cells,
 * and rotation trims in between.
 */
#include "image/rgn_transform.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/rgn_outline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float pi_single = 3.1415925f;

bool usable(const rgn* r) { return r && r->cells && r->width > 0 && r->height > 0; }

DWORD& cell(rgn* r, LONG col, LONG row) { return r->cells[size_t(row) * r->width + col]; }

// Gives the region a new array of that size at a new origin.
void replace_cells(rgn* r, DWORD* cells, LONG width, LONG height, LONG x, LONG y) {
    // Takes over the new array and frees the old one, so the old cells must be copied before the
    // call. Border and shape are left to the caller.
    mem_free_counted(r->cells);
    r->cells = cells;
    r->width = width;
    r->height = height;
    r->x = x;
    r->y = y;
}

struct fpos {
    float x, y;
};

} // namespace

void rgn_trim(rgn* region, bool symmetric) {
    if (!usable(region)) return;
    const LONG w = region->width, h = region->height;
    // The box starts inverted, so the first set cell fixes all four sides and right stays -1 when
    // there is none.
    LONG left = w, right = -1, top = h, bottom = -1;
    for (LONG row = 0; row < h; ++row) {
        const DWORD* line = region->cells + size_t(row) * w;
        for (LONG col = 0; col < w; ++col) {
            if (!line[col]) continue;
            left = std::min(left, col);
            right = std::max(right, col);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0) return; // nothing set
    LONG margin_x = left, margin_y = top, nw = right - left + 1, nh = bottom - top + 1;
    if (symmetric) {
        // The smaller margin is cut from both sides. With w = 10 and columns 2 to 6 set, the
        // margins are 2 and 3, so nw becomes 6; without the flag it is 5.
        margin_x = std::min(left, w - 1 - right);
        margin_y = std::min(top, h - 1 - bottom);
        nw = w - 2 * margin_x;
        nh = h - 2 * margin_y;
    }
    if (nw < 1 || nh < 1 || (nw == w && nh == h)) return;
    DWORD* cells = rgn_alloc_cells(nw, nh);
    if (!cells) return;
    for (LONG row = 0; row < nh; ++row)
        std::copy_n(region->cells + size_t(row + margin_y) * w + margin_x, nw, cells + size_t(row) * nw);
    replace_cells(region, cells, nw, nh, region->x + margin_x, region->y + margin_y);
    // The array's origin has moved by the margins, so the border moves the other way to stay on
    // the same cells.
    rgn_shift_border(region, -margin_x, -margin_y);
    rgn_clear_shape(region);
}

void rgn_turn_cells_90(rgn* region) {
    if (!usable(region)) return;
    const LONG ow = region->width, oh = region->height;
    DWORD* cells = rgn_alloc_cells(oh, ow);
    if (!cells) return;
    // New cell (u, v) is old cell (ow - 1 - v, u): the right column becomes the top row.
    for (LONG v = 0; v < ow; ++v)
        for (LONG u = 0; u < oh; ++u) cells[size_t(v) * oh + u] = region->cells[size_t(u) * ow + (ow - 1 - v)];
    // Halving each side on its own keeps x + width / 2 exact for odd sizes too. A 40 x 20 region
    // at (100, 50) becomes 20 x 40 at (110, 40), still centred on (120, 60).
    replace_cells(region, cells, oh, ow, region->x + ow / 2 - oh / 2, region->y + oh / 2 - ow / 2);
    rgn_build_border(region);
    rgn_clear_shape(region);
}

void rgn_rotate_cells(rgn* region, float degrees) {
    if (!usable(region)) return;
    const float a = degrees * pi_single / 180.0f;
    const LONG hw = region->width / 2, hh = region->height / 2;
    const LONG corner_x[4] = {-hw, hw, -hw, hw}, corner_y[4] = {-hh, -hh, hh, hh};
    LONG min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    // Turns the corners about the centre to find the new size. Rows grow downwards, so y is
    // negated on the way into the angle and out of the sine. A 40 x 20 region turned by 45 degrees
    // needs 42 x 42 cells.
    for (int i = 0; i < 4; ++i) {
        float cx = float(corner_x[i]), cy = float(corner_y[i]);
        float r = std::sqrt(cx * cx + cy * cy);
        float theta = vec_angle(corner_x[i], -corner_y[i]) + a;
        LONG rx = LONG(r * std::cos(theta)), ry = -LONG(r * std::sin(theta));
        if (i == 0 || rx < min_x) min_x = rx;
        if (i == 0 || rx > max_x) max_x = rx;
        if (i == 0 || ry < min_y) min_y = ry;
        if (i == 0 || ry > max_y) max_y = ry;
    }
    const LONG nw = max_x - min_x, nh = max_y - min_y;
    if (nw < 1 || nh < 1) return;
    // Where the new array's corners come from in the old one.
    const LONG new_x[4] = {-nw / 2, nw / 2, -nw / 2, nw / 2}, new_y[4] = {-nh / 2, -nh / 2, nh / 2, nh / 2};
    fpos source[4];
    for (int i = 0; i < 4; ++i) {
        float cx = float(new_x[i]), cy = float(new_y[i]);
        float r = std::sqrt(cx * cx + cy * cy);
        // The angle is subtracted here: each new cell looks up its source in the old array, so the
        // turn leaves no holes.
        float theta = vec_angle(new_x[i], -new_y[i]) - a;
        source[i] = fpos{r * std::cos(theta) + float(hw), float(hh) - r * std::sin(theta)};
    }
    const fpos col_step{(source[1].x - source[0].x) / float(nw), (source[1].y - source[0].y) / float(nw)};
    const fpos row_step{(source[2].x - source[0].x) / float(nh), (source[2].y - source[0].y) / float(nh)};
    DWORD* cells = rgn_alloc_cells(nw, nh);
    if (!cells) return;
    for (LONG row = 0; row < nh; ++row) {
        const float start_x = source[0].x + float(row) * row_step.x, start_y = source[0].y + float(row) * row_step.y;
        for (LONG col = 0; col < nw; ++col) {
            const float sx = start_x + float(col) * col_step.x + 0.5f, sy = start_y + float(col) * col_step.y + 0.5f;
            // Tested as floats first, because converting a value beyond the range of LONG is
            // undefined; the negated form also turns away NaN.
            if (!(sx > -1.0f && sy > -1.0f && sx < float(region->width) && sy < float(region->height))) continue;
            const LONG ox = LONG(sx), oy = LONG(sy);
            if (ox < 0 || oy < 0 || ox >= region->width || oy >= region->height) continue;
            cells[size_t(row) * nw + col] = cell(region, ox, oy);
        }
    }
    replace_cells(region, cells, nw, nh, region->x + hw - nw / 2, region->y + hh - nh / 2);
    // The symmetric cut keeps the centre in place. The outline comes last because it has to fit
    // the trimmed cells.
    rgn_trim(region, true);
    rgn_recompute_outline(region);
}

void rgn_resample_cells(rgn* region, LONG width, LONG height) {
    if (!usable(region) || width <= 0 || height <= 0) return;
    DWORD* cells = rgn_alloc_cells(width, height);
    if (!cells) return;
    const LONG ow = region->width, oh = region->height;
    const double scale_x = double(width) / ow, scale_y = double(height) / oh;
    for (LONG j = -(height / 2); j <= height / 2 - 1; ++j) {
        const LONG sy = LONG(j / scale_y) + oh / 2;
        if (sy < 0 || sy >= oh) continue;
        for (LONG i = -(width / 2); i <= width / 2 - 1; ++i) {
            // Columns are counted from the centres of both arrays. From 40 to 20 columns scale_x
            // is 0.5, so i = -10 reads column 0 and i = 9 reads column 38.
            const LONG sx = LONG(i / scale_x) + ow / 2;
            if (sx < 0 || sx >= ow) continue;
            DWORD v = cell(region, sx, sy);
            if (v) cells[size_t(j + height / 2) * width + (i + width / 2)] = v;
        }
    }
    replace_cells(region, cells, width, height, region->x + (ow - width) / 2, region->y + (oh - height) / 2);
    rgn_recompute_outline(region);
}

void rgn_mirror_cells(rgn* region) {
    if (!usable(region)) return;
    for (LONG row = 0; row < region->height; ++row) {
        DWORD* line = region->cells + size_t(row) * region->width;
        std::reverse(line, line + region->width);
    }
    rgn_mirror_border(region);
}

void rgn_flip_cells(rgn* region) {
    if (!usable(region)) return;
    // Rows are swapped in pairs from the outside in; the middle row of an odd height stays where
    // it is.
    for (LONG top = 0, bottom = region->height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(region->cells + size_t(top) * region->width, region->cells + size_t(top + 1) * region->width,
                         region->cells + size_t(bottom) * region->width);
    rgn_flip_border(region);
}
