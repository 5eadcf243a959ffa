// Layer bitmaps: creation, copies, the stored record, the thumbnail and the painted box.
#include "document/layers/layer_bitmap.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/dib_block.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The grey of the thumbnail's checkerboard cell (cx + cy even: darker).
constexpr int thumb_cell = 4;
constexpr BYTE thumb_grey_dark = 192;
constexpr BYTE thumb_grey_light = 255;

// The record is value-initialised, so its pointers start null and its counters at 0. That lets a
// half-built bitmap go to layer_bitmap_free at whatever point creation or reading fails.
layer_bitmap* new_record() {
    void* block = mem_alloc_counted(sizeof(layer_bitmap));
    return block ? new (block) layer_bitmap{} : nullptr;
}

void free_record(layer_bitmap* bitmap) { mem_free_counted(bitmap); }

// Composes one thumbnail pixel from a layer colour (R, G, B) and its alpha.
void thumb_compose(const layer_bitmap* bitmap, BYTE* out, LONG tx, LONG ty, BYTE r, BYTE g, BYTE b, BYTE a) {
    // An opaque layer has no transparency to show, so its colour is stored as it is, in the B, G,
    // R byte order of a 24-bit row.
    if (bitmap->kind != LAYER_KIND_ALPHA) {
        out[0] = b;
        out[1] = g;
        out[2] = r;
        return;
    }
    // The cell is found by integer division: thumbnail pixel (5, 2) gives 5 / 4 + 2 / 4 = 1, which
    // is odd, so it lies on the light grey.
    const float grey = ((tx / thumb_cell + ty / thumb_cell) % 2 == 0) ? thumb_grey_dark : thumb_grey_light;
    const float o = opacity_of(a);
    // The colour is mixed linearly from the grey and the fraction cut off: blue 0 at opacity 0.5
    // over the dark grey gives 192 + (0 - 192) * 0.5 = 96.
    out[0] = static_cast<BYTE>(static_cast<int>(grey + (b - grey) * o));
    out[1] = static_cast<BYTE>(static_cast<int>(grey + (g - grey) * o));
    out[2] = static_cast<BYTE>(static_cast<int>(grey + (r - grey) * o));
}

bool allowed_size(LONG width, LONG height) { return dib_size_allowed(width, height, 24); }

// Shared by both public creators, and by resize and crop for their blank result. Each failure
// after the record exists goes through layer_bitmap_free, which releases whatever was made so far.
layer_bitmap* create(int16_t kind, LONG width, LONG height, LONG thumb_width, LONG thumb_height) {
    if (!allowed_size(width, height) || thumb_width < 0 || thumb_height < 0) return nullptr;
    layer_bitmap* bitmap = new_record();
    if (!bitmap) return nullptr;
    bitmap->kind = kind;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->thumb_width = thumb_width;
    bitmap->thumb_height = thumb_height;
    bitmap->image = dib_create(width, height, true, RGB(255, 255, 255));
    if (kind == LAYER_KIND_ALPHA) bitmap->alpha = dib_create(width, height, false, 0);
    if (!bitmap->image || (kind == LAYER_KIND_ALPHA && !bitmap->alpha)) {
        layer_bitmap_free(bitmap);
        return nullptr;
    }
    bitmap->painted_box = kind == LAYER_KIND_ALPHA ? RECT{0, 0, 0, 0} : RECT{0, 0, width, height};
    // Binding must come before the thumbnail is built, because the build reads pixels through
    // image_bits and alpha_bits and steps by scale_x and scale_y.
    layer_bitmap_bind(bitmap);
    layer_bitmap_update_thumbnail(bitmap);
    // A thumbnail size of 0 is allowed and simply leaves the bitmap without one; a missing
    // thumbnail counts as a failure only when both sizes are positive.
    if (thumb_width > 0 && thumb_height > 0 && !bitmap->thumbnail) {
        layer_bitmap_free(bitmap);
        return nullptr;
    }
    return bitmap;
}

