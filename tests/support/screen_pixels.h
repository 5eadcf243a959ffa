#pragma once
#include <string>

// What a screenshot shows, read with ImageMagick: the colour of one pixel as six hexadecimal
// digits (RRGGBB, alpha left out), "" when the picture cannot be read.
std::string pixel_hex(const std::string& picture, int x, int y);
