#pragma once
#include "tools/artgen/art_recipe.h"
#include "tools/artgen/art_render.h"

#include <string>

// Scenes: the stock library's pictures (skies, landscapes, textures, patterns and characters),
// painted step by step with vector shapes and seeded scatterings.
//
//   scene NAME W H [clear=1]   clear=1 starts transparent (characters: the coverage is the alpha)
// Steps (numbers in pixels, colours "#rrggbb" or palette names; most take alpha=A):
//   fill C | vgrad C1 C2 | hgrad C1 C2 | glow CX CY R C
//   disc CX CY R C | ellipse CX CY RX RY C [rot=DEG] | rect X Y W H C [r=R] | poly C X,Y X,Y ...
//       the filled shapes take line=W stroke=C for an outline (and poly smooth=1 for curves)
//   line X1 Y1 X2 Y2 W C | arc CX CY R A1 A2 W C (degrees, clockwise from +x)
//   ridge BASE AMP WAVES C seed=N      a rolling hill line filled down to the bottom
//   peaks BASE HEIGHT COUNT C seed=N [snow=C]
//   clouds COUNT Y0 Y1 SIZE seed=N [color=C]
//   stars COUNT seed=N [y1=Y] [size=S] [color=C]
//   pines COUNT Y0 Y1 SIZE C seed=N | flowers COUNT Y0 Y1 SIZE seed=N
//   ripples Y0 Y1 COUNT C seed=N | bubbles COUNT SIZE C seed=N
//   checker SIZE C1 C2 [rot=DEG] | stripes WIDTH C1 C2 [rot=DEG] | dots STEP R C
//   bricks W H C MORTAR | weave SIZE C1 C2 | scales SIZE C1 C2 | waves STEP AMP W C
//   hearts STEP SIZE C | starry STEP SIZE C
//   wood C1 C2 seed=N | marble C1 C2 seed=N | grain AMOUNT seed=N
// A "jpeg PATH size=WxH" output writes the picture fitted into W x H over white: a thumbnail.
bool render_scene(const art_palette& palette, const std::string& recipe, const art_block& block, art_picture& out);

// The picture shrunk (aspect kept, centred) over a white W x H picture.
art_rgb fit_thumbnail(const art_picture& picture, int width, int height);
