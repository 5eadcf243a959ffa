#pragma once
#include <string>

// For the state dump: the board (open tab, group and leaf, the leaf's pen, the hint line, the
// colour part) and the layer panel (its slots, buttons and roller) as JSON.
std::string board_state_json();
std::string layer_panel_state_json();
// The tool-id table as rows [command id, tab, group, item, layer rule].
std::string tool_ids_json();
