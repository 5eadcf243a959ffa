#pragma once
#include <string>

#include <cairo.h>

// The image cursors of the canvas, drawn in a 32 x 32 frame around the hot spot their cursor
// row gives (a pencil's tip at (1, 28), the move cross centred on (15, 20)...). Odd frames show
// the button held. False for an unknown name.
bool draw_cursor(cairo_t* cr, const std::string& name, int frame);
