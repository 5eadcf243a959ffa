/*
 * Changes the size or orientation of regions, either by moving their cells or by building the
 * shape afresh from its stored data. The public turn, rotate, resize, mirror and flip functions
 * choose between the two by the region's kind: a rebuild draws a new anti-aliased outline, while
 * the cell functions serve the remaining cases. Both work about the region's centre. The cell
 * functions change the region in place, whereas a rebuild frees the old region and returns
 * another, so a caller must go on with the returned pointer. When the new array or shape cannot be
 * made, the old region stays as it was.
 */
#include "image/regions/rgn_transform.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_outline.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float pi_single = 3.1415925f;

bool usable(const rgn* r) { return r && r->cells && r->width > 0 && r->height > 0; }

// Does no bounds check, so callers must test col and row first. The index is computed in size_t so
// that a large region does not overflow LONG.
DWORD& cell(rgn* r, LONG col, LONG row) { return r->cells[size_t(row) * r->width + col]; }

// Gives the region a new array of that size at a new origin.
void replace_cells(rgn* r, DWORD* cells, LONG width, LONG height, LONG x, LONG y) {
    // The old array is freed here, so callers finish copying from it first. The border and the
    // shape data are not touched and must be brought into line by the caller afterwards.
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

// Cuts away the empty rows and columns around the set cells. With symmetric set, opposite sides
// lose the same amount, which keeps the centre in place at the cost of some empty cells.
void rgn_trim(rgn* region, bool symmetric) {
    if (!usable(region)) return;
    const LONG w = region->width, h = region->height;
    // These start values lie outside the array, so right is still -1 after the scan when no cell
    // is set.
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
        // The smaller margin counts for both sides: in a width of 10 with columns 2 to 6 set, the
        // margins are 2 and 3, so 2 columns go from each side and 6 remain.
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
    // Border positions count from the array's corner, so they move back by as much as the origin
    // moved forward.
    rgn_shift_border(region, -margin_x, -margin_y);
    rgn_clear_shape(region);
}

// Turns the cells a quarter counter-clockwise, swapping width and height. The origin shifts to
// hold the centre: a 6 by 4 region at (10, 20) becomes 4 by 6 at (11, 19), with its centre still
// at (13, 22).
void rgn_turn_cells_90(rgn* region) {
    if (!usable(region)) return;
    const LONG ow = region->width, oh = region->height;
    DWORD* cells = rgn_alloc_cells(oh, ow);
    if (!cells) return;
    // New cell (u, v) is old cell (ow - 1 - v, u): the right column becomes the top row.
    for (LONG v = 0; v < ow; ++v)
        for (LONG u = 0; u < oh; ++u) cells[size_t(v) * oh + u] = region->cells[size_t(u) * ow + (ow - 1 - v)];
    replace_cells(region, cells, oh, ow, region->x + ow / 2 - oh / 2, region->y + oh / 2 - ow / 2);
    rgn_build_border(region);
    rgn_clear_shape(region);
}

// Sizes the new array from the turned corners of the old one, then looks up for each new cell the
// old cell it came from. Working backwards this way leaves no holes between the copied cells.
void rgn_rotate_cells(rgn* region, float degrees) {
    if (!usable(region)) return;
    const float a = degrees * pi_single / 180.0f;
    const LONG hw = region->width / 2, hh = region->height / 2;
    const LONG corner_x[4] = {-hw, hw, -hw, hw}, corner_y[4] = {-hh, -hh, hh, hh};
    LONG min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int i = 0; i < 4; ++i) {
        float cx = float(corner_x[i]), cy = float(corner_y[i]);
        float r = std::sqrt(cx * cx + cy * cy);
        // Rows grow downwards but angles run counter-clockwise with y up, so y is negated going
        // into the angle and again coming out of the sine.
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
        float theta = vec_angle(new_x[i], -new_y[i]) - a;
        source[i] = fpos{r * std::cos(theta) + float(hw), float(hh) - r * std::sin(theta)};
    }
    // Rotation is linear, so equal steps along the columns and rows from the first corner reach
    // every source position without further trigonometry.
    const fpos col_step{(source[1].x - source[0].x) / float(nw), (source[1].y - source[0].y) / float(nw)};
    const fpos row_step{(source[2].x - source[0].x) / float(nh), (source[2].y - source[0].y) / float(nh)};
    DWORD* cells = rgn_alloc_cells(nw, nh);
    if (!cells) return;
    for (LONG row = 0; row < nh; ++row) {
        const float start_x = source[0].x + float(row) * row_step.x, start_y = source[0].y + float(row) * row_step.y;
        for (LONG col = 0; col < nw; ++col) {
            const float sx = start_x + float(col) * col_step.x + 0.5f, sy = start_y + float(col) * col_step.y + 0.5f;
            // The range is tested before the conversion because a float outside the range of LONG
            // has no defined integer value. Sums between -1 and 0 pass and truncate to column or
            // row 0.
            if (!(sx > -1.0f && sy > -1.0f && sx < float(region->width) && sy < float(region->height))) continue;
            const LONG ox = LONG(sx), oy = LONG(sy);
            if (ox < 0 || oy < 0 || ox >= region->width || oy >= region->height) continue;
            cells[size_t(row) * nw + col] = cell(region, ox, oy);
        }
    }
    replace_cells(region, cells, nw, nh, region->x + hw - nw / 2, region->y + hh - nh / 2);
    // The symmetric trim keeps the centre just set, and the outline is recomputed last so that it
    // matches the trimmed array.
    rgn_trim(region, true);
    rgn_recompute_outline(region);
}

