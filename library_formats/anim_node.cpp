// Animation nodes, animation lists and the ".pam" record.
#include "library_formats/anim_node.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/dib_block.h"
#include "image/dib_composite.h"
#include "image/dib_error.h"
#include "image/dib_geometry.h"
#include "platform/system/win_file.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The smallest a stored frame can be: two bitmap blocks of at least ten bytes each. A frame
// count is checked against this before the frame arrays are allocated.
constexpr size_t min_frame_bytes = 20;
// Slightly below pi, which makes the quotient in anim_node_rotate a touch larger before it is cut
// to whole degrees.
constexpr float pi_single = 3.1415925f;

template <typename T> T* alloc_array(LONG count) {
    // A count below 1 gives null, which callers handle like a failed allocation.
    if (count < 1) return nullptr;
    return static_cast<T*>(mem_alloc_counted(sizeof(T) * static_cast<size_t>(count)));
}

anim_node* new_node() {
    void* block = mem_alloc_counted(sizeof(anim_node));
    // Constructed in place so that the members get their defaults; the memory must go back through
    // mem_free_counted, not delete.
    return block ? new (block) anim_node{} : nullptr;
}

// The count must be the one the array was allocated with, as the loop visits that many slots.
void free_frames(dib** frames, LONG count) {
    if (!frames) return;
    for (LONG i = 0; i < count; i++) dib_free(frames[i]);
    mem_free_counted(frames);
}

void free_shape_array(dib_strip** shapes, LONG count) {
    if (!shapes) return;
    for (LONG i = 0; i < count; i++) dib_strip_free(shapes[i]);
    mem_free_counted(shapes);
}

// Validity is tested first, so the depth is not read from a bad picture.
bool is_picture(const dib* d, int bits) { return dib_is_valid(d) && dib_bits_per_pixel(d) == bits; }

bool same_size(const dib* a, const dib* b) { return dib_width(a) == dib_width(b) && dib_height(a) == dib_height(b); }

// Deep copies of `count` frames; null when one cannot be made (nothing is kept).
dib** clone_frames(dib* const* frames, LONG count) {
    dib** copy = alloc_array<dib*>(count);
    if (!copy) return nullptr;
    for (LONG i = 0; i < count; i++) {
        // A null source frame is skipped and does not count as a failed copy.
        if (frames[i] && !(copy[i] = dib_clone(frames[i]))) {
            free_frames(copy, count);
            return nullptr;
        }
    }
    return copy;
}

dib_strip** clone_shapes(dib_strip* const* shapes, LONG count) {
    dib_strip** copy = alloc_array<dib_strip*>(count);
    if (!copy) return nullptr;
    for (LONG i = 0; i < count; i++) {
        if (shapes[i] && !(copy[i] = dib_strip_clone(shapes[i]))) {
            free_shape_array(copy, count);
            return nullptr;
        }
    }
    return copy;
}

// Keeps the centre of a node whose size changes to that of its new frame 0.
void keep_centre(anim_node* node, LONG old_width, LONG old_height) {
    const LONG w = node->images && node->images[0] ? dib_width(node->images[0]) : node->width;
    const LONG h = node->images && node->images[0] ? dib_height(node->images[0]) : node->height;
    // Moves the corner by half the old size minus half the new one. A node at x = 50 and 100 wide
    // that becomes 60 wide moves to 50 + 50 - 30 = 70, and its centre stays at 100. Halves are
    // whole numbers, so an odd size can shift the centre by a pixel.
    node->x = node->x + old_width / 2 - w / 2;
    node->y = node->y + old_height / 2 - h / 2;
    node->width = w;
    node->height = h;
}

// Applies a consuming picture operation to every image and mask.
template <typename Op> void each_frame(anim_node* node, Op op) {
    if (!node || !node->images || !node->masks) return;
    for (LONG i = 0; i < node->frame_count; i++) {
        // The operation consumes its input and returns the replacement, so a pointer to the old
        // frame must not be kept across this call.
        if (node->images[i]) node->images[i] = op(node->images[i]);
        if (node->masks[i]) node->masks[i] = op(node->masks[i]);
    }
}

