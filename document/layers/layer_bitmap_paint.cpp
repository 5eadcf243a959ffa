// Layer bitmaps: the operations that change pixels, one at a time or over an area, keeping the
// thumbnail and the painted box up to date.
#include "document/layers/layer_bitmap.h"

#include "image/dib_composite.h"
#include "image/dib_geometry.h"
#include "image/dib_strip.h"
#include "image/pixel_layer.h"
#include "image/pixel_layer_rows.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Opacities this close to 1 take the opaque routes: at 0.995 a paste copies its bytes, and
// compositing a bitmap without alpha becomes a plain blit instead of a blend.
constexpr float full_tolerance = 0.01f;
// A strip run of full coverage paints at the full opacity; others at value / 256.
constexpr BYTE strip_full_value = 255;

bool is_full(float opacity) { return float_near(opacity, 1.0f, full_tolerance); }

// The three bytes of a pixel lie in the order blue, green, red, so callers pass p[2], p[1], p[0]
// where red, green, blue are expected.
BYTE* pixel_at(const layer_bitmap* b, LONG x, LONG y) { return dib_pixel_ptr_in(b->image, b->image_bits, x, y); }

// Null means the bitmap has no alpha plane. Code that reads the result then takes the pixel as
// opaque (255), and each step along an alpha row has to be guarded by the same null test.
BYTE* alpha_at(const layer_bitmap* b, LONG x, LONG y) {
    return b->alpha ? dib_pixel_ptr_in(b->alpha, b->alpha_bits, x, y) : nullptr;
}

void thumb_from(layer_bitmap* b, LONG x, LONG y, const pixel_rgba& value) {
    const BYTE rgba[4] = {value.r, value.g, value.b, value.a};
    layer_bitmap_thumb_set_rgba(b, x, y, rgba);
}

// Brings the thumbnail and painted box up to date for the pixels a cell painter changed.
void follow_changes(layer_bitmap* b, const pixel_change_list& changes) {
    // Positions come from the entries and not from the painted cell, because a border cell can
    // change neighbouring pixels besides its own.
    for (LONG i = 0; i < changes.count; i++) {
        const pixel_change_list::entry& e = changes.entries[i];
        thumb_from(b, e.x, e.y, e.value);
        layer_bitmap_extend_box_point(b, e.x, e.y);
    }
}

// The cell a selection gives a pixel; the fully inside cell without a selection, 0 outside it.
DWORD cell_at(const rgn* selection, LONG x, LONG y) {
    // The preset value is what a missing selection yields. With a selection the lookup overwrites
    // it, and a failed lookup becomes 0, so callers need only test for a nonzero cell.
    DWORD cell = RGN_CELL_INSIDE;
    if (selection && !rgn_get_cell(selection, x, y, &cell)) return 0;
    return cell;
}

// The area of a masked operation: the bitmap bounds within the selection's rectangle and the
// operation's own rect (null: no further limit). False when it is empty.
bool masked_area(const layer_bitmap* b, const rgn* selection, const RECT* own, RECT* out) {
    layer_bitmap_bounds(out, b);
    if (selection) {
        RECT r;
        rgn_get_rect(selection, &r);
        if (!rect_intersect_into(out, &r)) return false;
    }
    // Without an own rect no intersection has reported emptiness for the plain bounds, so they are
    // tested directly; a bitmap of zero size ends here.
    return own ? rect_intersect_into(out, own) : !rect_is_empty(out);
}

// Only the upper end is limited. Both callers have already returned for opacities of 0 or less.
float clamp_opacity(float opacity) { return opacity > 1.0f ? 1.0f : opacity; }

