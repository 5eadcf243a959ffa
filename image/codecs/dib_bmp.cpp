/*
 * Turns BMP streams into packed dibs and writes dibs back as BMP files. A read goes strictly
 * forward through file header, bitmap header, optional masks, palette, any gap and pixels, so
 * these steps cannot be reordered. 16- and 32-bit pixels pass through channel_mask into a new
 * 24-bit dib; other depths fill one counted block, with run-length data going by way of
 * decode_rle_tracked. Errors leave through fail, which records the reason and frees a half-filled
 * block. Saving puts a file header in front of the dib's own bytes.
 */
#include "image/codecs/dib_bmp.h"

#include "image/codecs/dib_io.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr WORD bmp_type = 19778; // "BM"
constexpr int file_header_size = 14;
constexpr DWORD bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3;

DWORD le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD le16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
void put32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

dib* fail(const char* why, void* block = nullptr) {
    mem_free_counted(block);
    dib_set_error(why);
    return nullptr;
}

bool read_exact(FILE* file, void* to, size_t size) { return std::fread(to, 1, size, file) == size; }

// Reads the bytes instead of seeking, so a file that ends inside the gap is noticed and a pipe
// works too.
bool skip_bytes(FILE* file, size_t count) {
    BYTE scratch[256];
    while (count) {
        size_t n = count < sizeof scratch ? count : sizeof scratch;
        if (!read_exact(file, scratch, n)) return false;
        count -= n;
    }
    return true;
}

