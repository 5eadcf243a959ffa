#pragma once
// Small pictures for the drawing and compositing tests, and their exchange with ImageMagick as
// plain PPM/PGM files and raw RGB bytes.
#include "image/dib_core.h"
#include "tests/support/test_paths.h"

#include <functional>
#include <string>

namespace drawing_test {

// A 24-bit picture whose pixel (x, y) is colour(x, y) as a COLORREF.
inline dib* make_picture(int w, int h, const std::function<COLORREF(int, int)>& colour) {
    dib* d = dib_create(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = colour(x, y);
            BYTE* p = dib_pixel_ptr(d, x, y);
            p[0] = BYTE(c >> 16);
            p[1] = BYTE(c >> 8);
            p[2] = BYTE(c);
        }
    return d;
}

// An 8-bit picture whose byte at (x, y) is value(x, y).
inline dib* make_mask(int w, int h, const std::function<int(int, int)>& value) {
    dib* d = dib_create(w, h, false, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *dib_pixel_ptr(d, x, y) = BYTE(value(x, y));
    return d;
}

inline COLORREF pixel(const dib* d, int x, int y) { return dib_get_pixel(d, x, y); }
inline int red(COLORREF c) { return int(c & 0xFF); }
inline int green(COLORREF c) { return int(c >> 8 & 0xFF); }
inline int blue(COLORREF c) { return int(c >> 16 & 0xFF); }

// Writes a 24-bit picture as PPM or an 8-bit one as PGM.
inline void write_netpbm(const dib* d, const std::string& path) {
    const bool colour = dib_is_24bit(d);
    std::string bytes = std::string(colour ? "P6 " : "P5 ") + std::to_string(dib_width(d)) + " " +
                        std::to_string(dib_height(d)) + " 255\n";
    for (int y = 0; y < dib_height(d); ++y)
        for (int x = 0; x < dib_width(d); ++x) {
            const BYTE* p = dib_pixel_ptr(d, x, y);
            if (colour) {
                bytes += char(p[2]);
                bytes += char(p[1]);
                bytes += char(p[0]);
            } else {
                bytes += char(p[0]);
            }
        }
    write_file(path, bytes);
}

// Reads raw RGB bytes of a w x h picture into a 24-bit picture; null when the size is wrong.
inline dib* read_raw_rgb(const std::string& path, int w, int h) {
    std::string bytes = read_file(path);
    if (bytes.size() != size_t(w) * h * 3) return nullptr;
    return make_picture(w, h, [&](int x, int y) {
        size_t i = (size_t(y) * w + x) * 3;
        return COLORREF(BYTE(bytes[i])) | COLORREF(BYTE(bytes[i + 1])) << 8 | COLORREF(BYTE(bytes[i + 2])) << 16;
    });
}

// The largest channel difference between two pictures of the same size.
inline int max_difference(const dib* a, const dib* b) {
    int worst = 0;
    for (int y = 0; y < dib_height(a); ++y)
        for (int x = 0; x < dib_width(a); ++x) {
            COLORREF p = pixel(a, x, y), q = pixel(b, x, y);
            worst = std::max(
                {worst, std::abs(red(p) - red(q)), std::abs(green(p) - green(q)), std::abs(blue(p) - blue(q))});
        }
    return worst;
}

} // namespace drawing_test
