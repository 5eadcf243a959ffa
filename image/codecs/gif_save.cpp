/*
 * Builds an animated GIF in memory from 24-bit pictures of one size and writes it to disk only at
 * the end. The order of calls is open, add_frame for each picture, then close; a delay set in
 * between applies to the frames added after it. Each frame's pixels are mapped to a fixed palette
 * in the indexes buffer, packed with LZW and appended to one growing buffer behind a header that
 * the first frame triggers. A failed append sets a lasting flag that stops further output, makes
 * add_frame return 0 and keeps close from writing the target.
 */
#include "image/codecs/gif_save.h"

#include "image/codecs/lzari.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cstring>
#include <new>

namespace {

constexpr int max_gif_side = 65535;
constexpr int clear_code = 256;
constexpr int end_code = 257;
constexpr int first_free_code = 258;
constexpr int code_bits = 9;
// The 253 strings take codes 258 to 510, so a decoder never reaches the point where it would start
// reading 10-bit codes. Raising this means write_code must learn to widen.
constexpr int max_strings = 253; // 258 + 253 stays below 512: codes never widen
constexpr int index_black = 253;
constexpr int index_white = 254;
constexpr int index_transparent = 255;
constexpr int transparency_tolerance = 12;
constexpr size_t grow_step = 1 << 20;

// Ordered-dither thresholds 0 to 63, picked by the low three bits of x and y, so the pattern
// repeats every 8 pixels and does not shift between frames.
constexpr uint8_t bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

int abs_diff(int a, int b) { return a > b ? a - b : b - a; }

// The folder part of a program path ('\' or '/' separated); "." when it has none.
bool folder_usable(const char* path) {
    const char* cut = nullptr;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') cut = p;
    // An existing folder under the full name is refused, since the file could not replace it. A
    // name that does not exist yet passes this test.
    DWORD target = GetFileAttributesA(path);
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // Without a separator the file goes to the current directory, which needs no lookup.
    if (!cut) return true;
    if (cut == path) return true; // the root folder
    size_t length = static_cast<size_t>(cut - path);
    char* folder = static_cast<char*>(mem_alloc_counted(length + 1));
    if (!folder) return false;
    std::memcpy(folder, path, length);
    DWORD attributes = GetFileAttributesA(folder);
    mem_free_counted(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The strings added since the last clear: (prefix code, pixel) -> code, in a small hash table
// emptied by bumping its generation.
struct string_table {
    // A power of two, so probing can wrap with a mask. At most 253 slots are in use at once, which
    // guarantees a free slot to end every probe.
    static constexpr int slots = 1024;
    uint32_t key[slots];
    uint16_t code[slots];
    // A slot is in use only when its stamp equals the current generation; key and code mean
    // nothing otherwise.
    uint32_t stamp[slots];
    uint32_t generation = 1;
    int count = 0;

    void clear() {
        generation++;
        count = 0;
    }
    // The multiplication spreads the key and the shift keeps the top 10 bits, giving 0 to 1023.
    // The shift must change together with the slot count.
    static uint32_t slot_of(uint32_t k) { return (k * 2654435761u) >> 22; }
    int find(uint32_t k) const {
        for (uint32_t s = slot_of(k);; s = (s + 1) & (slots - 1)) {
            // Entries are never removed singly, so the first slot not of this generation proves
            // the key absent.
            if (stamp[s] != generation) return -1;
            if (key[s] == k) return code[s];
        }
    }
    // Does not look for duplicates: the caller adds a key only after find has missed it, or adds
    // the unmatchable key that follows a clear.
    void add(uint32_t k, int c) {
        uint32_t s = slot_of(k);
        while (stamp[s] == generation) s = (s + 1) & (slots - 1);
        stamp[s] = generation;
        key[s] = k;
        code[s] = static_cast<uint16_t>(c);
        count++;
    }
};

} // namespace

_gifsave::~_gifsave() {
    delete file;
    mem_free_counted(indexes);
    mem_free_counted(target);
}

// Returns 0 while a file is already open, leaving that one untouched. Note the argument order:
// height comes before the path and width after it.
int _gifsave::open(int height_, const char* path, int width_, int transparency_, int loop_) {
    if (file) return 0;
    if (!path || !path[0]) {
        dib_set_error("GIF: no file name");
        return 0;
    }
    if (width_ < 1 || height_ < 1 || width_ > max_gif_side || height_ > max_gif_side ||
        !dib_size_allowed(width_, height_, 8)) {
        dib_set_error("GIF: frame size outside 1..65535 or beyond the picture limits");
        return 0;
    }
    if (!folder_usable(path)) {
        dib_set_error("GIF: the target folder does not exist or the name is a folder");
        return 0;
    }
    size_t path_length = std::strlen(path);
    target = static_cast<char*>(mem_alloc_counted(path_length + 1));
    // Rows are padded to a multiple of 4 bytes, so a width of 5 takes 8. Readers of indexes must
    // step by index_stride, not by width.
    index_stride = (width_ + 3) & ~3;
    indexes = static_cast<uint8_t*>(mem_alloc_counted(static_cast<size_t>(index_stride) * height_));
    file = new (std::nothrow) LZARI_BUF;
    if (!target || !indexes || !file || !file->reserve(grow_step)) {
        dib_set_error("GIF: out of memory");
        // Undoes whichever allocations succeeded and nulls the pointers, so the object counts as
        // not open and the destructor frees nothing twice.
        delete file;
        file = nullptr;
        mem_free_counted(indexes);
        indexes = nullptr;
        mem_free_counted(target);
        target = nullptr;
        return 0;
    }
    file->grow_step = grow_step;
    std::memcpy(target, path, path_length + 1);
    width = width_;
    height = height_;
    transparency = transparency_;
    loop = loop_;
    header_written = 0;
    failed = false;
    return 1;
}

void _gifsave::set_delay(int centiseconds) {
    // The delay is stored in a 16-bit field, hence the upper limit.
    delay = centiseconds < 0 ? 0 : (centiseconds > 65535 ? 65535 : centiseconds);
}

void _gifsave::put(const void* bytes, size_t count) {
    if (!failed && !file->append(bytes, count)) failed = true;
}

void _gifsave::write_palette(uint8_t* out) const {
    // Zeroing also supplies index 253, the pure black that the colour cube lacks, and leaves 216
    // to 252 as unused black entries.
    std::memset(out, 0, 768);
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++) {
                // A 6 x 6 x 6 cube fills entries 0 to 215 with levels 64, 96, 128, 160, 192 and
                // 224. The index formula must match the one map_colour returns: red 2, green 0,
                // blue 5 is entry 77, colour (128, 64, 224).
                uint8_t* entry = out + 3 * (36 * r + 6 * g + b);
                entry[0] = static_cast<uint8_t>(64 + 32 * r);
                entry[1] = static_cast<uint8_t>(64 + 32 * g);
                entry[2] = static_cast<uint8_t>(64 + 32 * b);
            }
    std::memset(out + 3 * index_white, 255, 3);
    if (transparency) {
        out[3 * index_transparent + 0] = GetRValue(transparent_colour);
        out[3 * index_transparent + 1] = GetGValue(transparent_colour);
        out[3 * index_transparent + 2] = GetBValue(transparent_colour);
    }
}

void _gifsave::write_header() {
    static const uint8_t netscape[19] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S', 'C', 'A', 'P',
                                         'E',  '2',  '.',  '0', 0x03, 0x01, 0,   0,   0};
    put("GIF89a", 6);
    put16(width);
    put16(height);
    put_byte(0xF7); // global table of 256 entries, 8-bit colour resolution
    put_byte(0);    // background index
    put_byte(0);    // aspect
    uint8_t palette[768];
    write_palette(palette);
    put(palette, sizeof palette);
    uint8_t application[19];
    std::memcpy(application, netscape, sizeof application);
    // Bytes 16 and 17 hold the loop count, low byte first.
    application[16] = loop ? 0 : 1; // 0 loops for ever
    put(application, sizeof application);
    header_written = 1;
}

