#pragma once
#include "library_formats/girl_instance.h"

class mox_file_canvas;
struct layer_bitmap;
struct rgn;

// Character frames stamped into a layer through the view.

// Stamps frame `frame` of `action` centred on the view point (x, y) into the layer through the
// view, the selection and the opacity, recording the stamp for a macro first. *out gets the
// touched document rect (emptied first). 1 when it painted; 0 for a missing layer, set or view,
// or an action or frame that does not exist.
int girl_stamp_frame(LONG y, girl_set* set, layer_bitmap* layer, LONG x, int action, int frame, const rgn* selection,
                     float opacity, RECT* out, const mox_file_canvas* view);
// Stamps every finished instance at its current frame and marks it stamped, painted or not. 1
// when any stamp painted, with the union of the painted rects in *out.
int girl_instance_list_stamp(girl_set* set, const rgn* selection, girl_instance* list, layer_bitmap* layer,
                             float opacity, RECT* out, const mox_file_canvas* view);
