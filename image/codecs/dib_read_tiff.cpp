// TIFF: the first directory of a little- ("II") or big-endian ("MM") file, strips uncompressed
// or PackBits, bilevel, 4- and 8-bit grey or palette, RGB and RGBA with 8-bit samples.
#include "image/codecs/codec_io.h"
#include "image/codecs/dib_read_common.h"
#include "image/codecs/dib_read_other.h"
#include "image/codecs/picture_size.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t tag_width = 256, tag_height = 257, tag_bits = 258, tag_compression = 259, tag_photometric = 262,
                   tag_strip_offsets = 273, tag_orientation = 274, tag_samples = 277, tag_rows_per_strip = 278,
                   tag_strip_byte_counts = 279, tag_planar = 284, tag_predictor = 317, tag_colour_map = 320;
constexpr uint32_t compression_none = 1, compression_packbits = 32773;
constexpr size_t max_strips = 1 << 24;

dib* fail(const char* why) {
    dib_set_error(why);
    return nullptr;
}

int type_size(uint16_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1; // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8: return 2; // SHORT, SSHORT
    case 4:
    case 9:
    case 11: return 4; // LONG, SLONG, FLOAT
    case 5:
    case 10:
    case 12: return 8; // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
    }
}

struct tiff_file {
    FILE* file;
    bool big_endian;
    size_t size; // bytes in the file

    uint16_t u16(const uint8_t* p) const { return big_endian ? load_be16(p) : load_le16(p); }
    uint32_t u32(const uint8_t* p) const { return big_endian ? load_be32(p) : load_le32(p); }
};

struct tiff_entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t value[4] = {}; // the value itself or the offset of the values, as stored
    bool present = false;
};

// Reads the entry's values (SHORT or LONG; BYTE for single bytes) as 32-bit numbers; false when
// they lie outside the file or have another type. The values must lie in the file before
// anything is allocated for them: a count in a small file may state gigabytes.
bool entry_values(const tiff_file& t, const tiff_entry& e, std::vector<uint32_t>* out, size_t max_count) {
    const int size = type_size(e.type);
    if (!e.present || (e.type != 1 && e.type != 3 && e.type != 4) || e.count == 0 || e.count > max_count) return false;
    const uint64_t bytes = uint64_t(e.count) * size;
    const uint32_t offset = bytes <= 4 ? 0 : t.u32(e.value);
    if (bytes > 4 && (offset > t.size || bytes > t.size - offset)) return false;
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    if (bytes <= 4) {
        std::memcpy(data.data(), e.value, static_cast<size_t>(bytes));
    } else if (std::fseek(t.file, static_cast<long>(offset), SEEK_SET) != 0 ||
               !io_read_bytes(t.file, data.data(), data.size())) {
        return false;
    }
    out->resize(e.count);
    for (uint32_t i = 0; i < e.count; i++) {
        const uint8_t* p = data.data() + size_t(i) * size;
        (*out)[i] = size == 1 ? p[0] : size == 2 ? t.u16(p) : t.u32(p);
    }
    return true;
}

// The first value of a tag, or the default when it is absent or unreadable.
uint32_t first_value(const tiff_file& t, const tiff_entry& e, uint32_t fallback) {
    std::vector<uint32_t> v;
    return entry_values(t, e, &v, 1u << 16) ? v[0] : fallback;
}

// Decodes a strip's bytes into rows: stored as they are, or PackBits (runs may go on into the
// next row of the strip). False when the strip's data end before its rows do.
class strip_decoder {
public:
    strip_decoder(FILE* file, size_t count, bool packbits) : in_(file, count), packbits_(packbits) {}
    bool row(uint8_t* out, size_t length) {
        if (!packbits_) return in_.read(out, length) == length;
        size_t done = 0;
        while (done < length) {
            if (literal_ == 0 && repeat_ == 0) {
                int n = in_.get();
                if (n < 0) return false;
                if (n < 128) {
                    literal_ = n + 1;
                } else if (n > 128) {
                    repeat_ = 257 - n;
                    int b = in_.get();
                    if (b < 0) return false;
                    value_ = static_cast<uint8_t>(b);
                }
                continue; // 128 is nothing
            }
            if (literal_ > 0) {
                int b = in_.get();
                if (b < 0) return false;
                out[done++] = static_cast<uint8_t>(b);
                literal_--;
            } else {
                out[done++] = value_;
                repeat_--;
            }
        }
        return true;
    }

private:
    byte_source in_;
    bool packbits_;
    int literal_ = 0;
    int repeat_ = 0;
    uint8_t value_ = 0;
};

// The entries of the first directory that the reader uses.
struct tiff_directory {
    tiff_entry width, height, bits, compression, photometric, offsets, orientation, samples, rows, counts, planar,
        predictor, map;
};

