#pragma once
#include "macro_records/macro_record.h"

#include <cstdint>

class mox_macro_data;
class dib_smart_ipoint;

// Macro recording. Every tool page and panel that performs a recordable action calls one
// recorder right where it performs it, with the store get_macro_data() returns and the values
// it used. A recorder stores a record only while the macro panel records (and the store holds
// fewer than MACRO_MAX_RECORDS records); a null store records nothing. Recording never changes
// what the tool paints. Each recorder returns 1 when it stored or updated a record, else 0.
//
// "Document" points are document pixels computed by the caller; "screen" points are client
// coordinates of the root window, which the recorder maps through the current view.

// The store the recorders are handed: the macro panel's while the panel is set up, else null.
// The panel registers its store when it is set up and takes it back (null) when it goes.
mox_macro_data* get_macro_data();
void register_macro_data(mox_macro_data* store);

// Pen, eraser and clone-brush points, on every stroke event (sub-kind MACRO_PEN_DOWN, _MOVE or
// _UP) with the values passed to the pen engine or the clone brush. Moves that stay on the
// point of the move recorded last update that record instead of adding one. Document points.
int macro_record_engine(mox_macro_data* store, int sub_kind, int x, int y, float pressure, int has_pressure,
                        int event_index, int event_count, int pen_key, int erasing, float size, int texture);
// Always erasing, without texture, recorded in white.
int macro_record_rub(mox_macro_data* store, int sub_kind, int x, int y, float pressure, int has_pressure,
                     int event_index, int event_count, int pen_key, float size);
int macro_record_clone(mox_macro_data* store, int sub_kind, int x, int y, int source_x, int source_y, float pressure,
                       float size);

// A fill (the fill mode is the sub-kind) at a document point with the drag vector (0, 0 for a
// click), the tolerance, the strength and the texture number (-1 on the swatch pages).
int macro_record_fill(mox_macro_data* store, int fill_mode, int x, int y, int drag_x, int drag_y, int tolerance,
                      float strength, int texture);

// Drawn shapes. macro_record_draw: sub-kind MACRO_DRAW_POLYLINE or _BEZIER with up to 43 screen
// points (pairs of x and y); _ELLIPSE and _ROUND_RECT with the centre (screen) and lengths
// (radii; half sizes and the corner radius in the third point's x), recorded only on a plain
// view (unrotated, zoom 1).
int macro_record_draw(mox_macro_data* store, int sub_kind, const int32_t* points, int point_count, int pen_key,
                      int line_width, int texture);
// Separate segments (x0, y0, x1, y1 each, screen), up to 21.
int macro_record_segments(mox_macro_data* store, const int32_t* segments, int segment_count, int pen_key,
                          int line_width, int texture);
// A connected line through up to 43 screen points.
int macro_record_polyline(mox_macro_data* store, const dib_smart_ipoint* points, int pen_key, int line_width,
                          int texture);

// A text committed at a screen point (only on a plain view), with the text page's style.
int macro_record_font(mox_macro_data* store, int x, int y, const char* text, const char* face, int height, int bold,
                      int italic, int underline, int strike_out, int mirror, int flip, int fade, int shadow_offset,
                      int outline_width, int texture);
// A character frame stamped at a screen point (only on a plain view).
int macro_record_girl(mox_macro_data* store, int x, int y, int set_number, int set_index, int action, int frame);
// One step of a painting effect (sub-kind MACRO_EFFECT_*), points in screen coordinates.
int macro_record_effect(mox_macro_data* store, int sub_kind, int x0, int y0, int x1, int y1, int radius, float strength,
                        float angular_width);

// The adjustment tab: a colour adjustment (sub-kind 1..8) with its three values; a filter or an
// edge kernel by type with its repeat count; a gradient map; a noise texture; a drop shadow; a
// motion (sub-kind 0: distance, angle) or spin blur (1: steps, 0).
int macro_record_adjust(mox_macro_data* store, int sub_kind, int value0, int value1, int value2);
int macro_record_filter(mox_macro_data* store, int filter_type, int repeat);
int macro_record_edge(mox_macro_data* store, int edge_type, int repeat);
int macro_record_gradient(mox_macro_data* store, int range_start, int range_end, int gradient);
int macro_record_noise(mox_macro_data* store, int first_setting, int second_setting, int texture);
int macro_record_shade(mox_macro_data* store, int angle, int distance);
int macro_record_motion(mox_macro_data* store, int sub_kind, int value0, int value1);

// Whether a document view exists, is shown, unrotated and at zoom 1 (the recorders of text,
// character stamps, ellipses and rounded rectangles record only then).
int macro_view_is_plain(const mox_macro_data* store);
