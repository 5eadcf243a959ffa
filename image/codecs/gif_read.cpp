#include "image/codecs/gif_read.h"

#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int lzw_max_codes = 4096;
constexpr int lzw_max_bits = 12;
constexpr COLORREF white = 0xFFFFFF;

// The frame pixels gif_open keeps (changed by tests).
size_t g_kept_frame_pixels = GIF_KEPT_FRAME_PIXELS;
// Every index an LZW expansion has produced, in every file since the start.
std::atomic<uint64_t> g_expanded_indices{0};

} // namespace

// The state while one file is read.
struct gif_stream {
    FILE* file = nullptr;
    int width = 0;
    int height = 0;
    int background_index = 0;
    uint8_t global_table[256 * 3] = {};
    int global_count = 0;
    // Pending graphic control values, for the next image only.
    int disposal = 0;
    int transparent = 0;
    int delay = 0;
    int transparent_index = 0;
    // Frames read so far, and how many may be read (the rest are left out, cut_at_limit).
    size_t frames_read = 0;
    size_t frames_allowed = SIZE_MAX;
    // The indices the frames' data may still expand to, off the screen included.
    size_t expansion_left = SIZE_MAX;
    const char* failure = nullptr;
    bool cut_at_limit = false;
};

namespace {

int read_byte(FILE* file) { return std::fgetc(file); }

bool read_u16(FILE* file, int* value) {
    int lo = read_byte(file), hi = read_byte(file);
    if (lo < 0 || hi < 0) return false;
    *value = lo | hi << 8;
    return true;
}

// Skips data sub-blocks up to and including the zero-length terminator; false at the file's end.
bool skip_sub_blocks(FILE* file) {
    for (;;) {
        int n = read_byte(file);
        if (n < 0) return false;
        if (n == 0) return true;
        if (std::fseek(file, n, SEEK_CUR) != 0) return false;
    }
}

bool read_header(gif_stream* r) {
    uint8_t h[13];
    if (std::fread(h, 1, sizeof h, r->file) != sizeof h || std::memcmp(h, "GIF8", 4) != 0 ||
        !((h[4] == '9' || h[4] == '7') && h[5] == 'a')) {
        r->failure = "not a GIF file";
        return false;
    }
    r->width = h[6] | h[7] << 8;
    r->height = h[8] | h[9] << 8;
    if (h[10] & 0x80) {
        r->global_count = 1 << ((h[10] & 7) + 1);
        if (std::fread(r->global_table, 3, static_cast<size_t>(r->global_count), r->file) !=
            static_cast<size_t>(r->global_count)) {
            r->failure = "GIF: the colour table is cut short";
            return false;
        }
    }
    r->background_index = h[11] < r->global_count ? h[11] : 0;
    if (!dib_size_allowed(r->width, r->height, 24)) {
        r->failure = "GIF: the picture size is empty or beyond the limits";
        return false;
    }
    return true;
}

// An image's data sub-blocks, read a byte at a time as the decoder asks for them.
struct sub_block_reader {
    FILE* file;
    uint8_t block[255] = {};
    int length = 0;     // bytes in block
    int at = 0;         // the next byte of block
    bool ended = false; // the zero-length block, or the file's end, was met

    // The next data byte; -1 at the end of the data.
    int next() {
        if (at == length) {
            if (ended) return -1;
            const int n = read_byte(file);
            if (n <= 0) {
                ended = true;
                return -1;
            }
            length = static_cast<int>(std::fread(block, 1, static_cast<size_t>(n), file));
            at = 0;
            if (length < n) ended = true; // the file's end
            if (length == 0) return -1;
        }
        return block[at++];
    }
    // The blocks the decoder left, up to and including the terminator.
    void skip_rest() {
        if (!ended) skip_sub_blocks(file);
        ended = true;
    }
};

// Variable-width LZW over an image's data, writing rows into the frame's picture (clipped to the
// part that lies on the screen).
struct lzw_target {
    dib* picture;    // clipped frame picture, or null when nothing of it is kept
    int frame_width; // the descriptor's size
    int frame_height;
    int clip_x, clip_y; // the kept part, in frame coordinates
    int clip_width, clip_height;
    int rows_above_bottom; // the frame's rows above the screen's bottom edge
    bool interlaced;
    uint8_t* row;   // frame_width pixels
    int filled = 0; // pixels in the row buffer
    int rows_done = 0;
    int pass = 0;
    int output_row = 0;