// A dirty rect clipped to the painted box grown by 1 pixel on every side.
void clip_to_grown_box(RECT* rect, const layer_bitmap* b) {
    RECT box;
    layer_bitmap_painted_box(b, &box);
    // An empty box has to be caught before growing: {0, 0, 0, 0} grown by 1 would become {-1, -1,
    // 1, 1}, which is not empty, and a bitmap with nothing painted would report a dirty area.
    if (rect_is_empty(&box)) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    const RECT grown{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    rect_intersect_into(rect, &grown);
}

// Whether the thumbnail takes samples from row y, and the step between its sampled columns.
bool thumbnail_row(const layer_bitmap* b, LONG y) {
    // The scale is cut to a whole step, so 4.7 samples rows 0, 4, 8 and so on. Testing for a step
    // of 1 or less first also keeps a scale below 1, which becomes step 0, from reaching the
    // remainder.
    const LONG step_y = static_cast<LONG>(b->scale_y);
    return b->thumbnail && (step_y <= 1 || y % step_y == 0);
}

// Paints pixels left..right of row y of the source over the destination at the opacity, keeping
// the destination's painted box and thumbnail up to date for the pixels that changed, in the
// order painting pixel by pixel would update them.
void merge_row(layer_bitmap* destination, const layer_bitmap* source, LONG y, LONG left, LONG right,
               const paint_over_rows* rows) {
    // Both bitmaps are addressed at the same coordinates, and right is exclusive. Nothing is
    // clipped here: the row and the columns must already lie inside both bitmaps, which
    // fast_merge_area provides.
    const BYTE* sa = source->alpha ? alpha_at(source, left, y) : nullptr;
    BYTE* d = pixel_at(destination, left, y);
    BYTE* da = alpha_at(destination, left, y);
    const BYTE* s = pixel_at(source, left, y);
    const LONG count = right - left;
    // Only a bitmap with alpha keeps a painted box.
    const bool boxed = destination->kind == LAYER_KIND_ALPHA;
    // Takes the first and last changed offsets of a run, both inclusive and counted from start; a
    // negative first means that nothing changed. A run starting at column 10 with changes at
    // offsets 2 to 5 extends the box by columns 12 to 15, so the exclusive right edge is 16.
    auto extend_box = [&](LONG first, LONG last, LONG start) {
        if (first < 0) return;
        const RECT changed{start + first, y, start + last + 1, y + 1};
        layer_bitmap_extend_box(destination, &changed);
    };
    // With no samples to take from this row, no copy of the old bytes is needed and the whole run
    // is painted in one call.
    if (!thumbnail_row(destination, y)) {
        LONG last = 0;
        const LONG first = pixel_paint_over_row(rows, d, da, s, sa, count, boxed ? &last : nullptr);
        extend_box(first, last, left);
        return;
    }
    // Rows the thumbnail samples go a chunk at a time, beside a copy of the chunk as it was.
    constexpr LONG chunk = 256;
    // Holds the old colour and alpha bytes of one chunk, so the stack use stays fixed however wide
    // the row is. The copy must be taken before painting, since the paint call overwrites the row
    // in place.
    BYTE before[3 * chunk], before_alpha[chunk];
    // At least 1, because the sample loop below divides by it.
    const LONG step_x = std::max(LONG(1), static_cast<LONG>(destination->scale_x));
    for (LONG start = 0; start < count; start += chunk) {
        const LONG n = std::min(chunk, count - start);
        std::copy_n(d + 3 * start, 3 * n, before);
        if (da) std::copy_n(da + start, n, before_alpha);
        LONG last = 0;
        const LONG first = pixel_paint_over_row(rows, d + 3 * start, da ? da + start : nullptr, s + 3 * start,
                                                sa ? sa + start : nullptr, n, boxed ? &last : nullptr);
        const LONG x0 = left + start;
        // Rounds up to the first multiple of the step at or after the chunk's start: with x0 = 10
        // and a step of 4 it is 13 / 4 * 4 = 12. Counting from column 0 of the bitmap keeps the
        // sampled columns the same whatever the chunk or merge area.
        for (LONG x = (x0 + step_x - 1) / step_x * step_x; x < x0 + n; x += step_x) {
            const LONG i = x - x0;
            const BYTE* p = d + 3 * (start + i);
            const BYTE a = da ? da[start + i] : 255;
            // A sampled pixel whose bytes are all as before is passed over, so the thumbnail keeps
            // what it already holds there.
            if (p[0] == before[3 * i] && p[1] == before[3 * i + 1] && p[2] == before[3 * i + 2] &&
                (!da || a == before_alpha[i]))
                continue;
            thumb_from(destination, x, y, pixel_rgba{p[2], p[1], p[0], a});
        }
        extend_box(first, last, x0);
    }
}

// After pixels first..last of a row from (x, y) were blended: the thumbnail samples among the
// painted ones, read after painting, and the painted box over all of them.
template <typename Painted>
void follow_blended_row(layer_bitmap* b, LONG x, LONG y, const BYTE* pixel, const BYTE* alpha, LONG first, LONG last,
                        Painted painted) {
    // The pixel and alpha pointers belong to column x, not to the first painted pixel, so offsets
    // here count from x. Unlike the merge rows, last is inclusive.
    const LONG step_x = b->scale_x > 1.0f ? LONG(b->scale_x) : 1;
    const LONG step_y = b->scale_y > 1.0f ? LONG(b->scale_y) : 1;
    if (y % step_y == 0)
        for (LONG px = (x + first + step_x - 1) / step_x * step_x; px <= x + last; px += step_x) {
            const LONG i = px - x;
            if (!painted(i)) continue;
            // Reorders the stored blue, green, red into red, green, blue, and supplies 255 where
            // there is no alpha plane.
            const BYTE rgba[4] = {pixel[3 * i + 2], pixel[3 * i + 1], pixel[3 * i], BYTE(alpha ? alpha[i] : 255)};
            layer_bitmap_thumb_set_rgba(b, px, y, rgba);
        }
    // The two end points are enough: a box that holds both ends of a row holds the pixels between
    // them.
    layer_bitmap_extend_box_point(b, x + first, y);
    layer_bitmap_extend_box_point(b, x + last, y);
}

} // namespace

// ---- single pixels --------------------------------------------------------------------------

void layer_bitmap_will_write_cell(layer_bitmap* b, DWORD cell, LONG x, LONG y) {
    // Without a guard nobody has to be told about the write, and the border code need not be
    // decoded.
    if (!b || !b->guard) return;
    // A border code reaches the neighbours its steps point to.
    LONG reach = 0;
    if (cell != RGN_CELL_INSIDE) {
        rgn_border_values v{};
        rgn_decode_border_cell(&v, cell);
        // The larger step decides the square that is announced, and it is never less than 1. Steps
        // of -2 and 1 give a reach of 2, so columns x - 2 to x + 2 and the same number of rows are
        // covered.
        reach = std::max({LONG(1), std::abs(v.step_x), std::abs(v.step_y)});
    }
    layer_bitmap_will_write(b, x - reach, y - reach, x + reach + 1, y + reach + 1);
}

int layer_bitmap_blend_pixel_at(layer_bitmap* b, LONG x, LONG y, BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE bl,
                                float opacity, bool update_thumbnail) {
    // The caller supplies the addresses of the pixel at (x, y) and answers for the position being
    // inside the bitmap; only null is tested here. The coordinates serve the write notice, the
    // thumbnail and the painted box.
    if (!b || !pixel) return 0;
    // The notice has to come before the paint call, while the old bytes are still in place.
    layer_bitmap_will_write(b, x, y, x + 1, y + 1);
    pixel_rgba out;
    pixel_paint_over(pixel, alpha, r, g, bl, opacity, &out);
    if (update_thumbnail) thumb_from(b, x, y, out);
    layer_bitmap_extend_box_point(b, x, y);
    return 1;
}

