/*
 * Asks ImageMagick's convert for one pixel's colour as text; a failing exit status gives an empty
 * string, whatever was printed.
 */
#include "tests/support/screen_pixels.h"

#include "tests/support/test_paths.h"

std::string pixel_hex(const std::string& picture, int x, int y) {
    std::string hex;
    if (run_command("convert '" + picture + "' -alpha off -format '%[hex:p{" + std::to_string(x) + "," +
                        std::to_string(y) + "}]' info: 2>/dev/null",
                    &hex) != 0)
        return "";
    return hex;
}
