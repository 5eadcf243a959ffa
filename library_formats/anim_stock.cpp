// Stock animations: built from numbered RGBA frames, cached as ".pam" records, measured for the
// drag outline; thumbnails of animation nodes.
#include "library_formats/anim_stock.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/dib_png.h"
#include "image/dib_composite.h"
#include "image/dib_error.h"
#include "image/dib_geometry.h"
#include "library_formats/library_paths.h"
#include "library_formats/timing_file.h"
#include "platform/system/win_file.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The timing value is read as text of at most this many characters.
constexpr size_t delay_text_chars = 512;

// The rest argument is whatever follows the three digits, so ("anim3", 7, ".pam") gives
// "Glib\anim3\007.pam". The result is a short name that still has to go through resolved() before
// a file is opened.
std::string short_name(const char* library, int number, const char* rest) {
    char name[LIBRARY_PATH_SIZE];
    std::snprintf(name, sizeof name, "Glib\\%s\\%03d%s", library, number, rest);
    return name;
}

// The parameter hides the function short_name() inside this body, so callers build the name first
// and pass it in.
std::string resolved(const std::string& short_name) {
    char path[LIBRARY_PATH_SIZE];
    library_resolve_path(path, short_name.c_str());
    return path;
}

// ("anim3", 7, 4) gives "Glib\anim3\bmp\007$04.png". Two digits are enough because the frame count
// stops at ANIM_MAX_FRAMES, which makes 99 the highest frame.
std::string frame_name(const char* library, int number, int frame) {
    char name[LIBRARY_PATH_SIZE];
    std::snprintf(name, sizeof name, "Glib\\%s\\bmp\\%03d$%02d.png", library, number, frame);
    return name;
}

// Null and empty are ruled out before strlen runs. At most 63 characters pass.
bool library_name_ok(const char* library) { return library && library[0] && std::strlen(library) < 64; }

anim_node* fail(std::string* why, const char* text) {
    if (why) *why = text;
    return nullptr;
}

} // namespace

// The caller owns the node returned. On each failure after the node exists it is freed whole, so
// no partly loaded animation gets out.
anim_node* anim_build_from_frames(const std::function<std::string(int frame)>& frame_path,
                                  const std::string& timing_path, LONG x, LONG y, std::string* why) {
    // Frames are counted before any is decoded, so the arrays are allocated once at their final
    // size. The count ends at the first gap: with files 00, 01 and 03 it is 2, and 03 is ignored.
    LONG frames = 0;
    while (frames < ANIM_MAX_FRAMES && library_file_exists(frame_path(frames).c_str())) frames++;
    if (frames == 0) return fail(why, "the animation has no frame");

    // The braces zero every field, so tick and current frame start at 0 and the shapes, the next
    // pointer and both arrays are null if the node has to be freed early.
    void* block = mem_alloc_counted(sizeof(anim_node));
    anim_node* node = block ? new (block) anim_node{} : nullptr;
    if (!node) return fail(why, "out of memory");
    node->frame_count = frames;
    node->x = x;
    node->y = y;
    node->images = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
    node->masks = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
    if (!node->images || !node->masks) {
        anim_node_free(node);
        return fail(why, "out of memory");
    }
    for (LONG i = 0; i < frames; i++) {
        const std::string path = frame_path(i);
        dib* alpha = nullptr;
        dib* image = dib_read_png(&alpha, crt_fopen(path.c_str(), "rb"));
        // The order of the tests matters: a missing image is caught first, so its depth and size
        // are only asked of a picture that was read. Frame 0 has no size to match, as it sets the
        // size for the rest.
        const char* problem = nullptr;
        if (!image || dib_bits_per_pixel(image) != 24)
            problem = "an animation frame is not an RGB picture";
        else if (!alpha)
            problem = "an animation frame has no alpha channel";
        else if (i > 0 && (dib_width(image) != node->width || dib_height(image) != node->height))
            problem = "an animation frame differs from the size of frame 00";
        // Both pictures are handed to the node before the problem is acted on, so anim_node_free
        // releases them along with the earlier frames.
        node->images[i] = image;
        node->masks[i] = alpha;
        if (problem) {
            anim_node_free(node);
            return fail(why, problem);
        }
        // One test on frame 0 covers the whole animation, since later frames must have the same
        // size and the count is already final. It runs before the other frames are decoded.
        if (i == 0 && !anim_frames_fit(dib_width(image), dib_height(image), frames)) {
            anim_node_free(node);
            return fail(why, "the animation's frames are too large together");
        }
        if (i == 0) {
            node->width = dib_width(image);
            node->height = dib_height(image);
        }
    }
    node->delay = timing_file_delay(timing_path.c_str(), "TIMER", "DELAY", delay_text_chars);
    node->shown = 1;
    return node;
}

