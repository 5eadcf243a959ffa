// PSD composite: the merged image stored after the layer sections of an 8-bit RGB file, raw or
// PackBits, channel after channel. Layers are the business of the layered image-file library.
#include "image/codecs/codec_io.h"
#include "image/codecs/dib_read_common.h"
#include "image/codecs/dib_read_other.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cstring>
#include <vector>

namespace {

constexpr int max_channels = 56;
constexpr int colour_mode_rgb = 3;

dib* fail(const char* why) {
    dib_set_error(why);
    return nullptr;
}

// Fills one channel byte of every pixel (offset 0 blue, 1 green, 2 red) from `in`: raw bytes,
// or PackBits until width x height bytes are made. False when the data end early.
bool read_channel(byte_source* in, bool packbits, dib* picture, int offset) {
    const int width = dib_width(picture), height = dib_height(picture);
    const size_t stride = dib_row_stride(picture);
    BYTE* bits = dib_bits(picture);
    int x = 0, y = 0;
    auto put = [&](int value) {
        bits[stride * (height - 1 - y) + 3 * static_cast<size_t>(x) + offset] = static_cast<BYTE>(value);
        if (++x == width) {
            x = 0;
            y++;
        }
    };
    while (y < height) {
        int n = in->get();
        if (n < 0) return false;
        if (!packbits) {
            put(n);
        } else if (n < 128) {
            for (int i = 0; i <= n && y < height; i++) {
                int b = in->get();
                if (b < 0) return false;
                put(b);
            }
        } else if (n > 128) {
            int b = in->get();
            if (b < 0) return false;
            for (int i = 0; i < 257 - n && y < height; i++) put(b);
        }
    }
    return true;
}

bool skip_section(FILE* file) {
    uint32_t length;
    if (!read_be32_checked(file, &length)) return false;
    size_t left = io_bytes_left(file);
    if (left != SIZE_MAX && length > left) return false;
    return std::fseek(file, static_cast<long>(length), SEEK_CUR) == 0;
}

dib* read_psd(FILE* file) {
    uint8_t h[26];
    if (!io_read_bytes(file, h, sizeof h) || std::memcmp(h, "8BPS", 4) != 0) return fail("not a PSD file");
    const int version = load_be16(h + 4);
    const int channels = load_be16(h + 12);
    const uint32_t height = load_be32(h + 14), width = load_be32(h + 18);
    const int depth = load_be16(h + 22), mode = load_be16(h + 24);
    if (version != 1) return fail("PSD: only version 1 files are read");
    if (depth != 8) return fail("PSD: only 8 bits per channel are read");
    if (mode != colour_mode_rgb) return fail("PSD: only RGB pictures are read");
    // Three colour channels at least; extra channels (alpha, spot) are passed over.
    if (channels < 3 || channels > max_channels) return fail("PSD: the channel count does not fit an RGB picture");
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        !dib_size_allowed(static_cast<LONG>(width), static_cast<LONG>(height), 24))
        return fail("PSD: the picture size is empty or beyond the limits");
    for (int section = 0; section < 3; section++)
        if (!skip_section(file)) return fail("PSD: a section runs past the end of the file");
    uint16_t compression;
    if (!read_be16_checked(file, &compression)) return fail("PSD: the merged image is missing");
    if (compression > 1) return fail("PSD: this compression of the merged image is not supported");

    // PackBits: the byte count of every row of every channel comes first; they say where each
    // channel's data start.
    std::vector<uint64_t> channel_bytes(static_cast<size_t>(channels), uint64_t(width) * height);
    if (compression == 1) {
        const uint64_t table = uint64_t(channels) * height * 2;
        const size_t left = io_bytes_left(file);
        if (left != SIZE_MAX && table > left) return fail("PSD: the row byte counts run past the end of the file");
        byte_source counts(file, static_cast<size_t>(table));
        for (int c = 0; c < channels; c++) {
            channel_bytes[static_cast<size_t>(c)] = 0;
            for (uint32_t r = 0; r < height; r++) {
                int hi = counts.get(), lo = counts.get();
                if (hi < 0 || lo < 0) return fail("PSD: the row byte counts are cut short");
                channel_bytes[static_cast<size_t>(c)] += static_cast<uint64_t>(hi << 8 | lo);
            }
        }
    }
    dib* picture = reader_new_picture(static_cast<int>(width), static_cast<int>(height), 24, nullptr, 0);
    if (!picture) return fail("PSD: out of memory");
    // Channel 0 is red, 1 green, 2 blue; truncated data leave the rest black.
    long start = std::ftell(file);
    for (int c = 0; c < 3 && start >= 0; c++) {
        if (std::fseek(file, start, SEEK_SET) != 0) break;
        byte_source in(file, static_cast<size_t>(channel_bytes[static_cast<size_t>(c)]));
        if (!read_channel(&in, compression == 1, picture, 2 - c)) break;
        start += static_cast<long>(channel_bytes[static_cast<size_t>(c)]);
    }
    return picture;
}

} // namespace

dib* dib_read_psd_composite(const char* path) {
    dib_set_error("");
    // Opened for reading only: the file and its attributes stay as they are.
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return fail("PSD: cannot open the file");
    dib* picture = read_psd(file);
    std::fclose(file);
    return picture;
}
