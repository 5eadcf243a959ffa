/*
 * Expands indexed pictures to 24 bits by looking up each pixel in the palette; a picture already
 * at 24 bits is simply cloned.
 */
#include "image/dib_depth.h"

#include <cstring>

dib* dib_depth_to_24(const dib* source) {
    int bits = dib_bits_per_pixel(source);
    if (bits == 24) return dib_clone(source);
    if (bits != 1 && bits != 4 && bits != 8) return nullptr;
    int w = dib_width(source), h = dib_height(source);
    dib* out = dib_create(w, h, true, 0);
    if (!out) return nullptr;
    const BYTE* palette = dib_palette(source);
    const DWORD entries = DWORD(dib_palette_bytes(source) / 4);
    const BYTE black[4] = {0, 0, 0, 0};
    for (int y = 0; y < h; ++y) {
        BYTE* to = dib_pixel_ptr(out, 0, y);
        for (int x = 0; x < w; ++x, to += 3) {
            DWORD index = dib_get_pixel(source, x, y);
            // Entries are 4 bytes, of which three are copied; with 16 entries, index 20 takes
            // black.
            const BYTE* entry = index < entries ? palette + index * 4 : black;
            std::memcpy(to, entry, 3);
        }
    }
    return out;
}
