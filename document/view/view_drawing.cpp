// Drawing through the view: region outlines on the canvas, regions and pictures carried from
// the view into the document, text rendered onto a layer, and the copy buffer.
#include "document/view/view_drawing.h"

#include "document/view/mox_file_canvas.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_draw.h"
#include "image/drawing/dib_text.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_outline.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "image/regions/rgn_transform.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Strict comparisons make zero-width, zero-height and inverted rectangles count as empty.
bool rect_has_area(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

RECT rect_meet(const RECT& a, const RECT& b) {
    // Rectangles that do not overlap would give an inverted result, for example left 20 and right
    // 10. That is replaced by an all-zero rectangle, so callers can loop over the result or test
    // it without a special case.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return rect_has_area(r) ? r : RECT{0, 0, 0, 0};
}

bool one_to_one(const mox_file_canvas* view) {
    // With zoom 1 and no rotation, document and view differ only by a shift, which is what the
    // short paths of the callers rely on.
    return view->usable() && view->zoom == 1 && view->rotation_degrees == 0;
}

RECT region_rect(const rgn* region) {
    // The right and bottom edges are exclusive, matching the loops that run with < over this
    // rectangle.
    return RECT{region->x, region->y, region->x + region->width, region->y + region->height};
}

POINT mapped(const mox_file_canvas* view, LONG x, LONG y, bool to_view) {
    // x and y are by-value copies, so the in-place conversions of the view do not reach the
    // caller.
    if (to_view)
        view->doc_to_view(&x, &y);
    else
        view->view_to_doc(&x, &y);
    return POINT{x, y};
}

LONG mapped_length(const mox_file_canvas* view, LONG length, bool to_view) {
    const float v = to_view ? view->doc_length_to_view(float(length)) : view->view_length_to_doc(float(length));
    // The clamp keeps the float within the range of LONG, since converting a value outside it
    // would be undefined. The cast cuts toward zero, so 3.9 becomes 3 and -3.9 becomes -3.
    return LONG(std::clamp(v, -1.0e9f, 1.0e9f)); // truncated
}

// Cell by cell: every border code of the region at half opacity.
void outline_cells(const rgn* region, const mox_file_canvas* view, dib* target, const RECT& cover, COLORREF ink,
                   bool invert) {
    if (!region->cells) return;
    const RECT area = rect_meet(cover, region_rect(region));
    for (LONG y = area.top; y < area.bottom; y++) {
        // Cells are stored row by row, region->width per row, and indexed relative to the region's
        // origin. The 64-bit product keeps large regions from overflowing the offset.
        const DWORD* row = region->cells + int64_t(y - region->y) * region->width;
        for (LONG x = area.left; x < area.right; x++) {
            const DWORD cell = row[x - region->x];
            // 0 lies outside the region and RGN_CELL_INSIDE is its interior. What remains are
            // border codes, and each one gives a single blended pixel at its mapped position.
            if (cell == 0 || cell == RGN_CELL_INSIDE) continue;
            const POINT p = mapped(view, x, y, true);
            dib_blend_pixel(ink, p.x, p.y, target, 0.5f, invert);
        }
    }
}

std::vector<POINT> mapped_points(const mox_file_canvas* view, const rgn* region, bool to_view) {
    std::vector<POINT> points;
    // Missing points give an empty vector, so callers have to check the size before they draw or
    // build from it.
    if (!region->points || region->point_count <= 0) return points;
    points.reserve(size_t(region->point_count));
    for (LONG i = 0; i < region->point_count; i++)
        points.push_back(mapped(view, region->points[i].x, region->points[i].y, to_view));
    return points;
}

} // namespace

RECT view_document_cover(const mox_file_canvas* view, const RECT& view_rect) {
    if (!view) return RECT{0, 0, 0, 0};
    RECT cover = view_rect;
    // The rectangle is mapped to the document and then widened according to the zoom, so pixels at
    // its edge are not lost to rounding. The result can be larger than the exact area, which is
    // why the painting loops map each pixel back and test it again.
    view->view_rect_to_doc(&cover);
    view->inflate_rect_by_zoom(&cover);
    return cover;
}

