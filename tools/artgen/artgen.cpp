// artgen: renders the stock tree's pictures from recipe files.
//
//   artgen OUT_ROOT PALETTE RECIPE...
//   artgen --library OUT_DIR      the stock libraries' source frames (art_library.h)
//
// Every picture a recipe names is written under OUT_ROOT. Exits non-zero, naming the recipe
// line, on the first step it cannot carry out.
#include "tools/artgen/art_library.h"
#include "tools/artgen/art_recipe.h"
#include "tools/artgen/art_render.h"

#include <cstdio>
#include <string>
#include <vector>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--library") {
        const bool ok = render_library(argv[2]);
        cairo_debug_reset_static_data();
        FcFini();
        return ok ? 0 : 1;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: artgen OUT_ROOT PALETTE RECIPE...\n");
        return 2;
    }
    art_palette palette;
    if (!read_palette(argv[2], palette)) return 1;
    int status = 0;
    for (int i = 3; i < argc && status == 0; ++i) {
        std::vector<art_block> blocks;
        if (!read_recipe_file(argv[i], blocks)) {
            status = 1;
            break;
        }
        art_renderer renderer(palette, argv[1]);
        for (const art_block& block : blocks) {
            if (!renderer.run(argv[i], block)) {
                status = 1;
                break;
            }
        }
    }
    // Hand back the font caches, so that leak checks of sanitizer builds see only our own blocks.
    release_grain_tile();
    cairo_debug_reset_static_data();
    FcFini();
    return status;
}
