#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"

// Fills of a layer: a colour or a tiled pattern over the selection, a flood fill with a colour
// tolerance, and linear and radial gradients over the selection or over the flood region of a
// clicked point. Callers push the undo step before and redraw the returned rectangle after.
// Coordinates are layer pixels from the top-left; colours COLORREF; opacities 0..1.

constexpr int FILL_SOLID = 0;          // every selected pixel: first colour or the pattern
constexpr int FILL_FLOOD = 1;          // flood region of the point: first colour or the pattern
constexpr int FILL_FLOOD_GRADIENT = 2; // flood region: linear gradient first -> second colour
constexpr int FILL_FLOOD_FADE = 3;     // flood region: first colour fading out along the vector
constexpr int FILL_GRADIENT = 4;       // every selected pixel: linear gradient
constexpr int FILL_RADIAL = 5;         // every selected pixel: radial gradient
constexpr int FILL_FADE = 6;           // every selected pixel: first colour fading out
constexpr int FILL_RADIAL_FADE = 7;    // selected pixels within the radius: first colour fading out
constexpr int FILL_MODE_COUNT = 8;

struct fill_request {
    int mode;
    layer_bitmap* layer;
    const dib* pattern; // 24-bit or null
    COLORREF first;
    COLORREF second;
    const rgn* selection; // null: the whole bitmap
    LONG x, y;            // the clicked point, the vector's start or the radial centre
    LONG dx, dy;          // the gradient vector; the radius vector for the radial modes
    int tolerance;        // 0..255
    double strength_floor;
    double opacity;
    double strength;
};

// Paints a fill; 1 on success, 0 for a null layer, an unknown mode, a point outside the bitmap
// (modes 1 to 4 and 6), a zero vector (modes 2, 3, 4, 6), a selection that misses the bitmap
// (modes 0, 5, 7), or when the flood's memory cannot be had (then nothing is painted). The
// dirty rectangle, zeroed first, receives the area to redraw.
int fill_apply(layer_bitmap* layer, int mode, LONG x, LONG y, LONG dx, LONG dy, COLORREF first, COLORREF second,
               float opacity, float strength, const dib* pattern, const rgn* selection, int tolerance, RECT* dirty);
int fill_dispatch(const fill_request* request, RECT* dirty);

// ---- the flood fill engine (also the magic wand's) ----

constexpr int FLOOD_MARK = 0;          // accept and mark
constexpr int FLOOD_PAINT = 1;         // accept, mark and paint
constexpr int FLOOD_DISTANCE = 2;      // every selected pixel, no colour test; largest distance kept
constexpr int FLOOD_MARK_DISTANCE = 3; // colour test, mark, largest distance kept

constexpr BYTE FLOOD_UNVISITED = 0;
constexpr BYTE FLOOD_ACCEPTED = 1;
constexpr BYTE FLOOD_REJECTED = 2;

struct flood_fill {
    int kind;
    layer_bitmap* layer;
    const rgn* selection;
    int tolerance;
    BYTE reference[4]; // R, G, B, A of the seed
    int reference_grey;
    int reference_alpha;
    int squared_tolerance;
    LONG seed_x, seed_y;
    COLORREF paint_colour;
    const dib* pattern;
    double opacity;
    double strength;
    double largest_distance;
    RECT dirty;
    // Painting through a selection keeps a queue of pixels: the pixel's index (y * width + x)
    // in the low 30 bits, the scans it still owes in the top two. Other floods go by runs of a
    // row and leave it null.
    uint32_t* queue;
    BYTE* marks; // width x height, FLOOD_UNVISITED / ACCEPTED / REJECTED
    LONG width, height;
    int64_t accepted; // pixels accepted so far; all of them when it reaches width x height
    int grew;         // a pixel besides the seed was accepted
};

// Runs a flood set up by the caller (zeroed, then kind, layer, selection, tolerance, seed and,
// for painting, colour, pattern, opacity and strength). 1 when it completed; 0 when the seed
// lies outside the layer or its memory cannot be had (nothing is changed).
int flood_fill_run(flood_fill* flood);
void flood_release(flood_fill* flood);

// ---- gradient geometry ----

struct gradient_line {
    double a, b, c; // a x + b y + c = 0, a >= 0
};

struct gradient_axis {
    gradient_line axis;
    gradient_line start; // perpendicular through the start point
    gradient_line end;   // perpendicular through the end point
    float length;        // at least 1
};

int gradient_axis_init(LONG x, LONG y, LONG dx, LONG dy, gradient_axis* out);
// 1 between the two perpendiculars (t = 1 - d0 / length), 0 beyond the start line (t = 1), 2
// beyond the end line (t = 0), -1 at equal distances outside the band (t unchanged).
int gradient_axis_locate(const gradient_axis* axis, LONG x, LONG y, float* t);
void line_through_points(double x0, double y0, double x1, double y1, gradient_line* out);
void line_perpendicular_through(const gradient_line* line, double x, double y, gradient_line* out);
int line_intersection(const gradient_line* p, const gradient_line* q, double* x, double* y);
