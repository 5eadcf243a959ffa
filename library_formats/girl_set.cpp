// Character sets: the ".gir" file, freeing, and the geometry and drawing of one frame.
#include "library_formats/girl_set.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/dib_block.h"
#include "image/dib_error.h"
#include "library_formats/library_paths.h"
#include "platform/system/win_file.h"

#include <new>

namespace {

// The smallest a stored frame can be: a bitmap block and a strip header.
constexpr size_t min_frame_bytes = 10 + STRIP_HEADER_SIZE;

// The empty braces zero every member. girl_set_free depends on this: it walks all the action slots
// and takes a null image array to mean that the action was never filled.
girl_set* new_set() {
    void* block = mem_alloc_counted(sizeof(girl_set));
    return block ? new (block) girl_set{} : nullptr;
}

// Gives up on a set: frees what was read so far, records the reason and returns null, so that a
// reader can leave in one statement. The set may be null when nothing has been allocated yet.
girl_set* refuse(girl_set* set, const char* why) {
    girl_set_free(set);
    dib_set_error(why);
    return nullptr;
}

// Set 0, index 1 becomes "Ggirl\0\01.gir" for reading and "HGgirl\0\01.gir" for writing; the
// leading H is the base letter the path builder expects.
void file_name(char* out, int set_number, int index, bool for_writing) {
    char name[LIBRARY_PATH_SIZE];
    std::snprintf(name, sizeof name, "%sGgirl\\%d\\%02d.gir", for_writing ? "H" : "", set_number, index);
    if (for_writing)
        library_build_path(out, name);
    else
        library_resolve_path(out, name);
}

// A strip that fits its frame: one frame of the image's size, placed inside the action's full
// frame, its box inside itself.
bool strip_fits(const dib_strip* s, const dib* image, int32_t frame_width, int32_t frame_height) {
    // The drawing code pairs image and strip pixel by pixel, so their sizes must be equal.
    if (s->frame_count != 1 || s->frame_width != dib_width(image) || s->height != dib_height(image)) return false;
    // Comparing with the difference avoids overflow from adding two file values. In a frame 100
    // wide, a strip 40 wide may have an offset of 0 to 60; a strip wider than the frame makes the
    // limit negative and fails.
    if (s->x_offset < 0 || s->y_offset < 0 || s->x_offset > frame_width - s->frame_width ||
        s->y_offset > frame_height - s->height)
        return false;
    // Right and bottom are inclusive here, hence the strict comparison with the size: a strip 40
    // wide allows a box_right of at most 39.
    return s->box_left >= 0 && s->box_top >= 0 && s->box_left <= s->box_right && s->box_top <= s->box_bottom &&
           s->box_right < s->frame_width && s->box_bottom < s->height;
}

} // namespace