// Nearest-cell scaling about the centre, without blending, so cell codes are copied unchanged.
// Returns false with the region untouched for a size of 0 or less or when memory runs out.
bool rgn_resample_cells(rgn* region, LONG width, LONG height) {
    if (!usable(region) || width <= 0 || height <= 0) return false;
    DWORD* cells = rgn_alloc_cells(width, height);
    if (!cells) return false;
    const LONG ow = region->width, oh = region->height;
    const double scale_x = double(width) / ow, scale_y = double(height) / oh;
    for (LONG j = -(height / 2); j <= height / 2 - 1; ++j) {
        const LONG sy = LONG(j / scale_y) + oh / 2;
        if (sy < 0 || sy >= oh) continue;
        for (LONG i = -(width / 2); i <= width / 2 - 1; ++i) {
            // Going from width 10 to 20, scale_x is 2: i = -10 reads column -5 + 5 = 0, and i = 9
            // reads 4 + 5 = 9, as the cast drops the half.
            const LONG sx = LONG(i / scale_x) + ow / 2;
            if (sx < 0 || sx >= ow) continue;
            DWORD v = cell(region, sx, sy);
            if (v) cells[size_t(j + height / 2) * width + (i + width / 2)] = v;
        }
    }
    replace_cells(region, cells, width, height, region->x + (ow - width) / 2, region->y + (oh - height) / 2);
    rgn_recompute_outline(region);
    return true;
}

// Reverses each row in place, so origin and size stay. The shape data is left alone here; reflect
// updates it for a pie.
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
    // With an odd height the two indices meet on the middle row, which stays where it is.
    for (LONG top = 0, bottom = region->height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(region->cells + size_t(top) * region->width, region->cells + size_t(top + 1) * region->width,
                         region->cells + size_t(bottom) * region->width);
    rgn_flip_border(region);
}

// ---- operations that rebuild shapes --------------------------------------------------------

namespace {

// Places a rebuilt region so that its centre is the old region's centre, its shape data moved
// with it, and frees the old region.
rgn* replace_centred(rgn* old, rgn* rebuilt, LONG cx, LONG cy) {
    // With cx = 50 and a rebuilt region 21 wide at x = 38, dx is 50 - 10 - 38 = 2. The border
    // needs no move, as it counts from the array's corner.
    const LONG dx = cx - rebuilt->width / 2 - rebuilt->x, dy = cy - rebuilt->height / 2 - rebuilt->y;
    rebuilt->x += dx;
    rebuilt->y += dy;
    rgn_offset_shape(rebuilt, dx, dy);
    rgn_free(old);
    return rebuilt;
}

// The rebuilt region in place of the old one, or the old one as it was when the rebuild failed.
rgn* replace_by(rgn* old, rgn* rebuilt) {
    if (!rebuilt) return old;
    rgn_free(old);
    return rebuilt;
}

bool has_outline(const rgn* r) { return r->points && r->point_count > 0; }

// Mirrors (or flips) a polygon or Bezier outline about the region's centre and rebuilds it.
rgn* rebuild_reflected(rgn* region, bool flip) {
    const LONG cx = region->x + region->width / 2, cy = region->y + region->height / 2;
    POINT* points = static_cast<POINT*>(mem_alloc_counted(size_t(region->point_count) * sizeof(POINT)));
    if (!points) return region;
    for (LONG i = 0; i < region->point_count; ++i) {
        const POINT& p = region->points[i];
        // Reflection about c takes p to 2c - p: with cx = 50, a point at 30 goes to 70.
        points[i] = flip ? POINT{p.x, 2 * cy - p.y} : POINT{2 * cx - p.x, p.y};
    }
    rgn* rebuilt = region->kind == RGN_KIND_BEZIER
                       ? rgn_create_bezier(region->bezier_layout != 0, points, region->point_count)
                       : rgn_create_polygon(points, region->point_count);
    mem_free_counted(points);
    return rebuilt ? replace_centred(region, rebuilt, cx, cy) : region;
}

// A pie's cells were mirrored or flipped: its centre and angles follow, so that drawing or
// rebuilding it from its shape data gives the shape the cells now show.
void reflect_pie(rgn* region, bool flip) {
    if (flip) {
        // Row r of the array becomes row height - 1 - r, hence the -1 that a reflection about a
        // point would not have.
        region->centre_y = 2 * region->y + region->height - 1 - region->centre_y;
        region->start_angle = angle_wrap_360(-region->start_angle - region->sweep_angle);
    } else {
        region->centre_x = 2 * region->x + region->width - 1 - region->centre_x;
        // Mirroring takes an angle t to 180 - t and swaps the ends of the arc, so the old end
        // gives the new start: start 30 with sweep 40 covers 30 to 70 and becomes 110 to 150. The
        // sweep itself is unchanged.
        region->start_angle = angle_wrap_360(180 - region->start_angle - region->sweep_angle);
    }
}

rgn* reflect(rgn* region, bool flip) {
    if (!region) return nullptr;
    switch (region->kind) {
    case RGN_KIND_RECT:
    case RGN_KIND_ELLIPSE:
    case RGN_KIND_ROUND_RECT: return region; // symmetric
    case RGN_KIND_POLYGON:
    case RGN_KIND_BEZIER:
        if (has_outline(region)) return rebuild_reflected(region, flip);
        // Without stored points there is nothing to rebuild from, so the cells are reflected
        // instead.
        break;
    default: break;
    }
    if (flip)
        rgn_flip_cells(region);
    else
        rgn_mirror_cells(region);
    if (region->kind == RGN_KIND_PIE) reflect_pie(region, flip);
    return region;
}

} // namespace