// Guards the places where a picture from outside becomes a plane of a bitmap: the blocks of a
// stored record and the image given to layer_bitmap_set_image. The other code relies on the planes
// having the record's own size and depth.
bool is_picture(const dib* d, LONG width, LONG height, int bits) {
    return dib_is_valid(d) && dib_width(d) == width && dib_height(d) == height && dib_bits_per_pixel(d) == bits;
}

// An empty box such as {0, 0, 0, 0} passes, since left may equal right and top may equal bottom;
// only a reversed box or one reaching past the bitmap fails.
bool box_within(const RECT& box, LONG width, LONG height) {
    return box.left >= 0 && box.top >= 0 && box.left <= box.right && box.top <= box.bottom && box.right <= width &&
           box.bottom <= height;
}

} // namespace

// ---- rect helpers ---------------------------------------------------------------------------

bool rect_is_empty(const RECT* rect) { return !rect || rect->left >= rect->right || rect->top >= rect->bottom; }

// Right and bottom edges are exclusive, so rects that merely touch do not meet: {0, 0, 4, 4} and
// {4, 0, 8, 4} give left 4 and right 4, and a becomes {0, 0, 0, 0}. With a null argument a is left
// as it was.
bool rect_intersect_into(RECT* a, const RECT* b) {
    if (!a || !b) return false;
    RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
           a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
    if (rect_is_empty(&r)) {
        *a = RECT{0, 0, 0, 0};
        return false;
    }
    *a = r;
    return true;
}

// ---- creation and copies --------------------------------------------------------------------

layer_bitmap* layer_bitmap_create(LONG width, LONG height, LONG thumb_width, LONG thumb_height) {
    return create(LAYER_KIND_OPAQUE, width, height, thumb_width, thumb_height);
}

layer_bitmap* layer_bitmap_create_alpha(LONG width, LONG height, LONG thumb_width, LONG thumb_height) {
    return create(LAYER_KIND_ALPHA, width, height, thumb_width, thumb_height);
}

// The whole record is copied first, so for a moment the copy points at the source's planes. All
// three plane pointers are replaced before any failure is acted on; otherwise freeing the copy
// would free the source's pixels.
layer_bitmap* layer_bitmap_clone(const layer_bitmap* source) {
    if (!source) return nullptr;
    layer_bitmap* copy = new_record();
    if (!copy) return nullptr;
    *copy = *source;
    // The copy starts with a single holder and no guard. Had it kept the source's count, freeing
    // it would only lower that count and leave its planes allocated.
    copy->sharers = 0;
    copy->guard = nullptr;
    copy->written = RECT{0, 0, 0, 0};
    copy->image = source->image ? dib_clone(source->image) : nullptr;
    copy->alpha = source->alpha ? dib_clone(source->alpha) : nullptr;
    copy->thumbnail = source->thumbnail ? dib_clone(source->thumbnail) : nullptr;
    if ((source->image && !copy->image) || (source->alpha && !copy->alpha) || (source->thumbnail && !copy->thumbnail)) {
        layer_bitmap_free(copy);
        return nullptr;
    }
    // Until this call the copy's cached bit pointers are still those of the source, and writing
    // through them would change the source's pixels.
    layer_bitmap_bind(copy);
    return copy;
}

// Hands out the same record, not a copy, so a write through one holder is seen by the others. Each
// call has to be matched by one more layer_bitmap_free.
layer_bitmap* layer_bitmap_share(layer_bitmap* bitmap) {
    if (bitmap) bitmap->sharers++;
    return bitmap;
}

void layer_bitmap_free(layer_bitmap* bitmap) {
    if (!bitmap) return;
    // The count holds the holders beyond the first. After two shares it is 2: the first two frees
    // lower it to 1 and 0, and the third releases the planes and the record.
    if (bitmap->sharers > 0) {
        bitmap->sharers--;
        return;
    }
    dib_free(bitmap->image);
    dib_free(bitmap->alpha);
    dib_free(bitmap->thumbnail);
    free_record(bitmap);
}