girl_set* girl_set_read_stream(FILE* file) {
    // Clears the reason left by an earlier call, so that text found after a failure belongs to
    // this read.
    dib_set_error("");
    if (!file) return nullptr;
    uint16_t magic = 0;
    int32_t head[3];
    if (!io_read_le16(file, &magic)) return refuse(nullptr, "the character file is cut short");
    if (magic != GIR_MAGIC) return refuse(nullptr, "not a character file");
    for (int32_t& v : head)
        if (!io_read_le32s(file, &v)) return refuse(nullptr, "the character file is cut short");
    const int32_t n = head[0];
    // This bound protects the fixed arrays of the set, which the loops below fill up to n. Zero is
    // accepted and gives a set without actions.
    if (n < 0 || n > GIRL_MAX_ACTIONS) return refuse(nullptr, "the character's action count is out of range");
    if (head[1] < 0 || head[2] < 0 || head[1] > DIB_MAX_SIDE || head[2] > DIB_MAX_SIDE)
        return refuse(nullptr, "the character's size is out of range");
    girl_set* set = new_set();
    if (!set) return refuse(nullptr, "out of memory");
    set->action_count = n;
    set->max_width = head[1];
    set->max_height = head[2];
    // The order here is the file order: one field for all actions, then the next field.
    // girl_set_write_file lists the same four arrays and must stay in step.
    int32_t* arrays[4] = {set->frame_counts, set->frame_widths, set->frame_heights, set->delays};
    for (int32_t* array : arrays)
        for (int32_t a = 0; a < n; a++)
            if (!io_read_le32s(file, &array[a])) return refuse(set, "the character file is cut short");
    for (int32_t a = 0; a < n; a++) {
        // Every count and size is checked before the first frame is allocated, since the later
        // loops and girl_set_free use the counts as array lengths.
        if (set->frame_counts[a] < 1 || set->frame_counts[a] > GIRL_MAX_FRAMES)
            return refuse(set, "a character action's frame count is out of range");
        if (!dib_size_allowed(set->frame_widths[a], set->frame_heights[a], 24) ||
            set->frame_widths[a] > set->max_width || set->frame_heights[a] > set->max_height)
            return refuse(set, "a character action's frame size is out of range");
        // A delay too small is corrected rather than refused.
        if (set->delays[a] < 1) set->delays[a] = 1;
    }
    size_t pixel_bytes = 0;
    for (int32_t a = 0; a < n; a++) {
        const int32_t frames = set->frame_counts[a];
        // Compares the claimed count with the bytes left, so a short file with a large count is
        // refused before any array is allocated for it.
        if (size_t(frames) > io_bytes_left(file) / min_frame_bytes)
            return refuse(set, "the character file is cut short");
        // Slots must start out null: masks are not filled during reading, and a refusal in the
        // middle of an action makes girl_set_free go through all its frames, including those not
        // read yet.
        set->images[a] = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
        set->masks[a] = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
        set->strips[a] = static_cast<dib_strip**>(mem_alloc_counted(sizeof(dib_strip*) * size_t(frames)));
        if (!set->images[a] || !set->masks[a] || !set->strips[a]) return refuse(set, "out of memory");
        for (int32_t f = 0; f < frames; f++) {
            // The picture goes into the set before it is checked, so each refusal below frees it
            // along with the rest. The strip is handled the same way.
            dib* image = set->images[a][f] = dib_block_read(file);
            if (!image) return refuse(set, "a character frame cannot be read");
            if (!dib_is_24bit(image)) return refuse(set, "a character frame is not a colour picture");
            // The total runs over all actions, so many frames of a permitted size can still add up
            // to a refusal.
            pixel_bytes += dib_row_stride(image) * size_t(dib_height(image));
            if (pixel_bytes > DIB_MAX_PIXEL_BYTES) return refuse(set, "the character is too large");
            dib_strip* strip = set->strips[a][f] = dib_strip_read(file);
            if (!strip) return refuse(set, "a character frame's strip cannot be read");
            if (!strip_fits(strip, image, set->frame_widths[a], set->frame_heights[a]))
                return refuse(set, "a character frame's strip does not fit its frame");
        }
    }
    return set;
}

girl_set* girl_set_read_file(const char* path) {
    dib_set_error("");
    FILE* file = path && path[0] ? crt_fopen(path, "rb") : nullptr;
    if (!file) return refuse(nullptr, "the character file cannot be opened");
    girl_set* set = girl_set_read_stream(file);
    // The stream reader stops right after the last frame and does not look further; the end of the
    // file is checked only here. One extra byte is enough to drop the whole set.
    if (set && std::fgetc(file) != EOF) set = refuse(set, "bytes follow the character's last frame");
    std::fclose(file);
    return set;
}

girl_set* girl_set_read(int set_number, int index) {
    char path[LIBRARY_PATH_SIZE];
    file_name(path, set_number, index, false);
    // A missing file returns null without touching the error text, unlike a file that is refused.
    if (!library_file_exists(path)) return nullptr;
    girl_set* set = girl_set_read_file(path);
    if (set) {
        set->set_number = set_number;
        set->index = index;
    }
    return set;
}

int girl_set_write_file(const girl_set* set, const char* path) {
    // The whole set is checked before the disk is touched, so an incomplete set changes neither
    // the old file nor its attributes.
    if (!set || !path || set->action_count < 0 || set->action_count > GIRL_MAX_ACTIONS) return 0;
    for (int a = 0; a < set->action_count; a++) {
        if (set->frame_counts[a] < 1 || !set->images[a] || !set->strips[a]) return 0;
        for (int f = 0; f < set->frame_counts[a]; f++)
            if (!dib_is_24bit(set->images[a][f]) || !set->strips[a][f]) return 0;
    }
    // Clears a read-only mark on an old file, which would keep it from being replaced.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    replacing_file out;
    FILE* file = out.open(path);
    if (!file) return 0;
    const int n = set->action_count;
    bool ok = io_write_le16(file, GIR_MAGIC) && io_write_le32(file, uint32_t(n)) &&
              io_write_le32(file, uint32_t(set->max_width)) && io_write_le32(file, uint32_t(set->max_height));
    const int32_t* arrays[4] = {set->frame_counts, set->frame_widths, set->frame_heights, set->delays};
    for (const int32_t* array : arrays)
        for (int a = 0; ok && a < n; a++) ok = io_write_le32(file, uint32_t(array[a]));
    for (int a = 0; ok && a < n; a++)
        for (int f = 0; ok && f < set->frame_counts[a]; f++)
            ok = dib_block_write(set->images[a][f], file) > 0 && dib_strip_write(set->strips[a][f], file);
    // The new file takes the old one's place only if every write succeeded; after a failure commit
    // is not called.
    return ok && out.commit() ? 1 : 0;
}