// A picture of the given depth and size for writing: the frame's own when it fits, else a
// resampled copy, else a plain fill. The result is the caller's to free when *owned is set.
const dib* frame_for_writing(const dib* picture, int bits, LONG width, LONG height, COLORREF fill, bool* owned) {
    *owned = false;
    // The frame itself is returned here and still belongs to the node, which is why owned stays
    // false.
    if (is_picture(picture, bits) && dib_width(picture) == width && dib_height(picture) == height) return picture;
    *owned = true;
    dib* stand_in = dib_create(width, height, bits == 24, fill);
    // A picture of the right depth but another size is stretched over the fill; a missing one or
    // one of the wrong depth leaves the plain fill.
    if (stand_in && is_picture(picture, bits))
        dib_blit(stand_in, 0, 0, width, height, picture, 0, 0, dib_width(picture), dib_height(picture), true);
    return stand_in;
}

anim_node* refuse(anim_node* node, const char* why) {
    // Frees the half-built node, if there is one, and returns null, so a reader can clean up,
    // report and leave in one statement.
    anim_node_free(node);
    dib_set_error(why);
    return nullptr;
}

} // namespace

bool anim_frames_fit(LONG width, LONG height, LONG frames) {
    if (width < 1 || height < 1 || frames < 1) return false;
    // One frame costs a 24-bit image plus an 8-bit mask: at 100 x 100 that is (300 + 100) * 100 =
    // 40000 bytes.
    const size_t per_frame = (dib_stride_for(width, 24) + dib_stride_for(width, 8)) * size_t(height);
    // Dividing the limit instead of multiplying by the frame count keeps a large count from
    // overflowing the product.
    return per_frame <= DIB_MAX_PIXEL_BYTES / size_t(frames);
}

// ---- records --------------------------------------------------------------------------------

anim_node* anim_read_pam(FILE* file) {
    dib_set_error("");
    if (!file) return nullptr;
    // The header is eight 32-bit values in this order: delay, tick, frame count, current frame, x,
    // y, width, height. anim_write_pam fills the same order, so the two must change together.
    int32_t field[8];
    for (int32_t& f : field)
        if (!io_read_le32s(file, &f)) return refuse(nullptr, "the animation record is cut short");
    const LONG frames = field[2];
    if (frames <= 0 || frames > ANIM_MAX_FRAMES) return refuse(nullptr, "the animation's frame count is out of range");
    if (!dib_size_allowed(field[6], field[7], 24)) return refuse(nullptr, "the animation's size is out of range");
    if (!anim_frames_fit(field[6], field[7], frames)) return refuse(nullptr, "the animation is too large");
    // With 1999 bytes left, 1999 / 20 = 99, so a header claiming 100 frames is refused before
    // memory is taken for them.
    if (static_cast<size_t>(frames) > io_bytes_left(file) / min_frame_bytes)
        return refuse(nullptr, "the animation record is cut short");
    if (field[4] < -ANIM_MAX_POSITION || field[4] > ANIM_MAX_POSITION || field[5] < -ANIM_MAX_POSITION ||
        field[5] > ANIM_MAX_POSITION)
        return refuse(nullptr, "the animation's position is out of range");

    anim_node* node = new_node();
    if (!node) return refuse(nullptr, "out of memory");
    // Bad timing and a bad current frame are repaired instead of refused: a delay below 1 becomes
    // 1, and a tick outside 0 to delay - 1 restarts at 0, so delay 5 with tick 7 is read as tick
    // 0.
    node->delay = field[0] < 1 ? 1 : field[0];
    node->tick = field[1] >= 0 && field[1] < node->delay ? field[1] : 0;
    // Set before the arrays are filled, because anim_node_free uses it to find the frames when a
    // later step is refused.
    node->frame_count = frames;
    node->current_frame = field[3] >= 0 && field[3] < frames ? field[3] : 0;
    node->x = field[4];
    node->y = field[5];
    node->width = field[6];
    node->height = field[7];
    node->images = alloc_array<dib*>(frames);
    node->masks = alloc_array<dib*>(frames);
    if (!node->images || !node->masks) return refuse(node, "out of memory");
    for (LONG i = 0; i < frames; i++) {
        // Image and mask blocks alternate, one pair per frame.
        node->images[i] = dib_block_read(file);
        if (!node->images[i]) return refuse(node, "an animation frame cannot be read");
        node->masks[i] = dib_block_read(file);
        if (!node->masks[i]) return refuse(node, "an animation mask cannot be read");
        // Later code relies on these depths; the hit test, for one, reads the mask as one byte per
        // pixel.
        if (!is_picture(node->images[i], 24) || !is_picture(node->masks[i], 8))
            return refuse(node, "an animation frame is not a colour picture with a grey mask");
        // The node's invariant: its images and masks share the node's width and height, so one
        // rectangle describes whichever frame is current.
        if (dib_width(node->images[i]) != node->width || dib_height(node->images[i]) != node->height ||
            !same_size(node->images[i], node->masks[i]))
            return refuse(node, "an animation frame or mask differs from the animation's size");
    }
    // The shown flag is not part of the record, so a node read from a file starts visible. Its
    // shapes are not stored either and must be built separately.
    node->shown = 1;
    return node;
}

