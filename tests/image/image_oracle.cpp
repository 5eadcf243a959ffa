/*
 * Writes two computed source pictures as binary PPM and PGM files and measures how far two image
 * files differ by running ImageMagick's compare. The sources depend only on pixel position, each
 * sum wrapped to a byte, so every run gets identical files. Both measures go through run_command
 * and parse the captured text.
 */
#include "tests/image/image_oracle.h"

#include <cstdlib>
#include <string>

namespace image_test {

std::string write_colour_source(const temp_folder& folder) {
    std::string bytes = "P6 " + std::to_string(source_width) + " " + std::to_string(source_height) + " 255\n";
    for (int y = 0; y < source_height; ++y)
        for (int x = 0; x < source_width; ++x) {
            bytes += char((x * 9 + y * 3) & 255);
            bytes += char((x * y) & 255);
            bytes += char((255 - x * 4 + y * 5) & 255);
        }
    std::string path = folder.file("source.ppm");
    write_file(path, bytes);
    return path;
}

std::string write_grey_source(const temp_folder& folder) {
    std::string bytes = "P5 " + std::to_string(source_width) + " " + std::to_string(source_height) + " 255\n";
    for (int y = 0; y < source_height; ++y)
        for (int x = 0; x < source_width; ++x) bytes += char((x * 4 + y * 2) & 255);
    std::string path = folder.file("grey.pgm");
    write_file(path, bytes);
    return path;
}

bool shell(const std::string& command, std::string* out) { return run_command(command, out) == 0; }

long magick_ae(const std::string& a, const std::string& b) {
    std::string out;
    int status = run_command("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &out);
    // compare exits with 0 for equal pictures and 1 for differing ones, so both carry a valid
    // count; other statuses mean failure.
    if (status != 0 && status != 1) return -1;
    char* end = nullptr;
    double v = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : long(v);
}

double magick_mae(const std::string& a, const std::string& b) {
    std::string out;
    int status = run_command("compare -metric MAE '" + a + "' '" + b + "' null: 2>&1", &out);
    // The normalised error follows the raw one in parentheses, as in "655.35 (0.01)".
    size_t open = out.find('(');
    if ((status != 0 && status != 1) || open == std::string::npos) return -1;
    return std::strtod(out.c_str() + open + 1, nullptr);
}

} // namespace image_test