layer_bitmap* layer_bitmap_resize(const layer_bitmap* source, LONG width, LONG height, bool smooth) {
    if (!source || !source->image) return nullptr;
    layer_bitmap* result = create(source->kind, width, height, source->thumb_width, source->thumb_height);
    if (!result) return nullptr;
    // Colour and alpha are stretched in separate passes over the same rectangles, so they stay
    // aligned with each other.
    dib_blit(result->image, 0, 0, width, height, source->image, 0, 0, source->width, source->height, smooth);
    if (result->alpha && source->alpha)
        dib_blit(result->alpha, 0, 0, width, height, source->alpha, 0, 0, source->width, source->height, smooth);
    // The box is found from the stretched alpha instead of being scaled from the source's box, so
    // it has to wait until the alpha has been written. The thumbnail made by create still shows
    // the blank bitmap and is renewed as well.
    layer_bitmap_compute_painted_box(result);
    layer_bitmap_update_thumbnail(result);
    return result;
}

layer_bitmap* layer_bitmap_crop(const layer_bitmap* source, LONG width, LONG height, LONG x, LONG y) {
    if (!source || !source->image) return nullptr;
    layer_bitmap* result = create(source->kind, width, height, source->thumb_width, source->thumb_height);
    if (!result) return nullptr;
    // The part of the area that the source covers.
    RECT area{x, y, x + width, y + height};
    RECT bounds{0, 0, source->width, source->height};
    // For a 100 x 50 source and a 40 x 40 area at (-10, 20), the area {-10, 20, 30, 60} is cut to
    // {0, 20, 30, 50}. The 30 x 30 pixels left are copied to (10, 0) in the result. An area wholly
    // outside copies nothing.
    if (rect_intersect_into(&area, &bounds)) {
        const int w = area.right - area.left, h = area.bottom - area.top;
        dib_blit_unscaled(result->image, area.left - x, area.top - y, source->image, area.left, area.top, w, h);
        if (result->alpha && source->alpha)
            dib_blit_unscaled(result->alpha, area.left - x, area.top - y, source->alpha, area.left, area.top, w, h);
    }
    layer_bitmap_compute_painted_box(result);
    layer_bitmap_update_thumbnail(result);
    return result;
}

int layer_bitmap_copy_pixels(const layer_bitmap* source, layer_bitmap* destination) {
    if (!source || !destination) return 0;
    if (source == destination) return 1;
    // Matching kind and sizes let the planes be copied block over block and make the painted box
    // and thumbnail valid for the destination without recomputing them.
    if (source->kind != destination->kind || source->width != destination->width ||
        source->height != destination->height || source->thumb_width != destination->thumb_width ||
        source->thumb_height != destination->thumb_height)
        return 0;
    if (!dib_copy_into(source->image, destination->image)) return 0;
    if (source->alpha && !dib_copy_into(source->alpha, destination->alpha)) return 0;
    if (source->thumbnail && destination->thumbnail) dib_copy_into(source->thumbnail, destination->thumbnail);
    destination->painted_box = source->painted_box;
    layer_bitmap_note_written_all(destination);
    return 1;
}

// On success the bitmap owns the picture and will free it; on 0 it still belongs to the caller.
int layer_bitmap_set_image(layer_bitmap* bitmap, dib* image) {
    if (!bitmap || !is_picture(image, bitmap->width, bitmap->height, 24)) return 0;
    // Called while the old image is still installed, before the pointer is exchanged.
    layer_bitmap_will_write_all(bitmap);
    dib* old = bitmap->image;
    bitmap->image = image;
    // Moves image_bits to the new picture before the old one is freed and before the thumbnail is
    // rebuilt from it.
    layer_bitmap_bind(bitmap);
    if (old != image) dib_free(old);
    layer_bitmap_update_thumbnail(bitmap);
    layer_bitmap_note_written_all(bitmap);
    return 1;
}

// ---- the stored record ----------------------------------------------------------------------