int _gifsave::map_colour(int x, int y, BYTE r, BYTE g, BYTE b) const {
    // Tested before black and white, so a white background chosen as transparent gets index 255
    // and not 254. Each channel must be within 12 of the chosen colour: 243 matches 255, 242 does
    // not.
    if (transparency && abs_diff(r, GetRValue(transparent_colour)) <= transparency_tolerance &&
        abs_diff(g, GetGValue(transparent_colour)) <= transparency_tolerance &&
        abs_diff(b, GetBValue(transparent_colour)) <= transparency_tolerance)
        return index_transparent;
    if (r == 0 && g == 0 && b == 0) return index_black;
    if (r == 255 && g == 255 && b == 255) return index_white;
    // Black and white have returned by now, so they stay undithered.
    const int threshold = bayer[y & 7][x & 7];
    auto component = [threshold](int v) {
        if (v <= 64) return 0;
        int level = v & ~31;
        // The remainder within the 32-wide step decides how often a pixel rounds up. For 112 the
        // level is 96 and twice the remainder is 32: thresholds up to 32 give 128 (result 2),
        // higher ones stay at 96 (result 1).
        if (2 * (v & 31) >= threshold) level += 32;
        // Values above 224 may round up to 256, which has no place in the cube.
        if (level > 224) level = 224;
        return (level - 64) / 32;
    };
    return 36 * component(r) + 6 * component(g) + component(b);
}

