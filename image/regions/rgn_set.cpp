/*
 * Combines regions cell by cell and copies, compares and relabels them. Each set operation works
 * out a result rectangle in 64 bits, creates a region over it and fills it row by row from both
 * inputs. If the cells then equal one input, a full copy of that input is returned, which keeps
 * its shape data; otherwise the edge is computed afresh, except in a union without common cells,
 * where the two border lists are joined. Results are new regions owned by the caller.
 */
#include "image/regions/rgn_set.h"

#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_outline.h"
#include "image/regions/rgn_transform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Null stands for an empty block as well as for failed memory, so callers set the matching count
// from the returned pointer.
template <typename T> T* copy_block(const T* items, LONG count) {
    if (!items || count <= 0) return nullptr;
    auto* copy = static_cast<T*>(mem_alloc_counted(size_t(count) * sizeof(T)));
    if (copy) std::memcpy(copy, items, size_t(count) * sizeof(T));
    return copy;
}

// A rectangle in 64-bit arithmetic, so that regions near the ends of the coordinate range
// never overflow when their rectangles are combined.
struct span_rect {
    // Right and bottom are exclusive: x 5 with width 10 gives right 15.
    int64_t left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

span_rect rect_of(const rgn* r) { return {r->x, r->y, int64_t(r->x) + r->width, int64_t(r->y) + r->height}; }

// Rectangles that do not meet come out with right <= left or bottom <= top, which empty() reports.
span_rect intersection(const span_rect& a, const span_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

span_rect bounding(const span_rect& a, const span_rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

rgn* create_over(const span_rect& r) {
    // A union of two small regions that lie far apart can fail here, since its bounding rectangle
    // counts and not its content. Past both checks the narrowing to LONG loses nothing.
    if (r.empty() || r.right - r.left > DIB_MAX_SIDE || r.bottom - r.top > DIB_MAX_SIDE) return nullptr;
    if (r.left < INT32_MIN || r.top < INT32_MIN || r.right > INT32_MAX || r.bottom > INT32_MAX) return nullptr;
    return rgn_create(LONG(r.right - r.left), LONG(r.bottom - r.top), LONG(r.left), LONG(r.top));
}

enum class set_op { intersect, unite, subtract };

// One row of an input seen from the result: the input's cells and the result columns they
// cover; cells outside the input read as 0.
struct row_view {
    const DWORD* cells = nullptr; // cell of result column `from`
    LONG from = 0, to = 0;        // result columns [from, to) that lie in the input
    DWORD at(LONG col) const { return col >= from && col < to ? cells[col - from] : 0; }
};

row_view view_row(const rgn* input, const rgn* result, LONG row) {
    row_view v;
    int64_t y = int64_t(result->y) + row - input->y;
    if (y < 0 || y >= input->height) return v;
    // With the result at x 10, width 20, and the input at x 4, width 10, the columns are 0 to 4
    // and the first cell read is 10 + 0 - 4 = 6 in the input's row.
    int64_t from = std::max<int64_t>(0, int64_t(input->x) - result->x);
    int64_t to = std::min<int64_t>(result->width, int64_t(input->x) + input->width - result->x);
    if (to <= from) return v;
    v.from = LONG(from);
    v.to = LONG(to);
    v.cells = input->cells + size_t(y) * input->width + (int64_t(result->x) + from - input->x);
    return v;
}

// Fills the result's cells from both inputs; returns whether some cell was set in both.
bool fill_cells(rgn* result, const rgn* a, const rgn* b, set_op op) {
    // Only the union sets this; the other two operations return false and their callers ignore it.
    bool overlap = false;
    for (LONG row = 0; row < result->height; ++row) {
        row_view ra = view_row(a, result, row), rb = view_row(b, result, row);
        DWORD* out = result->cells + size_t(row) * result->width;
        for (LONG col = 0; col < result->width; ++col) {
            DWORD va = ra.at(col), vb = rb.at(col);
            DWORD v = 0;
            switch (op) {
            // The larger value wins, and border codes have bit 29 set while RGN_CELL_INSIDE does
            // not, so a cell on the soft edge of one input stays soft even where the other is
            // fully inside.
            case set_op::intersect: v = va == vb ? va : (va && vb ? std::max(va, vb) : 0); break;
            case set_op::unite:
                if (va && vb) {
                    overlap = true;
                    v = std::min(va, vb); // RGN_CELL_INSIDE wins over any border code
                } else {
                    v = va ? va : vb;
                }
                break;
            // Any non-zero cell of b removes the cell, its partly covered edge cells included.
            case set_op::subtract: v = va && vb ? 0 : va; break;
            }
            out[col] = v;
        }
    }
    return overlap;
}

// The input the result equals cell for cell (checked in the order given), or null. The caller
// then answers with a copy of that input, shape and soft edge included.
const rgn* equal_input(const rgn* result, const rgn* first, const rgn* second) {
    for (const rgn* input : {first, second})
        if (input && rgn_equal(result, input)) return input;
    return nullptr;
}

rgn* replaced_by_copy(rgn* result, const rgn* input) {
    // The input must not be the result itself, because the result is freed before the copy is
    // made.
    rgn_free(result);
    return rgn_copy(input);
}

// Takes over the result: it comes back with a new edge, or is freed and null returned when no
// border list came of it.
rgn* recomputed(rgn* result) {
    rgn_recompute_outline(result);
    return rgn_free_if_empty(result);
}

} // namespace

rgn* rgn_copy(const rgn* region) {
    if (!region) return nullptr;
    rgn* copy = rgn_create(region->width, region->height, region->x, region->y);
    if (!copy) return nullptr;
    std::memcpy(copy->cells, region->cells, size_t(region->width) * size_t(region->height) * sizeof(DWORD));
    copy->kind = region->kind;
    copy->centre_x = region->centre_x;
    copy->centre_y = region->centre_y;
    copy->radius_x = region->radius_x;
    copy->radius_y = region->radius_y;
    copy->corner_radius = region->corner_radius;
    copy->start_angle = region->start_angle;
    copy->sweep_angle = region->sweep_angle;
    copy->bezier_layout = region->bezier_layout;
    copy->points = copy_block(region->points, region->point_count);
    // The count follows the pointer, so a failed copy never leaves a count without points behind
    // it.
    copy->point_count = copy->points ? region->point_count : 0;
    copy->border = copy_block(region->border, region->border_count);
    copy->border_count = copy->border ? region->border_count : 0;
    return copy;
}

int rgn_equal(const rgn* a, const rgn* b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    // Equal sizes have to be established before the memory comparison, which reads both arrays to
    // the same length.
    if (a->x != b->x || a->y != b->y || a->width != b->width || a->height != b->height) return 0;
    return std::memcmp(a->cells, b->cells, size_t(a->width) * size_t(a->height) * sizeof(DWORD)) == 0;
}

void rgn_set_shape(rgn* region, LONG kind, LONG point_count, const POINT* points) {
    if (!region) return;
    // This frees the old points and zeroes the shape words. So points must not be the region's own
    // array, and callers set centre, radii or angles after this call. A kind without points keeps
    // its kind.
    rgn_clear_shape(region);
    region->kind = kind;
    if (point_count <= 0 || !points) return;
    region->points = copy_block(points, point_count);
    if (region->points)
        region->point_count = point_count;
    else
        rgn_clear_shape(region);
}

void rgn_offset_shape(rgn* region, LONG dx, LONG dy) {
    if (!region) return;
    switch (region->kind) {
    case RGN_KIND_ELLIPSE:
    case RGN_KIND_PIE:
    case RGN_KIND_ROUND_RECT:
        region->centre_x += dx;
        region->centre_y += dy;
        break;
    case RGN_KIND_POLYGON:
    case RGN_KIND_RECT:
    case RGN_KIND_BEZIER:
        for (LONG i = 0; region->points && i < region->point_count; ++i) {
            region->points[i].x += dx;
            region->points[i].y += dy;
        }
        break;
    default: break;
    }
}

rgn* rgn_intersect(const rgn* a, const rgn* b) {
    if (!a || !b) return rgn_copy(a ? a : b); // a missing region limits nothing
    span_rect common = intersection(rect_of(a), rect_of(b));
    if (common.empty()) return nullptr;
    rgn* result = create_over(common);
    if (!result) return nullptr;
    fill_cells(result, a, b, set_op::intersect);
    // b is tested first, so when both inputs have equal cells the answer carries b's shape data.
    if (const rgn* same = equal_input(result, b, a)) return replaced_by_copy(result, same);
    return recomputed(result);
}

rgn* rgn_union(const rgn* a, const rgn* b) {
    if (!a || !b) return rgn_copy(a ? a : b); // a missing region adds nothing
    const span_rect ra = rect_of(a), rb = rect_of(b);
    rgn* result = create_over(bounding(ra, rb));
    if (!result) return nullptr;
    const bool overlap = fill_cells(result, a, b, set_op::unite);
    if (const rgn* same = equal_input(result, b, a)) return replaced_by_copy(result, same);
    if (!intersection(ra, rb).empty() && overlap) return recomputed(result);
    // The inputs do not overlap: both soft edges stay as they were.
    rgn_border_cal cal(result);
    // Room for each list is reserved before its entries are pushed. Positions are relative to
    // their own region and must be shifted: an input at x 12 in a result at x 10 moves its entries
    // by 2.
    for (const rgn* input : {b, a}) {
        if (!cal.reserve(input->border_count)) {
            rgn_free(result);
            return nullptr;
        }
        const LONG dx = input->x - result->x, dy = input->y - result->y;
        for (LONG i = 0; input->border && i < input->border_count; ++i) {
            const rgn_border_cell& c = input->border[i];
            cal.push(c.x + dx, c.y + dy, c.code);
        }
    }
    // The list must be committed before the last step, which frees a region whose border count is
    // 0.
    cal.commit();
    rgn_clear_shape(result);
    return rgn_free_if_empty(result);
}

rgn* rgn_subtract(const rgn* a, const rgn* b) {
    if (!a) return nullptr;
    if (!b || intersection(rect_of(a), rect_of(b)).empty()) return rgn_copy(a);
    // The result keeps a's whole rectangle and is not trimmed. When nothing of a remains, the
    // recomputed border list is empty and the region is freed.
    rgn* result = create_over(rect_of(a));
    if (!result) return nullptr;
    fill_cells(result, a, b, set_op::subtract);
    if (const rgn* same = equal_input(result, a, nullptr)) return replaced_by_copy(result, same);
    return recomputed(result);
}

rgn* rgn_from_mask(const BYTE* mask, LONG width, LONG height) {
    if (!mask) return nullptr;
    rgn* region = rgn_create(width, height, 0, 0);
    if (!region) return nullptr;
    bool any = false;
    const size_t cells = size_t(width) * size_t(height);
    for (size_t i = 0; i < cells; ++i) {
        if (mask[i] != 0 && mask[i] != 2) {
            region->cells[i] = RGN_CELL_INSIDE;
            any = true;
        }
    }
    if (!any) {
        rgn_free(region);
        return nullptr;
    }
    // Trimming comes before the edge is computed, because smoothing turns empty neighbours into
    // border cells and would otherwise spread the edge past the content.
    rgn_trim(region, false);
    rgn_recompute_outline(region);
    return rgn_free_if_empty(region);
}
