#pragma once
#include "image/dib_core.h"
#include "platform/gdi/win_gdi.h"

struct dib_strip;

// Conversions between packed bitmaps and the platform layer's drawing surfaces. Every one uses
// the screen's device context, releases what it made before returning, and fails with null or 0.

HBITMAP dib_to_hbitmap(const dib* picture); // the caller deletes the bitmap
int dib_draw(const dib* picture, HDC dc, int x, int y);
// Draws the source rectangle (y from the top) stretched into the destination rectangle.
int dib_draw_part(const dib* picture, HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                  int src_height);
dib* dib_from_hbitmap(HBITMAP bitmap); // a new 24-bit picture of the bitmap
dib* dib_capture_dc(HDC reference, HDC source, int x, int y, int width, int height);
dib* dib_capture_hbitmap(HBITMAP bitmap, int x, int y, int width, int height);
int dib_paste_from_hbitmap(HBITMAP bitmap, int x, int y, int width, int height, dib* destination, int dx, int dy);
// A new 24-bit copy of a 1-, 4-, 8- or 24-bit picture (palette colours for indices); the input is kept.
dib* dib_to_24bit(const dib* picture);

// Strips drawn onto surfaces: frame 0 through a capture of the surface.
int dib_strip_draw_dc(int x, int y, HDC dc, HDC reference, int width, int height, const dib* colour,
                      const dib_strip* strip, int first_row);
dib* dib_capture_with_strip(const dib_strip* strip, HWND window, const dib* colour, int x, int y);
HBITMAP hbitmap_capture_with_strip(const dib_strip* strip, HWND window, const dib* colour, int x, int y);
