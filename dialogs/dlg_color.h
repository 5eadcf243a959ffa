#pragma once
#include "dialogs/dlg_shared.h"
#include "framework/app_ui.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <cstdint>

struct dib;

// The colour picker: the foreground or background colour chosen on a colour table, as a
// lighter or darker shade on a strip built from the table colour, by typed red, green and blue
// values, or from the kind's recent colours. The colour it returns remembers where it was
// found, so that reopening the picker with it shows the same place.

// The caller's record (colour_dialog_record) and the runner (show_color_dialog) are declared
// in program/services.h. The colour's four picker fields mean: from-table flag (1 when
// the three others are valid), table x, table y, strip position.

// The shade strip built from a colour for a table width W: columns 0..W/2-1 run from white
// towards the colour, the rest from the colour towards black (the last one black). Writes the
// colour of column `column` (0..W-1), or black for a column outside.
COLORREF colour_strip_column(COLORREF colour, int width, int column);