int anim_write_pam(FILE* file, const anim_node* node) {
    if (!file || !node || node->frame_count < 1 || !node->images || !node->masks) return 0;
    // Each field as the reader will take it back.
    LONG width = node->width, height = node->height;
    // A size the reader would refuse is replaced by that of frame 0, or by 1 x 1 when frame 0 is
    // no 24-bit picture.
    if (!dib_size_allowed(width, height, 24)) {
        width = is_picture(node->images[0], 24) ? dib_width(node->images[0]) : 1;
        height = is_picture(node->images[0], 24) ? dib_height(node->images[0]) : 1;
    }
    // Clamped to the range anim_read_pam accepts, so a far-off position does not make the record
    // unreadable.
    auto clamp_position = [](LONG v) {
        return v < -ANIM_MAX_POSITION ? -ANIM_MAX_POSITION : v > ANIM_MAX_POSITION ? ANIM_MAX_POSITION : v;
    };
    const LONG delay = node->delay < 1 ? 1 : node->delay;
    const int32_t field[8] = {delay,
                              node->tick >= 0 && node->tick < delay ? node->tick : 0,
                              node->frame_count,
                              node->current_frame >= 0 && node->current_frame < node->frame_count ? node->current_frame
                                                                                                  : 0,
                              clamp_position(node->x),
                              clamp_position(node->y),
                              width,
                              height};
    for (int32_t f : field)
        if (!io_write_le32(file, static_cast<uint32_t>(f))) return 0;
    for (LONG i = 0; i < node->frame_count; i++) {
        bool image_owned = false, mask_owned = false;
        const dib* image = frame_for_writing(node->images[i], 24, width, height, RGB(255, 255, 255), &image_owned);
        const dib* mask = frame_for_writing(node->masks[i], 8, width, height, 255, &mask_owned);
        const bool ok = image && mask && dib_block_write(image, file) > 0 && dib_block_write(mask, file) > 0;
        if (image_owned) dib_free(const_cast<dib*>(image));
        if (mask_owned) dib_free(const_cast<dib*>(mask));
        // A failure can leave part of a record in the stream; the caller has to discard it.
        if (!ok) return 0;
    }
    return 1;
}

anim_node* anim_read_pam_file(const char* path) {
    dib_set_error("");
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return refuse(nullptr, "the animation file cannot be opened");
    anim_node* node = anim_read_pam(file);
    // The file must end exactly where the record does. The check is here and not in anim_read_pam,
    // which leaves whatever follows in the stream to its caller.
    if (node && std::fgetc(file) != EOF) node = refuse(node, "bytes follow the animation record");
    std::fclose(file);
    return node;
}

