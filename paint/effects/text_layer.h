#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"

// A line of text painted onto a layer with a font: filled or outlined letters, mirrored,
// flipped, faded downwards, smoothed at their edges, in a colour or a tiled pattern, with an
// optional shadow offset down and to the right. Callers push the undo step and redraw.

// Callers (and macro files) pass sizes; these bounds keep one call short.
constexpr int TEXT_MAX_OUTLINE = 64;
constexpr int TEXT_MAX_SHADOW_OFFSET = 1024;

struct text_options {
    int shadow_offset; // 0: no shadow
    int outline_width; // 0: filled letters
    bool smooth, mirror, flip, fade;
    COLORREF colour, shadow_colour;
    float opacity;
    const dib* pattern; // 24-bit or null
};

// Paints the shadow pass (at (x + offset, y + offset), the shadow colour, a quarter of the
// opacity, no pattern) when the offset is not 0, then the text at (x, y), through the selection.
// Nothing for a null layer or an empty text. The dirty rectangle (zeroed first) is the union of
// both passes grown by one pixel and clipped to the layer's painted box.
void text_apply(HFONT font, const char* text, HDC dc, layer_bitmap* layer, LONG x, LONG y, const text_options& options,
                const rgn* selection, RECT* dirty);
