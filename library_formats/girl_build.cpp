// Character sets built from their source pictures: per action numbered frames (RGBA PNGs, or
// JPEG colours with 8-bit alpha BMPs), each cut to its covered box with a trimmed strip.
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "library_formats/girl_set.h"
#include "library_formats/library_paths.h"
#include "library_formats/timing_file.h"
#include "platform/system/win_file.h"

#include <new>

namespace {

// How far action and frame numbers are probed, and how long a timing value may be.
constexpr int max_probes = 100;
constexpr size_t delay_text_chars = 64;

// Takes over the set and frees it, so a caller can give up with a single return. Failures before
// the set exists pass null.
girl_set* fail(girl_set* set, std::string* why, const std::string& text) {
    girl_set_free(set);
    if (why) *why = text;
    return nullptr;
}

// All four numbers are passed whatever the format uses, and snprintf ignores the surplus, so a
// format may stop early but must take them in this order. Set 3, index 7, action 1, frame 12 with
// the PNG format gives "Ggirl\3\bmp\070112.png".
std::string resolved(const char* format, int set_number, int index, int action, int frame) {
    char name[LIBRARY_PATH_SIZE], path[LIBRARY_PATH_SIZE];
    std::snprintf(name, sizeof name, format, set_number, index, action, frame);
    library_resolve_path(path, name);
    return path;
}

// The colours and the untrimmed strip of one frame; false with the reason.
bool read_frame(const girl_source& source, int action, int frame, dib** image, dib_strip** strip, std::string* why) {
    // On failure the image or the strip may already be set. Neither is released here on that
    // account; girl_set_build disposes of both.
    const std::string picture = source.picture(action, frame);
    if (source.png) {
        dib* alpha = nullptr;
        *image = dib_read_png(&alpha, crt_fopen(picture.c_str(), "rb"));
        if (*image && alpha) *strip = dib_strip_build(alpha, 1);
        // The strip has been built by now, so the alpha picture is no longer needed. Further down
        // its pointer is only compared with null.
        dib_free(alpha);
        if (!*image || dib_bits_per_pixel(*image) != 24) {
            *why = "cannot read the frame picture " + picture;
            return false;
        }
        // A missing alpha channel and a strip that could not be built share this message.
        if (!alpha || !*strip) {
            *why = "the frame picture has no alpha channel: " + picture;
            return false;
        }
    } else {
        const std::string alpha_path = source.alpha ? source.alpha(action, frame) : std::string();
        *strip = dib_strip_read_cached(alpha_path.c_str());
        // One alpha file describes one frame, so a cached strip with any other frame count is
        // dropped and the strip is built from the BMP below.
        if (*strip && (*strip)->frame_count != 1) {
            dib_strip_free(*strip);
            *strip = nullptr;
        }
        if (!*strip) {
            dib* alpha = dib_read_bmp_close(crt_fopen(alpha_path.c_str(), "rb"));
            *strip = dib_strip_build(alpha, 1);
            dib_free(alpha);
        }
        if (!*strip) {
            *why = "cannot read the frame's alpha picture " + alpha_path;
            return false;
        }
        *image = dib_load_file(picture.c_str());
        if (!*image) {
            *why = "cannot read the frame picture " + picture;
            return false;
        }
    }
    // This comparison needs the untrimmed strip, whose size is still that of the full picture.
    // Trimming therefore has to wait until read_frame has returned.
    if (dib_width(*image) != (*strip)->frame_width || dib_height(*image) != (*strip)->height) {
        *why = "the frame's alpha differs from its picture's size: " + picture;
        return false;
    }
    return true;
}

} // namespace