rgn* rgn_turn_90(rgn* region) {
    if (!region) return nullptr;
    const LONG cx = region->x + region->width / 2, cy = region->y + region->height / 2;
    switch (region->kind) {
    case RGN_KIND_RECT: {
        if (!has_outline(region)) break;
        POINT* points = static_cast<POINT*>(mem_alloc_counted(size_t(region->point_count) * sizeof(POINT)));
        if (!points) return region;
        for (LONG i = 0; i < region->point_count; ++i) {
            const POINT& p = region->points[i];
            // A quarter turn about the centre: with centre (50, 40), the point (60, 45) becomes
            // (45, 50). Either direction would give a rectangle the same area.
            points[i] = POINT{cx + cy - p.y, cy - cx + p.x};
        }
        rgn* rebuilt = rgn_create_polygon(points, region->point_count);
        mem_free_counted(points);
        return rebuilt ? replace_centred(region, rebuilt, cx, cy) : region;
    }
    case RGN_KIND_ELLIPSE:
        // A quarter turn of an ellipse or rounded rectangle only exchanges its two radii, and the
        // centre passed on makes re-centring unnecessary.
        return replace_by(region,
                          rgn_create_ellipse(region->centre_x, region->centre_y, region->radius_y, region->radius_x));
    case RGN_KIND_ROUND_RECT:
        return replace_by(region, rgn_create_round_rect(region->corner_radius, region->centre_x, region->centre_y,
                                                        region->radius_y, region->radius_x));
    default: break;
    }
    rgn_turn_cells_90(region);
    return region;
}

rgn* rgn_rotate(float degrees, rgn* region) {
    if (!region) return nullptr;
    // Only exactly 90 takes the lossless turn; other values, 270 and -90 among them, go through
    // the cell lookup.
    if (degrees == 90.0f) return rgn_turn_90(region);
    rgn_rotate_cells(region, degrees);
    return region;
}

// Reports through resized whether the size change took place, since the returned region alone does
// not tell a failed rebuild from a success. A rectangle, for instance, stays as it was when a new
// span is below 3.
rgn* rgn_resize(rgn* region, LONG width, LONG height, bool* resized) {
    bool done = false;
    if (resized) *resized = false;
    if (!region) return nullptr;
    if (width <= 0 || height <= 0) return region;
    const double sx = double(width) / region->width, sy = double(height) / region->height;
    rgn* rebuilt = nullptr;
    switch (region->kind) {
    case RGN_KIND_RECT: {
        const LONG left = region->x + (region->width - width) / 2, top = region->y + (region->height - height) / 2;
        rebuilt = rgn_create_rect(left, left + width, top, top + height);
        break;
    }
    case RGN_KIND_ELLIPSE:
        rebuilt = rgn_create_ellipse(region->centre_x, region->centre_y, LONG(region->radius_x * sx),
                                     LONG(region->radius_y * sy));
        break;
    case RGN_KIND_ROUND_RECT:
        // The corner follows the smaller scale so that it does not outgrow the shorter side:
        // radius 8 with scales 2 and 0.5 becomes 4.
        rebuilt = rgn_create_round_rect(LONG(region->corner_radius * std::min(sx, sy)), region->centre_x,
                                        region->centre_y, LONG(region->radius_x * sx), LONG(region->radius_y * sy));
        break;
    default: done = rgn_resample_cells(region, width, height); break;
    }
    if (rebuilt) {
        region = replace_by(region, rebuilt);
        done = true;
    }
    if (resized) *resized = done;
    return region;
}

rgn* rgn_mirror(rgn* region) { return reflect(region, false); }

rgn* rgn_flip(rgn* region) { return reflect(region, true); }
