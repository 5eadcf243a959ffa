#pragma once
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"

// Text into 24-bit pictures. The platform layer renders the text white on a black scratch
// bitmap; the brightness of each scratch pixel is then the coverage with which a colour (or a
// tiled texture) is blended into the target, optionally through a selection region, mirrored,
// flipped, faded downwards and with a drop shadow. Texts are UTF-8; fonts are the layer's.

// A sixth of the widest character of the DC's font when it is italic, else 0: where the text
// starts inside its box, so that the slant has room on the left.
int text_italic_overhang(HDC dc);
// The text's width with the font (the DC's own when null) plus, for an italic font, room for the
// slant on both sides (a sixth and a fifth of the widest character).
int text_width(const char* text, HDC dc, HFONT font);
// The text's height with the font (the DC's own when null).
int text_height(const char* text, HFONT font, HDC dc);

// The text rendered white on black into a 24-bit picture of width x height, at x = the italic
// overhang and y = 0; with an outline width above 0 only the letters' outlines, stroked that
// wide. The brightness of a pixel is the text's coverage there. Null on failure.
dib* dib_text_coverage(HDC dc, const char* text, HFONT font, int outline_width, int width, int height);

// How a text is put into a picture.
struct dib_text_style {
    HFONT font;
    COLORREF colour;
    const dib* texture; // 24-bit, tiled from the target's origin, or null for the colour
    float opacity;
    int outline_width; // 0: filled letters; else only their outlines, this many pixels wide
    bool mirror, flip; // left-right, top-bottom
    bool fade;         // the opacity falls from full at the top to nothing at the bottom
};

// Renders the text with the top-left corner of its box at (x, y) of the target, only where the
// selection holds the pixel (everywhere without one). Nothing for a null target or empty text.
void dib_render_text(LONG x, LONG y, const rgn* selection, dib* target, HDC dc, const char* text,
                     const dib_text_style& style);
// The same after a shadow pass: the text at (x + offset, y + offset) in the shadow colour at a
// quarter of the opacity, without texture. No shadow for an offset of 0.
void dib_render_text_shadowed(LONG x, LONG y, const rgn* selection, dib* target, HDC dc, const char* text,
                              const dib_text_style& style, COLORREF shadow_colour, int shadow_offset);
// Renders the text into the rectangle, centred on request (the shadow offset kept out of the
// room when it fits), else at its top-left corner; no region, texture, mirror, flip or fade.
void dib_draw_text_box(HDC dc, HFONT font, dib* target, const char* text, const RECT& rect, bool centre,
                       COLORREF colour, float opacity, COLORREF shadow_colour, int shadow_offset, int outline_width);
