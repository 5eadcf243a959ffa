// Channel planes: PackBits and ZIP decoding, and the conversion of planes into RGBA pictures.
#include "imagefile/psd_internal.h"

#include <zlib.h>

namespace mfile {

// Returns the number of bytes written, which is below dst_len when the source runs out. The first
// skip bytes of the unpacked data are dropped, so a caller can start in the middle of a row.
int64_t unpack_bits(const uint8_t* src, int64_t src_len, uint8_t* dst, int64_t dst_len, int64_t skip) {
    int64_t in = 0, out = 0;
    while (in < src_len && out < dst_len) {
        int n = src[in++];
        // A control byte of 2 copies the next 3 bytes as they are. A control byte of 254 repeats
        // the one byte after it 257 - 254 = 3 times.
        if (n < 128) {
            int64_t count = n + 1;
            int64_t available = src_len - in;
            int64_t take = count < available ? count : available;
            const uint8_t* from = src + in;
            const int64_t dropped = skip < take ? skip : take;
            // The skip comes off before the run is cut to the room left, since dropped bytes take
            // no room. With skip 2 and a run of 5, the last 3 bytes are written.
            skip -= dropped, from += dropped, take -= dropped;
            if (take > dst_len - out) take = dst_len - out;
            std::memcpy(dst + out, from, static_cast<size_t>(take));
            in += count;
            // in has moved by the full count even if the source held less. It then lies past
            // src_len and ends the loop.
            out += take;
        } else if (n > 128) {
            if (in >= src_len) break;
            int64_t count = 257 - n;
            const uint8_t value = src[in++];
            const int64_t dropped = skip < count ? skip : count;
            skip -= dropped, count -= dropped;
            if (count > dst_len - out) count = dst_len - out;
            std::memset(dst + out, value, static_cast<size_t>(count));
            out += count;
        }
        // 128 is a no-op
    }
    return out;
}

// Returns the number of bytes produced, never more than dst_len. Broken or short data gives a
// smaller number rather than an error code, so callers compare the result with what they need.
int64_t inflate_into(const uint8_t* data, int64_t size, uint8_t* dst, int64_t dst_len) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    int64_t in_done = 0, out_done = 0;
    // zlib counts its input and output in uInt, so 64-bit sizes are handed over in pieces of at
    // most 1 GiB.
    constexpr int64_t chunk = 1 << 30;
    for (;;) {
        if (z.avail_in == 0 && in_done < size) {
            int64_t n = size - in_done < chunk ? size - in_done : chunk;
            z.next_in = const_cast<Bytef*>(data + in_done);
            z.avail_in = static_cast<uInt>(n);
            in_done += n;
        }
        if (z.avail_out == 0) {
            // A full destination ends the work even if the stream holds more.
            if (out_done >= dst_len) break;
            int64_t n = dst_len - out_done < chunk ? dst_len - out_done : chunk;
            z.next_out = dst + out_done;
            z.avail_out = static_cast<uInt>(n);
            out_done += n;
        }
        uInt before_in = z.avail_in, before_out = z.avail_out;
        int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK) break; // the end of the stream, broken data, or data that ran out
        if (z.avail_in == before_in && z.avail_out == before_out) break; // no progress
    }
    // out_done counts the room handed to zlib, not the bytes written. With 100 bytes handed over
    // and 40 unused, 60 were made.
    const int64_t made = out_done - z.avail_out;
    inflateEnd(&z);
    return made;
}