void _gifsave::flush_sub_block() {
    // Byte 0 is the length of the data behind it. An empty block is not written, because a zero
    // length marks the end of the image data.
    if (sub_block[0]) put(sub_block, 1 + sub_block[0]);
    sub_block[0] = 0;
}

void _gifsave::write_code(int code) {
    // Codes go out lowest bit first and run across byte borders. Code 256 followed by code 5
    // begins with the bytes 0x00 and 0x0B.
    for (int i = 0; i < code_bits; i++) {
        if (bit_position == 8) {
            // A sub-block holds at most 255 data bytes, so a full one is sent before another byte
            // is started.
            if (sub_block[0] == 255) flush_sub_block();
            sub_block[0]++;
            sub_block[sub_block[0]] = 0;
            bit_position = 0;
        }
        if ((code >> i) & 1) sub_block[sub_block[0]] |= static_cast<uint8_t>(1 << bit_position);
        bit_position++;
    }
}

// Codes every row on its own: a clear code, then the row's strings, the table cleared again
// whenever it holds 253 strings.
void _gifsave::compress_frame() {
    string_table* table = new (std::nothrow) string_table;
    if (!table) {
        failed = true;
        return;
    }
    // Stamps start at 0 while the generation is at least 1, so no slot looks used. The keys and
    // codes can stay uninitialised.
    std::memset(table->stamp, 0, sizeof table->stamp);
    sub_block[0] = 0;
    // Claims the current byte is full, so the first bit written opens a new one.
    bit_position = 8;
    for (int y = 0; y < height; y++) {
        const uint8_t* row = indexes + static_cast<size_t>(y) * index_stride;
        table->clear();
        write_code(clear_code);
        int current = row[0];
        // Right after a clear the current string is empty: the first string added is the
        // single next pixel, which no later candidate equals, so it is never written and the
        // numbering stays in step with a decoder that defines that code as two pixels.
        bool current_empty = true;
        for (int x = 1; x < width; x++) {
            const int p = row[x];
            if (current_empty) {
                // Real keys are a code below 512 shifted by 8 plus a pixel, so they never have the
                // top bit set and cannot match this one. For a row A B C, 258 is reserved here and
                // B C becomes 259, as in the decoder.
                table->add(0x80000000u | static_cast<uint32_t>(p), first_free_code + table->count);
                write_code(current);
                current = p;
                current_empty = false;
                continue;
            }
            const uint32_t key = static_cast<uint32_t>(current) << 8 | static_cast<uint32_t>(p);
            int found = table->find(key);
            if (found >= 0) {
                // The longer string is known, so nothing is written and matching goes on from its
                // code.
                current = found;
            } else if (table->count >= max_strings) {
                // The table is full: the pending string is written before the clear code, and the
                // current pixel starts afresh as at the beginning of a row.
                write_code(current);
                table->clear();
                write_code(clear_code);
                current = p;
                current_empty = true;
            } else {
                table->add(key, first_free_code + table->count);
                write_code(current);
                current = p;
            }
        }
        // The last string of the row is still pending here; for a picture one pixel wide it is the
        // row's only pixel.
        write_code(current);
    }
    write_code(end_code);
    flush_sub_block();
    // The zero-length block that ends the image data.
    put_byte(0);
    delete table;
}