    // The frame row that the next full row goes to; -1 when the frame is complete.
    int next_row() {
        if (!interlaced) return rows_done < frame_height ? rows_done : -1;
        static const int start[4] = {0, 4, 2, 1};
        while (pass < 4 && output_row >= frame_height) {
            pass++;
            if (pass < 4) output_row = start[pass];
        }
        return pass < 4 ? output_row : -1;
    }
    void store_row() {
        int y = next_row();
        if (y < 0) return;
        if (picture && y >= clip_y && y < clip_y + clip_height) {
            BYTE* out = dib_pixel_ptr(picture, 0, y - clip_y);
            std::memcpy(out, row + clip_x, static_cast<size_t>(clip_width));
        }
        rows_done++;
        if (interlaced) {
            static const int step[4] = {8, 8, 4, 2};
            output_row += step[pass];
        }
        filled = 0;
    }
    // Complete when every row is stored, or when the rows still to come of a frame stored in
    // order all lie below the screen, where nothing of them is shown.
    bool complete() {
        if (!interlaced && rows_done >= rows_above_bottom) return true;
        return next_row() < 0;
    }
    void put(const uint8_t* pixels, int count) {
        while (count > 0 && !complete()) {
            const int n = std::min(count, frame_width - filled);
            std::memcpy(row + filled, pixels, static_cast<size_t>(n));
            filled += n;
            pixels += n;
            count -= n;
            if (filled == frame_width) store_row();
        }
    }
};

enum class lzw_result { sound, damaged, past_budget };

// Decodes until the frame is complete, the end code or the end of the data. Every index the
// codes expand to is taken from *expansion_left first: a stream that would pass it stops there.
// A code the decoder has not defined makes the stream damaged.
lzw_result lzw_decode(sub_block_reader* in, int min_code_size, lzw_target* target, size_t* expansion_left) {
    static_assert(lzw_max_codes == 1 << lzw_max_bits);
    uint16_t prefix[lzw_max_codes];
    uint8_t suffix[lzw_max_codes];
    uint8_t first[lzw_max_codes];
    uint16_t length[lzw_max_codes];
    uint8_t stack[lzw_max_codes];

    const int clear = 1 << min_code_size;
    const int end = clear + 1;
    for (int i = 0; i < clear; i++) {
        suffix[i] = static_cast<uint8_t>(i);
        first[i] = static_cast<uint8_t>(i);
        length[i] = 1;
        prefix[i] = 0;
    }
    int next = clear + 2;
    int width = min_code_size + 1;
    int top = 1 << width;
    int previous = -1;

    uint32_t bits = 0;
    int bit_count = 0;
    size_t left = *expansion_left;
    lzw_result result = lzw_result::sound;
    while (!target->complete()) {
        while (bit_count < width) {
            const int byte = in->next();
            if (byte < 0) break;
            bits |= static_cast<uint32_t>(byte) << bit_count;
            bit_count += 8;
        }
        if (bit_count < width) break; // the data ended
        int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bit_count -= width;

        if (code == clear) {
            next = clear + 2;
            width = min_code_size + 1;
            top = 1 << width;
            previous = -1;
            continue;
        }
        if (code == end) break;
        if (previous < 0) {
            if (code > clear) { // nothing is defined yet
                result = lzw_result::damaged;
                break;
            }
            if (left == 0) {
                result = lzw_result::past_budget;
                break;
            }
            left--;
            uint8_t pixel = static_cast<uint8_t>(code);
            target->put(&pixel, 1);
            previous = code;
            continue;
        }
        int string = code;
        if (code > next || (code == next && next >= lzw_max_codes)) {
            result = lzw_result::damaged;
            break;
        }
        // The string's length before the table changes: for the code being defined right now, the
        // previous string's and one more.
        const int n = code == next ? length[previous] + 1 : length[code];
        if (static_cast<size_t>(n) > left) {
            result = lzw_result::past_budget;
            break;
        }
        left -= static_cast<size_t>(n);
        if (next < lzw_max_codes) {
            // The new entry is the previous string plus the first pixel of this one (which, for
            // the code being defined right now, is the previous string's own first pixel).
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = code == next ? first[previous] : first[code];
            first[next] = first[previous];
            length[next] = static_cast<uint16_t>(length[previous] + 1);
            next++;
            if (next == top && width < lzw_max_bits) {
                width++;
                top <<= 1;
            }
        }
        for (int i = n - 1, c = string; i >= 0; i--) {
            stack[i] = suffix[c];
            c = prefix[c];
        }
        target->put(stack, n);
        previous = code;
    }
    g_expanded_indices.fetch_add(*expansion_left - left, std::memory_order_relaxed);
    *expansion_left = left;
    if (result != lzw_result::sound) return result;
    // A partly filled row is kept as far as it goes.
    if (target->filled > 0 && !target->complete()) {
        std::memset(target->row + target->filled, 0, static_cast<size_t>(target->frame_width - target->filled));
        target->store_row();
    }
    return lzw_result::sound;
}

void free_frame(gif_frame* frame) {
    if (!frame) return;
    dib_free(frame->image);
    mem_free_counted(frame);
}

// Reads the image after 0x2C; null when the image is damaged (the chain ends there).
gif_frame* read_image(gif_stream* r) {
    int left, top, width, height;
    if (!read_u16(r->file, &left) || !read_u16(r->file, &top) || !read_u16(r->file, &width) ||
        !read_u16(r->file, &height)) {
        r->failure = "GIF: the image descriptor is cut short";
        return nullptr;
    }
    int packed = read_byte(r->file);
    if (packed < 0) {
        r->failure = "GIF: the image descriptor is cut short";
        return nullptr;
    }
    uint8_t table[256 * 3] = {}; // missing entries are black
    if (packed & 0x80) {
        const int count = 1 << ((packed & 7) + 1);
        if (std::fread(table, 3, static_cast<size_t>(count), r->file) != static_cast<size_t>(count)) {
            r->failure = "GIF: a local colour table is cut short";
            return nullptr;
        }
    } else {
        std::memcpy(table, r->global_table, sizeof table);
    }
    int min_code_size = read_byte(r->file);
    if (min_code_size < 2 || min_code_size > 9) {
        r->failure = "GIF: bad LZW code size";
        return nullptr;
    }
    // The part of the frame on the screen. A frame wholly off the screen is kept without pixels:
    // it draws nothing, and the frames after it follow. Its data are decoded, and must be sound,
    // as far as the decoder goes: a frame stored row after row only down to the screen's bottom
    // edge, so one wholly below the screen is not decoded at all.
    if (width == 0 || height == 0) {
        r->failure = "GIF: a frame is empty";
        return nullptr;
    }
    const bool on_screen = left < r->width && top < r->height;
    const int kept_width = on_screen ? (left + width < r->width ? width : r->width - left) : 0;
    const int kept_height = on_screen ? (top + height < r->height ? height : r->height - top) : 0;
    if (r->frames_read >= r->frames_allowed) {
        r->failure = "GIF: the frames together exceed the budget of frame pixels";
        r->cut_at_limit = true;
        return nullptr;
    }

    gif_frame* frame = static_cast<gif_frame*>(mem_alloc_counted(sizeof(gif_frame)));
    uint8_t* row = static_cast<uint8_t*>(mem_alloc_counted(static_cast<size_t>(width)));
    BYTE rgb[256 * 3];
    std::memcpy(rgb, table, sizeof rgb);
    dib* picture = on_screen ? dib_create_paletted(256, kept_width, kept_height, rgb) : nullptr;
    if (!frame || !row || (on_screen && !picture)) {
        r->failure = "GIF: out of memory";
        mem_free_counted(frame);
        mem_free_counted(row);
        dib_free(picture);
        return nullptr;
    }
    const int rows_above_bottom = top < r->height ? r->height - top : 0;
    lzw_target target{picture, width, height, 0, 0, kept_width, kept_height, rows_above_bottom, (packed & 0x40) != 0,
                      row};
    sub_block_reader data{r->file};
    const lzw_result result = lzw_decode(&data, min_code_size, &target, &r->expansion_left);
    mem_free_counted(row);
    if (result != lzw_result::sound) {
        if (result == lzw_result::damaged) {
            r->failure = "GIF: damaged image data";
        } else if (r->frames_read == 0) {
            r->failure = "GIF: the first frame's data expand to more pixels than the budget of frame pixels";
        } else {
            r->failure = "GIF: the frames together exceed the budget of frame pixels";
            r->cut_at_limit = true;
        }
        mem_free_counted(frame);
        dib_free(picture);
        return nullptr;
    }
    // What the decoder did not need, a frame's rows below the screen included, is skipped.
    data.skip_rest();
    r->frames_read++;
    frame->left = static_cast<uint16_t>(left);
    frame->top = static_cast<uint16_t>(top);
    frame->width = static_cast<uint16_t>(kept_width);
    frame->height = static_cast<uint16_t>(kept_height);
    frame->image = picture;
    frame->disposal = static_cast<uint8_t>(r->disposal);
    frame->delay_ms = r->delay * 10;
    frame->transparent = r->transparent;
    frame->transparent_index = static_cast<uint8_t>(r->transparent_index);
    const uint8_t* t = table + 3 * r->transparent_index;
    frame->transparent_colour = RGB(t[0], t[1], t[2]);
    return frame;
}

// Reads extension blocks up to the next image and returns that image, or null at the end of the
// file, at an unknown byte, or for a damaged image.
gif_frame* read_blocks(gif_stream* r) {
    r->disposal = 0;
    r->transparent = 0;
    r->delay = 0;
    r->transparent_index = 0;
    for (;;) {
        int c = read_byte(r->file);
        if (c == 0x2C) return read_image(r);
        if (c != 0x21) return nullptr; // the trailer, the file's end, or anything else
        int label = read_byte(r->file);
        if (label < 0) return nullptr;
        if (label == 0xF9) {
            int n = read_byte(r->file);
            if (n < 0) return nullptr;
            uint8_t block[255] = {};
            if (std::fread(block, 1, static_cast<size_t>(n), r->file) != static_cast<size_t>(n)) return nullptr;
            if (n >= 4) {
                r->transparent = block[0] & 1;
                r->disposal = (block[0] >> 2) & 7;
                r->delay = block[1] | block[2] << 8;
                r->transparent_index = block[3];
            }
        }
        if (!skip_sub_blocks(r->file)) return nullptr;
    }
}

// Draws a frame's opaque pixels into a 24-bit picture of the logical size.
void draw_frame(dib* out, const gif_frame* f) {
    if (!f->image) return; // a frame off the screen
    const BYTE* palette = dib_palette(f->image);
    BYTE* bits = dib_bits(out);
    for (int y = 0; y < f->height; y++) {
        const BYTE* in = dib_pixel_ptr(f->image, 0, y);
        BYTE* px = dib_pixel_ptr_in(out, bits, f->left, f->top + y);
        for (int x = 0; x < f->width; x++, px += 3) {
            const int index = in[x];
            if (f->transparent && index == f->transparent_index) continue;
            const BYTE* entry = palette + 4 * index; // B, G, R, 0
            px[0] = entry[0];
            px[1] = entry[1];
            px[2] = entry[2];
        }
    }
}

void close_stream(gif_anim* gif) {
    if (!gif->stream) return;
    std::fclose(gif->stream->file);
    delete gif->stream;
    gif->stream = nullptr;
}

void free_frames(gif_anim* gif) {
    for (gif_frame* f = gif->first; f;) {
        gif_frame* next = f->next;
        free_frame(f);
        f = next;
    }
    gif->first = gif->current = nullptr;
    gif->frame_count = 0;
}

// The header and the first frame (and, with keep_all, the frames after it up to the budget),
// the file left open in gif->stream. Null with the reason in dib_last_error when the file
// cannot be opened, its header is wrong or no frame can be decoded.
gif_anim* open_frames(const char* path, bool keep_all) {
    dib_set_error("");
    if (!path) return nullptr;
    auto* r = new (std::nothrow) gif_stream;
    if (!r) {
        dib_set_error("GIF: out of memory");
        return nullptr;
    }
    r->file = crt_fopen(path, "rb");
    if (!r->file) {
        delete r;
        dib_set_error("GIF: cannot open the file");
        return nullptr;
    }
    gif_anim* gif = read_header(r) ? static_cast<gif_anim*>(mem_alloc_counted(sizeof(gif_anim))) : nullptr;
    if (!gif) {
        if (!r->failure) r->failure = "GIF: out of memory";
        dib_set_error(r->failure);
        std::fclose(r->file);
        delete r;
        return nullptr;
    }
    gif->stream = r;
    gif->width = r->width;
    gif->height = r->height;
    const uint8_t* bg = r->global_table + 3 * r->background_index;
    gif->background = r->global_count ? RGB(bg[0], bg[1], bg[2]) : white;
    const size_t screen = static_cast<size_t>(r->width) * static_cast<size_t>(r->height);
    r->frames_allowed = keep_all ? std::max<size_t>(1, g_kept_frame_pixels / screen) : SIZE_MAX;
    // What the frames' data expand to is bounded alike, however the frames are used: by the
    // budget, and at least by one screen, as the first frame is always kept.
    r->expansion_left = std::max(g_kept_frame_pixels, screen);
    gif_frame** link = &gif->first;
    while (gif_frame* frame = read_blocks(r)) {
        *link = frame;
        link = &frame->next;
        gif->frame_count++;
        if (!keep_all || gif->frame_count == 0xFFFF) break;
    }
    gif->current = gif->first;
    gif->cut = r->cut_at_limit;
    gif->composed = gif->first ? dib_create(r->width, r->height, true, gif->background) : nullptr;
    if (!gif->composed) {
        const char* failure = gif->first   ? "GIF: out of memory"
                              : r->failure ? r->failure
                                           : "GIF: the file holds no image";
        gif_close(gif);
        dib_set_error(failure);
        return nullptr;
    }
    // An animation cut short at the budget opens with the frames before it, and says so.
    if (gif->cut)
        dib_set_error("GIF: the frames together exceed the budget of frame pixels; only the first ones were read");
    return gif;
}

} // namespace

