#pragma once
#include "document/layer_bitmap.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"

class mox_file_canvas;
class mox_pen_engine;
class dib_smart_ipoint;
class dib_smart_trace;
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
void draw_text_in_view(const char* text, const mox_file_canvas* view, layer_bitmap* layer, HFONT font, LONG x,
                       LONG y, int shadow_offset, int outline_width, bool mirror, bool flip, bool fade,
                       COLORREF colour, COLORREF shadow_colour, float opacity, const dib* texture,
                       const rgn* selection, RECT* out_rect);
// One pass of it, with the device context to measure and render with.
void draw_text_pass_in_view(HFONT font, layer_bitmap* layer, const mox_file_canvas* view, HDC dc, LONG x, LONG y,
                            const char* text, int outline_width, bool mirror, bool flip, bool fade, COLORREF colour,
                            float opacity, const dib* texture, const rgn* selection, RECT* out_rect);

// Lines and shapes given in view coordinates, stroked onto the layer with the pen engine through
// its pen path (width above 1) or, for the closed shapes, outlined one pixel wide (width 1 or
// less; a curve is open, drawn as anti-aliased lines):
// every segment's ends are mapped into the document and drawn with the current pen, the colour,
// a pattern or null, the opacity and the selection. These join the build with the pen engine.
struct view_segment {
    LONG x0, y0, x1, y1;
};
// Points i -> i + 1; nothing for fewer than 2 points.
void draw_polyline_in_view(int count, int width, const mox_file_canvas* view, layer_bitmap* layer,
                           mox_pen_engine* engine, const POINT* points, COLORREF colour, const dib* pattern,
                           float opacity, const rgn* selection);
void draw_segments_in_view(int count, int width, const mox_file_canvas* view, layer_bitmap* layer,
                           mox_pen_engine* engine, const view_segment* segments, COLORREF colour, const dib* pattern,
                           float opacity, const rgn* selection);
void draw_point_list_in_view(mox_pen_engine* engine, int width, const mox_file_canvas* view, layer_bitmap* layer,
                             const dib_smart_ipoint* list, COLORREF colour, const dib* pattern, float opacity,
                             const rgn* selection);
void draw_trace_in_view(mox_pen_engine* engine, const dib_smart_trace* trace, int width, const mox_file_canvas* view,
                        layer_bitmap* layer, COLORREF colour, const dib* pattern, float opacity,
                        const rgn* selection);
void draw_ellipse_in_view(LONG cx, LONG cy, LONG rx, LONG ry, COLORREF colour, int width,
                          const mox_file_canvas* view, layer_bitmap* layer, mox_pen_engine* engine,
                          const dib* pattern, float opacity, const rgn* selection);
void draw_round_rect_in_view(LONG cx, LONG cy, LONG half_width, LONG half_height, LONG corner_radius,
                             COLORREF colour, int width, const mox_file_canvas* view, layer_bitmap* layer,
                             mox_pen_engine* engine, const dib* pattern, float opacity, const rgn* selection);
// 3n + 1 points of a chain of cubic segments: an open curve at every width.
void draw_bezier_in_view(const POINT* points, int count, COLORREF colour, int width, const mox_file_canvas* view,
                         layer_bitmap* layer, mox_pen_engine* engine, const dib* pattern, float opacity,
                         const rgn* selection);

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
