/*
 * Packs the sub-pixel shape of a region's border into 32-bit cell codes, gathers them in a growing
 * list, and paints them as soft-edged pixels. A code travels from rgn_encode_border_cell through
 * push or push_at into the list, and commit copies the list into the region. rgn_draw_border then
 * walks that copy, decoding each cell and spreading its colour over the pixel and its neighbours.
 * Cells are stored relative to the region's corner, so a region can move without its border being
 * rebuilt.
 */
#include "image/regions/rgn_border.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One step of a signed code is 1/128, about 0.0078, so an offset one step from zero still counts
// as none, while two steps (0.0156) do not.
constexpr float full_tolerance = 0.01f;
// Keeps every encoded cell nonzero, since 0 means "no cell" to both splat functions. The decoder
// masks it off with the kind's 0x0F.
constexpr DWORD code_marker = 0x20000000;

void paint(dib* target, LONG x, LONG y, COLORREF colour, float opacity, bool invert = false) {
    dib_blend_pixel(colour, x, y, target, opacity, invert);
}

} // namespace

float* opacity_table = nullptr;

// May be called again: the table is allocated once and refilled with the same values. Returns 0
// when memory runs out, and opacity_of then divides instead.
int opacity_table_init() {
    if (!opacity_table) opacity_table = static_cast<float*>(mem_alloc_counted(256 * sizeof(float)));
    if (!opacity_table) return 0;
    for (int i = 0; i < 256; ++i) opacity_table[i] = float(i) / 255.0f;
    return 1;
}

void opacity_table_free() {
    mem_free_counted(opacity_table);
    opacity_table = nullptr;
}

float opacity_of(BYTE coverage) { return opacity_table ? opacity_table[coverage] : float(coverage) / 255.0f; }

// Maps -1..1 onto 0..255 by truncation, with 0 landing exactly on 128. An input of 1 gives 256 and
// is held at 255, so it decodes as about 0.992. The negated test also sends NaN to 0, before the
// cast to BYTE.
BYTE rgn_signed_to_code(float v) {
    float b = (v + 1.0f) * 128.0f;
    if (!(b > 0)) return 0;
    return b >= 255.0f ? 255 : BYTE(b);
}

float rgn_code_to_signed(BYTE b) { return std::clamp(float(b) / 128.0f - 1.0f, -1.0f, 1.0f); }

BYTE rgn_coverage_to_code(float c) {
    float b = c * 255.0f;
    if (!(b > 0)) return 0;
    return b >= 255.0f ? 255 : BYTE(b);
}

float rgn_code_to_coverage(BYTE b) { return std::clamp(float(b) / 255.0f, 0.0f, 1.0f); }

// Weight falls linearly with distance, from 1 at 0 through about 0.29 at 1 to nothing at the
// square root of 2, a pixel's diagonal.
float rgn_cone(float distance) {
    float d = std::fabs(distance);
    if (!(d <= 1.4142137f)) return 0.0f; // also NaN
    return 1.0f - d * 0.70711f;
}

// Example: kind 2, step_x 1, step_y -1, projection 0, value 0.5 gives 0x222080C0: marker and kind
// 0x22, steps 2 and 0 (each stored plus one), then bytes 128 and 192. Kind 1 keeps only a coverage
// byte.
DWORD rgn_encode_border_cell(const rgn_border_values& v) {
    DWORD kind = DWORD(v.kind) & 0x0F;
    DWORD code = code_marker | kind << 24;
    if (kind == 1) return code | rgn_coverage_to_code(v.value);
    code |= DWORD(std::clamp<LONG>(v.step_x, -1, 1) + 1) << 20;
    code |= DWORD(std::clamp<LONG>(v.step_y, -1, 1) + 1) << 16;
    code |= DWORD(rgn_signed_to_code(v.projection)) << 8;
    return code | rgn_signed_to_code(v.value);
}

