#pragma once
#include "paint/pen/pen_table.h"
#include "paint/tips/tex_brush.h"
#include "paint/tips/tip_brush.h"
#include "platform/win_types.h"

struct dib;
struct layer_bitmap;
struct rgn;
class mp_engine;

// Turns a pen of the pen table into strokes on a layer bitmap. It owns the state of the stroke
// engine the selected pen names (textured tip, bitmap tip or raster brush) and the pen's paper
// texture. Callers select a pen and a size, begin a stroke at the pointer-down point, feed one
// segment per pointer event (or per buffered tablet packet) and end the stroke; every segment
// returns the rectangle of the layer that changed. Points are document pixels. Nothing here
// pushes undo steps or redraws: callers do, with the rectangles returned.
class mox_pen_engine {
public:
    mox_pen_engine();
    // Frees everything (release).
    virtual ~mox_pen_engine();
    mox_pen_engine(const mox_pen_engine&) = delete;
    mox_pen_engine& operator=(const mox_pen_engine&) = delete;

    // No pen, no engine state, no paper, size -1.
    void reset();
    // Frees the engine states and the paper, then reset.
    void release();

    // Selects the pen of a key (erasing: the pen erases instead of painting). The same key
    // again only changes the erasing state, for every engine. 0 for a key that is not in the
    // table or whose engine cannot be made.
    int select_pen(int32_t key, int erasing);
    // The size as a slider value 0..1, mapped into the pen's range; 0 without a pen or when
    // the tip cannot be built.
    int set_size(float value);
    // The size in the pen's own units (turned into a slider value first).
    int set_size_px(float size);
    float size_fraction() const;
    float map_size(float value) const;
    // The stroke opacity scaled by the pen's factor, within 0..1.
    float scaled_opacity(float opacity) const;

    // Starts a stroke; has_pressure fixes the stroke's pressure mode (a pressure below 0.0001
    // counts as none). 0 without a pen.
    int begin_stroke(layer_bitmap* layer, float x, float y, int has_pressure, float pressure);
    // One segment to (x, y). colour is a COLORREF, opacity 0..1, pattern a 24-bit picture tiled
    // over the layer or null, selection a region or null. Packets of one pointer event carry
    // their index and the event's packet count (0 of 0 for a plain event). 1 and the changed
    // rectangle when something was painted; the rectangle is always cleared first.
    int stroke_segment(int has_pressure, layer_bitmap* layer, float x, float y, COLORREF colour, float opacity,
                       float pressure, int event_index, int event_count, const dib* pattern, const rgn* selection,
                       RECT* dirty);
    // The mark of the pen at (x, y), where the stroke begun without pressure stands still: what
    // a click of a drawn line leaves, which no segment lays. It is what the pen lays at each
    // point of a line at its size, so that a click looks like a line of length 0: a tip engine
    // lays its tip; the raster brush lays, at its own radius there, the dabs that cover a point
    // of its line (their opacity, radius and scatter are the line's). Colour, opacity, pattern
    // and selection as for stroke_segment. 1 and the changed rectangle when something was
    // painted.
    int dab_at(layer_bitmap* layer, float x, float y, COLORREF colour, float opacity, const dib* pattern,
               const rgn* selection, RECT* dirty);
    int end_stroke();
    // Ends the stroke in progress and forgets it (its tip state and changed rectangle), for a
    // caller whose layer went away under the stroke.
    void drop_stroke();
    // A straight line in white without pressure: begin, one segment, end.
    int stroke_straight(layer_bitmap* layer, RECT* dirty, float x0, float y0, float x1, float y1, float opacity,
                        const rgn* selection);

    // The colour, opacity, pattern and grain the pen paints with: the opacity scaled by the
    // pen, the eraser white without pattern or grain, a pen without colour black.
    void paint_of_pen(COLORREF* colour, float* opacity, const dib** pattern, const dib** grain) const;

    // Steps of select_pen.
    int load_paper_texture();
    int count_size_steps();
    int create_raster();

    int pen_index = -1;               // row of the selected pen, -1 none
    pen_table_row* pen_row = nullptr; // the selected row, null none
    tex_brush tex_state{};            // textured-tip state, live for textured-tip pens
    dib* paper = nullptr;             // the pen's paper texture (owned)
    tip_brush tip_state{};            // bitmap-tip state, live for bitmap-tip pens
    mp_engine* raster = nullptr;      // raster brush engine (owned), live for raster pens
    DWORD last_tick = 0;              // tick of the previous pointer event of the stroke
    DWORD event_tick = 0;             // tick of the current pointer event
    int has_pressure = 0;
    int erasing = 0;
    float size = -1.0f; // current size in the row's units, -1 none
    // The stroke's points are exact positions (a pen path: a drawn line or shape), which the
    // pen goes through without the smoothing it gives a hand's stroke.
    int follows_points = 0;
};

// Whether this build paints pens of an engine (all three engines are part of the program).
bool pen_engine_available(int32_t engine);

// A path of lines and shapes drawn with the current pen (the view's drawing routines and the
// draw tool). One path at a time.
struct pen_path_state {
    mox_pen_engine* engine = nullptr;
    int width = 0;
    int first = 0;          // the next point begins the stroke
    RECT dirty{0, 0, 0, 0}; // union of everything the path changed
    // A wide path that lays no dab (a click, a drag of a pixel or two: shorter than the pen's
    // spacing) gets the pen's mark of a point (dab_at) where it began and where it ended: its
    // first and last points, with the paint of its first point, and whether any segment painted.
    int painted = 0;
    POINT start{0, 0}, end{0, 0};
    layer_bitmap* layer = nullptr;
    COLORREF colour = 0;
    float opacity = 0.0f;
    const dib* pattern = nullptr;
    const rgn* selection = nullptr;
    // Paint each pixel of a one-pixel path once, at the greatest coverage any of its lines gives
    // it (an open curve, whose lines meet end to end and whose anti-aliased edges overlap at
    // its joints): the pixels are gathered and painted when the path ends.
    bool one_coat = false;
};
extern pen_path_state g_pen_path;

// `one_coat`: see pen_path_state.
void pen_path_begin(int width, mox_pen_engine* engine, bool one_coat = false);
void pen_stroke_line(int x0, int y0, int x1, int y1, layer_bitmap* layer, BYTE r, BYTE g, BYTE b, float opacity,
                     const dib* pattern, const rgn* selection);
// Ends the stroke; with a dirty pointer, the path's rectangle grown by 1 and clipped to the
// layer's painted box.
void pen_path_end(RECT* dirty, layer_bitmap* layer);
// Whole shape outlines in one call; nothing without a layer. The ellipse and the rounded
// rectangle are closed; the curve (3n + 1 points) stays open at every width.
void pen_stroke_ellipse(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, int cx, int cy, int rx,
                        int ry, float opacity, const dib* pattern, const rgn* selection, RECT* dirty);
void pen_stroke_round_rect(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, int cx, int cy,
                           int half_width, int half_height, int corner_radius, float opacity, const dib* pattern,
                           const rgn* selection, RECT* dirty);
void pen_stroke_bezier(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, const POINT* points,
                       int count, float opacity, const dib* pattern, const rgn* selection, RECT* dirty);