gif_anim* gif_open(const char* path) {
    gif_anim* gif = open_frames(path, true);
    if (gif) close_stream(gif);
    return gif;
}

gif_anim* gif_open_stream(const char* path) { return open_frames(path, false); }

int gif_read_next_frame(gif_anim* gif) {
    if (!gif || !gif->stream || gif->frame_count == 0xFFFF) return 0;
    gif_frame* frame = read_blocks(gif->stream);
    if (!frame) {
        // A frame whose data would pass the budget ends the stream, and says so.
        if (gif->stream->cut_at_limit) {
            gif->cut = 1;
            dib_set_error(gif->stream->failure);
        }
        close_stream(gif);
        return 0;
    }
    const uint16_t count = gif->frame_count;
    free_frames(gif);
    gif->first = gif->current = frame;
    gif->frame_count = static_cast<uint16_t>(count + 1);
    return 1;
}

int gif_frame_follows(const gif_anim* gif) {
    if (!gif || !gif->stream) return 0;
    FILE* file = gif->stream->file;
    const long at = std::ftell(file);
    if (at < 0) return 0;
    int found = 0;
    for (;;) {
        const int c = read_byte(file);
        if (c == 0x2C) found = 1;
        if (c != 0x21) break;
        if (read_byte(file) < 0 || !skip_sub_blocks(file)) break;
    }
    std::clearerr(file);
    return std::fseek(file, at, SEEK_SET) == 0 ? found : 0;
}