anim_node* anim_load_stock(const char* library, int number, LONG x, LONG y, int rebuild) {
    // The upper limit keeps the number to the three digits used in the file names.
    if (!library_name_ok(library) || number < 0 || number > 999) return nullptr;
    const std::string cache = resolved(short_name(library, number, ".pam"));
    // A cache that exists but is refused by the reader does not end the call; control falls
    // through to building from the frames.
    if (!rebuild && library_file_exists(cache.c_str())) {
        anim_node* node = anim_read_pam_file(cache.c_str());
        if (node) {
            // The record carries its own position and progress, which are replaced so that a
            // cached node starts like a freshly built one.
            node->current_frame = 0;
            node->tick = 0;
            node->x = x;
            node->y = y;
            return node;
        }
    }
    char timing_name[LIBRARY_PATH_SIZE];
    std::snprintf(timing_name, sizeof timing_name, "Glib\\%s\\bmp\\%03d.ini", library, number);
    const std::string timing = resolved(timing_name);
    anim_node* node = anim_build_from_frames([&](int frame) { return resolved(frame_name(library, number, frame)); },
                                             timing, x, y);
    // Only a rebuild writes the cache. A node built because the cache was missing is returned
    // unsaved, so the next call builds it again.
    if (node && rebuild) {
        char code[LIBRARY_PATH_SIZE];
        std::snprintf(code, sizeof code, "H%s", short_name(library, number, ".pam").c_str());
        char path[LIBRARY_PATH_SIZE];
        library_build_path(path, code);
        // The result of the write is ignored on purpose of the return value: the node is valid
        // whether or not it could be stored.
        if (path[0]) anim_write_pam_file(path, node);
    }
    return node;
}

int anim_stock_size(LONG* width, LONG* height, const char* library, int number) {
    if (!width || !height) return 0;
    *width = *height = 0;
    if (!library_name_ok(library) || number < 0 || number > 999) return 0;
    const std::string cache = resolved(short_name(library, number, ".pam"));
    if (FILE* file = library_file_exists(cache.c_str()) ? crt_fopen(cache.c_str(), "rb") : nullptr) {
        int32_t field[8];
        bool ok = true;
        // After the first short read the && skips the remaining reads, and ok stays false, so
        // unfilled fields are never looked at.
        for (int32_t& f : field) ok = ok && io_read_le32s(file, &f);
        std::fclose(file);
        // Fields 6 and 7 are the record's width and height. Eight integers, 32 bytes, are enough
        // for the size, so no bitmap is decoded.
        if (ok && dib_size_allowed(field[6], field[7], 24)) {
            *width = field[6];
            *height = field[7];
            return 1;
        }
        // Unlike anim_load_stock, an opened cache with a bad header gives 0 here without trying
        // the frames.
        return 0;
    }
    const std::string first = resolved(frame_name(library, number, 0));
    dib* image = dib_read_png(nullptr, crt_fopen(first.c_str(), "rb"));
    if (!image) return 0;
    *width = dib_width(image);
    *height = dib_height(image);
    dib_free(image);
    return *width > 0 && *height > 0 ? 1 : 0;
}

dib* anim_thumbnail(const anim_node* node, int width, int height) {
    // Only frame 0 is used, so the other frames may be missing.
    if (!node || node->frame_count < 1 || !node->images || !node->masks || !node->images[0] || !node->masks[0])
        return nullptr;
    // The result starts white because the composite leaves that backdrop visible wherever the mask
    // is transparent.
    dib* result = dib_create(width, height, true, RGB(255, 255, 255));
    dib* image = dib_create(width, height, true, RGB(255, 255, 255));
    dib* mask = dib_create(width, height, false, 0);
    const bool ok = result && image && mask && dib_copy_scaled(image, node->images[0], true) &&
                    dib_copy_scaled(mask, node->masks[0], true);
    if (ok) dib_composite(result, 0, 0, width, height, image, mask, 0, 1.0f);
    // The scaled copies are temporary on both paths; only the result passes to the caller.
    dib_free(image);
    dib_free(mask);
    if (!ok) {
        dib_free(result);
        return nullptr;
    }
    return result;
}
