#pragma once
#include <cstdint>

// The tools of all three tabs: command id (1000 x (tab + 1) + 100 x group + item for a tool,
// below 1000 for a group whose single leaf opens at once: 65 the text group, 73 the shade
// group), tab, group, item, and the layer rule. The menu maps command ids to tools through it
// and enables them by their rule; the pages grey the rows the current layer does not allow.
struct tool_id_row {
    int32_t command_id;
    int32_t tab;
    int32_t group;
    int32_t item;
    int32_t layer_rule;
};

constexpr int32_t TOOL_RULE_ALWAYS = 0;
constexpr int32_t TOOL_RULE_OPAQUE_ONLY = 1; // not while the current layer has an alpha plane
constexpr int32_t TOOL_RULE_ALPHA_ONLY = 2;  // only while it has one

constexpr int TOOL_ID_ROWS = 109;
extern const tool_id_row tool_id_table[TOOL_ID_ROWS];

// The row of a board item: a group row of the tab and group first (whatever the item), then the
// tool row of the tab, group and item; null when there is none.
const tool_id_row* tool_id_find(int tab, int group, int item);
// The row of a command id, or null.
const tool_id_row* tool_id_by_command(int command_id);
// 1 when a layer rule lets the tool work on the current layer.
int tool_rule_allows(int layer_rule);
// 1 when the board item is unavailable on the current layer (item -1 asks for a group).
int toollist_item_disabled(int tab, int group, int item);