// Run-length decoding into an 8-bit pixel area of `stride` bytes a row, rows bottom-up. The
// position only moves forward through runs and escapes; nothing is written past the area.
void decode_rle_tracked(FILE* file, BYTE* area, size_t stride, LONG height, bool four_bit) {
    const size_t area_size = stride * size_t(height);
    size_t pos = 0;
    BYTE pair[2], data[256];
    auto put = [&](BYTE v) {
        if (pos < area_size) area[pos] = v;
        ++pos;
    };
    while (pos < area_size && read_exact(file, pair, 2)) {
        BYTE count = pair[0], value = pair[1];
        if (count > 0) {
            // In four-bit runs the two nibbles alternate, high one first: count 5 with value 0x12
            // gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count && pos < area_size; ++i)
                put(four_bit ? BYTE(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        size_t row = pos / stride, column = pos % stride;
        if (value == 0) {
            // A run that filled a whole stride has already moved pos to the next row, so column 0
            // stays put. With stride 8, pos 5 goes on to 8, while pos 8 stays 8.
            if (column != 0) ++row;
            column = 0;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            BYTE delta[2];
            if (!read_exact(file, delta, 2)) break;
            column += delta[0];
            row += delta[1];
        } else {
            // A literal run is padded to an even byte count: 5 four-bit pixels take 3 bytes and
            // one skipped byte. value is at most 255, so the bytes fit in data.
            size_t bytes = four_bit ? (value + 1u) / 2 : value;
            if (!read_exact(file, data, bytes)) break;
            for (int i = 0; i < value && pos < area_size; ++i)
                put(four_bit ? BYTE(i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 0x0F) : data[i]);
            if (bytes % 2 == 1 && !skip_bytes(file, 1)) break;
            continue;
        }
        pos = row * stride + column;
    }
}

// One channel's mask: where it starts and how many bits it has.
struct channel_mask {
    int shift = 0, bits = 0;
    // Counts the zero bits below the mask, then the ones: 0x7C00 gives shift 10 and bits 5. A zero
    // mask must return early, as the first loop would never end on it.
    explicit channel_mask(DWORD mask) {
        if (!mask) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    BYTE value(DWORD pixel) const {
        if (!bits) return 0;
        DWORD v = (pixel >> shift) & ((bits >= 32 ? 0 : (DWORD(1) << bits)) - 1);
        // Wide channels keep their top 8 bits. Narrow ones are scaled with rounding, so a 5-bit 31
        // becomes 255 and 16 becomes (4080 + 15) / 31 = 132.
        if (bits >= 8) return BYTE(v >> (bits - 8));
        return BYTE((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

} // namespace

dib* dib_read_bmp(FILE* file) {
    dib_set_error("");
    if (!file) return fail("the file cannot be opened");
    BYTE fh[file_header_size], ih[40];
    if (!read_exact(file, fh, sizeof fh) || le16(fh) != bmp_type) return fail("not a BMP file");
    if (!read_exact(file, ih, sizeof ih)) return fail("the BMP file is cut short");
    dib_header h;
    std::memcpy(&h, ih, sizeof h); // little-endian host: the block keeps the file's bytes
    h.biSize = le32(ih);
    h.biWidth = LONG(le32(ih + 4));
    h.biHeight = LONG(le32(ih + 8));
    h.biPlanes = le16(ih + 12);
    h.biBitCount = le16(ih + 14);
    h.biCompression = le32(ih + 16);
    h.biClrUsed = le32(ih + 32);
    if (h.biSize != 40) return fail("unsupported BMP header");

    // This value has no positive counterpart in 32 bits, so it must be refused before the negation
    // below.
    if (h.biHeight == INT32_MIN) return fail("bad BMP size");
    const DWORD pixel_offset = le32(fh + 10);
    const bool top_down = h.biHeight < 0;
    const LONG height = top_down ? -h.biHeight : h.biHeight;
    const WORD bits = h.biBitCount;
    const bool rle = h.biCompression == bi_rle8 || h.biCompression == bi_rle4;
    if (h.biCompression == bi_rle8 && bits != 8) return fail("bad RLE8 BMP");
    if (h.biCompression == bi_rle4 && bits != 4) return fail("bad RLE4 BMP");
    if (h.biCompression == bi_bitfields && bits != 16 && bits != 32) return fail("bad bit-field BMP");
    if (h.biCompression > bi_bitfields) return fail("unsupported BMP compression");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail("unsupported BMP bit depth");
    if (rle && top_down) return fail("bad RLE BMP");
    if (!dib_size_allowed(h.biWidth, height, bits <= 8 ? 8 : bits)) return fail("the picture is too large");

    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    size_t consumed = file_header_size + 40;
    if (h.biCompression == bi_bitfields) {
        BYTE m[12];
        if (!read_exact(file, m, sizeof m)) return fail("the BMP file is cut short");
        masks[0] = le32(m), masks[1] = le32(m + 4), masks[2] = le32(m + 8);
        consumed += 12;
    }

    // The palette: biClrUsed entries, else the full table of a paletted depth.
    if (h.biClrUsed > 256) return fail("bad BMP palette length");
    // A count of 0 means the full table: 2, 16 or 256 entries for 1, 4 or 8 bits, and none for
    // deeper pixels.
    const DWORD entries = h.biClrUsed ? h.biClrUsed : bits <= 8 ? (1u << bits) : 0;
    std::vector<BYTE> palette(size_t(entries) * 4);
    if (!palette.empty() && !read_exact(file, palette.data(), palette.size())) return fail("the BMP file is cut short");
    consumed += palette.size();
    // Pixels normally follow the palette; a file that says they start later is followed.
    if (pixel_offset > consumed && pixel_offset - consumed < (1u << 20) && !skip_bytes(file, pixel_offset - consumed))
        return fail("the BMP file is cut short");

    if (bits == 16 || bits == 32) {
        const int64_t remaining = dib_file_remaining(file);
        if (remaining >= 0 && remaining < int64_t(dib_stride_for(h.biWidth, bits)) * height)
            return fail("the BMP file is cut short");
        dib* out = dib_create(h.biWidth, height, true, 0);
        if (!out) return fail("out of memory");
        size_t stride = dib_stride_for(h.biWidth, bits);
        std::vector<BYTE> line(stride);
        channel_mask red(masks[0]), green(masks[1]), blue(masks[2]);
        for (LONG r = 0; r < height; ++r) {
            if (!read_exact(file, line.data(), stride)) return fail("the BMP file is cut short", out);
            // y counts from the top, so in a three-row bottom-up file the first row read goes to y
            // 2.
            LONG y = top_down ? r : height - 1 - r;
            BYTE* to = dib_pixel_ptr(out, 0, y);
            for (LONG x = 0; x < h.biWidth; ++x, to += 3) {
                DWORD px = bits == 16 ? le16(&line[size_t(x) * 2]) : le32(&line[size_t(x) * 4]);
                to[0] = blue.value(px);
                to[1] = green.value(px);
                to[2] = red.value(px);
            }
        }
        return out;
    }

    // The data must be there before the picture is allocated: all of it for raw rows, and for
    // run-length data at least a byte for every 1024 pixels.
    const int64_t remaining = dib_file_remaining(file);
    // A run-length picture of 640 x 480 needs at least 300 bytes left; the 64-bit arithmetic keeps
    // the product from overflowing.
    const int64_t needed = rle ? int64_t(h.biWidth) * height / 1024 : int64_t(dib_stride_for(h.biWidth, bits)) * height;
    if (remaining >= 0 && remaining < needed) return fail("the BMP file is cut short");

    const WORD block_bits = rle ? 8 : bits;
    // RLE4 pixels become 8-bit indices, so the block gets a 256-entry palette. The file's entries
    // fill its start, and biClrUsed is set to 0, which stands for the full table.
    const DWORD block_entries = h.biCompression == bi_rle4 ? 256 : entries;
    const size_t stride = dib_stride_for(h.biWidth, block_bits);
    const size_t size = 40 + size_t(block_entries) * 4 + stride * size_t(height);
    dib* d = static_cast<dib*>(mem_alloc_counted(size));
    if (!d) return fail("out of memory");
    d->header = h;
    d->header.biHeight = height;
    d->header.biBitCount = block_bits;
    d->header.biClrUsed = h.biCompression == bi_rle4 ? 0 : block_entries;
    d->header.biClrImportant = h.biCompression == bi_rle4 ? 0 : h.biClrImportant;
    if (!palette.empty()) std::memcpy(reinterpret_cast<BYTE*>(d) + 40, palette.data(), palette.size());
    BYTE* area = dib_bits(d);

    if (rle) {
        decode_rle_tracked(file, area, stride, height, h.biCompression == bi_rle4);
    } else if (top_down) {
        // The block keeps its rows bottom-up, so the file's first row goes into the last stride of
        // the area.
        for (LONG r = 0; r < height; ++r)
            if (!read_exact(file, area + stride * size_t(height - 1 - r), stride))
                return fail("the BMP file is cut short", d);
    } else if (!read_exact(file, area, stride * size_t(height))) {
        return fail("the BMP file is cut short", d);
    }
    // The pixels are plain rows by now, whatever the file used, so the header must stop naming the
    // file's compression.
    d->header.biCompression = bi_rgb;
    d->header.biSizeImage = DWORD(stride * size_t(height));
    return d;
}

// Closes the file on failure as well, so the caller must not use it afterwards; a null file just
// yields null.
dib* dib_read_bmp_close(FILE* file) {
    dib* d = dib_read_bmp(file);
    if (file) std::fclose(file);
    return d;
}

int dib_save_bmp(const char* path, const dib* picture) {
    size_t block = dib_total_size(picture);
    if (!path || !block) return 0;
    std::vector<BYTE> bytes(file_header_size + block);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(&bytes[2], DWORD(bytes.size()));
    // The pixels start after both headers and the palette: 54 + 1024 = 1078 for 256 colours. Bytes
    // 6 to 9 stay zero from the vector.
    put32(&bytes[10], DWORD(54 + dib_palette_bytes(picture)));
    std::memcpy(&bytes[file_header_size], picture, block);
    // A read-only attribute could block the replacement, so it is cleared first. The result is not
    // checked, so a path that does not exist yet is no error here.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!write_file_replacing(path, bytes.data(), bytes.size())) {
        dib_set_error("the file cannot be written");
        return 0;
    }
    return 1;
}
