/*
 * Manages the memory of region records and gives access to single cells. Lookups take document
 * coordinates and go through cell_at, which subtracts the region's origin and yields null off the
 * array; reading, writing and the inside test differ only in what they make of that null.
 */
#include "image/regions/rgn_record.h"

#include "image/dib_core.h"

#include <cstdint>

DWORD* rgn_alloc_cells(LONG width, LONG height) {
    // The limits are checked before the sizes are multiplied.
    if (!dib_size_allowed(width, height, 32)) return nullptr;
    return static_cast<DWORD*>(mem_alloc_counted(size_t(width) * size_t(height) * sizeof(DWORD)));
}

rgn* rgn_create(LONG width, LONG height, LONG x, LONG y) {
    DWORD* cells = rgn_alloc_cells(width, height);
    if (!cells) return nullptr;
    rgn* region = static_cast<rgn*>(mem_alloc_counted(sizeof(rgn)));
    if (!region) {
        mem_free_counted(cells);
        return nullptr;
    }
    // Fields not assigned here, such as the points and the border list, rely on the block being
    // zero-filled.
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
    region->cells = cells;
    return region;
}

void rgn_free(rgn* region) {
    if (!region) return;
    mem_free_counted(region->cells);
    mem_free_counted(region->points);
    mem_free_counted(region->border);
    mem_free_counted(region);
}

// The argument may be freed, so callers must go on with the returned pointer.
rgn* rgn_free_if_empty(rgn* region) {
    if (region && region->border_count > 0 && region->width > 0 && region->height > 0) return region;
    rgn_free(region);
    return nullptr;
}

int rgn_get_rect(const rgn* region, RECT* out) {
    if (!region || !out) return 0;
    *out = RECT{region->x, region->y, region->x + region->width, region->y + region->height};
    return 1;
}

static const DWORD* cell_at(const rgn* region, LONG x, LONG y) {
    if (!region || !region->cells) return nullptr;
    // The subtraction is done in 64 bits because coordinates at opposite ends of the range would
    // overflow a LONG.
    int64_t cx = int64_t(x) - region->x, cy = int64_t(y) - region->y;
    if (cx < 0 || cy < 0 || cx >= region->width || cy >= region->height) return nullptr;
    return region->cells + cy * region->width + cx;
}

int rgn_get_cell(const rgn* region, LONG x, LONG y, DWORD* out_cell) {
    // Off the array this preset stays while the result is 0, so test the result before using the
    // cell.
    if (out_cell) *out_cell = RGN_CELL_INSIDE;
    if (!region) return 1;
    const DWORD* cell = cell_at(region, x, y);
    if (!cell) return 0;
    if (out_cell) *out_cell = *cell;
    return *cell != 0;
}

int rgn_set_cell(rgn* region, LONG x, LONG y, DWORD value) {
    DWORD* cell = const_cast<DWORD*>(cell_at(region, x, y));
    if (!cell) return 0;
    *cell = value;
    return 1;
}

int rgn_is_inside(const rgn* region, LONG x, LONG y) {
    // A null region gives 0 here, unlike in rgn_get_cell.
    const DWORD* cell = cell_at(region, x, y);
    return cell && *cell == RGN_CELL_INSIDE;
}

void rgn_clear_shape(rgn* region) {
    if (!region) return;
    mem_free_counted(region->points);
    region->points = nullptr;
    region->kind = RGN_KIND_FREE;
    region->point_count = 0;
    region->centre_x = region->centre_y = region->radius_x = region->radius_y = 0;
    region->corner_radius = region->start_angle = region->sweep_angle = region->bezier_layout = 0;
}
