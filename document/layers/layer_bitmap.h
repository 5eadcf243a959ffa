#pragma once
#include "document/undo/layer_guard.h"
#include "image/dib_core.h"

#include <cstdio>

struct paint_over_rows;
struct rgn;

// The pixels of one layer: a 24-bit image, for every layer but the bottom one an 8-bit alpha
// plane, the small thumbnail the layer panel shows, and the painted box, outside which the
// layer is known to be empty. Every write to a layer's pixels goes through the operations of
// layer_bitmap*.h, so that the thumbnail and the painted box never fall behind the pixels.
// Rows are addressed from the top; colours enter as R, G, B bytes or as COLORREF values.

constexpr int16_t LAYER_KIND_OPAQUE = 0;
constexpr int16_t LAYER_KIND_ALPHA = 1;
// The thumbnail size of every layer the document creates or reads.
constexpr LONG LAYER_THUMB_WIDTH = 40;
constexpr LONG LAYER_THUMB_HEIGHT = 24;
// The end mark of a stored layer bitmap record.
constexpr uint16_t LAYER_RECORD_END = 0xFFFF;

struct layer_bitmap {
    int16_t kind; // LAYER_KIND_OPAQUE (no alpha plane) or LAYER_KIND_ALPHA
    LONG width;
    LONG height;
    LONG thumb_width;
    LONG thumb_height;
    float scale_x; // width / thumb_width (1 when a thumbnail size is 0)
    float scale_y;
    dib* image; // 24-bit, width x height
    BYTE* image_bits;
    dib* alpha; // 8-bit, same size; kind 1 only
    BYTE* alpha_bits;
    dib* thumbnail; // 24-bit, thumb_width x thumb_height
    BYTE* thumbnail_bits;
    RECT painted_box; // every pixel with non-zero alpha lies inside; the whole bitmap for kind 0
    // Undo's bookkeeping, never stored: the holders besides the first (undo steps share a layer
    // instead of copying it, and the last free frees it); while undo follows the layer, the
    // guard that saves its tiles before their first change (layer_guard.h); and a box around the
    // pixels written since undo last looked (it may be larger; empty when none), by which undo
    // finds layers changed while it followed another.
    LONG sharers;
    layer_guard* guard;
    RECT written;
};

// Names pixels about to change (the rect may reach outside the bitmap): while undo follows the
// layer, every tile of the area is saved before its first change. Every operation below calls
// it before it writes, and so does the image core for the planes of a guarded layer; a writer
// that changes pixels by address calls it first too, or undo cannot give them back.
inline void layer_bitmap_will_write(layer_bitmap* bitmap, LONG left, LONG top, LONG right, LONG bottom) {
    const layer_guard* g = bitmap->guard;
    if (!g) return;
    // Most writes fall in one tile that is saved already.
    if (left >= 0 && top >= 0 && right > left && bottom > top) {
        const LONG column = left / LAYER_TILE_SIZE, row = top / LAYER_TILE_SIZE;
        if ((right - 1) / LAYER_TILE_SIZE == column && (bottom - 1) / LAYER_TILE_SIZE == row && column < g->columns &&
            row < g->rows) {
            const size_t i = size_t(row) * size_t(g->columns) + size_t(column);
            if ((g->saved[i / 8] >> (i % 8)) & 1) return;
        }
    }
    layer_guard_save(bitmap, left, top, right, bottom);
}
inline void layer_bitmap_will_write_all(layer_bitmap* bitmap) {
    if (bitmap->guard) layer_guard_save(bitmap, 0, 0, bitmap->width, bitmap->height);
}
// The same for the pixels a painter through region cell `cell` at (x, y) may change: the pixel,
// and for a border code the neighbours it reaches.
void layer_bitmap_will_write_cell(layer_bitmap* bitmap, DWORD cell, LONG x, LONG y);

// Grows the box of pixels written (the rect may reach outside the bitmap). Every operation
// below that changes pixels notes what it changes, and so do the thumbnail and painted box
// updates that writers make after changing pixels by address.
inline void layer_bitmap_note_written(layer_bitmap* bitmap, LONG left, LONG top, LONG right, LONG bottom) {
    RECT& w = bitmap->written;
    if (w.left >= w.right || w.top >= w.bottom) {
        w = RECT{left, top, right, bottom};
        return;
    }
    if (left < w.left) w.left = left;
    if (top < w.top) w.top = top;
    if (right > w.right) w.right = right;
    if (bottom > w.bottom) w.bottom = bottom;
}
void layer_bitmap_note_written_all(layer_bitmap* bitmap);