void layer_bitmap_blend_row_at(layer_bitmap* b, LONG x, LONG y, const BYTE* colours, float* opacities,
                               const BYTE* painted, LONG n) {
    // The row is not clipped: pixels x to x + n - 1 must lie inside the bitmap. Colours hold three
    // bytes per pixel in blue, green, red order, and the opacities array is working space that
    // this call rewrites.
    if (!b || !colours || !opacities || !painted || n <= 0) return;
    BYTE* pixel = pixel_at(b, x, y);
    BYTE* alpha = alpha_at(b, x, y);
    if (!pixel) return;
    // Pixels painted at an opacity of 0 or less still round their alpha byte: those are painted
    // one by one, the others in vector lanes (where opacity 0 leaves a pixel alone).
    LONG first = -1, last = -1;
    bool one_by_one = false;
    for (LONG i = 0; i < n; i++) {
        const float o = opacity_within_range(opacities[i]);
        const bool paints = painted[i] != 0;
        if (paints && !(o > 0.0f)) one_by_one = true;
        // Unpainted pixels get opacity 0 so that the vector painter can run across gaps. With
        // painted flags 0, 1, 0, 1, 0 the span is pixels 1 to 3, and pixel 2 passes through it
        // unharmed.
        opacities[i] = paints ? o : 0.0f;
        if (!paints) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return;
    // Announces just the span from the first to the last painted pixel, after the scan has found
    // it and before either painter writes.
    layer_bitmap_will_write(b, x + first, y, x + last + 1, y + 1);
    if (one_by_one) {
        for (LONG i = first; i <= last; i++)
            if (painted[i])
                pixel_paint_over(pixel + 3 * i, alpha ? alpha + i : nullptr, colours[3 * i + 2], colours[3 * i + 1],
                                 colours[3 * i], opacities[i], nullptr);
    } else {
        // All four pointers advance by first, the colour ones by three bytes a pixel, so that they
        // keep describing the same pixel.
        pixel_paint_over_row_at(pixel + 3 * first, alpha ? alpha + first : nullptr, colours + 3 * first,
                                opacities + first, last - first + 1);
    }
    follow_blended_row(b, x, y, pixel, alpha, first, last, [painted](LONG i) { return painted[i] != 0; });
}

void layer_bitmap_blend_colour_row_at(layer_bitmap* b, LONG x, LONG y, BYTE r, BYTE g, BYTE bl, const float* opacities,
                                      const BYTE* painted, LONG n) {
    if (!b || !opacities || n <= 0) return;
    BYTE* pixel = pixel_at(b, x, y);
    BYTE* alpha = alpha_at(b, x, y);
    if (!pixel) return;
    // With flags given, a flagged pixel counts as painted even at opacity 0; without them the
    // opacity alone decides. The same test later picks the thumbnail samples.
    auto paints = [opacities, painted](LONG i) { return painted ? painted[i] != 0 : opacities[i] > 0.0f; };
    LONG first = 0, last = n - 1;
    while (first < n && !paints(first)) first++;
    // Past this return at least one pixel paints, so the backward scan below stops at first at the
    // latest and needs no bound of its own.
    if (first == n) return;
    while (!paints(last)) last--;
    layer_bitmap_will_write(b, x + first, y, x + last + 1, y + 1);
    // The row painter receives the opacities but not the painted flags. A caller that passes flags
    // must therefore hold opacity 0 for unflagged pixels lying between the first and last painted
    // ones.
    pixel_paint_colour_over_row_at(pixel + 3 * first, alpha ? alpha + first : nullptr, r, g, bl, opacities + first,
                                   last - first + 1);
    // Pixels painted at an opacity of 0 keep their colour but round their alpha byte.
    if (painted && alpha)
        for (LONG i = first; i <= last; i++)
            if (painted[i] && !(opacities[i] > 0.0f))
                pixel_paint_over(pixel + 3 * i, alpha + i, r, g, bl, opacities[i], nullptr);
    follow_blended_row(b, x, y, pixel, alpha, first, last, paints);
}

int layer_bitmap_blend_pixel(layer_bitmap* b, LONG x, LONG y, BYTE r, BYTE g, BYTE bl, float opacity) {
    // The position is tested before the addresses are formed, because the function that paints
    // through them does not check it.
    if (!layer_bitmap_contains(b, x, y) || !b->image) return 0;
    return layer_bitmap_blend_pixel_at(b, x, y, pixel_at(b, x, y), alpha_at(b, x, y), r, g, bl, opacity, true);
}

int layer_bitmap_set_pixel(layer_bitmap* b, LONG x, LONG y, COLORREF colour, float opacity) {
    if (!layer_bitmap_contains(b, x, y) || !b->image) return 0;
    layer_bitmap_will_write(b, x, y, x + 1, y + 1);
    pixel_rgba out;
    pixel_set_rgba(pixel_at(b, x, y), alpha_at(b, x, y), GetRValue(colour), GetGValue(colour), GetBValue(colour),
                   opacity, &out);
    // The thumbnail gets the value the pixel ended up with, as handed back in out, not the colour
    // and opacity that were asked for.
    thumb_from(b, x, y, out);
    layer_bitmap_extend_box_point(b, x, y);
    return 1;
}

int layer_bitmap_erase_pixel_at(layer_bitmap* b, LONG x, LONG y, BYTE* pixel, BYTE* alpha, float opacity) {
    if (!b || !pixel) return 0;
    layer_bitmap_will_write(b, x, y, x + 1, y + 1);
    pixel_rgba out;
    // The painted box is left as it is after erasing: it neither grows nor shrinks, so it can be
    // larger than what is still painted.
    pixel_erase_partial(alpha, &out, pixel, opacity);
    thumb_from(b, x, y, out);
    return 1;
}

int layer_bitmap_erase_pixel(layer_bitmap* b, LONG x, LONG y, float opacity) {
    if (!layer_bitmap_contains(b, x, y) || !b->image) return 0;
    return layer_bitmap_erase_pixel_at(b, x, y, pixel_at(b, x, y), alpha_at(b, x, y), opacity);
}

int layer_bitmap_paint_cell(layer_bitmap* b, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE bl, float opacity) {
    if (!b || !b->image) return 0;
    // Announced with the cell and not just the pixel, since a border cell's painter may also write
    // to neighbours. The painter then records what it changed, and only those entries reach the
    // thumbnail and the box.
    layer_bitmap_will_write_cell(b, cell, x, y);
    pixel_change_list changes{};
    const int result = pixel_paint_cell(cell, &changes, b->image, b->alpha, x, y, r, g, bl, opacity);
    follow_changes(b, changes);
    return result;
}

int layer_bitmap_paint_cell_clipped(layer_bitmap* b, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE bl, float opacity,
                                    const rgn* selection) {
    if (!b || !b->image) return 0;
    layer_bitmap_will_write_cell(b, cell, x, y);
    pixel_change_list changes{};
    const int result = pixel_paint_cell_clipped(cell, b->image, b->alpha, x, y, r, g, bl, opacity, selection, &changes);
    follow_changes(b, changes);
    return result;
}

int layer_bitmap_erase_cell(layer_bitmap* b, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE bl, const rgn* selection) {
    if (!b || !b->image) return 0;
    // A bitmap of another kind cannot turn transparent, so erasing it means painting the given
    // colour over it at full opacity. Only the alpha kind uses the colour through the erasing
    // painter.
    if (b->kind != LAYER_KIND_ALPHA) return layer_bitmap_paint_cell_clipped(b, cell, x, y, r, g, bl, 1.0f, selection);
    layer_bitmap_will_write_cell(b, cell, x, y);
    pixel_change_list changes{};
    const int result = pixel_erase_cell(cell, &changes, b->image, b->alpha, x, y, r, g, bl, selection);
    follow_changes(b, changes);
    return result;
}

int layer_bitmap_paint_pixel_masked(layer_bitmap* b, LONG x, LONG y, BYTE r, BYTE g, BYTE bl, float opacity,
                                    bool use_cells, const rgn* selection) {
    if (!b) return 0;
    if (selection) {
        const DWORD cell = cell_at(selection, x, y);
        if (!cell) return 0;
        // With use_cells the selection's border code shapes what is painted. Without it the cell
        // only tells inside from outside, and a border pixel is blended like an inner one. With no
        // selection the flag has no effect.
        if (use_cells) return layer_bitmap_paint_cell_clipped(b, cell, x, y, r, g, bl, opacity, selection);
    }
    return layer_bitmap_blend_pixel(b, x, y, r, g, bl, opacity);
}

int layer_bitmap_copy_pixel(const layer_bitmap* source, LONG x, LONG y, layer_bitmap* destination) {
    // The pixel goes to the same coordinates in the other bitmap. Copying a bitmap onto itself is
    // refused, and positions outside the source or the destination return 0.
    if (!source || !destination || source == destination) return 0;
    BYTE rgba[4];
    if (!layer_bitmap_get_pixel(source, x, y, rgba)) return 0;
    return layer_bitmap_set_pixel(destination, x, y, RGB(rgba[0], rgba[1], rgba[2]),
                                  layer_bitmap_pixel_opacity(source, x, y));
}

// ---- areas ----------------------------------------------------------------------------------

namespace {

// The pixels of a merge: the source's painted box within (0, 0, width, height) (0: the source's
// size), false when that is empty; and, for the fast path, within the destination too.
bool merge_area(const layer_bitmap* source, LONG width, LONG height, RECT* out) {
    // The limits start at the origin, so width and height cut off the right and bottom. A painted
    // box of columns 10 to 80 merged with width 50 leaves columns 10 to 49.
    if (width == 0) width = source->width;
    if (height == 0) height = source->height;
    layer_bitmap_painted_box(source, out);
    const RECT limit{0, 0, width, height};
    return rect_intersect_into(out, &limit);
}

bool fast_merge_area(const layer_bitmap* destination, const layer_bitmap* source, LONG width, LONG height, RECT* out) {
    // Fast merging walks raw row pointers with no test per pixel, so its area must be cut to the
    // destination before the first row; the cell route tests each position instead.
    const RECT inside{0, 0, destination->width, destination->height};
    return merge_area(source, width, height, out) && rect_intersect_into(out, &inside);
}

bool can_merge(const layer_bitmap* destination, const layer_bitmap* source) {
    return destination && source && destination != source && destination->image && source->image;
}

// Paints several sources over row y of the destination (their pixels left..right at most),
// keeping the painted box as merging them one after the other would.
void merge_row_layers(layer_bitmap* destination, LONG y, paint_over_layer* layers, int n, LONG left, LONG right) {
    // Turns bitmap columns into offsets from left, where the destination pointers start: with left
    // 10, a source covering 14 to 20 becomes 4 to 10. This changes the caller's array, which is
    // built afresh for each row.
    for (int i = 0; i < n; i++) {
        layers[i].from -= left;
        layers[i].to -= left;
    }
    BYTE* d = pixel_at(destination, left, y);
    BYTE* da = alpha_at(destination, left, y);
    const LONG count = right - left;
    RECT box;
    layer_bitmap_painted_box(destination, &box);
    // Only a bitmap with alpha keeps a painted box, and only pixels outside it can change it.
    if (destination->kind != LAYER_KIND_ALPHA ||
        (box.top <= y && y < box.bottom && box.left <= left && right <= box.right)) {
        pixel_paint_over_layers(d, da, layers, n, count, nullptr);
        return;
    }
    // Pixels whose bytes end as they were may still have changed on the way; when the first and
    // last pixels that can change did change, the box is the one painting in turn gives.
    std::vector<BYTE> before(d, d + 3 * size_t(count)), before_alpha;
    if (da) before_alpha.assign(da, da + count);
    LONG last = -1;
    const LONG first = pixel_paint_over_layers(d, da, layers, n, count, &last);
    // The span runs from the leftmost source edge to the rightmost, so changes at both of its ends
    // already stretch the box as far as this row can stretch it.
    if (first == 0 && last == count - 1) {
        const RECT changed{left, y, right, y + 1};
        layer_bitmap_extend_box(destination, &changed);
        return;
    }
    // The ends are in doubt, so the row is put back and painted again one source at a time, each
    // reporting its own changes. With left 10, a source from offset 4 that changes its pixels 2 to
    // 5 extends the box by columns 16 to 19.
    std::copy(before.begin(), before.end(), d);
    if (da) std::copy(before_alpha.begin(), before_alpha.end(), da);
    for (int i = 0; i < n; i++) {
        paint_over_layer& layer = layers[i];
        LONG end = 0;
        const LONG changed_first = pixel_paint_over_row(layer.rows, d + 3 * layer.from, da ? da + layer.from : nullptr,
                                                        layer.s, layer.sa, layer.to - layer.from, &end);
        if (changed_first < 0) continue;
        const RECT changed{left + layer.from + changed_first, y, left + layer.from + end + 1, y + 1};
        layer_bitmap_extend_box(destination, &changed);
    }
}

} // namespace

int layer_bitmap_merge(layer_bitmap* destination, const layer_bitmap* source, LONG width, LONG height, float opacity,
                       const rgn* selection) {
    if (!can_merge(destination, source)) return 0;
    RECT area;
    if (!merge_area(source, width, height, &area)) return 0;
    // A bottom layer keeps no painted box for its rows to extend.
    layer_bitmap_will_write(destination, area.left, area.top, area.right, area.bottom);
    layer_bitmap_note_written(destination, area.left, area.top, area.right, area.bottom);
    // A null result stands for a selection that leaves nothing out, which opens the row route.
    // Otherwise the returned selection, not the argument, is used for both the cell lookup and the
    // clipping.
    const rgn* sel = layer_bitmap_effective_selection_full(destination, selection);
    if (!sel) {
        // Every pixel is selected: painting row by row over the destination with the source's
        // opacity gives what painting through the inside cell gives.
        if (!fast_merge_area(destination, source, width, height, &area)) return 1;
        paint_over_rows rows;
        paint_over_rows_prepare(&rows, opacity);
        for (LONG y = area.top; y < area.bottom; y++) merge_row(destination, source, y, area.left, area.right, &rows);
        return 1;
    }
    for (LONG y = area.top; y < area.bottom; y++)
        for (LONG x = area.left; x < area.right; x++) {
            // This area was limited by the source only, so it may reach past the destination's
            // edges.
            if (!layer_bitmap_contains(destination, x, y)) continue;
            const DWORD cell = cell_at(sel, x, y);
            if (!cell) continue;
            const BYTE* s = pixel_at(source, x, y);
            const BYTE* sa = alpha_at(source, x, y);
            // The source pixel's own opacity is scaled by that of the merge: 0.5 merged at 0.5
            // paints at 0.25.
            const float o = (sa ? opacity_of(*sa) : 1.0f) * opacity;
            layer_bitmap_paint_cell_clipped(destination, cell, x, y, s[2], s[1], s[0], o, sel);
        }
    return 1;
}

int layer_bitmap_merge_all(layer_bitmap* destination, const layer_merge_source* sources, int count, LONG width,
                           LONG height) {
    if (!destination || !destination->image || !sources || count < 0) return 0;
    if (destination->thumbnail) {
        // Thumbnail samples that share a sample take the last pixel painted, which band order
        // would change: merge one source after the other.
        for (int i = 0; i < count; i++)
            if (sources[i].bitmap)
                layer_bitmap_merge(destination, sources[i].bitmap, width, height, sources[i].opacity, nullptr);
        return 1;
    }
    // Row after row, every source painted over each pixel in turn; up to 32 sources at a time.
    constexpr int group = 32;
    // One group's working arrays, reused by the next. Groups run in source order, so 40 sources
    // take a pass of 32 and then one of 8 painted over the result.
    paint_over_rows rows[group];
    RECT areas[group];
    paint_over_layer row_layers[group];
    for (int first = 0; first < count; first += group) {
        const int n = std::min(group, count - first);
        for (int i = 0; i < n; i++) {
            paint_over_rows_prepare(&rows[i], sources[first + i].opacity);
            const layer_bitmap* source = sources[first + i].bitmap;
            // A source that cannot merge, a null bitmap among them, gets an empty area. No row y
            // from 0 up lies above a bottom of 0, so the row loop skips it without a further test.
            if (!can_merge(destination, source) || !fast_merge_area(destination, source, width, height, &areas[i]))
                areas[i] = RECT{0, 0, 0, 0};
            else {
                // The whole group's areas are announced before its first row is painted, because
                // the rows interleave the sources.
                layer_bitmap_will_write(destination, areas[i].left, areas[i].top, areas[i].right, areas[i].bottom);
                layer_bitmap_note_written(destination, areas[i].left, areas[i].top, areas[i].right, areas[i].bottom);
            }
        }
        // The pictures are stored bottom-up: rows from the bottom read every plane forward.
        for (LONG y = destination->height - 1; y >= 0; y--) {
            int m = 0;
            // Starting with left at the far right and right at 0 lets the first source in the row
            // set both ends. The result spans every source present, gaps included, while each one
            // still paints only its own columns.
            LONG left = destination->width, right = 0;
            for (int i = 0; i < n; i++) {
                const RECT& area = areas[i];
                if (y < area.top || y >= area.bottom) continue;
                const layer_bitmap* source = sources[first + i].bitmap;
                // Entries are added in source order, so a later source is painted over an earlier
                // one within the row.
                row_layers[m++] = paint_over_layer{&rows[i], pixel_at(source, area.left, y),
                                                   alpha_at(source, area.left, y), area.left, area.right};
                left = std::min(left, area.left);
                right = std::max(right, area.right);
            }
            if (m == 0) continue;
            merge_row_layers(destination, y, row_layers, m, left, right);
        }
    }
    return 1;
}

int layer_bitmap_move_into(const layer_bitmap* source, const rgn* selection, layer_bitmap* destination, LONG dx,
                           LONG dy) {
    // The source is only read: its pixels stay where they are, and removing them is left to the
    // caller.
    if (!source || !destination || !source->image) return 0;
    RECT area;
    layer_bitmap_painted_box(source, &area);
    if (!masked_area(source, selection, &area, &area)) return 0;
    const rgn* sel = layer_bitmap_effective_selection(source, selection);
    for (LONG y = area.top; y < area.bottom; y++)
        for (LONG x = area.left; x < area.right; x++) {
            // A nonzero cell takes the whole pixel; border codes are not used to soften the edge.
            if (!cell_at(sel, x, y)) continue;
            BYTE rgba[4];
            layer_bitmap_get_pixel(source, x, y, rgba);
            const float o = source->alpha ? opacity_of(rgba[3]) : 1.0f;
            // The destination checks the shifted position itself, so pixels pushed over its edge
            // are dropped. With dx 5 and dy 0, pixel (3, 2) arrives at (8, 2).
            layer_bitmap_set_pixel(destination, x + dx, y + dy, RGB(rgba[0], rgba[1], rgba[2]), o);
        }
    return 1;
}

namespace {

// The layer area a picture paste covers: the layer bounds within the selection's rectangle,
// (x, y, width, height), and what the picture (and the alpha) can supply from (sx, sy).
bool paste_area(const layer_bitmap* layer, LONG x, LONG y, const dib* picture, LONG sx, LONG sy, const dib* alpha,
                LONG ax, LONG ay, LONG* width, LONG* height, const rgn* selection, RECT* out) {
    // A size of 0 stands for the picture's own and is written back through the pointers.
    if (*width == 0) *width = dib_width(picture);
    if (*height == 0) *height = dib_height(picture);
    RECT own{x, y, x + *width, y + *height};
    // The picture's extent expressed in layer coordinates: its first column lies at x - sx. With x
    // 100, sx 20 and a picture 50 wide it supplies columns 80 to 129, so a paste 50 wide shrinks
    // to 100 to 129. This keeps the later pixel lookups inside the picture.
    RECT supplied{x - sx, y - sy, x - sx + dib_width(picture), y - sy + dib_height(picture)};
    if (!rect_intersect_into(&own, &supplied)) return false;
    if (alpha) {
        RECT from_alpha{x - ax, y - ay, x - ax + dib_width(alpha), y - ay + dib_height(alpha)};
        if (!rect_intersect_into(&own, &from_alpha)) return false;
    }
    return masked_area(layer, selection, &own, out);
}

// Paints pixels left..right of a row through their alpha bytes, every pixel painted (as pasting
// does), and takes the thumbnail samples of the row; the painted box is the caller's.
void paste_masked_row(layer_bitmap* layer, const paint_over_rows* rows, LONG row, LONG left, LONG right,
                      const BYTE* pixels, const BYTE* alpha) {
    // The pixel and alpha pointers must already stand at column left. No changed range is asked
    // for, as the callers extend the box over their whole area.
    pixel_paint_over_row(rows, pixel_at(layer, left, row), alpha_at(layer, left, row), pixels, alpha, right - left,
                         nullptr);
    if (!thumbnail_row(layer, row)) return;
    const LONG step_x = std::max(LONG(1), static_cast<LONG>(layer->scale_x));
    // The thumbnail call is given no colour, only a position, so it has to follow the painting of
    // the row.
    for (LONG col = (left + step_x - 1) / step_x * step_x; col < right; col += step_x)
        layer_bitmap_thumb_set_pixel(layer, col, row);
}

} // namespace

int layer_bitmap_paste_row_masked(layer_bitmap* layer, const paint_over_rows* rows, LONG x, LONG y, const BYTE* pixels,
                                  const BYTE* alpha, LONG width) {
    if (!layer || !layer->image || !rows || !pixels || !alpha || width <= 0) return 0;
    RECT own{x, y, x + width, y + 1}, area;
    // The row is cut to the layer without regard to a selection; a row wholly outside returns 0
    // before anything is announced or written.
    if (!masked_area(layer, nullptr, &own, &area)) return 0;
    layer_bitmap_will_write(layer, area.left, area.top, area.right, area.bottom);
    // The inputs start at column x, so they move on by the columns clipped at the left: with x =
    // -3 and the area starting at 0, three pixels are skipped, nine colour bytes and three alpha
    // bytes.
    paste_masked_row(layer, rows, y, area.left, area.right, pixels + 3 * (area.left - x), alpha + (area.left - x));
    layer_bitmap_extend_box(layer, &area);
    return 1;
}

int layer_bitmap_paste_dib_opaque(layer_bitmap* layer, LONG x, LONG y, const dib* picture, LONG width, LONG height,
                                  const rgn* selection) {
    if (!layer || !layer->image || !dib_is_24bit(picture)) return 0;
    RECT area;
    if (!paste_area(layer, x, y, picture, 0, 0, nullptr, 0, 0, &width, &height, selection, &area)) return 0;
    const rgn* sel = layer_bitmap_effective_selection_full(layer, selection);
    if (!sel) {
        layer_bitmap_will_write(layer, area.left, area.top, area.right, area.bottom);
        for (LONG row = area.top; row < area.bottom; row++) {
            // Both sides hold three bytes per pixel in the same order, so a row is copied whole.
            // The alpha plane, where there is one, is then set to 255, because the copy replaces
            // what was there instead of blending with it.
            std::copy_n(dib_pixel_ptr(picture, area.left - x, row - y), size_t(area.right - area.left) * 3,
                        pixel_at(layer, area.left, row));
            if (layer->alpha) std::fill_n(alpha_at(layer, area.left, row), area.right - area.left, BYTE(255));
            for (LONG col = area.left; col < area.right; col++) layer_bitmap_thumb_set_pixel(layer, col, row);
        }
        layer_bitmap_extend_box(layer, &area);
        return 1;
    }
    for (LONG row = area.top; row < area.bottom; row++)
        for (LONG col = area.left; col < area.right; col++) {
            const DWORD cell = cell_at(sel, col, row);
            if (!cell) continue;
            const BYTE* p = dib_pixel_ptr(picture, col - x, row - y);
            layer_bitmap_paint_cell_clipped(layer, cell, col, row, p[2], p[1], p[0], 1.0f, sel);
        }
    return 1;
}

int layer_bitmap_paste_dib(layer_bitmap* layer, LONG x, LONG y, const dib* picture, float opacity, LONG width,
                           LONG height, const rgn* selection) {
    // Near full opacity the blend is replaced by the opaque paste, which makes its own argument
    // checks.
    if (is_full(opacity)) return layer_bitmap_paste_dib_opaque(layer, x, y, picture, width, height, selection);
    if (!layer || !layer->image || !dib_is_24bit(picture)) return 0;
    RECT area;
    if (!paste_area(layer, x, y, picture, 0, 0, nullptr, 0, 0, &width, &height, selection, &area)) return 0;
    const rgn* sel = layer_bitmap_effective_selection_full(layer, selection);
    for (LONG row = area.top; row < area.bottom; row++)
        for (LONG col = area.left; col < area.right; col++) {
            const BYTE* p = dib_pixel_ptr(picture, col - x, row - y);
            // Direct pixel addresses are fine here because the area is already within the layer;
            // the blend call announces each pixel and updates the thumbnail and box.
            if (!sel) {
                layer_bitmap_blend_pixel_at(layer, col, row, pixel_at(layer, col, row), alpha_at(layer, col, row), p[2],
                                            p[1], p[0], opacity, true);
                continue;
            }
            const DWORD cell = cell_at(sel, col, row);
            if (cell) layer_bitmap_paint_cell_clipped(layer, cell, col, row, p[2], p[1], p[0], opacity, sel);
        }
    return 1;
}

int layer_bitmap_paste_dib_masked(layer_bitmap* layer, LONG x, LONG y, const dib* picture, LONG sx, LONG sy,
                                  const dib* alpha, LONG ax, LONG ay, LONG width, LONG height, float opacity,
                                  const rgn* selection) {
    // The picture must be 24-bit and the alpha mask 8-bit, since they are read below as three
    // bytes and one byte per pixel.
    if (!layer || !layer->image || !dib_is_24bit(picture) || dib_bits_per_pixel(alpha) != 8) return 0;
    if (opacity <= 0.0f) return 0;
    opacity = clamp_opacity(opacity);
    RECT area;
    if (!paste_area(layer, x, y, picture, sx, sy, alpha, ax, ay, &width, &height, selection, &area)) return 0;
    const rgn* sel = layer_bitmap_effective_selection_full(layer, selection);
    if (!sel) {
        // Every pixel of the area is painted, changed or not: rows at a time, then the painted
        // box takes the whole area and each thumbnail sample its pixel's value.
        paint_over_rows rows;
        paint_over_rows_prepare(&rows, opacity, paint_row_loops::best, true);
        layer_bitmap_will_write(layer, area.left, area.top, area.right, area.bottom);
        for (LONG row = area.top; row < area.bottom; row++)
            paste_masked_row(layer, &rows, row, area.left, area.right,
                             dib_pixel_ptr(picture, sx + area.left - x, sy + row - y),
                             dib_pixel_ptr(alpha, ax + area.left - x, ay + row - y));
        layer_bitmap_extend_box(layer, &area);
        return 1;
    }
    for (LONG row = area.top; row < area.bottom; row++)
        for (LONG col = area.left; col < area.right; col++) {
            const BYTE* p = dib_pixel_ptr(picture, sx + col - x, sy + row - y);
            // The mask is read from its own origin (ax, ay), independent of the picture's (sx,
            // sy), and its opacity is multiplied by that of the paste.
            const float o = opacity_of(*dib_pixel_ptr(alpha, ax + col - x, ay + row - y)) * opacity;
            const DWORD cell = cell_at(sel, col, row);
            if (cell) layer_bitmap_paint_cell_clipped(layer, cell, col, row, p[2], p[1], p[0], o, sel);
        }
    return 1;
}

int layer_bitmap_fill_colour(layer_bitmap* b, BYTE r, BYTE g, BYTE bl, float opacity, LONG width, LONG height) {
    if (!b || !b->image) return 0;
    // The fill starts at the top left corner, and a width or height of 0 means the bitmap's own.
    // It blends the colour over the existing pixels, so below full opacity they show through.
    RECT area{0, 0, width ? width : b->width, height ? height : b->height};
    layer_bitmap_clip_rect(b, &area);
    if (rect_is_empty(&area)) return 0;
    for (LONG y = area.top; y < area.bottom; y++)
        for (LONG x = area.left; x < area.right; x++)
            layer_bitmap_blend_pixel_at(b, x, y, pixel_at(b, x, y), alpha_at(b, x, y), r, g, bl, opacity, true);
    return 1;
}

int layer_bitmap_stamp_shape(layer_bitmap* layer, LONG x, LONG y, const dib* picture, const dib_strip* shape,
                             float opacity, const rgn* selection, RECT* out_dirty) {
    // Cleared before the checks, so a caller sees an empty dirty rect on every early return.
    if (out_dirty) *out_dirty = RECT{0, 0, 0, 0};
    // The picture must hold the strip's frames side by side at the shape's height. The product is
    // taken in 64 bits so that large counts cannot overflow before the comparison.
    if (!layer || !layer->image || opacity <= 0.0f || !dib_is_24bit(picture) || !shape || shape->frame_count < 1 ||
        int64_t(shape->frame_count) * shape->frame_width != dib_width(picture) || shape->height != dib_height(picture))
        return 0;
    opacity = clamp_opacity(opacity);
    const LONG ox = x + shape->x_offset, oy = y + shape->y_offset;
    // Only the right and bottom edges limit the size, which serves the early return and the dirty
    // rect: at ox 90 on a layer 100 wide, a frame 16 wide leaves 10. Pixels left of or above the
    // layer are dropped one by one in the loop.
    const LONG w = std::min(shape->frame_width, layer->width - ox), h = std::min(shape->height, layer->height - oy);
    if (w <= 0 || h <= 0) return 0;
    // Only the first frame of the strip is stamped, so picture columns are read without a frame
    // offset.
    const strip_frame& frame = shape->frames[0];
    for (LONG i = 0; i < frame.run_count; i++) {
        const strip_run& run = frame.runs[i];
        // A run value of 128 gives 0.5, and at a stamp opacity of 0.5 it paints at 0.25. The top
        // value is mapped to exactly 1, which 255 / 256 would miss.
        float o = run.value == strip_full_value ? 1.0f : float(run.value) / 256.0f;
        if (!is_full(opacity)) o *= opacity;
        for (LONG k = 0; k < run.length; k++) {
            const LONG px = ox + run.x + k, py = oy + run.y;
            // Stops a run from reading picture columns of the next frame or rows below the shape.
            // Leaving the run is enough, as the column only grows and the row is the same
            // throughout.
            if (run.x + k >= shape->frame_width || run.y >= shape->height) break;
            const DWORD cell = cell_at(selection, px, py);
            if (!cell || !layer_bitmap_contains(layer, px, py)) continue;
            const BYTE* p = dib_pixel_ptr(picture, run.x + k, run.y);
            layer_bitmap_paint_cell_clipped(layer, cell, px, py, p[2], p[1], p[0], o, selection);
        }
    }
    if (out_dirty) {
        *out_dirty = RECT{ox, oy, ox + w, oy + h};
        clip_to_grown_box(out_dirty, layer);
    }
    return 1;
}

int layer_bitmap_erase_selection(layer_bitmap* b, const rgn* selection, BYTE r, BYTE g, BYTE bl) {
    if (!b || !b->image) return 0;
    const rgn* sel = layer_bitmap_effective_selection(b, selection);
    // When no selection remains to limit it, the whole bitmap is cleared in one call instead of
    // cell by cell.
    if (!sel) return layer_bitmap_clear(b, r, g, bl);
    RECT area;
    if (!masked_area(b, sel, nullptr, &area)) return 0;
    for (LONG y = area.top; y < area.bottom; y++)
        for (LONG x = area.left; x < area.right; x++)
            if (const DWORD cell = cell_at(sel, x, y)) layer_bitmap_erase_cell(b, cell, x, y, r, g, bl, sel);
    return 1;
}

int layer_bitmap_blend_selection(layer_bitmap* b, const rgn* selection, BYTE r, BYTE g, BYTE bl, float opacity) {
    if (!b || !b->image) return 0;
    // The helper's result only decides the route: null means the whole bitmap is blended, with 0,
    // 0 standing for its full size. Otherwise each pixel goes through the selection's cells.
    if (!layer_bitmap_effective_selection_full(b, selection))
        return layer_bitmap_fill_colour(b, r, g, bl, opacity, 0, 0);
    RECT area;
    if (!masked_area(b, selection, nullptr, &area)) return 0;
    for (LONG y = area.top; y < area.bottom; y++)
        for (LONG x = area.left; x < area.right; x++)
            layer_bitmap_paint_pixel_masked(b, x, y, r, g, bl, opacity, true, selection);
    return 1;
}

int layer_bitmap_draw_region_outline(layer_bitmap* b, const dib* texture, const rgn* region, COLORREF colour,
                                     float opacity, const dib* pattern, const rgn* selection, RECT* out_dirty) {
    if (out_dirty) *out_dirty = RECT{0, 0, 0, 0};
    // Only a region that carries a border list can be outlined; the list is walked as it stands
    // and is not built here.
    if (!b || !b->image || !region || !region->border) return 0;
    RECT area;
    rgn_get_rect(region, &area);
    layer_bitmap_clip_rect(b, &area);
    if (rect_is_empty(&area)) return 0;
    const bool use_texture = dib_bits_per_pixel(texture) == 8;
    const bool use_pattern = dib_is_24bit(pattern);
    for (LONG i = 0; i < region->border_count; i++) {
        const rgn_border_cell& c = region->border[i];
        // Border cells are stored relative to the region's position, so both are added to get
        // bitmap coordinates.
        const LONG x = region->x + c.x, y = region->y + c.y;
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) continue;
        if (!cell_at(selection, x, y)) continue;
        COLORREF ink = colour;
        // The pattern, like the texture below, repeats from the bitmap's origin and not the
        // region's: with a pattern 8 wide, column 19 takes pattern column 3. Outlines drawn
        // separately therefore share one continuous pattern.
        if (use_pattern) ink = dib_get_pixel(pattern, x % dib_width(pattern), y % dib_height(pattern));
        float o = opacity;
        // An 8-bit texture acts as a mask that thins the outline's opacity and leaves its colour
        // alone.
        if (use_texture) o *= opacity_of(*dib_pixel_ptr(texture, x % dib_width(texture), y % dib_height(texture)));
        layer_bitmap_paint_cell(b, c.code, x, y, GetRValue(ink), GetGValue(ink), GetBValue(ink), o);
    }
    if (out_dirty) {
        *out_dirty = area;
        clip_to_grown_box(out_dirty, b);
    }
    return 1;
}