int girl_set_save(const girl_set* set, int set_number, int index) {
    char path[LIBRARY_PATH_SIZE];
    file_name(path, set_number, index, true);
    // The path is empty when no path builder is installed, and the save then reports 0.
    return path[0] ? girl_set_write_file(set, path) : 0;
}

girl_set* girl_set_load(int set_number, int index, int rebuild) {
    // File names hold the index as two digits, which limits it to 99.
    if (set_number < 0 || index < 0 || index > 99) return nullptr;
    // A file that is missing or refused falls through to the source pictures, just as a rebuild
    // does.
    if (!rebuild)
        if (girl_set* set = girl_set_read(set_number, index)) return set;
    char name[LIBRARY_PATH_SIZE], path[LIBRARY_PATH_SIZE];
    // Set 2, index 7 looks for "Ggirl\2\bmp\070000.png", the first frame of the first action. Its
    // presence alone selects the PNG form.
    std::snprintf(name, sizeof name, "Ggirl\\%d\\bmp\\%02d0000.png", set_number, index);
    library_resolve_path(path, name);
    girl_set* set = library_file_exists(path) ? girl_set_build_png(set_number, index)
                                              : girl_set_build_jpeg(set_number, index);
    // A set built only because its file could not be read is not saved. The result of the save is
    // not passed on: the caller gets the set either way.
    if (set && rebuild) girl_set_save(set, set_number, index);
    return set;
}

// Goes through all slots instead of action_count, so it also works on a set that was refused
// halfway through reading.
int girl_set_free(girl_set* set) {
    if (!set) return 0;
    for (int a = 0; a < GIRL_MAX_ACTIONS; a++) {
        // The arrays exist only for actions whose frame count was checked.
        const int32_t frames = set->images[a] ? set->frame_counts[a] : 0;
        for (int32_t f = 0; f < frames; f++) {
            if (set->images[a]) dib_free(set->images[a][f]);
            if (set->masks[a]) dib_free(set->masks[a][f]);
            if (set->strips[a]) dib_strip_free(set->strips[a][f]);
        }
        mem_free_counted(set->images[a]);
        mem_free_counted(set->masks[a]);
        mem_free_counted(set->strips[a]);
    }
    mem_free_counted(set);
    return 1;
}

bool girl_frame_valid(const girl_set* set, int action, int frame) {
    // The tests run from left to right, and each pointer or index is checked before a later test
    // uses it. The drawing, rect and mask functions rely on this one check.
    return set && action >= 0 && action < set->action_count && action < GIRL_MAX_ACTIONS && frame >= 0 &&
           frame < set->frame_counts[action] && set->images[action] && set->strips[action] &&
           set->images[action][frame] && set->strips[action][frame];
}

void girl_frame_rect(const girl_set* set, int action, LONG x, LONG y, int frame, RECT* out) {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (!girl_frame_valid(set, action, frame)) return;
    const dib_strip* s = set->strips[action][frame];
    // The point is the centre of the full frame, not of the cropped box, so frames with different
    // boxes stay aligned during play. With x = 200, a frame width of 101 and an offset of 10, left
    // is 200 - 50 + 10 = 160.
    const LONG left = x - set->frame_widths[action] / 2 + s->x_offset;
    const LONG top = y - set->frame_heights[action] / 2 + s->y_offset;
    *out = RECT{left, top, left + s->frame_width, top + s->height};
}

void girl_draw_frame(const girl_set* set, LONG y, int action, dib* target, LONG x, int frame) {
    if (!target || !girl_frame_valid(set, action, frame)) return;
    // The corner passed is that of the full frame, without the strip's offset that girl_frame_rect
    // adds.
    dib_strip_draw_faded(set->images[action][frame], target, x - set->frame_widths[action] / 2,
                         y - set->frame_heights[action] / 2, set->strips[action][frame], 1.0f);
}

const dib* girl_frame_mask(girl_set* set, int action, int frame) {
    if (!girl_frame_valid(set, action, frame) || !set->masks[action]) return nullptr;
    // The mask is kept in the set, which owns it and frees it, so callers must not. If building
    // fails the slot stays null and the next call tries again.
    if (!set->masks[action][frame]) set->masks[action][frame] = dib_strip_to_dib(set->strips[action][frame]);
    return set->masks[action][frame];
}