layer_bitmap* layer_bitmap_read(FILE* file, LONG expected_width, LONG expected_height) {
    if (!file) return nullptr;
    uint16_t stored_kind;
    int32_t width, height;
    if (!io_read_le16(file, &stored_kind) || !io_read_le32s(file, &width) || !io_read_le32s(file, &height))
        return nullptr;
    // The expected height is compared only when an expected width is given; passing a height alone
    // checks nothing.
    if (expected_width > 0 && (width != expected_width || height != expected_height)) return nullptr;
    // The size comes from the file, so it is checked before anything is allocated for it.
    if (!allowed_size(width, height)) return nullptr;
    // Any kind but 1 is read as opaque.
    const int16_t kind = stored_kind == 1 ? LAYER_KIND_ALPHA : LAYER_KIND_OPAQUE;

    // The record is filled by hand instead of through create, because the blocks read from the
    // file become its planes directly.
    layer_bitmap* bitmap = new_record();
    if (!bitmap) return nullptr;
    bitmap->kind = kind;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->thumb_width = LAYER_THUMB_WIDTH;
    bitmap->thumb_height = LAYER_THUMB_HEIGHT;
    // The block is stored in the record before it is checked, so a picture of the wrong size or
    // depth is still released by layer_bitmap_free below.
    bool ok = (bitmap->image = dib_block_read(file)) != nullptr && is_picture(bitmap->image, width, height, 24);
    RECT stored{0, 0, width, height};
    // The chain of && keeps the reads in the order of the stored record and stops at the first
    // failure.
    if (ok && kind == LAYER_KIND_ALPHA) {
        ok = (bitmap->alpha = dib_block_read(file)) != nullptr && is_picture(bitmap->alpha, width, height, 8) &&
             io_read_le32s(file, &stored.left) && io_read_le32s(file, &stored.top) &&
             io_read_le32s(file, &stored.right) && io_read_le32s(file, &stored.bottom);
    }
    uint16_t end = 0;
    ok = ok && io_read_le16(file, &end) && end == LAYER_RECORD_END;
    if (!ok) {
        layer_bitmap_free(bitmap);
        return nullptr;
    }
    // layer_bitmap_exact_box below reads through alpha_bits, which are set only here.
    layer_bitmap_bind(bitmap);
    bitmap->painted_box = stored;
    if (kind == LAYER_KIND_ALPHA) {
        // The stored box is kept as it stands when it is a box of this bitmap that holds every
        // painted pixel; a box that lies is widened to the pixels, so nothing painted hides.
        RECT exact;
        const bool painted = layer_bitmap_exact_box(bitmap, &exact) != 0;
        RECT joined = stored;
        // In a 40 x 20 bitmap a stored {-5, 0, 50, 30} is cut to {0, 0, 40, 20}; a reversed box
        // becomes empty and leaves the result to the painted pixels.
        if (!box_within(stored, width, height)) {
            RECT bounds{0, 0, width, height};
            rect_intersect_into(&joined, &bounds);
        }
        // With a stored {10, 10, 20, 20} and a single painted pixel at (25, 12), the exact box is
        // {25, 12, 26, 13} and the joined one {10, 10, 26, 20}.
        if (painted) rect_union_into(&joined, &exact);
        bitmap->painted_box = joined;
    }
    layer_bitmap_update_thumbnail(bitmap);
    // The thumbnail size is a positive constant here, so a missing thumbnail means it could not be
    // allocated.
    if (!bitmap->thumbnail) {
        layer_bitmap_free(bitmap);
        return nullptr;
    }
    return bitmap;
}

// The order of the fields must match layer_bitmap_read. The thumbnail and its size are not stored;
// reading rebuilds it at the standard size.
int layer_bitmap_write(const layer_bitmap* bitmap, FILE* file) {
    if (!bitmap || !file || !bitmap->image) return 0;
    // The stored kind follows the presence of the alpha plane, not the kind field, so it agrees
    // with the blocks that come after it.
    const bool with_alpha = bitmap->alpha != nullptr;
    bool ok = io_write_le16(file, with_alpha ? 1 : 0) && io_write_le32(file, static_cast<uint32_t>(bitmap->width)) &&
              io_write_le32(file, static_cast<uint32_t>(bitmap->height)) && dib_block_write(bitmap->image, file) > 0;
    if (ok && with_alpha) {
        const RECT& box = bitmap->painted_box;
        ok = dib_block_write(bitmap->alpha, file) > 0 && io_write_le32(file, static_cast<uint32_t>(box.left)) &&
             io_write_le32(file, static_cast<uint32_t>(box.top)) &&
             io_write_le32(file, static_cast<uint32_t>(box.right)) &&
             io_write_le32(file, static_cast<uint32_t>(box.bottom));
    }
    // The end mark is written only after everything before it succeeded. A failure returns 0 and
    // leaves the bytes already written in the file.
    return ok && io_write_le16(file, LAYER_RECORD_END) ? 1 : 0;
}