void rgn_decode_border_cell(rgn_border_values* out, DWORD code) {
    if (!out) return;
    *out = rgn_border_values{};
    out->kind = LONG(code >> 24 & 0x0F);
    switch (out->kind) {
    case 0:
        out->fraction_x = rgn_code_to_signed(BYTE(code));
        out->fraction_y = rgn_code_to_signed(BYTE(code >> 8));
        break;
    case 1: out->value = rgn_code_to_coverage(BYTE(code)); break;
    case 2:
    case 3:
        out->value = rgn_code_to_signed(BYTE(code));
        out->projection = rgn_code_to_signed(BYTE(code >> 8));
        out->step_y = LONG(code >> 16 & 0x0F) - 1;
        out->step_x = LONG(code >> 20 & 0x0F) - 1;
        break;
    default: break;
    }
}

rgn_border_cal::rgn_border_cal(rgn* region) { reset(region); }

rgn_border_cal::~rgn_border_cal() {
    mem_free_counted(items);
    items = nullptr;
    count = capacity = 0;
    target = nullptr;
}

void rgn_border_cal::reset(rgn* region) {
    mem_free_counted(items);
    items = nullptr;
    grow_step = 4096;
    count = capacity = 0;
    target = nullptr;
    reserve(grow_step);
    if (region) target = region;
}

// Makes room for `extra` more cells. The first allocation is exactly `extra`; later ones round up
// to a multiple of grow_step, so 4096 cells plus 1 gives 8192. On failure it returns 0 with the
// old list intact.
int rgn_border_cal::reserve(LONG extra) {
    if (extra < 0) return 0;
    if (!items) {
        items = static_cast<rgn_border_cell*>(mem_alloc_counted(size_t(extra) * sizeof(rgn_border_cell)));
        if (!items) return 0;
        count = 0;
        capacity = extra;
        return 1;
    }
    if (int64_t(capacity) >= int64_t(count) + extra) return 1;
    int64_t wanted = (int64_t(count) + extra + grow_step - 1) / grow_step * grow_step;
    // Keeps the size in bytes within a signed 32-bit range.
    if (wanted > INT32_MAX / LONG(sizeof(rgn_border_cell))) return 0;
    auto* grown = static_cast<rgn_border_cell*>(mem_alloc_counted(size_t(wanted) * sizeof(rgn_border_cell)));
    if (!grown) return 0;
    std::memcpy(grown, items, size_t(count) * sizeof(rgn_border_cell));
    mem_free_counted(items);
    items = grown;
    capacity = LONG(wanted);
    return 1;
}

// Takes region-relative coordinates. Only a repeat of the cell just before is dropped, and the
// earlier code wins; the same pixel met later in the trace is stored again.
void rgn_border_cal::push(LONG x, LONG y, DWORD code) {
    if (!target || x < 0 || y < 0 || x >= target->width || y >= target->height) return;
    if (count > 0 && items[count - 1].x == x && items[count - 1].y == y) return;
    if (!reserve(1)) return;
    items[count++] = rgn_border_cell{x, y, code};
}

void rgn_border_cal::push_at(LONG x, LONG y, DWORD code) {
    if (target) push(x - target->x, y - target->y, code);
}

// The old border is freed and its count zeroed first, so an empty list or a failed allocation
// leaves the region with no border. The region gets its own copy, and the working list stays
// usable.
void rgn_border_cal::commit() {
    if (!target) return;
    mem_free_counted(target->border);
    target->border = nullptr;
    target->border_count = 0;
    if (count <= 0) return;
    auto* copy = static_cast<rgn_border_cell*>(mem_alloc_counted(size_t(count) * sizeof(rgn_border_cell)));
    if (!copy) return;
    std::memcpy(copy, items, size_t(count) * sizeof(rgn_border_cell));
    target->border = copy;
    target->border_count = count;
}

