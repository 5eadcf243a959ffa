// PCX: a 128-byte header, run-length coded scan lines of planes x bytes-per-line bytes, and for
// 8-bit pictures a 256-colour palette in the file's last 769 bytes.
#include "image/codecs/codec_io.h"
#include "image/codecs/dib_read_common.h"
#include "image/codecs/dib_read_other.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cstring>
#include <vector>

namespace {

constexpr int header_bytes = 128;
// One marker byte followed by 256 x 3 colour bytes.
constexpr int end_palette_bytes = 769;
constexpr uint8_t end_palette_marker = 12;

// Rows are stored bottom up while the file runs top down: at height 100, y = 0 is stored row 99.
BYTE* row_address(dib* picture, int y) {
    return dib_bits(picture) + dib_row_stride(picture) * static_cast<size_t>(dib_height(picture) - 1 - y);
}

dib* fail(const char* why) {
    dib_set_error(why);
    return nullptr;
}

// Decodes one scan line; a run stops at the end of its line. False when the data ended.
bool decode_line(byte_source* in, uint8_t* line, size_t length) {
    size_t done = 0;
    while (done < length) {
        int b = in->get();
        if (b < 0) return false;
        size_t count = 1;
        // Two high bits set mean a run, with its length in the low six: 0xC5 then 0x20 gives five
        // bytes of 0x20. A length of 0 uses up both bytes and writes nothing.
        if (b >= 192) {
            count = static_cast<size_t>(b & 63);
            b = in->get();
            if (b < 0) return false;
        }
        // Keeps memset inside the line; the excess of a run is dropped, not carried into the next
        // line.
        if (count > length - done) count = length - done;
        std::memset(line + done, b, count);
        done += count;
    }
    return true;
}

// Leaves closing the file to dib_read_pcx, so any step may return early.
dib* read_pcx(FILE* file) {
    uint8_t h[header_bytes];
    if (!io_read_bytes(file, h, sizeof h)) return fail("PCX: the header is cut short");
    if (h[0] != 10) return fail("not a PCX file");
    const int bits = h[3];
    const int planes = h[65];
    const int bytes_per_line = load_le16(h + 66);
    // The corners are inclusive, so 0 to 639 gives 640. The cast wraps at 65536: corners 0 and
    // 65535 give width 0, which the size check below has to refuse.
    const int width = static_cast<uint16_t>(load_le16(h + 8) - load_le16(h + 4) + 1);
    const int height = static_cast<uint16_t>(load_le16(h + 10) - load_le16(h + 6) + 1);
    if (planes == 3 && bits > 8) return fail("PCX: unsupported layout");
    // The layouts this reader turns into pictures.
    int depth;
    if (planes == 1 && (bits == 1 || bits == 8))
        depth = bits;
    else if (planes == 4 && bits == 1)
        depth = 4;
    else if (planes == 3 && bits == 8)
        depth = 24;
    else
        return fail("PCX: unsupported layout (bits per plane and plane count)");
    if (!dib_size_allowed(width, height, depth)) return fail("PCX: the picture size is empty or beyond the limits");
    // Each plane's line must hold the whole row.
    if (bytes_per_line < (width * bits + 7) / 8) return fail("PCX: the line length is shorter than the picture");

    uint8_t palette[256 * 3] = {};
    int count = 0;
    // Measured just after the header, so for 8-bit pictures it still includes the palette at the
    // end.
    size_t data_limit = io_bytes_left(file);
    if (depth == 1) {
        count = 2;
        // Index 0 stays black and index 1 becomes white; the header's own colours are not used at
        // this depth.
        std::memset(palette + 3, 255, 3);
    } else if (depth == 4) {
        count = 16;
        std::memcpy(palette, h + 16, 48);
    } else if (depth == 8) {
        count = 256;
        // Requiring 769 bytes after the header keeps the palette from overlapping it and the
        // subtraction below from wrapping.
        if (data_limit == SIZE_MAX || data_limit < static_cast<size_t>(end_palette_bytes))
            return fail("PCX: the 256-colour palette is missing");
        long data_start = std::ftell(file);
        if (std::fseek(file, -end_palette_bytes, SEEK_END) != 0) return fail("PCX: cannot read the palette");
        uint8_t marker = 0;
        if (!io_read_u8(file, &marker) || marker != end_palette_marker || !io_read_bytes(file, palette, 768))
            return fail("PCX: the 256-colour palette is missing");
        // The byte source starts at the current position, so the file must be back at the pixels
        // before it is built.
        if (std::fseek(file, data_start, SEEK_SET) != 0) return fail("PCX: cannot read the pixels");
        // Keeps a truncated picture from decoding palette bytes as pixels: 9872 bytes after the
        // header leave 9103 for the pixels.
        data_limit -= end_palette_bytes;
    }

    dib* picture = reader_new_picture(width, height, depth, palette, depth == 24 ? 0 : count);
    if (!picture) return fail("PCX: out of memory");
    // A scan line holds its planes one after another: three planes of 640 bytes make 1920.
    const size_t line_length = static_cast<size_t>(planes) * bytes_per_line;
    std::vector<uint8_t> line(line_length);
    byte_source in(file, data_limit);
    // Truncated data leaves the remaining rows black.
    for (int y = 0; y < height && decode_line(&in, line.data(), line_length); y++) {
        BYTE* row = row_address(picture, y);
        if (depth == 1 || depth == 8) {
            // Copies just the bytes the width needs, leaving out the file's line padding: 10
            // pixels at 1 bit take 2 bytes.
            std::memcpy(row, line.data(), static_cast<size_t>((width * depth + 7) / 8));
        } else if (depth == 4) {
            // Plane k gives bit k of the index; the left pixel of a byte is its high nibble.
            for (int x = 0; x < width; x++) {
                int index = 0;
                for (int k = 0; k < 4; k++)
                    index |= ((line[static_cast<size_t>(k) * bytes_per_line + (x >> 3)] >> (7 - (x & 7))) & 1) << k;
                // Merging with OR needs the row to start zeroed. If planes 0 and 2 have their bit
                // set, the index is 5, stored as 0x50 for an even x and 0x05 for an odd one.
                row[x >> 1] |= static_cast<BYTE>(x & 1 ? index : index << 4);
            }
        } else {
            // The checked line length guarantees at least width bytes in each plane, so the three
            // pointers stay inside the line.
            const uint8_t* red = line.data();
            const uint8_t* green = red + bytes_per_line;
            const uint8_t* blue = green + bytes_per_line;
            for (int x = 0; x < width; x++) {
                row[3 * x + 0] = blue[x];
                row[3 * x + 1] = green[x];
                row[3 * x + 2] = red[x];
            }
        }
    }
    return picture;
}

} // namespace

// The error text is cleared first, so an old message cannot pass for this call's. A null path is
// reported like a file that cannot be opened.
dib* dib_read_pcx(const char* path) {
    dib_set_error("");
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return fail("PCX: cannot open the file");
    dib* picture = read_pcx(file);
    std::fclose(file);
    return picture;
}