// Turns stored differences back into samples, in place. Each row starts afresh with a sample
// stored in full, and the sum must run left to right because each step uses the finished left
// neighbour. Depths other than 8 and 16 are left as they are.
void undo_prediction(uint8_t* plane, int64_t rows, int64_t row_bytes, int depth) {
    if (depth == 8) {
        for (int64_t y = 0; y < rows; ++y) {
            uint8_t* row = plane + y * row_bytes;
            // The sum wraps at 256: 200 followed by a difference of 100 gives 44.
            for (int64_t x = 1; x < row_bytes; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
        }
    } else if (depth == 16) {
        int64_t samples = row_bytes / 2;
        for (int64_t y = 0; y < rows; ++y) {
            uint8_t* row = plane + y * row_bytes;
            for (int64_t x = 1; x < samples; ++x) {
                // Samples are big-endian and are added as whole numbers so that the carry reaches
                // the high byte: 0x00FF plus 0x0001 gives 0x0100. Two separate byte sums would
                // lose it.
                unsigned previous = (row[2 * x - 2] << 8) | row[2 * x - 1];
                unsigned value = ((row[2 * x] << 8) | row[2 * x + 1]) + previous;
                row[2 * x] = static_cast<uint8_t>(value >> 8);
                row[2 * x + 1] = static_cast<uint8_t>(value);
            }
        }
    }
}

// Decodes one plane; 0 is raw, 1 PackBits, 2 ZIP and 3 ZIP with prediction. Data that end early
// still return PSD_OK. With zeroed set the part not reached is zero, otherwise it keeps what the
// buffer held.
int decode_plane(int compression, const uint8_t* data, int64_t size, uint8_t* plane, int64_t rows, int64_t row_bytes,
                 int depth, bool zeroed) {
    int64_t plane_bytes = rows * row_bytes;
    // The ZIP cases clear just the tail that inflating did not reach, which saves clearing the
    // whole plane first.
    if (zeroed && compression != 2 && compression != 3) std::memset(plane, 0, static_cast<size_t>(plane_bytes));
    switch (compression) {
    case 0: std::memcpy(plane, data, static_cast<size_t>(size < plane_bytes ? size : plane_bytes)); return PSD_OK;
    case 1: {
        // A table of 16-bit byte counts, one per row, then the rows.
        int64_t pos = rows * 2;
        // Both the row's entry in the table and the start of its data must lie inside the input;
        // otherwise the remaining rows are left untouched.
        for (int64_t y = 0; y < rows && 2 * y + 1 < size && pos < size; ++y) {
            int64_t count = (data[2 * y] << 8) | data[2 * y + 1];
            int64_t available = size - pos;
            // Each row unpacks to its own fixed place, so a row that comes out short does not
            // shift the ones below it.
            unpack_bits(data + pos, count < available ? count : available, plane + y * row_bytes, row_bytes);
            pos += count;
        }
        return PSD_OK;
    }
    case 2:
    case 3: {
        // What the data does not reach is cleared before the prediction runs over it.
        const int64_t made = inflate_into(data, size, plane, plane_bytes);
        if (zeroed && made < plane_bytes) std::memset(plane + made, 0, static_cast<size_t>(plane_bytes - made));
        if (compression == 3) undo_prediction(plane, rows, row_bytes, depth);
        return PSD_OK;
    }
    default: return PSD_ERR_COMPRESSION;
    }
}

// Makes the buffer hold at least need bytes and keeps its old contents, so a caller that wants an
// empty buffer clears it itself. On failure the old buffer and capacity stay valid.
bool grow_scratch(uint8_t** buffer, int64_t* capacity, int64_t need, int64_t minimum) {
    if (need <= *capacity && *buffer) return true;
    int64_t size = need > minimum ? need : minimum;
    // Doubles the capacity unless that exceeds the need by more than 64 MiB. From 10 MiB with 12
    // needed it goes to 20; from 100 MiB with 110 needed it goes to just 110.
    if (size < *capacity * 2 && *capacity * 2 <= need + (int64_t(64) << 20)) size = *capacity * 2;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(*buffer, static_cast<size_t>(size)));
    // If the generous size cannot be had, the exact need is tried before giving up.
    if (!grown && size > need) {
        size = need;
        grown = static_cast<uint8_t*>(std::realloc(*buffer, static_cast<size_t>(size)));
    }
    if (!grown) return false;
    std::memset(grown + *capacity, 0, static_cast<size_t>(size - *capacity));
    *buffer = grown;
    *capacity = size;
    return true;
}

namespace {

inline uint8_t sample(const uint8_t* plane, int64_t row, int64_t x, int depth) {
    // A missing plane reads as zero, so an absent colour channel needs no special case in the
    // caller.
    if (!plane) return 0;
    return depth == 16 ? plane[row + 2 * x] : plane[row + x]; // 16-bit samples give their high byte
}

} // namespace

// Bitmap mode and 1-bit depth go together or not at all, so 8-bit bitmap and 1-bit grayscale are
// both refused. Indexed mode needs 8 bits, since a sample is used as a table index.
bool rgba_conversion_exists(uint32_t mode, int depth) {
    if ((mode == PSD_MODE_BITMAP) != (depth == 1)) return false;
    if (mode == PSD_MODE_INDEXED && depth != 8) return false;
    return mode == PSD_MODE_BITMAP || mode == PSD_MODE_GRAYSCALE || mode == PSD_MODE_DUOTONE ||
           mode == PSD_MODE_INDEXED || mode == PSD_MODE_RGB;
}