int anim_write_pam_file(const char* path, const anim_node* node) {
    if (!path || !node) return 0;
    // Clears a read-only attribute on an existing file, which could otherwise block replacing it.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    replacing_file out;
    FILE* file = out.open(path);
    if (!file || !anim_write_pam(file, node)) return 0;
    // commit() is reached only once the whole record has been written.
    return out.commit() ? 1 : 0;
}

anim_node* anim_node_clone(const anim_node* source) {
    if (!source || source->frame_count < 1 || !source->images || !source->masks) return nullptr;
    anim_node* copy = new_node();
    if (!copy) return nullptr;
    *copy = *source;
    // The struct copy above also took the source's pointers. The list link and the three arrays
    // are replaced before the failure path can run, because anim_node_free on the copy would
    // otherwise free the source's frames.
    copy->next = nullptr;
    copy->shapes = nullptr;
    copy->images = clone_frames(source->images, source->frame_count);
    copy->masks = copy->images ? clone_frames(source->masks, source->frame_count) : nullptr;
    if (copy->masks && source->shapes) copy->shapes = clone_shapes(source->shapes, source->frame_count);
    if (!copy->images || !copy->masks || (source->shapes && !copy->shapes)) {
        anim_node_free(copy);
        return nullptr;
    }
    // A clone is visible even when its source is hidden.
    copy->shown = 1;
    return copy;
}

void anim_node_free(anim_node* node) {
    if (!node) return;
    // frame_count must match the length of the three arrays here. The next link is not followed:
    // take a node out of its list first, or the rest of the list is lost.
    free_frames(node->images, node->frame_count);
    free_frames(node->masks, node->frame_count);
    free_shape_array(node->shapes, node->frame_count);
    mem_free_counted(node);
}

void anim_build_shapes(anim_node* node) {
    if (!node || !node->masks) return;
    // The old shapes go first, so if the new array cannot be allocated the node has none, and
    // drawing falls back to the masks.
    anim_free_shapes(node);
    node->shapes = alloc_array<dib_strip*>(node->frame_count);
    if (!node->shapes) return;
    for (LONG i = 0; i < node->frame_count; i++)
        node->shapes[i] = node->masks[i] ? dib_strip_build(node->masks[i], 1) : nullptr;
}

void anim_free_shapes(anim_node* node) {
    if (!node) return;
    free_shape_array(node->shapes, node->frame_count);
    node->shapes = nullptr;
}

void anim_node_trim(anim_node* node) {
    if (!node || !node->images || !node->masks) return;
    // The covered boxes come from the shapes, so they are built here when the node has none.
    if (!node->shapes) anim_build_shapes(node);
    if (!node->shapes) return;
    // The box starts inside out and grows with each covered frame. If no mask covers a pixel, a
    // node 100 wide gives w = 0 - 100, and the test below leaves it untouched.
    LONG left = node->width, top = node->height, right = 0, bottom = 0;
    for (LONG i = 0; i < node->frame_count; i++) {
        const dib_strip* s = node->shapes[i];
        if (!s || s->total == 0) continue;
        // The strip's box is inclusive.
        left = std::min(left, s->box_left + s->x_offset);
        top = std::min(top, s->box_top + s->y_offset);
        right = std::max(right, s->box_right + 1 + s->x_offset);
        bottom = std::max(bottom, s->box_bottom + 1 + s->y_offset);
    }
    // In a 100 x 80 node whose masks cover columns 10 to 59 and rows 20 to 49, the box runs from
    // 10 to 60 and from 20 to 50. The frames become 50 x 30 and the node moves by (10, 20), so the
    // pixels stay in place.
    const LONG w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0 || (w == node->width && h == node->height)) return;
    // The same box is cut from every frame, as frames cropped one by one would end up with
    // different sizes.
    each_frame(node, [&](dib* d) { return dib_crop(d, left, top, w, h); });
    node->x += left;
    node->y += top;
    node->width = w;
    node->height = h;
    // These shapes describe the uncropped frames. They are not rebuilt here; a caller that wants
    // them calls anim_build_shapes afterwards.
    anim_free_shapes(node);
}

