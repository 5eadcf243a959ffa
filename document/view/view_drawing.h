#pragma once
#include "document/layers/layer_bitmap.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"

class mox_file_canvas;
struct rgn;

// Drawing that crosses the view: tools collect positions, shapes, pictures and text in view
// coordinates (as the user sees them on the canvas area) and only at the end put the result
// into the document. Every point and length given here is in view coordinates; every result
// lands in document coordinates. Missing arguments, empty areas and allocation failures make
// each operation return quietly with the layer untouched.

// The document pixels that can show inside a view rectangle: its bounding box in the document,
// grown by the zoom when the view is not one to one.
RECT view_document_cover(const mox_file_canvas* view, const RECT& view_rect);
// The pixels of the layer that something inside a view rectangle can reach: the cover within
// the layer's bounds, empty when it lies wholly off the picture (and so changes nothing).
RECT view_layer_cover(const mox_file_canvas* view, const RECT& view_rect, const layer_bitmap* layer);

// Draws a region's outline into the desktop's back buffer through the view, clipped to a view
// rectangle (null: the whole canvas area). Mode 1 black ink, 2 pure red, any other each touched
// pixel's own inverse; the selection's marching ants pass their phase (1 or 2). On a one-to-one
// view the region's border cells are splatted; otherwise its shape is drawn in view space, and
// free-form regions (and curves a rotation would distort) cell by cell at half opacity.
int draw_region_outline_in_view(const rgn* region, const mox_file_canvas* view, int mode, const RECT* view_clip);

// A region drawn in view coordinates turned into a document region: moved on a one-to-one view,
// else rebuilt from its shape or resampled cell by cell. May free its input and return a new
// region; the caller replaces its pointer by the result.
rgn* map_region_through_canvas(const mox_file_canvas* view, rgn* region);
// Resamples the cells into the document (trimmed, fresh soft edge, kind 0); 0 when it cannot.
int map_region_cells_from_view(const mox_file_canvas* view, rgn* region);
// Rebuilds a shaped region at its document size; the input itself when no shape can be built.
rgn* rebuild_region_from_view(const mox_file_canvas* view, rgn* region);

// Pastes a picture that lies at (x + dx, y + dy) of the view with its 8-bit alpha into the
// layer at an opacity (above 1 counts as 1), through the selection. out_rect receives the
// document rectangle touched (clipped to the layer's painted box). 0 when nothing was pasted.
int paste_bitmap_in_view(LONG x, LONG y, const mox_file_canvas* view, layer_bitmap* layer, LONG dx, LONG dy,
                         const dib* picture, const dib* alpha, LONG width, LONG height, float opacity,
                         const rgn* selection, RECT* out_rect);

// Renders text whose box starts at (x, y) of the view into the layer: an optional shadow pass at
// (x + s, y + s) in the shadow colour at a quarter of the opacity, then the text itself in the
// colour or a texture anchored to the view; outlined, mirrored, flipped and faded towards the
// bottom on request; through the selection. out_rect gets the union of the touched rectangles.
void draw_text_in_view(const char* text, const mox_file_canvas* view, layer_bitmap* layer, HFONT font, LONG x, LONG y,
                       int shadow_offset, int outline_width, bool mirror, bool flip, bool fade, COLORREF colour,
                       COLORREF shadow_colour, float opacity, const dib* texture, const rgn* selection, RECT* out_rect);
// One pass of it, with the device context to measure and render with.
void draw_text_pass_in_view(HFONT font, layer_bitmap* layer, const mox_file_canvas* view, HDC dc, LONG x, LONG y,
                            const char* text, int outline_width, bool mirror, bool flip, bool fade, COLORREF colour,
                            float opacity, const dib* texture, const rgn* selection, RECT* out_rect);

// The document's own copy buffer: a copy of the whole current layer and of the region copied.
struct copy_buffer {
    LONG valid;
    rgn* region;
    layer_bitmap* bitmap;
};
// Frees both copies; valid 0. Nothing for null.
void copy_buffer_clear(copy_buffer* buffer);
// Clears the buffer and stores copies of the layer and the region; 0 when any is missing or a
// copy cannot be made (the buffer is then empty).
int copy_buffer_set(copy_buffer* buffer, const layer_bitmap* layer, const rgn* region);
