#pragma once
#include "platform/win_types.h"

class mox_enum_tex;
class mox_pen_size;
class mox_pen_type;

// The hint over the controls a pen page and a draw page share, asked in this order: the pen-type
// picker while it holds pens (its key, anchored below its icon, with style 0), the texture
// chooser, the size slider. body_offset is where the panel window's body starts. 1 when one of
// them lies under the point; hint_x and hint_y may be null.
int pen_controls_hint(const mox_pen_type& picker, POINT body_offset, const mox_enum_tex& chooser,
                      const mox_pen_size& slider, int x, int y, int* hint_x, int* hint_y, char* text, int* style);
