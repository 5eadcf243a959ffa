/*
 * Derives a soft edge from nothing but which cells are non-zero, then lists the cells that carry
 * it. rgn_recompute_outline runs the steps on one record in a fixed order: cells normalised, cells
 * graded by a box filter, border list rebuilt from the graded cells, shape data dropped. Each step
 * takes its input from the cells the step before left, so the list has to come after the grading.
 * The shift, mirror and flip functions work on the list alone and leave the cells to the caller.
 */
#include "image/regions/rgn_outline.h"

#include "image/regions/rgn_border.h"

#include <algorithm>

namespace {

// Positions off the array read as unset, so an occupied cell on the array's rim counts as touching
// the outside.
bool set_at(const rgn* r, LONG x, LONG y) {
    return x >= 0 && y >= 0 && x < r->width && y < r->height && r->cells[size_t(y) * r->width + x] != 0;
}

bool usable(const rgn* r) { return r && r->cells && r->width > 0 && r->height > 0; }

} // namespace

void rgn_normalise_cells(rgn* region) {
    if (!usable(region)) return;
    const LONG w = region->width, h = region->height;
    // Only zero versus non-zero is read, and that never changes here.
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            DWORD& cell = region->cells[size_t(y) * w + x];
            if (!cell) continue;
            bool touches_outside = false;
            for (LONG dy = -1; dy <= 1 && !touches_outside; ++dy)
                for (LONG dx = -1; dx <= 1; ++dx)
                    if (!set_at(region, x + dx, y + dy)) {
                        touches_outside = true;
                        break;
                    }
            cell = touches_outside ? RGN_CODE_FULL : RGN_CELL_INSIDE;
        }
}

// The caller owns the returned picture and frees it with dib_free.
dib* rgn_convolve_3x3(const rgn* region, const float weights[9]) {
    if (!usable(region) || !weights) return nullptr;
    const LONG w = region->width, h = region->height;
    dib* out = dib_create(w, h, false, 0);
    if (!out) return nullptr;
    float sum = 0;
    for (int i = 0; i < 9; ++i) sum += weights[i];
    BYTE* bits = dib_bits(out);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const bool interior = x >= 1 && y >= 1 && x <= w - 2 && y <= h - 2;
            const bool centre_set = set_at(region, x, y);
            float a = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // On the rim a set centre makes all nine weights count, even those off the
                    // array, so the rim is not darkened by missing neighbours. An unset centre
                    // there counts just its set neighbours.
                    bool counts = interior ? region->cells[size_t(y + dy) * w + (x + dx)] != 0
                                           : (centre_set || set_at(region, x + dx, y + dy));
                    if (counts) a += weights[(dy + 1) * 3 + (dx + 1)] * 255.0f;
                }
            // Weights that sum to 1 or less are used as they are. With the box filter the sum is
            // 9, so three set cells give 3 x 255 / 9 = 85.
            if (sum > 1) a = a / sum;
            BYTE v = a <= 0 ? 0 : a >= 255 ? 255 : BYTE(a);
            *dib_pixel_ptr_in(out, bits, x, y) = v;
        }
    return out;
}

// When the picture cannot be made the cells stay as they were.
void rgn_smooth_edge(rgn* region) {
    static const float box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    dib* smooth = rgn_convolve_3x3(region, box);
    if (!smooth) return;
    const LONG w = region->width, h = region->height;
    BYTE* bits = dib_bits(smooth);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE v = *dib_pixel_ptr_in(smooth, bits, x, y);
            // Rim cells never become inside, even at 255, so a shape that fills its array still
            // has border cells.
            bool ring = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            DWORD& cell = region->cells[size_t(y) * w + x];
            // Eight set cells of nine give 226 and pass 216 as inside; seven give 198 and become a
            // border code. An empty cell beside one set cell gets 28, which is how the edge grows
            // outward.
            if (v == 0)
                cell = 0;
            else if (v >= 216 && !ring)
                cell = RGN_CELL_INSIDE;
            else
                cell = rgn_encode_border_cell(rgn_border_values{1, 0, 0, 0, 0, 0, float(v) / 255.0f});
        }
    dib_free(smooth);
}

void rgn_build_border(rgn* region) {
    if (!region) return;
    // The old list goes first, so a failed allocation below leaves the region with no list rather
    // than a stale one.
    mem_free_counted(region->border);
    region->border = nullptr;
    region->border_count = 0;
    if (!usable(region)) return;
    const size_t cells = size_t(region->width) * region->height;
    // Sized for the worst case, in which every cell is a border cell; the entries found are then
    // copied into a block of exact size.
    auto* scratch = static_cast<rgn_border_cell*>(mem_alloc_counted(cells * sizeof(rgn_border_cell)));
    if (!scratch) return;
    size_t found = 0;
    for (LONG y = 0; y < region->height; ++y)
        for (LONG x = 0; x < region->width; ++x) {
            DWORD cell = region->cells[size_t(y) * region->width + x];
            if (cell != 0 && cell != RGN_CELL_INSIDE) scratch[found++] = rgn_border_cell{x, y, cell};
        }
    if (found) {
        auto* list = static_cast<rgn_border_cell*>(mem_alloc_counted(found * sizeof(rgn_border_cell)));
        if (list) {
            std::copy(scratch, scratch + found, list);
            region->border = list;
            region->border_count = LONG(found);
        }
    }
    mem_free_counted(scratch);
}

void rgn_recompute_outline(rgn* region) {
    if (!region) return;
    rgn_dealwith_cal cal(region);
    rgn_normalise_cells(cal.target);
    rgn_smooth_edge(cal.target);
    rgn_build_border(cal.target);
    rgn_clear_shape(cal.target);
}

static void adjust_border(rgn* region, LONG dx, LONG dy, bool mirror, bool flip) {
    if (!region || !region->border) return;
    for (LONG i = 0; i < region->border_count; ++i) {
        rgn_border_cell& c = region->border[i];
        // Mirroring ignores dx: in a width of 10, column 2 becomes 10 - 1 - 2 = 7.
        LONG x = mirror ? region->width - 1 - c.x : c.x + dx;
        LONG y = flip ? region->height - 1 - c.y : c.y + dy;
        // Entries pushed off the array are moved onto its rim, not removed, so the count stays and
        // several entries may share one position.
        c.x = std::clamp<LONG>(x, 0, std::max<LONG>(region->width - 1, 0));
        c.y = std::clamp<LONG>(y, 0, std::max<LONG>(region->height - 1, 0));
    }
}

void rgn_shift_border(rgn* region, LONG dx, LONG dy) { adjust_border(region, dx, dy, false, false); }
void rgn_mirror_border(rgn* region) { adjust_border(region, 0, 0, true, false); }
void rgn_flip_border(rgn* region) { adjust_border(region, 0, 0, false, true); }
