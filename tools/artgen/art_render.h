#pragma once
#include <map>
#include <string>

#include "tools/artgen/art_files.h"
#include "tools/artgen/art_recipe.h"

// A rendered picture: its colour (alpha removed) and its coverage, both of the full strip size.
struct art_picture {
    art_rgb colour;
    art_grey coverage;
    art_grey body;  // coverage of the outline alone (no shadow); empty for backdrops
};

// Frees the shared grain tile (at exit).
void release_grain_tile();

// Renders every block of a recipe and writes the files its steps name under the output root.
// Pictures rendered earlier in the same recipe can be named by later ones ("under").
class art_renderer {
public:
    art_renderer(const art_palette& palette, const std::string& out_root)
        : palette_(palette), out_root_(out_root) {}

    // False (with a message naming the recipe line) on a bad step or a file that cannot be written.
    bool run(const std::string& recipe_path, const art_block& block);

private:
    bool render_picture(const art_block& block, art_picture& out);
    bool render_backdrop(const art_block& block, art_picture& out);
    bool write_outputs(const art_block& block, const art_picture& picture);

    const art_palette& palette_;
    std::string out_root_;
    std::string recipe_path_;
    std::map<std::string, art_picture> rendered_;
};
