#pragma once
#include "tools/artgen/art_recipe.h"
#include "tools/artgen/art_render.h"

#include <string>

// Seamless material textures (the pens' and the noise panel's drawing textures): a block
//   texture NAME W H kind=K seed=N colors=C0,C1[,C2...]
// where K is paper, canvas, grain, cloth, wood, marble, granite or wash. Every kind is built
// from noise on lattices that wrap at the picture's edges, so the picture tiles without a seam
// (W and H must be multiples of 64). The colours run from the material's main tone to its
// shadows and accents. False, naming the recipe line, on a bad head.
bool render_texture(const art_block& block, const art_palette& palette, const std::string& recipe_path,
                    art_picture& out);