// ---- derived data ---------------------------------------------------------------------------

void layer_bitmap_bind(layer_bitmap* bitmap) {
    // Has to run again whenever the image, alpha or thumbnail pointer changes, since the pixel
    // code uses the cached bit pointers and not the planes' own.
    if (!bitmap) return;
    layer_guard_rebind(bitmap);
    bitmap->image_bits = bitmap->image ? dib_bits(bitmap->image) : nullptr;
    bitmap->alpha_bits = bitmap->alpha ? dib_bits(bitmap->alpha) : nullptr;
    bitmap->thumbnail_bits = bitmap->thumbnail ? dib_bits(bitmap->thumbnail) : nullptr;
    bitmap->scale_x = 1.0f;
    bitmap->scale_y = 1.0f;
    // Both scales stay 1 when either thumbnail size is 0, which avoids dividing by it. An 800 x
    // 600 layer with a 40 x 24 thumbnail gets scales of 20 and 25.
    if (bitmap->thumb_width != 0 && bitmap->thumb_height != 0) {
        bitmap->scale_x = static_cast<float>(bitmap->width) / static_cast<float>(bitmap->thumb_width);
        bitmap->scale_y = static_cast<float>(bitmap->height) / static_cast<float>(bitmap->thumb_height);
    }
}

void layer_bitmap_note_written_all(layer_bitmap* bitmap) {
    if (bitmap) layer_bitmap_note_written(bitmap, 0, 0, bitmap->width, bitmap->height);
}

void layer_bitmap_update_thumbnail(layer_bitmap* bitmap) {
    // Writers renew the whole thumbnail after changing pixels in bulk.
    layer_bitmap_note_written_all(bitmap);
    // The write has already been noted at this point, so a bitmap without a thumbnail still
    // reports its changed pixels.
    if (!bitmap || bitmap->thumb_width <= 0 || bitmap->thumb_height <= 0) return;
    // The thumbnail is allocated on first use, and binding again gives it its thumbnail_bits. If
    // memory runs out it stays null, which create and layer_bitmap_read test for.
    if (!bitmap->thumbnail) {
        bitmap->thumbnail = dib_create(bitmap->thumb_width, bitmap->thumb_height, true, RGB(255, 255, 255));
        layer_bitmap_bind(bitmap);
        if (!bitmap->thumbnail) return;
    }
    // Each thumbnail pixel takes one layer pixel, without averaging. The position is a running sum
    // cut to an integer: at a scale of 2.5 the sums 0, 2.5, 5 and 7.5 pick pixels 0, 2, 5 and 7. A
    // scale below 1 repeats pixels.
    float row_sum = 0.0f;
    for (LONG i = 0; i < bitmap->thumb_height; i++, row_sum += bitmap->scale_y) {
        const LONG sy = static_cast<LONG>(row_sum);
        float column_sum = 0.0f;
        for (LONG j = 0; j < bitmap->thumb_width; j++, column_sum += bitmap->scale_x) {
            const LONG sx = static_cast<LONG>(column_sum);
            BYTE r = 0, g = 0, b = 0, a = 255; // outside the image: black
            if (const BYTE* p = dib_pixel_ptr_in(bitmap->image, bitmap->image_bits, sx, sy)) {
                b = p[0];
                g = p[1];
                r = p[2];
                if (bitmap->alpha) a = *dib_pixel_ptr_in(bitmap->alpha, bitmap->alpha_bits, sx, sy);
            }
            thumb_compose(bitmap, dib_pixel_ptr_in(bitmap->thumbnail, bitmap->thumbnail_bits, j, i), j, i, r, g, b, a);
        }
    }
}

