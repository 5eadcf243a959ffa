// Picture sizes from file headers, each read as its format's reader reads it.
#include "image/codecs/picture_size.h"

#include "image/codecs/codec_io.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t bmp_type = 0x4D42; // "BM"
constexpr size_t bmp_file_header = 14;
constexpr LONG most_pixels_a_side = 0x7FFFFFFF;

// Both sides must lie in 1 to 0x7FFFFFFF, so the casts to LONG cannot change them; on false the
// outputs are left as they were.
bool answer(uint64_t w, uint64_t h, LONG* width, LONG* height) {
    if (w == 0 || h == 0 || w > uint64_t(most_pixels_a_side) || h > uint64_t(most_pixels_a_side)) return false;
    *width = static_cast<LONG>(w);
    *height = static_cast<LONG>(h);
    return true;
}

// Reads `count` header bytes from the start of the file.
bool header(FILE* file, uint8_t* out, size_t count) {
    // The seek makes the caller's file position irrelevant, and success leaves the file just after
    // these bytes, where the JPEG walk goes on.
    return file && std::fseek(file, 0, SEEK_SET) == 0 && io_read_bytes(file, out, count);
}

} // namespace

bool bmp_picture_size(FILE* file, LONG* width, LONG* height) {
    uint8_t h[bmp_file_header + 12];
    if (!header(file, h, sizeof h) || load_le16(h) != bmp_type) return false;
    const int32_t w = static_cast<int32_t>(load_le32(h + 18)), stated = static_cast<int32_t>(load_le32(h + 22));
    if (w < 0 || stated == INT32_MIN) return false;
    // A negative height marks rows stored top-down, so -480 is answered as 480; negating in 64
    // bits cannot overflow.
    return answer(uint64_t(w), uint64_t(stated < 0 ? -int64_t(stated) : stated), width, height);
}

bool png_picture_size(FILE* file, LONG* width, LONG* height) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t h[24];
    // The signature and the first chunk's 4-byte length come before the type at 12, so the
    // big-endian sides lie at 16 and 20.
    if (!header(file, h, sizeof h) || std::memcmp(h, signature, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return false;
    return answer(load_be32(h + 16), load_be32(h + 20), width, height);
}

bool jpeg_picture_size(FILE* file, LONG* width, LONG* height) {
    uint8_t soi[2];
    if (!header(file, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    // Markers up to the first frame header; the scan starting first means there is none.
    while (true) {
        uint8_t byte = 0;
        if (!io_read_u8(file, &byte)) return false;
        if (byte != 0xFF) return false;
        uint8_t marker = 0xFF;
        // Any number of 0xFF fill bytes may come before a marker, so the first byte that differs
        // is its code.
        while (marker == 0xFF)
            if (!io_read_u8(file, &marker)) return false;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        if (marker == 0xD9 || marker == 0xDA) return false;
        uint8_t length_bytes[2];
        if (!io_read_bytes(file, length_bytes, 2)) return false;
        const uint16_t length = load_be16(length_bytes);
        if (length < 2) return false;
        // C4, C8 and CC lie in the frame range but are not frame headers, so they state no size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // One precision byte, then height and width; with its own two bytes the length must be
            // at least 7.
            uint8_t f[5];
            if (length < 2 + sizeof f || !io_read_bytes(file, f, sizeof f)) return false;
            return answer(load_be16(f + 3), load_be16(f + 1), width, height);
        }
        // The length counts its own two bytes, already read: for 16, 14 are skipped.
        if (std::fseek(file, long(length) - 2, SEEK_CUR) != 0) return false;
    }
}

bool gif_picture_size(FILE* file, LONG* width, LONG* height) {
    uint8_t h[10];
    if (!header(file, h, sizeof h) || std::memcmp(h, "GIF8", 4) != 0 || !((h[4] == '9' || h[4] == '7') && h[5] == 'a'))
        return false;
    return answer(load_le16(h + 6), load_le16(h + 8), width, height);
}

bool pcx_picture_size(FILE* file, LONG* width, LONG* height) {
    uint8_t h[12];
    if (!header(file, h, sizeof h) || h[0] != 10) return false;
    // Corners are inclusive: 0 to 639 is 640 wide. Reduced to 16 bits, 0 to 65535 becomes 0, which
    // answer refuses.
    return answer(static_cast<uint16_t>(load_le16(h + 8) - load_le16(h + 4) + 1),
                  static_cast<uint16_t>(load_le16(h + 10) - load_le16(h + 6) + 1), width, height);
}

bool tga_picture_size(FILE* file, LONG* width, LONG* height) {
    uint8_t h[18];
    // A TGA has no signature at its start, so nonzero sides are the only test and the caller must
    // know the format already.
    if (!header(file, h, sizeof h)) return false;
    return answer(load_le16(h + 12), load_le16(h + 14), width, height);
}

bool psd_picture_size(FILE* file, LONG* width, LONG* height) {
    uint8_t h[22];
    if (!header(file, h, sizeof h) || std::memcmp(h, "8BPS", 4) != 0) return false;
    return answer(load_be32(h + 18), load_be32(h + 14), width, height);
}
