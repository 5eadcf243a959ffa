// The coverage a region cell stands for, 0 to 1: outside 0, inside 1, a border cell its own
// weight. The region pictures of moxtool turn it into grey levels.
#pragma once

#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"

inline float region_cell_weight(DWORD cell) {
    if (cell == 0) return 0;
    if (cell == RGN_CELL_INSIDE) return 1;
    rgn_border_values v;
    rgn_decode_border_cell(&v, cell);
    switch (v.kind) {
    case 0: return (1 - v.fraction_x) * (1 - v.fraction_y);
    case 1: return v.value;
    case 2:
    case 3: return rgn_cone(v.value);
    default: return 0;
    }
}