// Reads the header and the first directory from the file's current position; null, or why the
// file is not one this reader can take.
const char* read_first_directory(FILE* file, tiff_file* t, tiff_directory* d) {
    *t = tiff_file{file, false, 0};
    size_t left = io_bytes_left(file);
    if (left == SIZE_MAX || left > 0xFFFFFFFFu) return "TIFF: the file is not a readable regular file";
    t->size = left;
    uint8_t h[8];
    if (!io_read_bytes(file, h, sizeof h)) return "not a TIFF file";
    if (h[0] == 'I' && h[1] == 'I')
        t->big_endian = false;
    else if (h[0] == 'M' && h[1] == 'M')
        t->big_endian = true;
    else
        return "not a TIFF file";
    if (t->u16(h + 2) != 42) return "not a TIFF file";
    const uint32_t directory = t->u32(h + 4);
    uint8_t count_bytes[2];
    if (directory > t->size - 2 || std::fseek(file, static_cast<long>(directory), SEEK_SET) != 0 ||
        !io_read_bytes(file, count_bytes, 2))
        return "TIFF: the directory lies outside the file";
    const uint16_t entry_count = t->u16(count_bytes);
    if (size_t(entry_count) * 12 > t->size - directory - 2) return "TIFF: the directory is cut short";
    std::vector<uint8_t> entries(size_t(entry_count) * 12);
    if (!io_read_bytes(file, entries.data(), entries.size())) return "TIFF: the directory is cut short";
    for (size_t i = 0; i < entry_count; i++) {
        const uint8_t* p = entries.data() + 12 * i;
        tiff_entry e;
        e.tag = t->u16(p);
        e.type = t->u16(p + 2);
        e.count = t->u32(p + 4);
        std::memcpy(e.value, p + 8, 4);
        e.present = true;
        switch (e.tag) {
        case tag_width: d->width = e; break;
        case tag_height: d->height = e; break;
        case tag_bits: d->bits = e; break;
        case tag_compression: d->compression = e; break;
        case tag_photometric: d->photometric = e; break;
        case tag_strip_offsets: d->offsets = e; break;
        case tag_orientation: d->orientation = e; break;
        case tag_samples: d->samples = e; break;
        case tag_rows_per_strip: d->rows = e; break;
        case tag_strip_byte_counts: d->counts = e; break;
        case tag_planar: d->planar = e; break;
        case tag_predictor: d->predictor = e; break;
        case tag_colour_map: d->map = e; break;
        default: break;
        }
    }
    return nullptr;
}