RECT view_layer_cover(const mox_file_canvas* view, const RECT& view_rect, const layer_bitmap* layer) {
    if (!view || !layer) return RECT{0, 0, 0, 0};
    RECT bounds;
    layer_bitmap_bounds(&bounds, layer);
    // Limits the document cover to the layer's bounds, so loops over the result visit only pixels
    // of the layer.
    const RECT cover = rect_meet(view_document_cover(view, view_rect), bounds);
    return rect_has_area(cover) ? cover : RECT{0, 0, 0, 0};
}

int draw_region_outline_in_view(const rgn* region, const mox_file_canvas* view, int mode, const RECT* view_clip) {
    // Returns 0 if there is nothing to draw on or the region's box misses the clip, otherwise 1.
    // The clip decides whether to draw at all and limits the border cells; the polygon, ellipse,
    // arc and Bezier calls below receive no clip and draw the shape whole.
    if (!region || !view) return 0;
    dib* target = desktop_back_buffer();
    if (!dib_is_24bit(target)) return 0;
    RECT clip;
    if (view_clip) {
        clip = *view_clip;
    } else {
        const RECT area = canvas_area_rect();
        // The clip is in view coordinates, so the canvas area is moved to the origin: an area of
        // {100, 50, 900, 650} becomes {0, 0, 800, 600}.
        clip = RECT{0, 0, area.right - area.left, area.bottom - area.top};
    }
    const RECT cover = view_document_cover(view, clip);
    if (!rect_has_area(rect_meet(cover, region_rect(region)))) return 0;
    // Modes 1 and 2 are the two phases of the marching ants, black and red (a COLORREF holds red
    // in its low byte). Any other mode inverts the pixels beneath.
    const bool invert = mode != 1 && mode != 2;
    const COLORREF ink = mode == 2 ? 0x0000FF : 0x000000;

    // At one to one the precomputed border cells can be placed directly. Their coordinates are
    // relative to the region's origin, and their codes still fit because nothing is scaled or
    // turned.
    if (one_to_one(view)) {
        const RECT area = rect_meet(cover, region_rect(region));
        for (LONG i = 0; i < region->border_count && region->border; i++) {
            const rgn_border_cell& c = region->border[i];
            const LONG x = region->x + c.x, y = region->y + c.y;
            if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) continue;
            const POINT p = mapped(view, x, y, true);
            rgn_splat_border_cell(target, p.x, p.y, c.code, ink, 1.0f, invert);
        }
        return 1;
    }

    const bool rotated = view->rotation_degrees != 0;
    const POINT centre = mapped(view, region->centre_x, region->centre_y, true);
    switch (region->kind) {
    case RGN_KIND_POLYGON:
    case RGN_KIND_RECT: {
        const std::vector<POINT> points = mapped_points(view, region, true);
        // A break here or below does not end the drawing: it leaves the switch and reaches the
        // cell outline at the end, which works from the cells instead of the shape data.
        if (points.size() < 2) break;
        dib_draw_polyline(target, points.data(), LONG(points.size()), ink, 1.0f, invert, true);
        return 1;
    }
    case RGN_KIND_ELLIPSE:
        // A circle looks the same at any rotation, so equal radii such as 30 and 30 can still be
        // drawn as an ellipse. Radii of 30 and 20 would need a tilted ellipse, which centre and
        // radii alone cannot describe.
        if (rotated && region->radius_x != region->radius_y) break;
        dib_draw_ellipse(target, centre.x, centre.y, mapped_length(view, region->radius_x, true),
                         mapped_length(view, region->radius_y, true), ink, 1.0f, invert);
        return 1;
    case RGN_KIND_PIE:
        // The start angle is passed on unchanged, so a turned view would show the pie in the wrong
        // direction.
        if (rotated) break;
        dib_draw_arc(target, centre.x, centre.y, mapped_length(view, region->radius_x, true), region->start_angle,
                     region->sweep_angle, ink, 1.0f, invert);
        return 1;
    case RGN_KIND_ROUND_RECT:
        if (rotated) break;
        dib_draw_round_rect(target, centre.x, centre.y, mapped_length(view, region->radius_x, true),
                            mapped_length(view, region->radius_y, true),
                            mapped_length(view, region->corner_radius, true), ink, 1.0f, invert);
        return 1;
    case RGN_KIND_BEZIER: {
        const std::vector<POINT> points = mapped_points(view, region, true);
        if (points.size() < 2) break;
        dib_draw_bezier(target, points.data(), LONG(points.size()), region->bezier_layout != 0, ink, 1.0f, invert, true);
        return 1;
    }
    default: break;
    }
    // Free-form regions, curves a rotation would distort, and shapes whose data is missing.
    outline_cells(region, view, target, cover, ink, invert);
    return 1;
}

