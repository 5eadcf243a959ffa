#pragma once

struct dib;

// The paper textures of the pens: 8-bit grey pictures whose value scales a stroke's opacity
// where the paper lies (255 takes the paint fully, lower values leave the paper's tooth).
// They tile seamlessly. Kinds 1..7: fine grain, canvas weave, pencil tooth, cold-pressed
// watercolour paper, oil canvas, dry bristle fibre, rice paper. Null for another kind.
constexpr int PAPER_TEXTURE_SIZE = 128;
constexpr int PAPER_TEXTURE_KINDS = 7;
dib* paper_texture_render(int kind);