void layer_bitmap_thumb_set_rgba(layer_bitmap* bitmap, LONG x, LONG y, const BYTE* rgba) {
    // Writers call this for the pixels they changed.
    if (bitmap) layer_bitmap_note_written(bitmap, x, y, x + 1, y + 1);
    if (!bitmap || !bitmap->thumbnail || !rgba) return;
    const LONG step_x = static_cast<LONG>(bitmap->scale_x), step_y = static_cast<LONG>(bitmap->scale_y);
    // With a scale of 20, x = 60 falls on a sample and updates thumbnail column 3, while x = 61
    // changes nothing. The tests for a step above 1 also keep the remainder from dividing by 0
    // when the layer is smaller than its thumbnail.
    if ((step_x > 1 && x % step_x != 0) || (step_y > 1 && y % step_y != 0)) return;
    const LONG tx = static_cast<LONG>(static_cast<float>(x) / bitmap->scale_x);
    const LONG ty = static_cast<LONG>(static_cast<float>(y) / bitmap->scale_y);
    BYTE* p = dib_pixel_ptr_in(bitmap->thumbnail, bitmap->thumbnail_bits, tx, ty);
    if (p) thumb_compose(bitmap, p, tx, ty, rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Reads the colour back from the layer, so it must be called after the pixel has been written.
// Outside the bitmap it does nothing.
void layer_bitmap_thumb_set_pixel(layer_bitmap* bitmap, LONG x, LONG y) {
    BYTE rgba[4];
    if (layer_bitmap_get_pixel(bitmap, x, y, rgba)) layer_bitmap_thumb_set_rgba(bitmap, x, y, rgba);
}

// ---- geometry and painted box ---------------------------------------------------------------

void layer_bitmap_bounds(RECT* out, const layer_bitmap* bitmap) {
    if (!out) return;
    *out = bitmap ? RECT{0, 0, bitmap->width, bitmap->height} : RECT{0, 0, 0, 0};
}

// A null bitmap has empty bounds, so the rect is emptied.
void layer_bitmap_clip_rect(const layer_bitmap* bitmap, RECT* rect) {
    if (!rect) return;
    RECT bounds;
    layer_bitmap_bounds(&bounds, bitmap);
    rect_intersect_into(rect, &bounds);
}

int64_t layer_bitmap_pixel_count(const layer_bitmap* bitmap) {
    // Widening before the multiplication keeps a large picture's count from overflowing 32 bits.
    return bitmap && bitmap->image ? int64_t(dib_width(bitmap->image)) * dib_height(bitmap->image) : 0;
}

bool layer_bitmap_contains(const layer_bitmap* bitmap, LONG x, LONG y) {
    return bitmap && x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height;
}

dib* layer_bitmap_image(const layer_bitmap* bitmap) { return bitmap ? bitmap->image : nullptr; }

void layer_bitmap_painted_box(const layer_bitmap* bitmap, RECT* out) {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (!bitmap) return;
    *out = bitmap->painted_box;
    // Callers get a box cut to the bitmap, whatever the field holds.
    layer_bitmap_clip_rect(bitmap, out);
}

int layer_bitmap_clip_to_painted_box(RECT* rect, const layer_bitmap* bitmap, bool grow) {
    if (!rect) return 0;
    // Growing comes before the cut, so the extra pixel cannot reach past the painted box: {5, 5,
    // 6, 6} grows to {4, 4, 7, 7} and, against a box of {0, 0, 6, 6}, ends as {4, 4, 6, 6}.
    if (grow) *rect = RECT{rect->left - 1, rect->top - 1, rect->right + 1, rect->bottom + 1};
    RECT box;
    layer_bitmap_painted_box(bitmap, &box);
    return rect_intersect_into(rect, &box) ? 1 : 0;
}

void layer_bitmap_extend_box_point(layer_bitmap* bitmap, LONG x, LONG y) {
    // The write is noted before the kind is tested, because opaque layers change too although
    // their box stays the whole bitmap.
    if (bitmap) layer_bitmap_note_written(bitmap, x, y, x + 1, y + 1);
    if (!bitmap || bitmap->kind != LAYER_KIND_ALPHA || !layer_bitmap_contains(bitmap, x, y)) return;
    RECT pixel{x, y, x + 1, y + 1};
    rect_union_into(&bitmap->painted_box, &pixel);
}

void layer_bitmap_extend_box(layer_bitmap* bitmap, const RECT* rect) {
    if (bitmap && rect) layer_bitmap_note_written(bitmap, rect->left, rect->top, rect->right, rect->bottom);
    if (!bitmap || bitmap->kind != LAYER_KIND_ALPHA || !rect) return;
    RECT added = *rect;
    // A rect wholly outside the bitmap becomes empty here, and the union then adds nothing.
    layer_bitmap_clip_rect(bitmap, &added);
    rect_union_into(&bitmap->painted_box, &added);
    layer_bitmap_clip_rect(bitmap, &bitmap->painted_box);
}

// Replaces the box instead of growing it, so the caller must know that no painted pixel lies
// outside the rect. A rect that is empty after clipping leaves the old box in place.
void layer_bitmap_set_box(layer_bitmap* bitmap, const RECT* rect) {
    if (bitmap && rect) layer_bitmap_note_written(bitmap, rect->left, rect->top, rect->right, rect->bottom);
    if (!bitmap || bitmap->kind != LAYER_KIND_ALPHA || !rect) return;
    RECT clipped = *rect;
    layer_bitmap_clip_rect(bitmap, &clipped);
    if (!rect_is_empty(&clipped)) bitmap->painted_box = clipped;
}

namespace {

// Whether the 8 bytes at p are all 0.
bool zero_word(const BYTE* p) {
    // Copying the bytes lets the word be read at any address, since the scan starts at arbitrary
    // columns.
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word == 0;
}

} // namespace

int layer_bitmap_exact_box(const layer_bitmap* bitmap, RECT* out) {
    // An opaque bitmap has no alpha plane and also gives 0, so that result does not by itself mean
    // an empty layer.
    if (!bitmap || !bitmap->alpha || !out) return 0;
    const size_t stride = dib_row_stride(bitmap->alpha);
    const LONG w = bitmap->width, h = bitmap->height;
    // The plane is stored bottom row first, so row 0 from the top is the last one in memory.
    auto row = [&](LONG y) { return bitmap->alpha_bits + size_t(h - 1 - y) * stride; };
    // Row by row in memory order: the first and last painted byte of each row, whole 8-byte
    // words of transparency skipped at once.
    LONG top = -1, bottom = -1, left = w, right = -1;
    for (LONG y = 0; y < h; y++) {
        const BYTE* p = row(y);
        LONG first = 0;
        while (first + 8 <= w && zero_word(p + first)) first += 8;
        while (first < w && !p[first]) first++;
        if (first == w) continue;
        // The scan from the right needs no lower limit, because the byte at first is known to be
        // non-zero. In a row of 20 painted from 3 to 9, last goes from 19 to 11 in one word, stops
        // there because bytes 4 to 11 hold paint, and then steps down to 9.
        LONG last = w - 1;
        while (last >= first + 8 && zero_word(p + last - 7)) last -= 8;
        while (!p[last]) last--;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return 0;
    *out = RECT{left, top, right + 1, bottom + 1};
    return 1;
}

void layer_bitmap_compute_painted_box(layer_bitmap* bitmap) {
    if (!bitmap) return;
    // Writers recompute the box after changing pixels in bulk.
    layer_bitmap_note_written_all(bitmap);
    // The whole bitmap is the starting value and the final one for an opaque layer; an alpha layer
    // with painted pixels has it narrowed below.
    bitmap->painted_box = RECT{0, 0, bitmap->width, bitmap->height};
    if (bitmap->kind != LAYER_KIND_ALPHA) return;
    RECT exact;
    // Nothing painted: the box stays the whole bitmap.
    if (layer_bitmap_exact_box(bitmap, &exact)) layer_bitmap_set_box(bitmap, &exact);
}

// Gives null when a rectangular selection covers the whole painted box and so leaves out no
// painted pixel. With a box of {10, 10, 50, 50}, {0, 0, 60, 60} gives null and {20, 0, 60, 60}
// comes back unchanged. Other kinds of region are returned without being tested. The result is the
// caller's own pointer or null, so there is nothing new to free.
const rgn* layer_bitmap_effective_selection(const layer_bitmap* bitmap, const rgn* selection) {
    if (!selection || !bitmap || selection->kind != RGN_KIND_RECT) return selection;
    RECT box, area;
    layer_bitmap_painted_box(bitmap, &box);
    rgn_get_rect(selection, &area);
    const bool covers = area.left <= box.left && area.top <= box.top && area.right >= box.right &&
                        area.bottom >= box.bottom;
    return covers ? nullptr : selection;
}

// The stricter test, against the whole bitmap: a selection that covers the painted box but not the
// empty pixels around it is kept, so it still limits work that can paint there.
const rgn* layer_bitmap_effective_selection_full(const layer_bitmap* bitmap, const rgn* selection) {
    if (!selection || !bitmap || selection->kind != RGN_KIND_RECT) return selection;
    RECT area;
    rgn_get_rect(selection, &area);
    const bool covers = area.left <= 0 && area.top <= 0 && area.right >= bitmap->width && area.bottom >= bitmap->height;
    return covers ? nullptr : selection;
}

// ---- single pixels --------------------------------------------------------------------------

int layer_bitmap_get_pixel(const layer_bitmap* bitmap, LONG x, LONG y, BYTE* rgba) {
    if (!bitmap || !rgba || !layer_bitmap_contains(bitmap, x, y)) return 0;
    const BYTE* p = dib_pixel_ptr_in(bitmap->image, bitmap->image_bits, x, y);
    if (!p) return 0;
    // The rows hold B, G, R; callers get R, G, B and then alpha, which is 255 for a layer without
    // an alpha plane.
    rgba[0] = p[2];
    rgba[1] = p[1];
    rgba[2] = p[0];
    rgba[3] = bitmap->alpha ? *dib_pixel_ptr_in(bitmap->alpha, bitmap->alpha_bits, x, y) : 255;
    return 1;
}

DWORD layer_bitmap_get_argb(const layer_bitmap* bitmap, LONG x, LONG y) {
    BYTE rgba[4];
    // A pixel outside reads as opaque black, which the caller cannot tell from a real black pixel.
    if (!layer_bitmap_get_pixel(bitmap, x, y, rgba)) return 0xFF000000u;
    // Red is in the lowest byte, as in a COLORREF, with alpha on top: R 0x11, G 0x22, B 0x33 and
    // alpha 0x44 give 0x44332211.
    return DWORD(rgba[0]) | DWORD(rgba[1]) << 8 | DWORD(rgba[2]) << 16 | DWORD(rgba[3]) << 24;
}

float layer_bitmap_pixel_opacity(const layer_bitmap* bitmap, LONG x, LONG y) {
    BYTE rgba[4];
    // Outside the bitmap the opacity is 0, even for an opaque layer.
    if (!layer_bitmap_get_pixel(bitmap, x, y, rgba)) return 0.0f;
    return bitmap->alpha ? opacity_of(rgba[3]) : 1.0f;
}

// ---- areas ----------------------------------------------------------------------------------

int layer_bitmap_clear(layer_bitmap* bitmap, BYTE r, BYTE g, BYTE b) {
    if (!bitmap || !bitmap->image) return 0;
    layer_bitmap_note_written_all(bitmap);
    // The given colour is used only for an opaque layer; one with alpha becomes white and fully
    // transparent whatever colour is passed.
    if (bitmap->kind == LAYER_KIND_ALPHA && bitmap->alpha) {
        dib_fill(bitmap->image, RGB(255, 255, 255), nullptr);
        dib_fill(bitmap->alpha, 0, nullptr);
        // Emptied directly, since layer_bitmap_set_box ignores an empty rect and
        // layer_bitmap_compute_painted_box would give the whole bitmap when nothing is painted.
        bitmap->painted_box = RECT{0, 0, 0, 0};
    } else {
        dib_fill(bitmap->image, RGB(r, g, b), nullptr);
    }
    layer_bitmap_update_thumbnail(bitmap);
    return 1;
}