void anim_node_rect(const anim_node* node, RECT* out) {
    if (!out) return;
    *out = node ? RECT{node->x, node->y, node->x + node->width, node->y + node->height} : RECT{0, 0, 0, 0};
}

void anim_node_draw(const anim_node* node, dib* target, const RECT* clip) {
    if (!node || !target || !node->shown || !node->images || !node->masks) return;
    const LONG f = node->current_frame;
    // An out-of-range current frame draws nothing, and the arrays are not indexed with it.
    if (f < 0 || f >= node->frame_count) return;
    const dib* image = node->images[f];
    const dib* mask = node->masks[f];
    if (!image || !mask) return;
    RECT rect;
    anim_node_rect(node, &rect);
    // Right and bottom edges are exclusive, so a node that merely touches the clip rect is
    // skipped.
    if (clip &&
        (rect.right <= clip->left || rect.left >= clip->right || rect.bottom <= clip->top || rect.top >= clip->bottom))
        return;
    // The shape was built from the mask and stands in for it here. It must therefore match the
    // current masks, which is why the transforms below drop the shapes.
    if (node->shapes && node->shapes[f]) {
        dib_strip_draw(image, target, node->x, node->y, node->shapes[f], 0, clip);
        return;
    }
    // Without a shape: the image through its mask.
    dib_masked_job job{};
    job.destination = target;
    job.x = node->x;
    job.y = node->y;
    job.source = image;
    job.mask = mask;
    // The smaller of the two sizes keeps the job inside both pictures.
    job.width = std::min(dib_width(image), dib_width(mask));
    job.height = std::min(dib_height(image), dib_height(mask));
    if (clip) {
        // The clip rect narrows the rectangle; the source and mask positions follow its corner.
        const LONG left = std::max(LONG(job.x), clip->left), top = std::max(LONG(job.y), clip->top);
        const LONG right = std::min(LONG(job.x + job.width), clip->right);
        const LONG bottom = std::min(LONG(job.y + job.height), clip->bottom);
        if (right <= left || bottom <= top) return;
        // Taken before job.x and job.y are overwritten. For a node at x = 10, 50 wide, and a clip
        // rect starting at 30, reading starts at column 20, and 60 - 30 = 30 columns are drawn at
        // x = 30.
        job.source_x = job.mask_x = left - job.x;
        job.source_y = job.mask_y = top - job.y;
        job.x = left;
        job.y = top;
        job.width = right - left;
        job.height = bottom - top;
    }
    dib_composite_masked(job);
}

// ---- transforms -----------------------------------------------------------------------------

void anim_node_rotate(anim_node* node, float radians) {
    if (!node || !node->images || !node->masks) return;
    // The angle is cut towards zero to whole degrees, so 45.9 turns by 45 and less than one degree
    // does not turn at all.
    const float degrees = static_cast<float>(static_cast<int>(radians * 180.0f / pi_single));
    const LONG old_w = node->width, old_h = node->height;
    each_frame(node, [&](dib* d) { return dib_rotate(d, degrees, 0); });
    // Turned pictures are cropped to the largest mask extent found in the frames. One common size
    // keeps the frames equal; when the masks hold no content, the crop is skipped.
    int max_w = 0, max_h = 0;
    for (LONG i = 0; i < node->frame_count; i++) {
        int w = 0, h = 0;
        if (node->masks[i] && dib_content_extent(node->masks[i], &w, &h)) {
            max_w = std::max(max_w, w);
            max_h = std::max(max_h, h);
        }
    }
    if (max_w > 0 && max_h > 0) each_frame(node, [&](dib* d) { return dib_crop_center(d, max_w, max_h); });
    anim_free_shapes(node);
    // Needs the size from before the turn, saved above, and the new frame 0.
    keep_centre(node, old_w, old_h);
}

void anim_node_resize(anim_node* node, LONG width, LONG height) {
    if (!node || width < 1 || height < 1) return;
    const LONG old_w = node->width, old_h = node->height;
    each_frame(node, [&](dib* d) { return dib_resize(d, width, height); });
    // The shapes were cut for the old size and would draw the wrong pixels.
    anim_free_shapes(node);
    keep_centre(node, old_w, old_h);
}

