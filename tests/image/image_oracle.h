#pragma once
// Shared helpers of the image tests: deterministic source pictures and ImageMagick as the
// outside judge of what we read and write.
#include "tests/support/test_paths.h"

#include <string>

namespace image_test {

inline std::string moxtool() { return build_dir() + "/bin/moxtool"; }

// A 61 x 37 colour picture and a grey one of the same size, as PPM/PGM files (odd sizes so
// that every row carries padding in a BMP).
constexpr int source_width = 61, source_height = 37;
std::string write_colour_source(const temp_folder& folder);
std::string write_grey_source(const temp_folder& folder);

// ImageMagick's count of differing pixels (compare -metric AE); -1 when it cannot compare.
long magick_ae(const std::string& a, const std::string& b);
// ImageMagick's normalised mean absolute error (0..1); -1 when it cannot compare.
double magick_mae(const std::string& a, const std::string& b);
// Runs a shell command; true for exit status 0. The output goes into *out when given.
bool shell(const std::string& command, std::string* out = nullptr);

} // namespace image_test