// Kind 0 shares the opacity among four pixels: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375 and
// 0.125. `invert` reaches only the cell's own pixel, not the neighbours.
void rgn_splat_border_cell(dib* target, LONG x, LONG y, DWORD code, COLORREF colour, float o, bool invert) {
    if (!code) return;
    rgn_border_values v;
    rgn_decode_border_cell(&v, code);
    switch (v.kind) {
    case 0: {
        float fx = v.fraction_x, fy = v.fraction_y;
        paint(target, x, y, colour, (1 - fx) * (1 - fy) * o, invert);
        paint(target, x + 1, y, colour, fx * (1 - fy) * o);
        paint(target, x, y + 1, colour, fy * (1 - fx) * o);
        paint(target, x + 1, y + 1, colour, fx * fy * o);
        break;
    }
    case 1: paint(target, x, y, colour, v.value * o, invert); break;
    case 2: {
        // The sign puts the offset on the side step_x points to. With step_x 1, value 0.5 and
        // projection 0.5, the neighbour at +step_y gets weight 1 and the opposite one about 0.29.
        // Kind 3 does the same with the axes swapped.
        float s = v.step_x >= 1 ? v.value : -v.value;
        paint(target, x, y, colour, rgn_cone(v.value) * o, invert);
        paint(target, x, y + v.step_y, colour, rgn_cone(v.projection - s) * o);
        paint(target, x, y - v.step_y, colour, rgn_cone(v.projection + s) * o);
        break;
    }
    case 3: {
        float s = v.step_y >= 1 ? v.value : -v.value;
        paint(target, x, y, colour, rgn_cone(v.value) * o, invert);
        paint(target, x + v.step_x, y, colour, rgn_cone(v.projection - s) * o);
        paint(target, x - v.step_x, y, colour, rgn_cone(v.projection + s) * o);
        break;
    }
    default: break;
    }
}

// Unlike rgn_splat_border_cell, kinds 0, 2 and 3 paint the cell's own pixel at the full `o`, and
// the code only decides how much spills onto its neighbours. Coordinates must be in the space
// rgn_is_inside expects as well as the target's.
void rgn_splat_cell(dib* target, LONG x, LONG y, COLORREF colour, float o, bool invert, const rgn* selection,
                    DWORD cell, bool use_codes) {
    if (cell == 0) return;
    if (cell == RGN_CELL_INSIDE || !use_codes) {
        paint(target, x, y, colour, o, invert);
        return;
    }
    rgn_border_values v;
    rgn_decode_border_cell(&v, cell);
    // Below full opacity, spill onto a neighbour inside the selection is cut to a fifth, so at 0.5
    // it gets 0.1 times its weight. Neighbours outside get the undamped opacity.
    const float damped = std::fabs(o - 1.0f) <= full_tolerance ? o : o * 0.2f;
    auto neighbour = [&](LONG nx, LONG ny, float weight) {
        paint(target, nx, ny, colour, weight * (rgn_is_inside(selection, nx, ny) ? damped : o));
    };
    switch (v.kind) {
    case 0: {
        float fx = v.fraction_x, fy = v.fraction_y;
        paint(target, x, y, colour, o, invert);
        // With nearly all the weight on the cell's own pixel, the spill is too small to paint.
        if (std::fabs((1 - fy) * (1 - fx) - 1.0f) <= full_tolerance) return;
        neighbour(x + 1, y, fx * (1 - fy));
        neighbour(x, y + 1, fy * (1 - fx));
        neighbour(x + 1, y + 1, fx * fy);
        break;
    }
    case 1: paint(target, x, y, colour, v.value * o, invert); break;
    case 2:
    case 3: {
        paint(target, x, y, colour, o, invert);
        if (std::fabs(v.value) <= full_tolerance) return;
        bool vertical_neighbours = v.kind == 2;
        float s = (vertical_neighbours ? v.step_x : v.step_y) >= 1 ? v.value : -v.value;
        if (vertical_neighbours) {
            neighbour(x, y + v.step_y, rgn_cone(v.projection - s));
            neighbour(x, y - v.step_y, rgn_cone(v.projection + s));
        } else {
            neighbour(x + v.step_x, y, rgn_cone(v.projection - s));
            neighbour(x - v.step_x, y, rgn_cone(v.projection + s));
        }
        break;
    }
    default: break;
    }
}

void rgn_draw_border(dib* target, const rgn* region, COLORREF colour, float opacity, bool invert) {
    if (!target || !region || !region->border) return;
    for (LONG i = 0; i < region->border_count; ++i) {
        const rgn_border_cell& c = region->border[i];
        rgn_splat_border_cell(target, region->x + c.x, region->y + c.y, c.code, colour, opacity, invert);
    }
}
