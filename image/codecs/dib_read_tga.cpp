// TGA: an 18-byte header, an ID field, an optional colour map, then raw or run-length coded
// pixels, bottom row first unless the descriptor says otherwise.
#include "image/codecs/codec_io.h"
#include "image/codecs/dib_read_common.h"
#include "image/codecs/dib_read_other.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cstring>
#include <vector>

namespace {

// Loads a picture from disk into a newly made dib, 8-bit with a palette or 24-bit. dib_read_tga
// opens and closes the file, and read_tga checks the header before it makes the picture. One
// byte_source then supplies the ID field, the colour map and the pixels, so these must be consumed
// in that order. Each row goes through convert_pixel, straight from the source or by way of
// read_rle_row, whose packet state lasts from row to row. Header and map errors return null with a
// message, while missing pixel data still give a picture.
dib* fail(const char* why) {
    dib_set_error(why);
    return nullptr;
}

// Here y counts from the top, but the bits start with the bottom row: with height 10, y = 0 lies 9
// strides in.
BYTE* row_address(dib* picture, int y) {
    return dib_bits(picture) + dib_row_stride(picture) * static_cast<size_t>(dib_height(picture) - 1 - y);
}

// A 15- or 16-bit value as blue, green, red bytes; the top bit is dropped.
void from_16(uint16_t v, uint8_t* bgr) {
    // Five bits become the high bits of a byte, so the largest level, 31, gives 248.
    bgr[0] = static_cast<uint8_t>((v & 31) << 3);
    bgr[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
    bgr[2] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
}

// Turns one pixel as stored into the picture's bytes (1 for 8-bit, 3 for 24-bit).
void convert_pixel(const uint8_t* in, int pixel_bytes, uint8_t* out) {
    switch (pixel_bytes) {
    case 1: out[0] = in[0]; break;
    case 2: from_16(load_le16(in), out); break;
    default: std::memcpy(out, in, 3); break; // 24 and 32 bits: B, G, R (the alpha is dropped)
    }
}

// Pixel packets of run-length rows may run on into the next row; the remainder carries over.
struct rle_state {
    int left = 0; // pixels of the current packet still to place
    bool repeat = false;
    // For a repeat packet this must outlive the row, as the next row may go on using it without
    // reading.
    uint8_t value[4] = {};
};

// Places exactly width pixels or returns false when the data end. With width 4, a header byte of
// 0x85 starts a repeat of 6 pixels: 4 fill this row and left = 2 begins the next.
bool read_rle_row(byte_source* in, rle_state* state, int pixel_bytes, int out_bytes, int width, uint8_t* row) {
    for (int x = 0; x < width;) {
        if (state->left == 0) {
            int h = in->get();
            if (h < 0) return false;
            state->left = (h & 127) + 1;
            state->repeat = (h & 128) != 0;
            // A repeat packet stores its pixel once, right after the header byte; a raw packet's
            // pixels are read one by one in the loop below.
            if (state->repeat && in->read(state->value, static_cast<size_t>(pixel_bytes)) != size_t(pixel_bytes))
                return false;
        }
        for (; state->left > 0 && x < width; state->left--, x++) {
            if (!state->repeat && in->read(state->value, static_cast<size_t>(pixel_bytes)) != size_t(pixel_bytes))
                return false;
            convert_pixel(state->value, pixel_bytes, row + static_cast<size_t>(x) * out_bytes);
        }
    }
    return true;
}

dib* read_tga(FILE* file) {
    uint8_t h[18];
    if (!io_read_bytes(file, h, sizeof h)) return fail("TGA: the header is cut short");
    const int id_length = h[0], map_type = h[1], type = h[2];
    const int map_first = load_le16(h + 3), map_length = load_le16(h + 5), map_entry_bits = h[7];
    const int width = load_le16(h + 12), height = load_le16(h + 14), depth = h[16], descriptor = h[17];

    const bool mapped = type == 1 || type == 9;
    const bool grey = type == 3 || type == 11;
    const bool rle = type >= 9;
    if (!(mapped || grey || type == 2 || type == 10)) return fail("TGA: unknown image type");
    if (map_type > 1) return fail("TGA: unknown colour-map type");
    if (mapped && (map_type != 1 || depth != 8))
        return fail("TGA: a colour-mapped picture needs a map and 8-bit indices");
    if (grey && depth != 8) return fail("TGA: unsupported grey depth");
    if (!mapped && !grey && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return fail("TGA: unsupported pixel depth");
    if (map_type == 1 && map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 && map_entry_bits != 32)
        return fail("TGA: unsupported colour-map entry size");
    // After the checks above, only mapped and grey pictures have depth 8; the others have at least
    // 15 and become 24-bit.
    const int out_bits = depth <= 8 ? 8 : 24;
    if (!dib_size_allowed(width, height, out_bits)) return fail("TGA: the picture size is empty or beyond the limits");

    byte_source in(file);
    if (!in.skip(static_cast<size_t>(id_length))) return fail("TGA: the file is cut short");

    uint8_t palette[256 * 3] = {};
    int count = 0;
    if (map_type == 1) {
        const int entry_bytes = (map_entry_bits + 7) / 8;
        for (int i = 0; i < map_length; i++) {
            uint8_t entry[4] = {}, bgr[3] = {};
            if (in.read(entry, static_cast<size_t>(entry_bytes)) != size_t(entry_bytes))
                return fail("TGA: the colour map is cut short");
            convert_pixel(entry, entry_bytes == 4 ? 3 : entry_bytes, bgr);
            // Entries past 255 are still read, to bring the source to the pixels, but 8-bit
            // indices cannot reach them.
            const int at = map_first + i;
            if (at < 256) {
                // convert_pixel gives blue first, while this palette is filled red first.
                palette[3 * at + 0] = bgr[2];
                palette[3 * at + 1] = bgr[1];
                palette[3 * at + 2] = bgr[0];
            }
        }
        // A map with first index 16 and 16 entries gives 32 colours, the lower 16 left black.
        count = map_first + map_length < 256 ? map_first + map_length : 256;
    }
    if (grey) {
        count = map_type == 1 ? count : 256;
        for (int i = 0; i < count; i++) std::memset(palette + 3 * i, i, 3);
    }
    if (count == 0 && out_bits == 8) count = 256; // never reached: mapped and grey pictures set it

    dib* picture = reader_new_picture(width, height, out_bits, palette, count);
    if (!picture) return fail("TGA: out of memory");

    // Rounds up to whole bytes: 15 bits take 2.
    const int pixel_bytes = (depth + 7) / 8;
    const int out_bytes = out_bits / 8;
    const bool top_first = (descriptor & 0x20) != 0;
    const bool right_to_left = (descriptor & 0x10) != 0;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * pixel_bytes);
    // Declared outside the loop so that a packet can cross row ends.
    rle_state state;
    for (int i = 0; i < height; i++) {
        // Rows come bottom first unless the descriptor says top first.
        BYTE* row = row_address(picture, top_first ? i : height - 1 - i);
        bool whole;
        if (rle) {
            whole = read_rle_row(&in, &state, pixel_bytes, out_bytes, width, row);
        } else {
            // A raw row is converted only when all its bytes were read.
            whole = in.read(raw.data(), raw.size()) == raw.size();
            if (whole)
                for (int x = 0; x < width; x++)
                    convert_pixel(raw.data() + static_cast<size_t>(x) * pixel_bytes, pixel_bytes,
                                  row + static_cast<size_t>(x) * out_bytes);
        }
        if (!whole) break; // the rest stays black
        if (right_to_left) row_mirror(row, out_bits, width);
    }
    return picture;
}

} // namespace

dib* dib_read_tga(const char* path) {
    dib_set_error("");
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return fail("TGA: cannot open the file");
    dib* picture = read_tga(file);
    std::fclose(file);
    return picture;
}