void anim_node_flip(anim_node* node) {
    // Flipping changes neither size nor position, so the centre needs no correction.
    each_frame(node, [](dib* d) { return dib_flip(d); });
    anim_free_shapes(node);
}

void anim_node_mirror(anim_node* node) {
    each_frame(node, [](dib* d) { return dib_mirror(d); });
    anim_free_shapes(node);
}

void anim_node_turn_90(anim_node* node) {
    if (!node) return;
    const LONG old_w = node->width, old_h = node->height;
    each_frame(node, [](dib* d) { return dib_turn_90(d); });
    anim_free_shapes(node);
    // Width and height swap: a 100 x 60 node at (20, 30) becomes 60 x 100 at x = 20 + 50 - 30 = 40
    // and y = 30 + 30 - 50 = 10.
    keep_centre(node, old_w, old_h);
}

void anim_node_fade_edges(anim_node* node) {
    if (!node || !node->masks) return;
    for (LONG i = 0; i < node->frame_count; i++) {
        dib* mask = node->masks[i];
        // The loop below treats a pixel as one byte, so masks of another depth are left alone.
        if (!is_picture(mask, 8)) continue;
        const int64_t w = dib_width(mask), h = dib_height(mask);
        // About the squared distance from centre to corner. For a 100 x 100 mask it is 2500 + 2500
        // = 5000: the centre keeps its full value, the middle of the left edge has d2 = 2500 and
        // keeps half, so 255 becomes 127, and the corner at (0, 0) drops to 0. 64-bit values leave
        // room for the squares.
        const int64_t limit = (h / 2) * (h / 2) + ((w / 2) * w) / 2;
        for (int64_t j = 0; j < h; j++) {
            BYTE* row = dib_pixel_ptr(mask, 0, static_cast<int>(j));
            for (int64_t k = 0; k < w; k++) {
                const int64_t d2 = (j - h / 2) * (j - h / 2) + (k - w / 2) * (k - w / 2);
                const double f = d2 < limit ? 1.0 - double(d2) / double(limit) : 0.0;
                // Scales the existing mask value, so transparent pixels stay transparent and a
                // second call fades the edges further.
                row[k] = static_cast<BYTE>(row[k] * f);
            }
        }
    }
    anim_free_shapes(node);
}

// ---- lists ----------------------------------------------------------------------------------

anim_node* anim_list_append_clone(const anim_node* node, anim_node* list) {
    anim_node* copy = anim_node_clone(node);
    // When the copy fails the list comes back unchanged, so a caller that must know whether a node
    // was added has to compare counts.
    if (!copy) return list;
    if (!list) return copy;
    anim_node* tail = list;
    while (tail->next) tail = tail->next;
    // The tail is the top of the stack: drawing reaches it last and the hit test prefers it.
    tail->next = copy;
    return list;
}

anim_node* anim_list_at(anim_node* list, int index) {
    if (index < 0) return nullptr;
    // An index past the end runs off the list and gives null.
    for (; list && index > 0; index--) list = list->next;
    return list;
}

int anim_list_count(const anim_node* list) {
    int n = 0;
    for (; list; list = list->next) n++;
    return n;
}

anim_node* anim_list_remove_at(int index, anim_node* list) {
    if (!list || index < 0) return list;
    if (index == 0) {
        anim_node* next = list->next;
        anim_node_free(list);
        // Removing the head changes the start of the list, so callers must store the returned
        // pointer.
        return next;
    }
    anim_node* before = anim_list_at(list, index - 1);
    if (!before || !before->next) return list;
    anim_node* gone = before->next;
    // The link is closed before the node is freed, as its next pointer is gone afterwards.
    before->next = gone->next;
    anim_node_free(gone);
    return list;
}

