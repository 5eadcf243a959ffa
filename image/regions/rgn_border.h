#pragma once
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"

// Border cell codes: how a region's soft edge is stored in its cells, the collector through
// which shapes and set operations build a border list, the splats that paint a colour through
// a code, and the opacity table that turns coverage bytes into opacities.
//
// Code layout: bit 29 always set (so a code is never 0 nor RGN_CELL_INSIDE), bits 24-27 the
// kind. Kind 0: sub-pixel fractions x (bits 0-7) and y (bits 8-15). Kind 1: coverage byte
// (bits 0-7). Kinds 2 and 3: an edge sample: signed distance (bits 0-7), projection (bits
// 8-15), step y + 1 (bits 16-19), step x + 1 (bits 20-23).

constexpr DWORD RGN_CODE_FULL = 0x210000FF; // kind 1, coverage 1

struct rgn_border_values {
    LONG kind;
    LONG step_x;
    LONG step_y;
    float projection;
    float fraction_x;
    float fraction_y;
    float value;
};

DWORD rgn_encode_border_cell(const rgn_border_values& values);
void rgn_decode_border_cell(rgn_border_values* out, DWORD code);
// The byte forms: signed values -1..1 and coverage 0..1.
BYTE rgn_signed_to_code(float v);
float rgn_code_to_signed(BYTE b);
BYTE rgn_coverage_to_code(float c);
float rgn_code_to_coverage(BYTE b);
// The cone filter of anti-aliased edges: 0 beyond 1.4142137 pixels, else 1 - |d| x 0.70711.
float rgn_cone(float distance);

// The start-up table of 256 opacities i / 255. Users fall back to byte / 255 without it.
extern float* opacity_table;
int opacity_table_init();
void opacity_table_free();
float opacity_of(BYTE coverage);

// Collects border cells for a target region: positions outside the target's array and a
// repeat of the last position are dropped; commit gives the target a copy of the list.
class rgn_border_cal {
public:
    explicit rgn_border_cal(rgn* target = nullptr);
    virtual ~rgn_border_cal();
    rgn_border_cal(const rgn_border_cal&) = delete;
    rgn_border_cal& operator=(const rgn_border_cal&) = delete;

    void reset(rgn* target);
    int reserve(LONG extra);
    void push(LONG x, LONG y, DWORD code);    // relative to the target's origin
    void push_at(LONG x, LONG y, DWORD code); // in document coordinates
    void commit();

    LONG grow_step = 4096;
    LONG count = 0;
    LONG capacity = 0;
    rgn_border_cell* items = nullptr;
    rgn* target = nullptr;
};

// Paints one border cell of an outline at document (x, y).
void rgn_splat_border_cell(dib* target, LONG x, LONG y, DWORD code, COLORREF colour, float opacity, bool invert);
// Paints one point through a selection cell (lines, curves, text and strips clipped by a
// selection); the selection is consulted for neighbours that are fully inside.
void rgn_splat_cell(dib* target, LONG x, LONG y, COLORREF colour, float opacity, bool invert, const rgn* selection,
                    DWORD cell, bool use_codes);
// Every border cell of the region, in list order.
void rgn_draw_border(dib* target, const rgn* region, COLORREF colour, float opacity, bool invert);
