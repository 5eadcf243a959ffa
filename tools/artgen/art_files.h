#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writers for the stock tree's picture files. Each writes to a temporary file beside the target
// and renames it, so an interrupted build never leaves a half-written picture behind.

// Rows top-down, 3 bytes a pixel in R, G, B order.
struct art_rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Rows top-down, one byte a pixel.
struct art_grey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Baseline JPEG, no chroma subsampling (skins keep clean edges), fixed quality.
bool write_jpeg(const std::string& path, const art_rgb& picture, int quality);

// Windows BMP, 8 bits a pixel with the identity grey palette: a pixel's index is its coverage,
// which is what the mask reader builds its strips from. Rows bottom-up, padded to 4 bytes,
// pixels directly after the palette.
bool write_grey_bmp(const std::string& path, const art_grey& mask);

// Windows BMP, 24 bits a pixel (B, G, R), rows bottom-up, padded to 4 bytes.
bool write_rgb_bmp(const std::string& path, const art_rgb& picture);

// RGBA PNG (alpha straight, not premultiplied).
bool write_rgba_png(const std::string& path, const art_rgb& picture, const art_grey& alpha);

// Creates every missing folder on the way to a file.
bool make_parent_folders(const std::string& path);