// Creation, copies and storage.
// Opaque: image white, painted box the whole bitmap, thumbnail built. Null for a size that is
// not positive or not allowed, or when memory runs out.
layer_bitmap* layer_bitmap_create(LONG width, LONG height, LONG thumb_width, LONG thumb_height);
// With alpha: image white, alpha 0, painted box empty, thumbnail built (all checkerboard).
layer_bitmap* layer_bitmap_create_alpha(LONG width, LONG height, LONG thumb_width, LONG thumb_height);
// A deep copy; null for null or when memory runs out (nothing is left half-made).
layer_bitmap* layer_bitmap_clone(const layer_bitmap* bitmap);
// One more holder of the same bitmap (no copy); each holder frees it once, the last one for good.
layer_bitmap* layer_bitmap_share(layer_bitmap* bitmap);
void layer_bitmap_free(layer_bitmap* bitmap);
// A new bitmap of the same kind and thumbnail size stretched to the size (bilinear when
// smooth); painted box recomputed; the source is kept. Null when it cannot be made.
layer_bitmap* layer_bitmap_resize(const layer_bitmap* bitmap, LONG width, LONG height, bool smooth);
// A new bitmap of the same kind holding the area (x, y, width, height) of the source copied
// 1:1; what lies outside the source stays white and transparent. The source is kept.
layer_bitmap* layer_bitmap_crop(const layer_bitmap* bitmap, LONG width, LONG height, LONG x, LONG y);
// Reads the stored record at the file's position (kind, size, image block, alpha block and
// painted box for kind 1, end mark). With a positive expected size, a record of any other size
// is refused before its blocks are read. Null on a short read, a block that is missing or not
// of the stated size and depth, or a wrong end mark; nothing read is kept then.
layer_bitmap* layer_bitmap_read(FILE* file, LONG expected_width = 0, LONG expected_height = 0);
// Writes that record; 0 for a null argument or a failed write.
int layer_bitmap_write(const layer_bitmap* bitmap, FILE* file);
// Copies image, alpha, thumbnail and painted box into a bitmap of identical kind, size and
// thumbnail size; 0 when they differ; 1 at once for the same record.
int layer_bitmap_copy_pixels(const layer_bitmap* source, layer_bitmap* destination);
// Installs a 24-bit picture of exactly the bitmap's size as its image (the old one is freed
// unless it is the same block) and rebuilds the thumbnail; 0 (nothing changes) otherwise.
int layer_bitmap_set_image(layer_bitmap* bitmap, dib* image);

// Derived data.
void layer_bitmap_bind(layer_bitmap* bitmap);
void layer_bitmap_update_thumbnail(layer_bitmap* bitmap);
// Recomposes the thumbnail sample that layer pixel (x, y) falls on, when it falls on one.
void layer_bitmap_thumb_set_rgba(layer_bitmap* bitmap, LONG x, LONG y, const BYTE* rgba);
void layer_bitmap_thumb_set_pixel(layer_bitmap* bitmap, LONG x, LONG y);

// Geometry and painted box.
void layer_bitmap_bounds(RECT* out, const layer_bitmap* bitmap);
void layer_bitmap_clip_rect(const layer_bitmap* bitmap, RECT* rect);
int64_t layer_bitmap_pixel_count(const layer_bitmap* bitmap);
bool layer_bitmap_contains(const layer_bitmap* bitmap, LONG x, LONG y);
dib* layer_bitmap_image(const layer_bitmap* bitmap);
void layer_bitmap_painted_box(const layer_bitmap* bitmap, RECT* out);
// Grows the rect by 1 on every side when asked, then intersects it with the painted box; 0 and
// an empty rect when they do not meet.
int layer_bitmap_clip_to_painted_box(RECT* rect, const layer_bitmap* bitmap, bool grow);
void layer_bitmap_extend_box_point(layer_bitmap* bitmap, LONG x, LONG y);
void layer_bitmap_extend_box(layer_bitmap* bitmap, const RECT* rect);
void layer_bitmap_set_box(layer_bitmap* bitmap, const RECT* rect);
void layer_bitmap_compute_painted_box(layer_bitmap* bitmap);
// The smallest box holding every pixel with non-zero alpha; 0 when there is none.
int layer_bitmap_exact_box(const layer_bitmap* bitmap, RECT* out);
const rgn* layer_bitmap_effective_selection(const layer_bitmap* bitmap, const rgn* selection);
const rgn* layer_bitmap_effective_selection_full(const layer_bitmap* bitmap, const rgn* selection);