rgn* rebuild_region_from_view(const mox_file_canvas* view, rgn* region) {
    // Builds a new region from the shape data mapped from view to document. On success the old
    // region is freed and the new one returned; if nothing could be built, the original comes back
    // untouched. Callers must therefore go on with the returned pointer and drop the one they
    // passed in.
    if (!view || !region) return region;
    const POINT centre = mapped(view, region->centre_x, region->centre_y, false);
    rgn* built = nullptr;
    switch (region->kind) {
    case RGN_KIND_ELLIPSE:
        built = rgn_create_ellipse(centre.x, centre.y, mapped_length(view, region->radius_x, false),
                                   mapped_length(view, region->radius_y, false));
        break;
    case RGN_KIND_PIE:
        built = rgn_create_pie(centre.x, centre.y, mapped_length(view, region->radius_x, false), region->start_angle,
                               region->sweep_angle);
        break;
    case RGN_KIND_ROUND_RECT:
        // Unlike the other builders, this one takes the corner radius first, ahead of the centre.
        built = rgn_create_round_rect(mapped_length(view, region->corner_radius, false), centre.x, centre.y,
                                      mapped_length(view, region->radius_x, false),
                                      mapped_length(view, region->radius_y, false));
        break;
    case RGN_KIND_BEZIER: {
        const std::vector<POINT> points = mapped_points(view, region, false);
        if (!points.empty()) built = rgn_create_bezier(region->bezier_layout != 0, points.data(), LONG(points.size()));
        break;
    }
    case RGN_KIND_POLYGON:
    case RGN_KIND_RECT: {
        const std::vector<POINT> points = mapped_points(view, region, false);
        if (!points.empty()) built = rgn_create_polygon(points.data(), LONG(points.size()));
        break;
    }
    default: break;
    }
    // The old region is freed only once its replacement exists, so a failed build does not lose
    // the selection.
    if (!built) return region;
    rgn_free(region);
    return built;
}

