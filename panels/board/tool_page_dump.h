#pragma once
#include <string>

class mox_enum_class;

// What an open painting tool page holds, for the state dump (JSON, "null" for no page): the
// drag shape, the polygon's and the bezier's points, the pen and width of the draw pages, the
// fill page's mode and tolerance, the effect page's slider positions, the text page's face,
// size, pending text and its bounds, and what any other page tells of itself (a library page's
// add button: mox_enum_class::state_json), so that scripts see what the tool did.
std::string tool_page_state_json(mox_enum_class* leaf);