int layer_bitmap_composite_onto(const RECT* clip, const layer_bitmap* b, dib* destination, float opacity) {
    if (!b || !b->image || !dib_is_24bit(destination)) return 0;
    // Equal sizes are required because the same coordinates address the bitmap, its alpha and the
    // destination.
    if (dib_width(destination) != b->width || dib_height(destination) != b->height) return 0;
    RECT area;
    layer_bitmap_painted_box(b, &area);
    // Only the painted box is composited, cut to the clip when there is one. Returning 0 means
    // there was nothing to draw as well as that the arguments were refused.
    if (clip && !rect_intersect_into(&area, clip)) return 0;
    if (rect_is_empty(&area)) return 0;
    const int x = area.left, y = area.top, w = area.right - area.left, h = area.bottom - area.top;
    // Without usable alpha the area is a plain rectangle: copied at full opacity, otherwise
    // blended at one opacity throughout.
    if (b->kind != LAYER_KIND_ALPHA || !b->alpha) {
        if (is_full(opacity)) return dib_blit_unscaled(destination, x, y, b->image, x, y, w, h);
        dib_rect_job job{};
        job.destination = destination;
        job.x = x;
        job.y = y;
        job.source = b->image;
        job.source_x = x;
        job.source_y = y;
        job.opacity = opacity;
        job.width = w;
        job.height = h;
        return dib_blend_rect(job);
    }
    // The alpha plane serves as the mask at the same position as the picture, so each pixel's own
    // alpha and the overall opacity both go into the blend.
    dib_masked_opacity_job job{};
    job.destination = destination;
    job.x = x;
    job.y = y;
    job.source = b->image;
    job.source_x = x;
    job.source_y = y;
    job.mask = b->alpha;
    job.mask_x = x;
    job.mask_y = y;
    job.opacity = opacity;
    job.width = w;
    job.height = h;
    return dib_blend_masked(job);
}
