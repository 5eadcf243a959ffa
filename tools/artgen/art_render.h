#pragma once
#include "tools/artgen/art_files.h"
#include "tools/artgen/art_recipe.h"

#include <map>
#include <string>

// A rendered picture: its colour (alpha removed) and its coverage, both of the full strip size.
struct art_picture {
    art_rgb colour;
    art_grey coverage;
    art_grey body; // coverage of the outline alone (no shadow); empty for backdrops
};

// Frees the shared grain tile (at exit).
void release_grain_tile();

// Blocks and their steps (coordinates in pixels of one frame; a shape is "rect X Y W H",
// "rrect X Y W H R", "pill X Y W H", "disc CX CY R" or "ellipse CX CY RX RY"; most steps take
// "frames=0,2" to apply to those frames only):
//   picture NAME W H [frames=N] [flat=1]   a skin, button strip or sprite (N frames side by side)
//     material NAME          the face (palette materials: linen, paper, wood, clay...)
//     states S0 S1 ...       per frame: normal, hover1, hover2, hover, pressed, selected, disabled
//     shape SHAPE            outline of the face (shapes unite); hole SHAPE cuts it
//     shadow DX DY BLUR A    soft shadow of the outline
//     under NAME X Y         an earlier picture's pixels at (X, Y) as the background (no mask)
//     well / plate / swatch SHAPE [color=]   recessed, raised, flat areas
//     groove X1 Y1 X2 Y2, grip X Y W H, brush X1 Y1 CX1 CY1 CX2 CY2 X2 Y2 WIDTH [color=]
//     glyph NAME CX CY SIZE [color=] [hot=] [flat=1], cursor NAME [X Y SCALE], spectrum X Y W H
//     text "..." X Y SIZE [color=] [bold=1] [slant=1] [outline=W] [font=Name_With_Underscores]
//          [align=center|right]   (outline=W strokes the letters W wide instead of filling them)
//     inset NAME X Y W H [alpha=]            an earlier picture scaled into a rectangle
//   backdrop NAME W H seed=N top=C bottom=C washes=C,C,... [count=N]   a desktop background
//   texture NAME W H kind=K seed=N colors=C,C,...   a seamless material (art_texture.h)
// Outputs (paths under the stock tree; the build reads them from the recipe): jpeg PATH
// [quality=], mask PATH (8-bit coverage BMP), png PATH, bmp PATH (24-bit), zonepart SHAPE...
// then zone PATH (a drag-zone mask inside the outline); "crop=X,Y,W,H" writes a part.

// Renders every block of a recipe and writes the files its steps name under the output root.
// Pictures rendered earlier in the same recipe can be named by later ones ("under").
class art_renderer {
public:
    art_renderer(const art_palette& palette, const std::string& out_root) : palette_(palette), out_root_(out_root) {}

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