anim_node* anim_list_replace_at(int index, anim_node* list, const anim_node* source) {
    anim_node* node = anim_list_at(list, index);
    // An index past the end or an unusable source leaves the list as it was.
    if (!node || !source || source->frame_count < 1 || !source->images || !source->masks) return list;
    // Copies first: the node keeps its frames when memory runs out.
    dib** images = clone_frames(source->images, source->frame_count);
    dib** masks = images ? clone_frames(source->masks, source->frame_count) : nullptr;
    dib_strip** shapes = nullptr;
    bool ok = images && masks;
    // Shapes are copied only when both nodes have them. A source without shapes is no failure:
    // they are rebuilt at the end if the old node had some.
    if (ok && node->shapes && source->shapes)
        ok = (shapes = clone_shapes(source->shapes, source->frame_count)) != nullptr;
    if (!ok) {
        free_frames(images, source->frame_count);
        free_frames(masks, source->frame_count);
        return list;
    }
    // The old arrays must be freed with the old frame count, before the new one is stored below.
    free_frames(node->images, node->frame_count);
    free_frames(node->masks, node->frame_count);
    const bool had_shapes = node->shapes != nullptr;
    free_shape_array(node->shapes, node->frame_count);
    node->images = images;
    node->masks = masks;
    node->shapes = shapes;
    node->frame_count = source->frame_count;
    // The node keeps its place in the list and its own delay and tick; only the frames, shapes,
    // position and size come from the source.
    node->current_frame = source->current_frame >= 0 && source->current_frame < source->frame_count
                              ? source->current_frame
                              : 0;
    node->x = source->x;
    node->y = source->y;
    node->width = source->width;
    node->height = source->height;
    node->shown = 1;
    // Built from the new masks, so a node that was drawn through shapes goes on being drawn that
    // way.
    if (had_shapes && !shapes) anim_build_shapes(node);
    return list;
}

int anim_list_tick(RECT* out, anim_node* list) {
    RECT changed{0, 0, 0, 0};
    bool any = false;
    for (anim_node* node = list; node; node = node->next) {
        // A hidden node's tick stands still, so it resumes where it stopped when shown again.
        if (!node->shown) continue;
        // With delay 3 and tick 0, two calls just count and the third moves to the next frame.
        if (++node->tick < node->delay) continue;
        // The last frame wraps to 0. A node with a single frame still reports its rectangle as
        // changed whenever its delay runs out.
        node->current_frame = node->current_frame + 1 < node->frame_count ? node->current_frame + 1 : 0;
        node->tick = 0;
        RECT rect;
        anim_node_rect(node, &rect);
        // The old and new frames share the node's size, so one rectangle covers both when
        // repainting.
        rect_union_into(&changed, &rect);
        any = true;
    }
    if (out) *out = changed;
    return any ? 1 : 0;
}

void anim_list_draw(dib* target, const anim_node* list, const RECT* clip) {
    for (; list; list = list->next) anim_node_draw(list, target, clip);
}

int anim_list_hit_test(const anim_node* list, LONG x, LONG y) {
    int hit = -1;
    int index = 0;
    // The last node is on top, so the last hit in list order wins.
    for (; list; list = list->next, index++) {
        // Hidden nodes cannot be hit but still count towards the index, which therefore fits
        // anim_list_at.
        if (!list->shown || !list->masks || list->current_frame < 0 || list->current_frame >= list->frame_count)
            continue;
        const dib* mask = list->masks[list->current_frame];
        // Widened to 64 bits so that the subtraction cannot overflow for far-off points.
        const int64_t mx = int64_t(x) - list->x, my = int64_t(y) - list->y;
        if (!mask || mx < 0 || my < 0 || mx >= dib_width(mask) || my >= dib_height(mask)) continue;
        // A nonzero mask value is a hit, however faint; fully transparent pixels let the click
        // through to nodes below.
        if (*dib_pixel_ptr(mask, static_cast<int>(mx), static_cast<int>(my))) hit = index;
    }
    return hit;
}

anim_node* anim_list_free(anim_node* list) {
    while (list) {
        // The link is read before the node is freed. The null result lets a caller clear its own
        // pointer in the same statement.
        anim_node* next = list->next;
        anim_node_free(list);
        list = next;
    }
    return nullptr;
}
