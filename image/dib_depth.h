#pragma once
#include "image/dib_core.h"

// A new 24-bit picture with the same pixels as a 1-, 4-, 8- or 24-bit block: palette indices
// become their palette colours (an index past the palette gives black). The input is kept.
// Null for other depths or no memory.
dib* dib_depth_to_24(const dib* source);