// Writes one channel into every fourth byte, beginning at offset, and leaves the other three bytes
// of each pixel alone. first counts samples, not bytes. One-bit samples come out as 0 or 1, the
// form samples_to_rgba expects for bitmap mode.
void scatter_samples(const uint8_t* row, int64_t first, int64_t count, int depth, uint8_t* rgba, int offset) {
    uint8_t* out = rgba + offset;
    if (depth == 8) {
        const uint8_t* in = row + first;
        for (int64_t i = 0; i < count; ++i, out += 4) *out = in[i];
    } else if (depth == 16) {
        const uint8_t* in = row + 2 * first; // the high byte of each sample
        for (int64_t i = 0; i < count; ++i, out += 4) *out = in[2 * i];
    } else {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
        for (int64_t x = first; x < first + count; ++x, out += 4) *out = (row[x / 8] >> (7 - x % 8)) & 1;
    }
}

// Converts in place after the raw samples have been scattered into the picture. Gray, bitmap and
// index values are expected in the first byte of a pixel, and alpha in the fourth if has_alpha is
// set.
void samples_to_rgba(uint32_t mode, int64_t pixels, bool has_alpha, const uint32_t* table, int count, int transparent,
                     uint8_t* rgba) {
    uint8_t* p = rgba;
    for (int64_t i = 0; i < pixels; ++i, p += 4) {
        // Set ahead of the switch, so that the indexed case can still make a pixel transparent.
        if (!has_alpha) p[3] = 255;
        switch (mode) {
        case PSD_MODE_BITMAP:
            p[0] = p[1] = p[2] = p[0] ? 0 : 255; // a set bit is black
            p[3] = 255;
            break;
        case PSD_MODE_INDEXED: {
            // The index is saved first because the colour written below overwrites p[0].
            const int index = p[0];
            if (index < count && index != transparent && table) {
                const uint32_t c = table[index];
                p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8),
                p[2] = static_cast<uint8_t>(c);
            } else {
                p[0] = p[1] = p[2] = 255;
                p[3] = 0;
            }
            break;
        }
        case PSD_MODE_RGB: break;
        default: p[1] = p[2] = p[0]; break; // grayscale and duotone
        }
    }
}

// Returns false and leaves rgba untouched when the mode and depth do not go together. Plane rows
// are row_bytes apart, while picture rows follow each other at width * 4 bytes.
bool planes_to_rgba(uint32_t mode, int depth, int64_t width, int64_t height, const plane_set& planes,
                    const uint32_t* table, int count, int transparent, uint8_t* rgba) {
    if (!rgba_conversion_exists(mode, depth)) return false;

    if (mode == PSD_MODE_RGB && depth == 8 && planes.colour[0] && planes.colour[1] && planes.colour[2]) {
        // The common case, kept to a plain loop.
        for (int64_t y = 0; y < height; ++y) {
            const int64_t row = y * planes.row_bytes;
            const uint8_t *r = planes.colour[0] + row, *g = planes.colour[1] + row, *b = planes.colour[2] + row;
            const uint8_t* a = planes.alpha ? planes.alpha + row : nullptr;
            uint8_t* out = rgba + y * width * 4;
            for (int64_t x = 0; x < width; ++x, out += 4) {
                out[0] = r[x], out[1] = g[x], out[2] = b[x];
                out[3] = a ? a[x] : 255;
            }
        }
        return true;
    }

    for (int64_t y = 0; y < height; ++y) {
        int64_t row = y * planes.row_bytes;
        uint8_t* out = rgba + y * width * 4;
        for (int64_t x = 0; x < width; ++x, out += 4) {
            // Callers leave alpha null in bitmap mode: sample() reads a whole byte per pixel,
            // which does not match 1-bit rows.
            uint8_t r, g, b, a = planes.alpha ? sample(planes.alpha, row, x, depth) : 255;
            switch (mode) {
            case PSD_MODE_BITMAP: {
                bool black = planes.colour[0] && ((planes.colour[0][row + x / 8] >> (7 - x % 8)) & 1);
                r = g = b = black ? 0 : 255;
                a = 255;
                break;
            }
            case PSD_MODE_INDEXED: {
                int index = sample(planes.colour[0], row, x, depth);
                // An index past the table's count, the transparent index or a missing table all
                // give a fully transparent white pixel.
                if (index < count && index != transparent && table) {
                    uint32_t c = table[index];
                    r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8), b = static_cast<uint8_t>(c);
                } else {
                    r = g = b = 255;
                    a = 0;
                }
                break;
            }
            case PSD_MODE_RGB:
                r = sample(planes.colour[0], row, x, depth);
                g = sample(planes.colour[1], row, x, depth);
                b = sample(planes.colour[2], row, x, depth);
                break;
            default: // grayscale and duotone
                r = g = b = sample(planes.colour[0], row, x, depth);
                break;
            }
            out[0] = r, out[1] = g, out[2] = b, out[3] = a;
        }
    }
    return true;
}

} // namespace mfile