girl_set* girl_set_build(const girl_source& source, std::string* why) {
    // read_frame writes its reason without a null check, so it gets this local string; fail()
    // copies it out only when the caller asked for one.
    std::string reason;
    if (!source.picture) return fail(nullptr, why, "no source pictures");
    // An action exists when its frame 0 does, and the count ends at the first gap: with actions 0,
    // 1 and 3 present it is 2. Actions beyond GIRL_MAX_ACTIONS are left out without an error.
    int actions = 0;
    while (actions < max_probes && library_file_exists(source.picture(actions, 0).c_str())) actions++;
    if (actions == 0) return fail(nullptr, why, "the character has no action");
    if (actions > GIRL_MAX_ACTIONS) actions = GIRL_MAX_ACTIONS;
    girl_set* set = static_cast<girl_set*>(mem_alloc_counted(sizeof(girl_set)));
    if (!set) return fail(nullptr, why, "out of memory");
    new (set) girl_set{};
    set->action_count = actions;
    // Runs over all actions, so the limit applies to the character as a whole and not to one
    // action.
    size_t pixel_bytes = 0;
    for (int a = 0; a < actions; a++) {
        int frames = 0;
        while (frames < GIRL_MAX_FRAMES && library_file_exists(source.picture(a, frames).c_str())) frames++;
        char key[16];
        // The key is the plain action number without leading zeros, "0" or "12", unlike the two
        // digits in the picture names.
        std::snprintf(key, sizeof key, "%d", a);
        set->delays[a] = timing_file_delay(source.timing.c_str(), "TIMER", key, delay_text_chars);
        set->images[a] = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
        set->masks[a] = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
        set->strips[a] = static_cast<dib_strip**>(mem_alloc_counted(sizeof(dib_strip*) * size_t(frames)));
        set->frame_counts[a] = frames;
        if (!set->images[a] || !set->masks[a] || !set->strips[a]) return fail(set, why, "out of memory");
        for (int f = 0; f < frames; f++) {
            dib* image = nullptr;
            dib_strip* strip = nullptr;
            const bool ok = read_frame(source, a, f, &image, &strip, &reason);
            // The strip goes into the set before the result is checked, so fail() frees it with
            // the set. The image is not in the set yet and has to be freed by hand on the failures
            // just below.
            set->strips[a][f] = strip;
            if (!ok) {
                dib_free(image);
                return fail(set, why, reason);
            }
            const LONG width = dib_width(image), height = dib_height(image);
            // Frames are compared by their full size, before cropping. Only frames of one action
            // must agree; another action may have its own size.
            if (f > 0 && (width != set->frame_widths[a] || height != set->frame_heights[a])) {
                dib_free(image);
                return fail(set, why, "the frames of an action differ in size: " + source.picture(a, f));
            }
            set->frame_widths[a] = width;
            set->frame_heights[a] = height;
            // Each maximum is taken separately, so the pair may match no single action: 200 by 300
            // and 240 by 280 give 240 by 300.
            if (width > set->max_width) set->max_width = width;
            if (height > set->max_height) set->max_height = height;
            // Trimming comes first because the mask and the crop below both take their box from
            // the strip. With offsets 40 and 20 and a box of 100 by 250, the picture keeps columns
            // 40 to 139 and rows 20 to 269.
            dib_strip_trim(strip);
            set->masks[a][f] = dib_strip_to_dib(strip);
            set->images[a][f] = dib_crop(image, strip->x_offset, strip->y_offset, strip->frame_width, strip->height);
            // Picture and strip must end up with the same size, as they are used together; a crop
            // of another size is treated like a failed allocation.
            if (!set->masks[a][f] || !set->images[a][f] || dib_width(set->images[a][f]) != strip->frame_width ||
                dib_height(set->images[a][f]) != strip->height)
                return fail(set, why, "out of memory");
            // Counts the cropped colour pictures by their row stride, padding included; masks and
            // strips are not counted. The test follows each frame, so loading stops at the first
            // one that passes the limit.
            pixel_bytes += dib_row_stride(set->images[a][f]) * size_t(strip->height);
            if (pixel_bytes > DIB_MAX_PIXEL_BYTES) return fail(set, why, "the character is too large");
        }
    }
    return set;
}

girl_set* girl_set_build_png(int set_number, int index) {
    girl_source source;
    source.png = true;
    // The numbers are captured by value, so the function does not depend on this call's
    // parameters.
    source.picture = [=](int action, int frame) {
        return resolved("Ggirl\\%d\\bmp\\%02d%02d%02d.png", set_number, index, action, frame);
    };
    // This format uses only the set number and index, so the two zeros are fillers. One timing
    // file serves all actions of the character.
    source.timing = resolved("Ggirl\\%d\\bmp\\%02d.ini", set_number, index, 0, 0);
    girl_set* set = girl_set_build(source);
    // girl_set_build sees only paths, so the numbers that identify the set are filled in here.
    if (set) {
        set->set_number = set_number;
        set->index = index;
    }
    return set;
}

girl_set* girl_set_build_jpeg(int set_number, int index) {
    girl_source source;
    source.png = false;
    source.picture = [=](int action, int frame) {
        return resolved("Ggirl\\%d\\bmp\\%02d%02d%02d.jpg", set_number, index, action, frame);
    };
    // The alpha pictures share the numbering of the colour pictures, with an "a" in front: set 3,
    // index 7, action 1, frame 12 pairs "070112.jpg" with "a070112.bmp".
    source.alpha = [=](int action, int frame) {
        return resolved("Ggirl\\%d\\bmp\\a%02d%02d%02d.bmp", set_number, index, action, frame);
    };
    source.timing = resolved("Ggirl\\%d\\bmp\\%02d.ini", set_number, index, 0, 0);
    girl_set* set = girl_set_build(source);
    if (set) {
        set->set_number = set_number;
        set->index = index;
    }
    return set;
}