int map_region_cells_from_view(const mox_file_canvas* view, rgn* region) {
    // Resamples the cells from view to document. A return of 0 means the region was not changed,
    // because its fields are replaced only after the new array is complete.
    if (!view || !region || !region->cells) return 0;
    RECT b = region_rect(region);
    view->view_rect_to_doc(&b);
    // The sides are computed in 64 bits, so extreme mapped edges cannot overflow before the check
    // against DIB_MAX_SIDE.
    const int64_t bw = int64_t(b.right) - b.left, bh = int64_t(b.bottom) - b.top;
    if (bw <= 0 || bh <= 0 || bw > DIB_MAX_SIDE || bh > DIB_MAX_SIDE) return 0;
    DWORD* cells = rgn_alloc_cells(LONG(bw), LONG(bh));
    if (!cells) return 0;
    for (LONG j = 0; j < LONG(bh); j++) {
        for (LONG i = 0; i < LONG(bw); i++) {
            // The loop runs over the document cells and looks up the view cell behind each one.
            // Going the other way could leave holes where one view cell covers several document
            // cells.
            const POINT v = mapped(view, b.left + i, b.top + j, true);
            const int64_t ox = int64_t(v.x) - region->x, oy = int64_t(v.y) - region->y;
            if (ox < 0 || oy < 0 || ox >= region->width || oy >= region->height) continue;
            const DWORD cell = region->cells[oy * region->width + ox];
            // Cells without a source are skipped and not written, which relies on the new array
            // starting out as zeros.
            if (cell) cells[int64_t(j) * bw + i] = cell;
        }
    }
    // The old array is the source of the loop above, so it can go only now. Cells, origin and size
    // must change together, since each lookup uses the width as the row length.
    mem_free_counted(region->cells);
    region->cells = cells;
    region->x = b.left;
    region->y = b.top;
    region->width = LONG(bw);
    region->height = LONG(bh);
    // Trimming comes first because it can change the box that the outline is computed for. The
    // copied border codes belonged to the view's scale and have to be recomputed. The shape data
    // still describes the region in view coordinates, so it is cleared.
    rgn_trim(region, true);
    rgn_recompute_outline(region);
    rgn_clear_shape(region);
    return 1;
}

rgn* map_region_through_canvas(const mox_file_canvas* view, rgn* region) {
    // Carries a region drawn in the view into the document, choosing the most exact way its kind
    // allows. The result may be a different object from the one passed in, as
    // rebuild_region_from_view can free the original.
    if (!region || !view) return region;
    if (one_to_one(view)) {
        const POINT origin = mapped(view, region->x, region->y, false);
        // Only a shift is needed here: an x of 40 that maps to 140 gives a dx of 100. The cells
        // are relative to the origin and stay as they are, but the shape data has to move by the
        // same amount.
        const LONG dx = origin.x - region->x, dy = origin.y - region->y;
        region->x = origin.x;
        region->y = origin.y;
        rgn_offset_shape(region, dx, dy);
        return region;
    }
    const bool rotated = view->rotation_degrees != 0;
    switch (region->kind) {
    case RGN_KIND_POLYGON:
    case RGN_KIND_RECT:
    // These kinds are described by points, and each point is mapped on its own, so a rotation is
    // carried over correctly.
    case RGN_KIND_BEZIER: return rebuild_region_from_view(view, region);
    case RGN_KIND_ELLIPSE:
    case RGN_KIND_PIE:
    case RGN_KIND_ROUND_RECT:
        // Centre, radii and corner radius can be scaled but hold no tilt. In a rotated view these
        // kinds go through their cells instead and lose their shape data.
        if (!rotated) return rebuild_region_from_view(view, region);
        map_region_cells_from_view(view, region);
        return region;
    default: map_region_cells_from_view(view, region); return region;
    }
}

