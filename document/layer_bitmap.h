#pragma once
#include "image/dib_core.h"

#include <cstdio>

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
};

// Creation, copies and storage.
// Opaque: image white, painted box the whole bitmap, thumbnail built. Null for a size that is
// not positive or not allowed, or when memory runs out.
layer_bitmap* layer_bitmap_create(LONG width, LONG height, LONG thumb_width, LONG thumb_height);
// With alpha: image white, alpha 0, painted box empty, thumbnail built (all checkerboard).
layer_bitmap* layer_bitmap_create_alpha(LONG width, LONG height, LONG thumb_width, LONG thumb_height);
// A deep copy; null for null or when memory runs out (nothing is left half-made).
layer_bitmap* layer_bitmap_clone(const layer_bitmap* bitmap);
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
// a = a ∪ b, where an empty rect adds nothing.
void rect_union_into(RECT* a, const RECT* b);

// Areas.
// With alpha: image white, alpha 0, painted box emptied; opaque: image filled with the colour.
// The thumbnail is rebuilt in both cases. 0 for null.
int layer_bitmap_clear(layer_bitmap* bitmap, BYTE r, BYTE g, BYTE b);
