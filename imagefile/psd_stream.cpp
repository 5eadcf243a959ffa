// The big-endian reader under a PSD document: every read goes through a 4096-byte buffer (large
// requests straight into their destination) and never past the end of the block being read.
#include "imagefile/psd_internal.h"

#include <cmath>
#include <cstdio>

namespace mfile {

namespace {

// Overwrites the buffer, so it may be called only once the buffered bytes are used up. False means
// the end of the file, a read error, no file or no memory.
bool refill(psd_document* doc) {
    if (!doc->read_buffer) {
        doc->read_buffer = static_cast<uint8_t*>(std::malloc(stream_buffer_size));
        if (!doc->read_buffer) return false;
    }
    size_t got = doc->file ? std::fread(doc->read_buffer, 1, stream_buffer_size, doc->file) : 0;
    // Set even when nothing was read, so that the old contents don't count as buffered.
    doc->buffer_valid = static_cast<int32_t>(got);
    doc->buffer_pos = 0;
    return got > 0;
}

} // namespace

// Returns the number of bytes really read, and dst must have room for n even so, because the rest
// is filled with zeros. The short_read flag stays set, which lets callers read many fields and
// check once.
int64_t stream_read(psd_document* doc, void* dst, int64_t n) {
    if (n <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(dst);
    // consumed is the logical position; the file itself stands further on by the bytes still
    // buffered. read_limit is counted on the same scale.
    int64_t allowed = doc->read_limit - doc->consumed;
    int64_t want = n < allowed ? n : (allowed > 0 ? allowed : 0);
    int64_t done = 0;
    while (done < want) {
        int64_t buffered = doc->buffer_valid - doc->buffer_pos;
        if (buffered > 0) {
            int64_t take = buffered < want - done ? buffered : want - done;
            std::memcpy(out + done, doc->read_buffer + doc->buffer_pos, static_cast<size_t>(take));
            doc->buffer_pos += static_cast<int32_t>(take);
            done += take;
            continue;
        }
        int64_t rest = want - done;
        // Reached with an empty buffer, so the file stands exactly at the next wanted byte. For
        // 10000 bytes with 100 buffered, 100 are copied and 9900 go straight to dst; a rest of
        // 4096 or less goes through refill.
        if (rest > stream_buffer_size) {
            size_t got = doc->file ? std::fread(out + done, 1, static_cast<size_t>(rest), doc->file) : 0;
            done += static_cast<int64_t>(got);
            if (static_cast<int64_t>(got) < rest) break;
            continue;
        }
        if (!refill(doc)) break;
    }
    doc->consumed += done;
    // Zeros keep callers from seeing uninitialised memory after a short read.
    if (done < n) {
        std::memset(out + done, 0, static_cast<size_t>(n - done));
        doc->short_read = 1;
    }
    return done;
}

// Moves as far as the limit allows, and reports false with short_read set if that is less than n.
// A negative n moves nothing.
bool stream_skip(psd_document* doc, int64_t n) {
    if (n <= 0) return n == 0;
    int64_t allowed = doc->read_limit - doc->consumed;
    int64_t want = n < allowed ? n : (allowed > 0 ? allowed : 0);
    int64_t buffered = doc->buffer_valid - doc->buffer_pos;
    if (want <= buffered) {
        doc->buffer_pos += static_cast<int32_t>(want);
    } else {
        // The buffered bytes have already been taken from the file, so the seek covers only what
        // lies beyond them: skipping 1000 with 300 buffered seeks 700. The buffer is emptied
        // because its bytes now lie behind the position.
        int64_t rest = want - buffered;
        doc->buffer_pos = doc->buffer_valid;
        if (doc->file && fseeko(doc->file, static_cast<off_t>(rest), SEEK_CUR) != 0) {
            doc->short_read = 1;
            return false;
        }
    }
    doc->consumed += want;
    if (want < n) {
        doc->short_read = 1;
        return false;
    }
    return true;
}

// Goes forward only; a position already passed returns false and moves nothing.
bool stream_seek(psd_document* doc, int64_t position) {
    if (position <= doc->consumed) return position == doc->consumed;
    return stream_skip(doc, position - doc->consumed);
}

uint8_t read_u8(psd_document* doc) {
    uint8_t b = 0;
    stream_read(doc, &b, 1);
    return b;
}

bool read_bool(psd_document* doc) { return read_u8(doc) != 0; }

uint16_t read_u16(psd_document* doc) {
    uint8_t b[2];
    // A value cut off by the end becomes 0, not a number made of the bytes that did arrive.
    if (stream_read(doc, b, 2) < 2) return 0;
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

int16_t read_i16(psd_document* doc) { return static_cast<int16_t>(read_u16(doc)); }

uint32_t read_u32(psd_document* doc) {
    uint8_t b[4];
    if (stream_read(doc, b, 4) < 4) return 0;
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

int32_t read_i32(psd_document* doc) { return static_cast<int32_t>(read_u32(doc)); }

float read_f32(psd_document* doc) {
    uint32_t bits = read_u32(doc);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

double read_f64(psd_document* doc) {
    // The high half is read in a statement of its own, because the operands of | have no fixed
    // order of evaluation.
    uint64_t high = read_u32(doc);
    uint64_t bits = (high << 32) | read_u32(doc);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

namespace {

int clamp_byte(double v) {
    if (!(v > 0)) return 0; // NaN too
    if (v > 255) return 255;
    return static_cast<int>(v);
}

double hsb_channel(double m1, double m2, double hue) {
    // fmod keeps the sign of its argument, so a hue of -120 needs the 360 added to become 240. The
    // channel then rises from m1 to m2 up to 60, stays there to 180, falls until 240 and rests at
    // m1.
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360.0;
    if (hue < 60) return m1 + (m2 - m1) * hue / 60;
    if (hue < 180) return m2;
    if (hue >= 240) return m1;
    return m1 + (m2 - m1) * (240 - hue) / 60;
}

double lab_f(double f) {
    double cube = f * f * f;
    return cube > 0.008856 ? cube : f * 0.1284191601386927;
}

// The sRGB transfer curve. Negative values take the linear branch, so pow never sees a negative
// base, and clamp_byte turns them into 0.
double gamma_encode(double v) { return v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v; }

} // namespace

// Returns alpha, red, green and blue from the top byte down. An unknown space gives alpha 0, while
// the known ones have alpha 255, so the two can be told apart.
uint32_t colour_from_components(int space, const uint16_t components[4]) {
    int c[4];
    // Only the high byte of each 16-bit component is used.
    for (int i = 0; i < 4; ++i) c[i] = components[i] >> 8;
    int r, g, b;
    switch (space) {
    case 0: r = c[0], g = c[1], b = c[2]; break;
    case 1: {
        double s = c[1] * 0.01, l = c[2] * 0.01;
        if (s == 0) {
            r = g = b = clamp_byte(l * 255);
        } else {
            // m2 and m1 are the highest and lowest channel values. With c = 0, 100, 50 they are 1
            // and 0, and the hues 120, 0 and 240 give red 255, green 0 and blue 0.
            double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
            double m1 = 2 * l - m2;
            r = clamp_byte(hsb_channel(m1, m2, c[0] + 120.0) * 255);
            g = clamp_byte(hsb_channel(m1, m2, c[0]) * 255);
            b = clamp_byte(hsb_channel(m1, m2, c[0] - 120.0) * 255);
        }
        break;
    }
    case 2: {
        double k = c[3] * 0.01;
        int out[3];
        // Black is applied first and the ink covers part of what is left: 50 percent ink over 20
        // percent black covers 0.2 + 0.8 * 0.5 = 0.6, leaving about 102 of 255.
        for (int i = 0; i < 3; ++i) out[i] = clamp_byte((1 - (k + (1 - k) * (c[i] * 0.01))) * 255);
        r = out[0], g = out[1], b = out[2];
        break;
    }
    case 7: {
        double fy = (c[0] + 16) / 116.0;
        double fx = fy + c[1] * 0.002;
        double fz = fy - c[2] * 0.005;
        double x = lab_f(fx) * 95.047 * 0.01, y = lab_f(fy) * 100 * 0.01, z = lab_f(fz) * 108.883 * 0.01;
        r = clamp_byte(gamma_encode(3.2406 * x - 1.5372 * y - 0.4986 * z) * 256);
        g = clamp_byte(gamma_encode(-0.9689 * x + 1.8758 * y + 0.0415 * z) * 256);
        b = clamp_byte(gamma_encode(0.0557 * x - 0.204 * y + 1.057 * z) * 256);
        break;
    }
    default: return 0x00FFFFFF;
    }
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

uint32_t read_colour(psd_document* doc) {
    int space = read_u16(doc);
    uint16_t components[4];
    // Four components are read even where the space uses three, so the stream ends up behind the
    // record.
    for (uint16_t& c : components) c = read_u16(doc);
    return colour_from_components(space, components);
}

namespace {
// The index in this table is the blend mode number, so reordering it changes the meaning of stored
// modes. Trailing blanks belong to the key.
const char* const blend_keys[] = {"norm", "diss", "dark", "mul ", "idiv", "lbrn", "lite", "scrn",
                                  "div ", "lddg", "over", "sLit", "hLit", "vLit", "lLit", "pLit",
                                  "hMix", "diff", "smud", "hue ", "sat ", "colr", "lum ", "pass"};
constexpr int blend_key_count = sizeof blend_keys / sizeof blend_keys[0];

// Packs the characters in the order read_u32 does, so the two compare directly. The casts to
// uint8_t stop a signed char from spreading its sign bit.
uint32_t key_code(const char* k) {
    return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) | (uint32_t(uint8_t(k[2])) << 8) |
           uint32_t(uint8_t(k[3]));
}
} // namespace

// The search can start at 1 because "norm" and unknown keys both end in the normal mode; "mul "
// gives 3.
int32_t blend_mode_from_key(uint32_t key) {
    for (int i = 1; i < blend_key_count; ++i)
        if (key_code(blend_keys[i]) == key) return i;
    return PSD_BLEND_NORMAL;
}

uint32_t blend_key_from_mode(int32_t mode) {
    return key_code(blend_keys[mode >= 0 && mode < blend_key_count ? mode : 0]);
}

int32_t read_blend_key(psd_document* doc) { return blend_mode_from_key(read_u32(doc)); }

// Narrows read_limit to the block, if it fits into the enclosing one; otherwise ok_ is false and
// the outer limit stays. At position 100 with limit 500, a length of 300 ends at 400 and a length
// of 450 is refused. Blocks nest, so they must end in reverse order.
stream_block::stream_block(psd_document* doc, int64_t length) : doc_(doc), saved_limit_(doc->read_limit) {
    ok_ = length >= 0 && length <= saved_limit_ - doc->consumed;
    end_ = ok_ ? doc->consumed + length : saved_limit_;
    doc->read_limit = end_;
}

// Restores the limit without moving the stream; unread bytes of the block are passed over by
// finish, which has to come first.
stream_block::~stream_block() { doc_->read_limit = saved_limit_; }

void stream_block::finish() { stream_seek(doc_, end_); }

// For a length that didn't fit: if it runs past the end of the file, the file is cut short; if the
// file could hold it, the length contradicts its enclosing block.
int overrun_status(const psd_document* doc, int64_t length) {
    return doc->consumed + length > doc->file_size ? PSD_ERR_SHORT : PSD_ERR_CORRUPT;
}

int read_unicode(psd_document* doc, int32_t* length, uint16_t** units) {
    *length = 0;
    *units = nullptr;
    uint32_t count = read_u32(doc);
    if (count == 0) return PSD_OK;
    // The count comes from the file, so it is checked against the bytes left before memory is
    // asked for. On failure the rest of the block is skipped. On success the caller owns the
    // units, which get no terminating zero.
    if (!stream_can_hold(doc, count, 2)) {
        stream_skip(doc, stream_left(doc));
        return PSD_ERR_CORRUPT;
    }
    uint16_t* text = alloc_array<uint16_t>(count);
    if (!text) return PSD_ERR_MEMORY;
    stream_read(doc, text, int64_t(count) * 2); // units kept in the file's byte order
    *length = static_cast<int32_t>(count);
    *units = text;
    return PSD_OK;
}

// dst needs 256 bytes: up to 255 characters and the terminating zero.
void read_pascal(psd_document* doc, char* dst, int align) {
    int n = read_u8(doc);
    stream_read(doc, dst, n);
    dst[n] = 0;
    int total = 1 + n;
    // The length byte counts towards the padding: with align 4, five characters make 6 bytes and
    // skip 2, while three make 4 and skip none.
    int padded = (total + align - 1) / align * align;
    stream_skip(doc, padded - total);
}

} // namespace mfile