int paste_bitmap_in_view(LONG x, LONG y, const mox_file_canvas* view, layer_bitmap* layer, LONG dx, LONG dy,
                         const dib* picture, const dib* alpha, LONG width, LONG height, float opacity,
                         const rgn* selection, RECT* out_rect) {
    // Cleared before the checks, so each early return reports an empty rectangle.
    if (out_rect) *out_rect = RECT{0, 0, 0, 0};
    // Written as a negated comparison so that a NaN opacity is refused along with zero and
    // negative values.
    if (!view || !layer || !dib_is_24bit(picture) || !alpha || dib_bits_per_pixel(alpha) != 8 || !(opacity > 0.0f))
        return 0;
    if (opacity > 1.0f) opacity = 1.0f;
    // Only what both the picture and its alpha hold can be pasted.
    width = std::min({width, LONG(dib_width(picture)), LONG(dib_width(alpha))});
    height = std::min({height, LONG(dib_height(picture)), LONG(dib_height(alpha))});
    if (width <= 0 || height <= 0) return 0;
    // r is the picture's place in view coordinates, while t below is the part of the layer it may
    // touch, in document coordinates.
    const RECT r{x + dx, y + dy, x + dx + width, y + dy + height};
    const RECT t = view_layer_cover(view, r, layer);
    if (!rect_has_area(t)) return 0;
    selection = layer_bitmap_effective_selection_full(layer, selection);
    for (LONG py = t.top; py < t.bottom; py++) {
        for (LONG px = t.left; px < t.right; px++) {
            DWORD cell;
            // Only the result of rgn_get_cell counts, not the cell value. Without a selection the
            // whole area is pasted.
            if (selection && !rgn_get_cell(selection, px, py, &cell)) continue;
            // Each layer pixel fetches its picture pixel through the view, so it is blended at
            // most once at any zoom. The cover is wider than the picture, hence the second test
            // against r.
            const POINT v = mapped(view, px, py, true);
            if (v.x < r.left || v.x >= r.right || v.y < r.top || v.y >= r.bottom) continue;
            const BYTE* colour = dib_pixel_ptr(picture, v.x - r.left, v.y - r.top);
            const BYTE* a = dib_pixel_ptr(alpha, v.x - r.left, v.y - r.top);
            if (!colour || !a) continue;
            // A 24-bit DIB stores blue, green, red, so index 2 is red. The two opacities multiply:
            // a half-covered alpha pixel at opacity 0.5 is blended at about a quarter.
            layer_bitmap_blend_pixel(layer, px, py, colour[2], colour[1], colour[0], opacity_of(*a) * opacity);
        }
    }
    if (out_rect) {
        RECT touched = t;
        layer_bitmap_clip_to_painted_box(&touched, layer, false);
        *out_rect = touched;
    }
    return 1;
}

void draw_text_pass_in_view(HFONT font, layer_bitmap* layer, const mox_file_canvas* view, HDC dc, LONG x, LONG y,
                            const char* text, int outline_width, bool mirror, bool flip, bool fade, COLORREF colour,
                            float opacity, const dib* texture, const rgn* selection, RECT* out_rect) {
    if (out_rect) *out_rect = RECT{0, 0, 0, 0};
    if (!layer || !view || !dc || !text || !*text) return;
    const int w = text_width(text, dc, font), h = text_height(text, font, dc);
    if (w <= 0 || h <= 0) return;
    // The text is rendered once as a coverage bitmap of w by h. Mirroring and flipping act on that
    // bitmap, so they apply in view space before it is mapped to the layer.
    dib* coverage = dib_text_coverage(dc, text, font, outline_width, w, h);
    if (!coverage) return;
    if (mirror) coverage = dib_mirror(coverage);
    if (flip) coverage = dib_flip(coverage);
    const RECT r{x, y, x + w, y + h};
    RECT bounds;
    layer_bitmap_bounds(&bounds, layer);
    const RECT cover = view_document_cover(view, r);
    const RECT t = rect_meet(cover, bounds);
    if (!rect_has_area(t)) {
        // The coverage bitmap belongs to this function and has to be freed on this exit as well as
        // at the end.
        dib_free(coverage);
        return;
    }
    const bool textured = dib_is_24bit(texture);
    // Both sizes stay 0 without a texture and are used as divisors only when textured is set. The
    // lookup takes the absolute view coordinate first, so the index is not negative: with a width
    // of 8, a v.x of -3 reads column 3.
    const LONG tw = textured ? dib_width(texture) : 0, th = textured ? dib_height(texture) : 0;
    for (LONG py = t.top; py < t.bottom; py++) {
        for (LONG px = t.left; px < t.right; px++) {
            const POINT v = mapped(view, px, py, true);
            if (v.x < r.left || v.x >= r.right || v.y < r.top || v.y >= r.bottom) continue;
            const BYTE* g = dib_pixel_ptr(coverage, v.x - x, v.y - y);
            if (!g || *g == 0) continue;
            BYTE red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
            if (textured) {
                // Anchored to the view: the same texture pixel shows at the same place on the
                // screen wherever the document is scrolled.
                const BYTE* tp = dib_pixel_ptr(texture, LONG(std::labs(v.x) % tw), LONG(std::labs(v.y) % th));
                // If the lookup gives no pixel, the plain text colour set above remains.
                if (tp) {
                    blue = tp[0];
                    green = tp[1];
                    red = tp[2];
                }
            }
            // The fade runs down the height of the text: with h at 20, row 0 keeps full opacity,
            // row 5 gets 0.75 and row 19 gets 0.05.
            const float faded = fade ? 1.0f - float(v.y - y) / float(h) : 1.0f;
            layer_bitmap_paint_pixel_masked(layer, px, py, red, green, blue, opacity_of(*g) * opacity * faded, true,
                                            selection);
        }
    }
    dib_free(coverage);
    if (out_rect) {
        RECT touched = cover;
        layer_bitmap_clip_to_painted_box(&touched, layer, false);
        *out_rect = touched;
    }
}