// Single pixels (outside pixels give 0 and change nothing).
int layer_bitmap_get_pixel(const layer_bitmap* bitmap, LONG x, LONG y, BYTE* rgba);
DWORD layer_bitmap_get_argb(const layer_bitmap* bitmap, LONG x, LONG y);
float layer_bitmap_pixel_opacity(const layer_bitmap* bitmap, LONG x, LONG y);

// Rect helpers the layer code shares.
bool rect_is_empty(const RECT* rect);
// a = a ∩ b; false (a emptied) when they do not meet.
bool rect_intersect_into(RECT* a, const RECT* b);

// Areas.
// With alpha: image white, alpha 0, painted box emptied; opaque: image filled with the colour.
// The thumbnail is rebuilt in both cases. 0 for null.
int layer_bitmap_clear(layer_bitmap* bitmap, BYTE r, BYTE g, BYTE b);

struct dib_strip;

// Single pixels that change (the thumbnail sample and the painted box follow).
// Paints the colour over the pixel (over operator with an alpha plane, a linear blend without).
int layer_bitmap_blend_pixel(layer_bitmap* bitmap, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity);
// The same for a pixel whose image and alpha addresses the caller holds (alpha null without a
// plane); the thumbnail update can be switched off.
int layer_bitmap_blend_pixel_at(layer_bitmap* bitmap, LONG x, LONG y, BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b,
                                float opacity, bool update_thumbnail);
// Blends n pixels of row y from x on, as layer_bitmap_blend_pixel_at with the thumbnail does
// for each pixel i whose painted[i] is set: colours (B, G, R a pixel), opacities[i] as given
// (the caller's array: it is kept within 0..1 on the way). The pixels lie inside the layer.
void layer_bitmap_blend_row_at(layer_bitmap* bitmap, LONG x, LONG y, const BYTE* colours, float* opacities,
                               const BYTE* painted, LONG n);
// The same in one colour (r, g, b), opacities within 0..1 (0 where a pixel is not painted);
// painted may be null, when the pixels painted are those above 0.
void layer_bitmap_blend_colour_row_at(layer_bitmap* bitmap, LONG x, LONG y, BYTE r, BYTE g, BYTE b,
                                      const float* opacities, const BYTE* painted, LONG n);
// Sets the colour and, with an alpha plane, alpha = trunc(opacity x 255).
int layer_bitmap_set_pixel(layer_bitmap* bitmap, LONG x, LONG y, COLORREF colour, float opacity);
// Erases by an opacity (alpha lowered; towards white without a plane); the box is unchanged.
int layer_bitmap_erase_pixel(layer_bitmap* bitmap, LONG x, LONG y, float opacity);
int layer_bitmap_erase_pixel_at(layer_bitmap* bitmap, LONG x, LONG y, BYTE* pixel, BYTE* alpha, float opacity);
// Paints through one region cell (an inside cell paints the pixel, a border code spreads over it
// and its neighbours).
int layer_bitmap_paint_cell(layer_bitmap* bitmap, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity);
// As layer_bitmap_paint_cell, with the spill into fully selected neighbours damped to 0.2 of the
// opacity unless it is full.
int layer_bitmap_paint_cell_clipped(layer_bitmap* bitmap, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE b,
                                    float opacity, const rgn* selection);
// With alpha: erases towards transparent through the cell; opaque: paints the colour through it.
int layer_bitmap_erase_cell(layer_bitmap* bitmap, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE b,
                            const rgn* selection);
// With a selection only where its cell is non-zero (through the cell when asked); without one a
// plain blend.
int layer_bitmap_paint_pixel_masked(layer_bitmap* bitmap, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity,
                                    bool use_cells, const rgn* selection);
// Copies one pixel with its colour and opacity to the same place of another bitmap.
int layer_bitmap_copy_pixel(const layer_bitmap* source, LONG x, LONG y, layer_bitmap* destination);