int _gifsave::add_frame(const dib* frame) {
    if (!file || failed) return 0;
    // A refused picture does not set the failed flag, so the writer can still take further frames.
    if (!dib_is_24bit(frame) || dib_width(frame) != width || dib_height(frame) != height) {
        dib_set_error("GIF: the frame is not a 24-bit picture of the movie's size");
        return 0;
    }
    const BYTE* bits = dib_bits(frame);
    if (!header_written) {
        // Pixel (0, 0) of the first frame sets the transparent colour for the whole file. The
        // header has to wait for it because the palette stores it at index 255. Pixels are in
        // blue, green, red order.
        const BYTE* corner = dib_pixel_ptr_in(frame, const_cast<BYTE*>(bits), 0, 0);
        transparent_colour = RGB(corner[2], corner[1], corner[0]);
        write_header();
    }
    for (int y = 0; y < height; y++) {
        const BYTE* pixel = dib_pixel_ptr_in(frame, const_cast<BYTE*>(bits), 0, y);
        uint8_t* out = indexes + static_cast<size_t>(y) * index_stride;
        for (int x = 0; x < width; x++, pixel += 3)
            out[x] = static_cast<uint8_t>(map_colour(x, y, pixel[2], pixel[1], pixel[0]));
    }
    // This block applies to the image that follows, so it must come before the image descriptor.
    // 0x09 is disposal 2 shifted left by 2, plus the flag for a transparent index.
    if (transparency || delay) {
        const uint8_t control[8] = {0x21,
                                    0xF9,
                                    0x04,
                                    static_cast<uint8_t>(transparency ? 0x09 : 0x00), // disposal 2 with transparency
                                    static_cast<uint8_t>(delay & 0xFF),
                                    static_cast<uint8_t>(delay >> 8),
                                    static_cast<uint8_t>(transparency ? index_transparent : 0),
                                    0};
        put(control, sizeof control);
    }
    put_byte(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    put_byte(0x07); // no local table, not interlaced
    put_byte(8);    // minimum code size
    compress_frame();
    if (failed) dib_set_error("GIF: out of memory");
    return failed ? 0 : 1;
}

// Ends the writing whether or not it succeeds: afterwards add_frame and a second close return 0.
int _gifsave::close() {
    if (!file) return 0;
    put_byte(0x3B);
    int ok = !failed && header_written;
    if (!header_written) dib_set_error("GIF: no frame was added");
    // The target is touched only here, with the complete stream, so a movie dropped or failed
    // earlier leaves any existing file as it was.
    if (ok && !write_file_replacing(target, file->data, file->used)) {
        dib_set_error("GIF: cannot write the file");
        ok = 0;
    }
    delete file;
    file = nullptr;
    mem_free_counted(indexes);
    indexes = nullptr;
    return ok;
}

int dib_save_gif(const dib* picture, const char* path) {
    if (!picture || !path) return 0;
    _gifsave writer;
    if (!writer.open(dib_height(picture), path, dib_width(picture), 0, 1)) return 0;
    // On failure the writer's destructor frees the buffers and no file is written.
    if (!writer.add_frame(picture)) return 0;
    return writer.close();
}
