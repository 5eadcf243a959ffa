#pragma once
#include <string>

#include <cairo.h>

// Small vector icons for buttons, drawn with the current source, centred on (cx, cy) inside a
// square of the given side. False for an unknown name.
bool draw_glyph(cairo_t* cr, const std::string& name, double cx, double cy, double size);
