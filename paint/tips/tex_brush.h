#pragma once
#include "paint/tips/dab_walk.h"
#include "paint/tips/tex_tip_set.h"
#include "platform/win_types.h"

struct dib;
struct layer_bitmap;
struct rgn;

// The textured-tip engine: the state the pen engine holds for the thirteen textured-tip pens.
// A stroke stamps the kind's tip along its segments, each dab's coverage shaped by the pressure
// through the tip set's tone curves or scaling, and blends it by the kind's rule: plain
// painting, a multiply glaze, hemisphere shading, watercolour (each pixel painted once a
// stroke), or erasing.
struct tex_brush {
    int ready;
    int erasing;
    layer_bitmap* layer; // the stroke's target
    LONG width, height;
    const dib* pattern; // tiled colour source, or null
    const dib* paper;   // 8-bit paper texture scaling the coverage, or null
    const rgn* selection;
    int kind;
    const tex_kind_info* info;
    // Watercolour: what each pixel got this stroke (0 nothing yet) and the layer as it was when
    // the stroke began.
    BYTE* coverage_scratch;
    layer_bitmap* stroke_copy;
    BYTE r, g, b;
    double opacity;
    tex_tip_set tips;
    double spacing; // fraction of T - 1 between dabs
    RECT dirty;
    // Shading: the colours of the tip's pixels, worked out at the stroke's first dab.
    int shading_pending;
    COLORREF* shading_cache; // 2T x T entries, row x 2T + column
    double last_x, last_y, current_x, current_y;
    double previous_pressure, current_pressure;
    int active;
    int has_pressure;
    dab_walk_state walk;
    // The paper's opacities (each pixel's first byte / 255), rows top-down, for the paper they
    // were worked out from this stroke (null: none yet).
    float* paper_opacities;
    size_t paper_opacities_size; // floats allocated
    const dib* paper_opacities_of;
};

// Builds the state for a tip kind (1..13) and pen size (at least 2) from the tip folder; 1 when
// the tip set was built, else 0 with the state cleared. The state must be zeroed or freed.
int tex_brush_init(int kind, tex_brush* state, int erasing, int pen_size, const char* folder);
// Starts a stroke on the layer at (x, y). 0 when not ready, or when the watercolour's stroke
// buffers cannot be made (the stroke then stays inactive and paints nothing).
int tex_brush_begin(tex_brush* state, layer_bitmap* layer, double x, double y, double pressure, int has_pressure);
// One segment to (x, y); 1 when it was walked. Refused before begin, after end, with another
// pressure mode, without a layer, or (watercolour) on a layer of another size than the one the
// stroke began on. Moves shorter than 0.2 px paint nothing and leave the last point where it
// was. dirty (when given) gets the changed rectangle, clipped to the layer's painted box.
int tex_brush_segment(layer_bitmap* layer, tex_brush* state, double x, double y, COLORREF colour, double opacity,
                      double pressure, int has_pressure, const dib* pattern, const dib* paper, const rgn* selection,
                      RECT* dirty);
// One dab at (x, y) where the stroke stands (a click of a drawn line, which no walk lays);
// checked and taken as a segment is. 1 and the changed box when it painted.
int tex_brush_dab_in_place(layer_bitmap* layer, tex_brush* state, double x, double y, COLORREF colour, double opacity,
                           double pressure, int has_pressure, const dib* pattern, const dib* paper,
                           const rgn* selection, RECT* dirty);
void tex_brush_end(tex_brush* state);
// As end, and the dirty rectangle cleared.
void tex_brush_reset(tex_brush* state);
// Frees the tip set and the stroke buffers and clears the state.
void tex_brush_free(tex_brush* state);

// Hue, saturation and lightness (each 0..1) of a colour and back.
void tex_rgb_to_hsl(BYTE r, BYTE g, BYTE b, double* h, double* s, double* l);
void tex_hsl_to_rgb(double h, double s, double l, BYTE* r, BYTE* g, BYTE* b);

// The dab geometry the textured tips and the clone brush share: the box of a dab at (x, y) for
// a tip of side t and mode (right and bottom exclusive, covering the whole tip), and its clip to the layer widened by t.
void tex_dab_rect(RECT* box, double x, double y, int t, int16_t mode);
bool tex_dab_clip(RECT* box, LONG width, LONG height, int t);
// The dab's coverage for a scale: the sub-pixel variant through the tone curves (grid), the tip
// scaled (single), or the series tip for the scale. Returns the mask to use (the set's mask
// buffer, or a tip itself when it needs no change). Kinds 4 and 9 draw from the shared random
// generator.
const BYTE* tex_dab_mask(tex_tip_set* tips, int kind, double x, double y, double scale);