void draw_text_in_view(const char* text, const mox_file_canvas* view, layer_bitmap* layer, HFONT font, LONG x, LONG y,
                       int shadow_offset, int outline_width, bool mirror, bool flip, bool fade, COLORREF colour,
                       COLORREF shadow_colour, float opacity, const dib* texture, const rgn* selection, RECT* out_rect) {
    if (out_rect) *out_rect = RECT{0, 0, 0, 0};
    if (!layer) return;
    // The screen's device context serves both passes and must be released, so no return may be
    // added between here and ReleaseDC.
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    // Both start empty, so a skipped shadow or a pass that paints nothing contributes an empty
    // rectangle to the union.
    RECT shadow{0, 0, 0, 0}, main{0, 0, 0, 0};
    // The shadow is painted first so that the text lies over it. It uses a quarter of the opacity,
    // 0.2 for a text at 0.8, and no texture. A negative offset moves it up and to the left.
    if (shadow_offset != 0)
        draw_text_pass_in_view(font, layer, view, dc, x + shadow_offset, y + shadow_offset, text, outline_width, mirror,
                               flip, fade, shadow_colour, opacity / 4.0f, nullptr, selection, &shadow);
    draw_text_pass_in_view(font, layer, view, dc, x, y, text, outline_width, mirror, flip, fade, colour, opacity,
                           texture, selection, &main);
    ReleaseDC(nullptr, dc);
    if (out_rect) {
        // The union is collected in shadow, which then holds the area touched by both passes.
        rect_union_into(&shadow, &main);
        *out_rect = shadow;
    }
}

void copy_buffer_clear(copy_buffer* buffer) {
    if (!buffer) return;
    // The buffer owns both objects. Resetting the pointers keeps a second clear from freeing them
    // twice, but a new buffer must have its pointers initialised before the first call.
    layer_bitmap_free(buffer->bitmap);
    rgn_free(buffer->region);
    buffer->bitmap = nullptr;
    buffer->region = nullptr;
    buffer->valid = 0;
}

int copy_buffer_set(copy_buffer* buffer, const layer_bitmap* layer, const rgn* region) {
    if (!buffer || !layer || !region) return 0;
    // The old contents are freed before the new ones are cloned, so layer and region must not be
    // the buffer's own objects. The buffer keeps its own copies, and the arguments stay with the
    // caller. After a failure the buffer is empty, not restored.
    copy_buffer_clear(buffer);
    buffer->bitmap = layer_bitmap_clone(layer);
    buffer->region = rgn_copy(region);
    // A buffer that holds only half of a copy would paste nothing or crash later.
    if (!buffer->bitmap || !buffer->region) {
        copy_buffer_clear(buffer);
        return 0;
    }
    // Set last, so valid is 1 only when both the bitmap and the region exist.
    buffer->valid = 1;
    return 1;
}
