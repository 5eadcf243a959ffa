/*
 * Reads kind and size straight from the bytes of JPEG, PNG and BMP files, without decoding them.
 * read_picture_info picks the format by its signature and, for an 8-bit BMP, also checks the whole
 * layout and notes the first problem. read_grey_bmp relies on that check: it copies pixels at
 * fixed offsets once no problem was reported.
 */
#include "tests/resources/picture_headers.h"

namespace {

// The casts stop bytes above 0x7F from being sign-extended where char is signed. Nothing here
// checks bounds, so callers test the size first.
uint32_t le16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
uint32_t be16(const std::string& b, size_t at) {
    return (static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t be32(const std::string& b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

// Walks the JPEG markers to the first start-of-frame.
bool jpeg_size(const std::string& b, int& w, int& h) {
    // Starts after the two-byte start-of-image marker, which the caller has already matched.
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<uint8_t>(b[at]) != 0xFF) return false;
        const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
        // Extra 0xFF bytes may pad the space before a marker, so step over one and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const uint32_t length = be16(b, at + 2);
        // C4, C8 and CC lie in the same range but are not frame headers, so their bytes would give
        // a wrong size.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (at + 9 > b.size()) return false;
            h = static_cast<int>(be16(b, at + 5));
            w = static_cast<int>(be16(b, at + 7));
            return true;
        }
        // The length counts its own two bytes but not the marker's two.
        at += 2 + length;
    }
    return false;
}

} // namespace

picture_info read_picture_info(const std::string& b) {
    picture_info info;
    if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8) {
        if (jpeg_size(b, info.width, info.height)) info.kind = "jpeg";
        return info;
    }
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        info.kind = "png";
        info.width = static_cast<int>(be32(b, 16));
        info.height = static_cast<int>(be32(b, 20));
        return info;
    }
    if (b.size() >= 54 && b[0] == 'B' && b[1] == 'M') {
        const int bits = static_cast<int>(le16(b, 28));
        info.width = static_cast<int>(le32(b, 18));
        // The height is signed; a negative one means top-down rows and is reported below.
        info.height = static_cast<int>(static_cast<int32_t>(le32(b, 22)));
        if (bits == 24) info.kind = "bmp24";
        if (bits != 8) return info;
        info.kind = "bmp8";
        // The mask reader takes the palette size from the colour count (or 256 entries), the
        // pixels straight after the palette, bottom-up rows, and the index as the coverage.
        const uint32_t colours = le32(b, 46) != 0 ? le32(b, 46) : 256;
        // Rows are padded to four bytes: a width of 61 gives a stride of 64.
        const uint32_t stride = (static_cast<uint32_t>(info.width) + 3) & ~3u;
        if (le32(b, 14) != 40)
            info.problem = "bitmap header is not 40 bytes";
        else if (le32(b, 30) != 0)
            info.problem = "compressed";
        else if (info.height <= 0)
            info.problem = "rows are not bottom-up";
        else if (colours != 256)
            info.problem = "palette is not 256 entries";
        else if (le32(b, 10) != 54 + 1024)
            info.problem = "pixels do not follow the palette";
        else if (le32(b, 2) != b.size() || b.size() != 54 + 1024 + stride * static_cast<uint32_t>(info.height))
            info.problem = "file size does not match";
        else {
            for (uint32_t i = 0; i < 256; ++i) {
                const size_t at = 54 + i * 4;
                if (static_cast<uint8_t>(b[at]) != i || static_cast<uint8_t>(b[at + 1]) != i ||
                    static_cast<uint8_t>(b[at + 2]) != i) {
                    info.problem = "palette is not the identity grey ramp";
                    break;
                }
            }
        }
    }
    return info;
}

grey_pixels read_grey_bmp(const std::string& b) {
    grey_pixels out;
    const picture_info info = read_picture_info(b);
    if (info.kind != "bmp8" || !info.problem.empty()) return out;
    out.width = info.width;
    out.height = info.height;
    const size_t stride = (static_cast<size_t>(info.width) + 3) & ~size_t{3};
    out.values.resize(static_cast<size_t>(info.width) * info.height);
    for (int y = 0; y < info.height; ++y) {
        // The file's last row is the top one, so with height 46, y = 0 reads stored row 45.
        const size_t row = 54 + 1024 + stride * static_cast<size_t>(info.height - 1 - y);
        for (int x = 0; x < info.width; ++x)
            out.values[static_cast<size_t>(y) * info.width + x] = static_cast<uint8_t>(b[row + x]);
    }
    return out;
}