dib* read_tiff(FILE* file) {
    tiff_file t{};
    tiff_directory d;
    if (const char* why = read_first_directory(file, &t, &d)) return fail(why);
    const tiff_entry &width_e = d.width, &height_e = d.height, &bits_e = d.bits, &compression_e = d.compression,
                     &photometric_e = d.photometric, &offsets_e = d.offsets, &orientation_e = d.orientation,
                     &samples_e = d.samples, &rows_e = d.rows, &counts_e = d.counts, &planar_e = d.planar,
                     &predictor_e = d.predictor, &map_e = d.map;

    const uint32_t width = first_value(t, width_e, 0), height = first_value(t, height_e, 0);
    const uint32_t bits = first_value(t, bits_e, 1), samples = first_value(t, samples_e, 1);
    // Without a Compression tag the data are uncompressed, as the format's default says.
    const uint32_t compression = first_value(t, compression_e, compression_none);
    const uint32_t orientation = first_value(t, orientation_e, 1);
    if (first_value(t, planar_e, 1) != 1) return fail("TIFF: separate colour planes are not supported");
    if (first_value(t, predictor_e, 1) != 1) return fail("TIFF: predictors are not supported");
    if (compression == 5) return fail("TIFF: LZW compression is not supported");
    if (compression != compression_none && compression != compression_packbits)
        return fail("TIFF: this compression is not supported (only none and PackBits)");
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return fail("TIFF: the picture size is missing or empty");

    // What the samples mean. Without a PhotometricInterpretation tag: RGB for 3 or 4 samples,
    // palette when a colour map is there, else white-is-zero grey.
    uint32_t photometric = first_value(t, photometric_e, samples >= 3 ? 2 : (map_e.present ? 3 : 0));
    int depth;
    if ((photometric == 0 || photometric == 1 || photometric == 3) && samples == 1 &&
        (bits == 1 || bits == 4 || bits == 8))
        depth = static_cast<int>(bits);
    else if (photometric == 2 && (samples == 3 || samples == 4) && bits == 8)
        depth = 24;
    else
        return fail("TIFF: unsupported sample layout (bits, samples or colour model)");
    if (!dib_size_allowed(static_cast<LONG>(width), static_cast<LONG>(height), depth))
        return fail("TIFF: the picture size is beyond the limits");

    uint8_t palette[256 * 3] = {};
    int count = depth == 24 ? 0 : 1 << depth;
    if (photometric == 3) {
        std::vector<uint32_t> map;
        if (!entry_values(t, map_e, &map, 3 * 256) || map_e.type != 3 || map.size() < size_t(3 * count))
            return fail("TIFF: the colour map is missing or too short");
        // 16-bit levels rounded to 8 bits (the high byte for maps made from 8-bit colours).
        const size_t n = map.size() / 3;
        for (int i = 0; i < count; i++)
            for (int c = 0; c < 3; c++)
                palette[3 * i + c] = static_cast<uint8_t>((map[c * n + i] * 255 + 32767) / 65535);
    } else if (depth != 24) {
        // Grey levels spread over 0..255; white-is-zero files count down.
        for (int i = 0; i < count; i++) {
            const int level = i * 255 / (count - 1);
            std::memset(palette + 3 * i, photometric == 0 ? 255 - level : level, 3);
        }
    }

    std::vector<uint32_t> offsets, counts;
    if (!entry_values(t, offsets_e, &offsets, max_strips))
        return fail("TIFF: the strip offsets are missing or damaged");
    const size_t source_row = (size_t(width) * bits * samples + 7) / 8;
    const uint32_t rows_per_strip_raw = first_value(t, rows_e, height);
    const uint32_t rows_per_strip = rows_per_strip_raw == 0 || rows_per_strip_raw > height ? height : rows_per_strip_raw;
    if (counts_e.present) {
        if (!entry_values(t, counts_e, &counts, max_strips) || counts.size() != offsets.size())
            return fail("TIFF: the strip byte counts do not match the strips");
    } else {
        // Without byte counts only uncompressed strips can be sized: whole rows each.
        if (compression != compression_none) return fail("TIFF: compressed strips without byte counts");
        counts.assign(offsets.size(),
                      static_cast<uint32_t>(std::min<uint64_t>(uint64_t(rows_per_strip) * source_row, 0xFFFFFFFFu)));
    }
    for (size_t i = 0; i < offsets.size(); i++)
        if (offsets[i] > t.size || counts[i] > t.size - offsets[i])
            counts[i] = offsets[i] > t.size ? 0 : static_cast<uint32_t>(t.size - offsets[i]);

    dib* picture = reader_new_picture(static_cast<int>(width), static_cast<int>(height), depth, palette, count);
    if (!picture) return fail("TIFF: out of memory");
    const size_t stride = dib_row_stride(picture);
    BYTE* bits_area = dib_bits(picture);
    std::vector<uint8_t> row(source_row);
    uint32_t y = 0;
    for (size_t s = 0; s < offsets.size() && y < height; s++) {
        if (std::fseek(file, static_cast<long>(offsets[s]), SEEK_SET) != 0) break;
        strip_decoder strip(file, counts[s], compression == compression_packbits);
        for (uint32_t r = 0; r < rows_per_strip && y < height; r++, y++) {
            if (!strip.row(row.data(), row.size())) {
                y += rows_per_strip - r; // what the strip lacks stays black
                break;
            }
            BYTE* out = bits_area + stride * (height - 1 - y);
            if (depth == 24) {
                for (uint32_t x = 0; x < width; x++) {
                    const uint8_t* p = row.data() + size_t(x) * samples; // R, G, B (, A dropped)
                    out[3 * x + 0] = p[2];
                    out[3 * x + 1] = p[1];
                    out[3 * x + 2] = p[0];
                }
            } else {
                std::memcpy(out, row.data(), source_row);
            }
        }
    }
    if (orientation == 2 || orientation == 3)
        for (uint32_t r = 0; r < height; r++) row_mirror(bits_area + stride * r, depth, static_cast<int>(width));
    if (orientation == 3 || orientation == 4) reader_flip_rows(picture);
    return picture;
}

} // namespace

bool tiff_picture_size(FILE* file, LONG* width, LONG* height) {
    tiff_file t{};
    tiff_directory d;
    if (!file || std::fseek(file, 0, SEEK_SET) != 0 || read_first_directory(file, &t, &d)) return false;
    const uint32_t w = first_value(t, d.width, 0), h = first_value(t, d.height, 0);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    *width = static_cast<LONG>(w);
    *height = static_cast<LONG>(h);
    return true;
}

dib* dib_read_tiff(const char* path) {
    dib_set_error("");
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return fail("TIFF: cannot open the file");
    dib* picture = read_tiff(file);
    std::fclose(file);
    return picture;
}