void gif_set_pixel_limit(size_t pixels) { g_kept_frame_pixels = pixels ? pixels : GIF_KEPT_FRAME_PIXELS; }

size_t gif_frame_pixel_budget() { return g_kept_frame_pixels; }

uint64_t gif_expanded_indices() { return g_expanded_indices.load(std::memory_order_relaxed); }

int gif_close(gif_anim* gif) {
    if (!gif) return 1;
    close_stream(gif);
    free_frames(gif);
    dib_free(gif->composed);
    mem_free_counted(gif);
    return 1;
}

int gif_frame_count(const gif_anim* gif) { return gif ? gif->frame_count : 0; }

int gif_next_frame(gif_anim* gif) {
    if (!gif || !gif->current || !gif->first) return 0;
    gif->current = gif->current->next ? gif->current->next : gif->first;
    return 1;
}

dib* gif_frame_to_dib(gif_anim* gif) {
    if (!gif || !gif->current) return nullptr;
    dib* out = dib_create(gif->width, gif->height, true, white);
    if (!out) return nullptr;
    const gif_frame* f = gif->current;
    switch (f->disposal) {
    case 0:
        // A transparent frame over what the picture holds; an opaque one over the composition.
        if (!f->transparent) dib_copy_into(gif->composed, out);
        draw_frame(out, f);
        break;
    case 1:
        // Drawn over the composition, which keeps the result for the frames after it.
        dib_copy_into(gif->composed, out);
        draw_frame(out, f);
        dib_copy_into(out, gif->composed);
        break;
    case 2:
    case 3: draw_frame(out, f); break;
    default: break; // undefined disposals draw nothing
    }
    return out;
}

dib* gif_frame_mask(const gif_anim* gif) {
    if (!gif || !gif->current) return nullptr;
    const gif_frame* f = gif->current;
    if (!f->transparent || (f->disposal != 0 && f->disposal != 2 && f->disposal != 3)) return nullptr;
    dib* mask = dib_create(gif->width, gif->height, false, 0);
    if (!mask) return nullptr;
    for (int y = 0; f->image && y < f->height; y++) {
        const BYTE* in = dib_pixel_ptr(f->image, 0, y);
        BYTE* out = dib_pixel_ptr(mask, f->left, f->top + y);
        for (int x = 0; x < f->width; x++)
            if (in[x] != f->transparent_index) out[x] = 255;
    }
    return mask;
}

dib* gif_load_with_mask(const char* path, dib** mask) {
    if (mask) *mask = nullptr;
    // A still picture is the first frame: the frames after it are never read.
    gif_anim* gif = gif_open_stream(path);
    if (!gif) return nullptr;
    dib* picture = gif_frame_to_dib(gif);
    dib* m = picture ? gif_frame_mask(gif) : nullptr;
    if (mask)
        *mask = m;
    else
        dib_free(m);
    gif_close(gif);
    if (!picture) dib_set_error("GIF: out of memory");
    return picture;
}
