#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Just enough of the picture formats to check the stock tree: kind and size from the headers,
// and the pixels of an 8-bit BMP mask. Written for the tests alone; bytes are taken as they
// stand in the file, little- or big-endian as the format says.

struct picture_info {
    std::string kind; // "jpeg", "bmp8", "bmp24", "png", or "" when not recognised
    int width = 0;
    int height = 0;
    std::string problem; // why a BMP mask is not in the form the mask reader expects
};

picture_info read_picture_info(const std::string& bytes);

// The coverage values of an 8-bit BMP, rows top-down; empty when it is not one.
struct grey_pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;
    int at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

grey_pixels read_grey_bmp(const std::string& bytes);
