/*
 * Builds blank pictures for the file readers, feeds them buffered bytes, and reorders pixels, rows
 * and byte order in place. A picture is one block holding header, palette and rows, which the
 * caller owns. Buffered reading and skipping share one buffer and go back to the file when it is
 * used up. That reads ahead, so the file's own position then lies beyond what the caller has
 * consumed, and the big-endian reads, which take straight from the file, must not be mixed in.
 */
#include "image/codecs/dib_read_common.h"

#include <algorithm>
#include <cstring>

// Nothing here clears the block: the black rows and a black default palette rest on
// mem_alloc_counted returning zeroed memory. With count 0, an 8-bit picture still gets 4 << 8 =
// 1024 palette bytes, and biClrUsed stays 0.
dib* reader_new_picture(int width, int height, int bits, const uint8_t* rgb_palette, int count) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return nullptr;
    if (!dib_size_allowed(width, height, bits) || count < 0 || count > 256) return nullptr;
    const size_t stride = dib_stride_for(width, bits);
    const size_t palette_bytes = static_cast<size_t>(count) * 4;
    // A paletted picture needs entries for every index the header implies when count is 0.
    const size_t implied = count ? palette_bytes : (bits == 24 ? 0 : (size_t(4) << bits));
    uint8_t* block = static_cast<uint8_t*>(
        mem_alloc_counted(DIB_HEADER_SIZE + implied + stride * static_cast<size_t>(height)));
    if (!block) return nullptr;
    dib_header h{};
    h.biSize = DIB_HEADER_SIZE;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    h.biClrUsed = static_cast<DWORD>(count);
    std::memcpy(block, &h, sizeof h);
    if (rgb_palette) {
        uint8_t* palette = block + DIB_HEADER_SIZE;
        // R, G, B triples become four-byte B, G, R entries; the fourth byte is left as allocated.
        for (int i = 0; i < count; i++) {
            palette[4 * i + 0] = rgb_palette[3 * i + 2];
            palette[4 * i + 1] = rgb_palette[3 * i + 1];
            palette[4 * i + 2] = rgb_palette[3 * i + 0];
        }
    }
    return reinterpret_cast<dib*>(block);
}

// Overwrites the buffer, so it may run only when position_ has reached length_. With 40000 bytes
// left, the first call asks for 32768 and the second for the remaining 7232.
bool byte_source::refill() {
    if (left_ == 0 || !file_) return false;
    size_t want = std::min(left_, sizeof buffer_);
    length_ = std::fread(buffer_, 1, want, file_);
    position_ = 0;
    if (length_ == 0) {
        left_ = 0;
        return false;
    }
    left_ -= length_;
    // What did arrive is still served; the zero makes the next refill fail without touching the
    // file.
    if (length_ < want) left_ = 0; // the file ended early
    return true;
}

size_t byte_source::read(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (position_ == length_ && !refill()) break;
        size_t chunk = std::min(n - done, length_ - position_);
        std::memcpy(out + done, buffer_ + position_, chunk);
        position_ += chunk;
        done += chunk;
    }
    return done;
}

// Goes through the buffer instead of seeking, so that left_ keeps counting correctly. On false,
// everything up to the end has been consumed.
bool byte_source::skip(size_t n) {
    while (n > 0) {
        if (position_ == length_ && !refill()) return false;
        size_t chunk = std::min(n, length_ - position_);
        position_ += chunk;
        n -= chunk;
    }
    return true;
}

// On a short read *value keeps its old content, though the file position may have moved.
bool read_be16_checked(FILE* file, uint16_t* value) {
    uint8_t b[2];
    if (!file || std::fread(b, 1, 2, file) != 2) return false;
    *value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

bool read_be32_checked(FILE* file, uint32_t* value) {
    uint8_t b[4];
    if (!file || std::fread(b, 1, 4, file) != 4) return false;
    *value = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
             b[3];
    return true;
}

uint16_t read_be16(FILE* file) {
    uint16_t v = 0;
    return read_be16_checked(file, &v) ? v : 0;
}

uint32_t read_be32(FILE* file) {
    uint32_t v = 0;
    return read_be32_checked(file, &v) ? v : 0;
}

namespace {
// The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted right by 5; at 4
// bits, x = 3 is the low half of byte 1.
int get_bits(const uint8_t* row, int bits, int x) {
    if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
}
// At 4 bits v must be 0 to 15, because higher bits would spill into the neighbouring pixel.
void set_bits(uint8_t* row, int bits, int x, int v) {
    if (bits == 1) {
        uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(v ? row[x >> 3] | mask : row[x >> 3] & ~mask);
    } else {
        int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (v << shift));
    }
}
// Swaps pixels, not bytes, so padding stays at the end: a 1-bit row of width 10 swaps 0 with 9 and
// leaves the last six bits alone.
void mirror_packed(uint8_t* row, int bits, int width) {
    for (int a = 0, b = width - 1; a < b; a++, b--) {
        int va = get_bits(row, bits, a), vb = get_bits(row, bits, b);
        set_bits(row, bits, a, vb);
        set_bits(row, bits, b, va);
    }
}
} // namespace

void row_mirror_1bit(uint8_t* row, int width) { mirror_packed(row, 1, width); }
void row_mirror_4bit(uint8_t* row, int width) { mirror_packed(row, 4, width); }

void row_mirror(uint8_t* row, int bits, int width) {
    if (!row || width < 2) return;
    switch (bits) {
    case 1: row_mirror_1bit(row, width); break;
    case 4: row_mirror_4bit(row, width); break;
    case 8: std::reverse(row, row + width); break;
    case 24:
        for (int a = 0, b = width - 1; a < b; a++, b--)
            for (int c = 0; c < 3; c++) std::swap(row[3 * a + c], row[3 * b + c]);
        break;
    default: break;
    }
}

void swap16_array(uint16_t* values, size_t count) {
    for (size_t i = 0; i < count; i++) values[i] = static_cast<uint16_t>(values[i] << 8 | values[i] >> 8);
}

// Swaps whatever the machine's own byte order is: 0x11223344 becomes 0x44332211.
void swap32_array(uint32_t* values, size_t count) {
    for (size_t i = 0; i < count; i++) {
        uint32_t v = values[i];
        values[i] = v << 24 | (v & 0xFF00) << 8 | (v >> 8 & 0xFF00) | v >> 24;
    }
}

// Swaps whole strides, padding included; the middle row of an odd height stays put.
void reader_flip_rows(dib* picture) {
    const size_t stride = dib_row_stride(picture);
    const int height = dib_height(picture);
    BYTE* bits = dib_bits(picture);
    for (int a = 0, b = height - 1; a < b; a++, b--)
        std::swap_ranges(bits + stride * a, bits + stride * (a + 1), bits + stride * b);
}
