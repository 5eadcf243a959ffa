#pragma once
#include "platform/win_types.h"

struct dib;
struct rgn;

// Which pixels of a stretch of a dab's row are painted, and in what colour, for the tip engines.

// Leaves painted only the pixels of x0 .. x0 + count - 1 of row y that the selection holds;
// returns whether any stays painted. Without a selection nothing changes and the answer is yes:
// a stretch is handed over from its first painted pixel on.
bool tip_keep_selected(const rgn* selection, LONG x0, LONG y, LONG count, BYTE* painted);

// The colours (blue, green, red bytes) of pixels x0 .. x0 + count - 1 of row y: the pattern's
// pixels there, tiled from the origin (x0 and y not negative), or the pen colour r, g, b.
void tip_colour_run(const dib* pattern, BYTE r, BYTE g, BYTE b, LONG x0, LONG y, LONG count, BYTE* colours);
