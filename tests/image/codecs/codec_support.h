#pragma once
// Helpers shared by the codec, reader and filter tests.
#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::string string_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Seeded noise from the program's own generator, so every run sees the same bytes.
inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    crt_random_state random;
    random.seed(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(random.next() >> 3);
    return out;
}

inline std::string moxtool_path() { return build_dir() + "/bin/moxtool"; }

// Single-quoted for the shell.
inline std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The system's python, which has the oracle modules the tests use.
inline std::string python() { return file_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Damaged copies of a file for the robustness loops: truncations at spread-out lengths and
// copies with a few bytes flipped. Deterministic for a seed.
inline std::vector<std::vector<uint8_t>> damaged_copies(const std::vector<uint8_t>& original, int count, uint32_t seed) {
    std::vector<std::vector<uint8_t>> copies;
    crt_random_state random;
    random.seed(seed);
    const size_t n = original.size();
    for (int i = 0; i < count; i++) {
        std::vector<uint8_t> copy = original;
        if (i % 3 == 0 && n > 1) {
            copy.resize(static_cast<size_t>(random.next()) * 32768u % n);
        } else {
            int flips = 1 + random.next() % 4;
            for (int f = 0; f < flips && n; f++) {
                size_t at = (static_cast<size_t>(random.next()) << 15 | static_cast<size_t>(random.next())) % n;
                copy[at] ^= static_cast<uint8_t>(1 + random.next() % 255);
            }
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// A picture as plain RGBA bytes, top row first: what the oracles and our pictures are compared in.
struct rgba_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width x height x 4

    uint8_t* at(int x, int y) { return &pixels[(size_t(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

inline rgba_image make_rgba(int w, int h) {
    rgba_image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * h * 4, 255);
    return image;
}

// Writes a PAM file with alpha, which ImageMagick reads as it stands.
inline void write_pam(const std::string& path, const rgba_image& image) {
    std::string bytes = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                        "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    bytes.append(image.pixels.begin(), image.pixels.end());
    write_file(path, bytes);
}

// Writes a PPM file: the colours only.
inline void write_ppm(const std::string& path, const rgba_image& image) {
    std::string bytes = "P6 " + std::to_string(image.width) + " " + std::to_string(image.height) + " 255\n";
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        bytes.append(reinterpret_cast<const char*>(&image.pixels[i]), 3);
    write_file(path, bytes);
}

// ImageMagick's decoding of a file (a frame with "file[N]"), as RGBA; width 0 when it fails.
// `options` go between the file and the output (for example "-alpha off", which makes every
// pixel opaque). One call: the PAM it writes carries the size. Decodings of up to 8 bits per
// sample are taken (ImageMagick's "-depth 8" would truncate palette colours instead of rounding
// them, so the file's own depth is kept).
inline rgba_image magick_read(const std::string& source, const std::string& scratch, const std::string& options = "") {
    rgba_image image;
    if (run_command("convert " + shell_quoted(source) + " " + options + " " + shell_quoted("pam:" + scratch)) != 0)
        return image;
    const std::string raw = read_file(scratch);
    const size_t end = raw.find("ENDHDR\n");
    if (end == std::string::npos) return image;
    const std::string header = raw.substr(0, end);
    const size_t wp = header.find("WIDTH "), hp = header.find("HEIGHT "), dp = header.find("DEPTH ");
    if (wp == std::string::npos || hp == std::string::npos || dp == std::string::npos) return image;
    const size_t mp = header.find("MAXVAL ");
    const int maxval = mp == std::string::npos ? 0 : std::atoi(header.c_str() + mp + 7);
    if (maxval < 1 || maxval > 255) return image;
    const int w = std::atoi(header.c_str() + wp + 6), h = std::atoi(header.c_str() + hp + 7);
    const int depth = std::atoi(header.c_str() + dp + 6);
    const size_t n = size_t(w) * h;
    if (depth < 1 || depth > 4 || raw.size() - end - 7 != n * depth) return image;
    image = make_rgba(w, h);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(raw.data()) + end + 7;
    auto level = [maxval](uint8_t v) { return uint8_t(v * 255 / maxval); };
    for (size_t i = 0; i < n; i++, in += depth) {
        uint8_t* out = &image.pixels[4 * i];
        if (depth <= 2) {
            out[0] = out[1] = out[2] = level(in[0]);
            if (depth == 2) out[3] = level(in[1]);
        } else {
            out[0] = level(in[0]), out[1] = level(in[1]), out[2] = level(in[2]);
            if (depth == 4) out[3] = level(in[3]);
        }
    }
    return image;
}

// Our picture (24-bit, or 8-bit through its palette) with an optional 8-bit mask as alpha.
#include "image/dib_core.h"
inline rgba_image rgba_of(const dib* picture, const dib* mask = nullptr) {
    rgba_image image = make_rgba(dib_width(picture), dib_height(picture));
    const int bits = dib_bits_per_pixel(picture);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            uint8_t* out = image.at(x, y);
            const BYTE* p = dib_pixel_ptr(picture, x, y);
            if (bits == 24) {
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
            } else {
                const BYTE* entry = dib_palette(picture) + 4 * p[0];
                out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
            }
            out[3] = mask ? dib_pixel_ptr(mask, x, y)[0] : 255;
        }
    return image;
}

// Number of pixels whose RGBA differ (alpha 0 pixels compare by alpha only).
inline long rgba_differences(const rgba_image& a, const rgba_image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        const uint8_t* p = &a.pixels[i];
        const uint8_t* q = &b.pixels[i];
        if (p[3] != q[3] || (p[3] != 0 && (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]))) n++;
    }
    return n;
}