// Areas: each returns 1 when it did its work, 0 for a null or degenerate argument or an empty
// area. Masked ones visit the bitmap bounds within the selection's rectangle and their own, row
// by row, and paint the selected pixels through their cells; without a selection to test they
// take a fast path with the same result.
// Merges the source's painted box within (0, 0, width, height) (0: the source's size) into the
// destination at opacity x each source pixel's opacity. Source and destination must differ.
int layer_bitmap_merge(layer_bitmap* destination, const layer_bitmap* source, LONG width, LONG height, float opacity,
                       const rgn* selection);
// Merges several sources one after the other, without a selection: the result of merging each
// in turn, reached row by row with every source painted over a few pixels of the row before
// the next are read. Null sources are skipped.
struct layer_merge_source {
    const layer_bitmap* bitmap;
    float opacity;
};
int layer_bitmap_merge_all(layer_bitmap* destination, const layer_merge_source* sources, int count, LONG width,
                           LONG height);
// Copies the selected pixels of the source to (x + dx, y + dy) of the destination (replacing).
int layer_bitmap_move_into(const layer_bitmap* source, const rgn* selection, layer_bitmap* destination, LONG dx,
                           LONG dy);
// Pastes a 24-bit picture's (0, 0, width, height) at (x, y) (0: the picture's size).
int layer_bitmap_paste_dib_opaque(layer_bitmap* layer, LONG x, LONG y, const dib* picture, LONG width, LONG height,
                                  const rgn* selection);
int layer_bitmap_paste_dib(layer_bitmap* layer, LONG x, LONG y, const dib* picture, float opacity, LONG width,
                           LONG height, const rgn* selection);
// Pastes through an 8-bit alpha picture: picture pixel (sx + i, sy + j) and alpha byte
// (ax + i, ay + j) at layer pixel (x + i, y + j); an opacity above 1 counts as 1.
int layer_bitmap_paste_dib_masked(layer_bitmap* layer, LONG x, LONG y, const dib* picture, LONG sx, LONG sy,
                                  const dib* alpha, LONG ax, LONG ay, LONG width, LONG height, float opacity,
                                  const rgn* selection);
// Pastes one row of `width` pixels (B, G, R) through their alpha bytes at (x, y), clipped to the
// bitmap: a picture pasted a row at a time this way gets what layer_bitmap_paste_dib_masked
// gives without a selection, at the opacity `rows` was prepared for
// (paint_over_rows_prepare(rows, opacity, paint_row_loops::best, true)).
int layer_bitmap_paste_row_masked(layer_bitmap* layer, const paint_over_rows* rows, LONG x, LONG y, const BYTE* pixels,
                                  const BYTE* alpha, LONG width);
// Paints the colour over (0, 0, width, height) (0: the whole bitmap); no selection.
int layer_bitmap_fill_colour(layer_bitmap* bitmap, BYTE r, BYTE g, BYTE b, float opacity, LONG width, LONG height);
// Stamps the first frame of a strip-shaped picture with its origin at (x, y); out_dirty gets the
// touched rect.
int layer_bitmap_stamp_shape(layer_bitmap* layer, LONG x, LONG y, const dib* picture, const dib_strip* shape,
                             float opacity, const rgn* selection, RECT* out_dirty);
// Clears the selected pixels: transparent with alpha, the colour without.
int layer_bitmap_erase_selection(layer_bitmap* bitmap, const rgn* selection, BYTE r, BYTE g, BYTE b);
// Lays the colour over the selected pixels.
int layer_bitmap_blend_selection(layer_bitmap* bitmap, const rgn* selection, BYTE r, BYTE g, BYTE b, float opacity);
// Paints the border cells of a region (its 1-pixel anti-aliased outline) in a colour or a tiled
// pattern, with an optional tiled opacity texture, through the selection.
int layer_bitmap_draw_region_outline(layer_bitmap* bitmap, const dib* texture, const rgn* region, COLORREF colour,
                                     float opacity, const dib* pattern, const rgn* selection, RECT* out_dirty);
// Blends the bitmap's painted box (within the clip rect) into a 24-bit picture of the bitmap's
// size with the opacity, pixels keeping their positions.
int layer_bitmap_composite_onto(const RECT* clip, const layer_bitmap* bitmap, dib* destination, float opacity);
