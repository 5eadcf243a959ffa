/*
 * Paints a run of columns in a colour strip, either copied from a numbered texture file or blended
 * between two colours, and counts the texture files present. Both jobs build paths through one
 * helper that numbers files from 0, while the fill takes gradient 1 for file 0 and leaves 0 or
 * less for the blend.
 */
#include "panels/widgets/gradient_strip.h"

#include "framework/system/app_system.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "platform/text_format.h"
#include "program/paths.h"
#include "program/records/env_record.h"

#include <algorithm>

namespace {

constexpr int strip_width = 256;
// No install holds anywhere near this many colour textures; the count stops here.
constexpr int max_textures = 1000;

void texture_path(int number, char* path) {
    char name[64];
    text_format(name, sizeof name, "Gtex\\grad\\tex%d.bmp", {number});
    resolve_resource_path(g_env.install_path, nullptr, path, name, g_env.cd_path);
}

void set_column(dib* strip, int x, BYTE b, BYTE g, BYTE r) {
    for (int y = 0; y < dib_height(strip); ++y) {
        BYTE* to = dib_pixel_ptr(strip, x, y);
        to[0] = b, to[1] = g, to[2] = r;
    }
}

} // namespace

int gradient_texture_count() {
    int n = 0;
    char path[RESOURCE_PATH_SIZE];
    for (; n < max_textures; ++n) {
        texture_path(n, path);
        if (!path[0] || !file_exists(path)) break;
    }
    return n;
}

void gradient_strip_fill(dib* strip, int start, int end, int gradient, COLORREF fore, COLORREF back) {
    if (!strip || !dib_is_24bit(strip) || dib_width(strip) != strip_width) return;
    // Clamping comes before the length is taken, so a range of 300 to 400 becomes 255..255 and is
    // dropped below; that test also keeps n from dividing by zero.
    start = std::clamp(start, 0, strip_width - 1);
    end = std::clamp(end, 0, strip_width - 1);
    const int n = end - start;
    if (n <= 0) return;
    if (gradient > 0) {
        char path[RESOURCE_PATH_SIZE];
        texture_path(gradient - 1, path);
        dib* source = path[0] ? dib_load_file(path) : nullptr;
        if (source && !dib_is_24bit(source)) {
            dib* full = dib_to_24bit(source);
            dib_free(source);
            source = full;
        }
        // A texture failing these tests leaves the strip as it was, with no fallback to the blend.
        if (source && dib_width(source) == strip_width && dib_height(source) > 0)
            for (int i = start; i <= end; ++i) {
                const BYTE* from = dib_pixel_ptr(static_cast<const dib*>(source), i, 0);
                set_column(strip, i, from[0], from[1], from[2]);
            }
        dib_free(source);
        return;
    }
    // Both ends are included: for start 10, end 14 and a channel going from 0 to 200, the columns
    // get 0, 50, 100, 150 and 200.
    for (int i = 0; i <= n; ++i)
        set_column(strip, start + i, BYTE((GetBValue(fore) * (n - i) + GetBValue(back) * i) / n),
                   BYTE((GetGValue(fore) * (n - i) + GetGValue(back) * i) / n),
                   BYTE((GetRValue(fore) * (n - i) + GetRValue(back) * i) / n));
}
