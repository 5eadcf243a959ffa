// The tools of all three tabs with their command ids and the rule that decides whether the tool
// is available on the current layer, and the availability test the pages and the menu share.
#include "panels/tabs/tool_id_table.h"

#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "program/records/core_record.h"

// Command id, tab, group, item, layer rule; by tab, group and item. A row with an id below
// 1000 stands for a whole group whose single leaf opens at once.
const tool_id_row tool_id_table[TOOL_ID_ROWS] = {
    // pens
    {1000, 0, 0, 0, 0},
    {1001, 0, 0, 1, 0},
    {1002, 0, 0, 2, 0},
    {1003, 0, 0, 3, 0},
    {1004, 0, 0, 4, 0},
    {1005, 0, 0, 5, 0},
    {1006, 0, 0, 6, 0},
    {1007, 0, 0, 7, 0},
    {1008, 0, 0, 8, 0},
    {1009, 0, 0, 9, 0},
    {1010, 0, 0, 10, 0},
    {1011, 0, 0, 11, 0},
    {1012, 0, 0, 12, 0},
    // fill
    {1100, 0, 1, 0, 0},
    {1101, 0, 1, 1, 0},
    {1102, 0, 1, 2, 0},
    {1103, 0, 1, 3, 0},
    {1104, 0, 1, 4, 0},
    {1105, 0, 1, 5, 0},
    {1106, 0, 1, 6, 0},
    {1107, 0, 1, 7, 0},
    // selection
    {1200, 0, 2, 0, 0},
    {1201, 0, 2, 1, 0},
    {1202, 0, 2, 2, 0},
    {1203, 0, 2, 3, 0},
    {1204, 0, 2, 4, 0},
    {1205, 0, 2, 5, 0},
    {1206, 0, 2, 6, 0},
    {1207, 0, 2, 7, 0},
    {1208, 0, 2, 8, 0},
    // transform
    {1300, 0, 3, 0, 0},
    {1301, 0, 3, 1, 0},
    {1302, 0, 3, 2, 0},
    {1303, 0, 3, 3, 0},
    {1304, 0, 3, 4, 0},
    // draw
    {1400, 0, 4, 0, 0},
    {1401, 0, 4, 1, 0},
    {1402, 0, 4, 2, 0},
    {1403, 0, 4, 3, 0},
    {1404, 0, 4, 4, 0},
    {1405, 0, 4, 5, 0},
    {1406, 0, 4, 6, 0},
    {1407, 0, 4, 7, 0},
    {1408, 0, 4, 8, 0},
    {1409, 0, 4, 9, 0},
    // text (the whole group)
    {65, 0, 5, 0, 0},
    // character stamp
    {1600, 0, 6, 0, 0},
    {1601, 0, 6, 1, 0},
    {1602, 0, 6, 2, 0},
    // effects (lens, water drop and mesh warp not on a layer with alpha)
    {1700, 0, 7, 0, 0},
    {1701, 0, 7, 1, 1},
    {1702, 0, 7, 2, 1},
    {1703, 0, 7, 3, 1},
    {1704, 0, 7, 4, 0},
    {1705, 0, 7, 5, 0},
    // adjust
    {2000, 1, 0, 0, 0},
    {2001, 1, 0, 1, 0},
    {2002, 1, 0, 2, 0},
    {2003, 1, 0, 3, 0},
    {2004, 1, 0, 4, 0},
    {2005, 1, 0, 5, 0},
    {2006, 1, 0, 6, 0},
    {2007, 1, 0, 7, 0},
    // filter
    {2100, 1, 1, 0, 0},
    {2101, 1, 1, 1, 0},
    {2102, 1, 1, 2, 0},
    {2103, 1, 1, 3, 0},
    // style
    {2200, 1, 2, 0, 0},
    {2201, 1, 2, 1, 0},
    {2202, 1, 2, 2, 0},
    {2203, 1, 2, 3, 0},
    {2204, 1, 2, 4, 0},
    // shade (the whole group, only on a layer with alpha)
    {73, 1, 3, 0, 2},
    // backgrounds
    {3000, 2, 0, 0, 0},
    {3001, 2, 0, 1, 0},
    {3002, 2, 0, 2, 0},
    {3003, 2, 0, 3, 0},
    {3004, 2, 0, 4, 0},
    {3005, 2, 0, 5, 0},
    {3006, 2, 0, 6, 0},
    {3007, 2, 0, 7, 0},
    {3008, 2, 0, 8, 0},
    {3009, 2, 0, 9, 0},
    {3010, 2, 0, 10, 0},
    {3011, 2, 0, 11, 0},
    // characters
    {3100, 2, 1, 0, 0},
    {3101, 2, 1, 1, 0},
    {3102, 2, 1, 2, 0},
    {3103, 2, 1, 3, 0},
    {3104, 2, 1, 4, 0},
    {3105, 2, 1, 5, 0},
    {3106, 2, 1, 6, 0},
    {3107, 2, 1, 7, 0},
    {3108, 2, 1, 8, 0},
    {3109, 2, 1, 9, 0},
    {3110, 2, 1, 10, 0},
    {3111, 2, 1, 11, 0},
    // animations
    {3200, 2, 2, 0, 0},
    {3201, 2, 2, 1, 0},
    {3202, 2, 2, 2, 0},
    {3203, 2, 2, 3, 0},
    {3204, 2, 2, 4, 0},
    {3205, 2, 2, 5, 0},
    {3206, 2, 2, 6, 0},
    {3207, 2, 2, 7, 0},
    {3208, 2, 2, 8, 0},
    {3209, 2, 2, 9, 0},
    {3210, 2, 2, 10, 0},
    {3211, 2, 2, 11, 0},
};

namespace {

// The current layer has an alpha plane: a document is open with layers and its current layer
// is of the kind with alpha. Without a document it has none.
bool current_layer_has_alpha() {
    const mox_file* doc = g_core.document;
    if (!doc || !doc->is_open || !doc->has_layers()) return false;
    const layer_bitmap* layer = doc->current_layer_bitmap();
    return layer && layer->kind == LAYER_KIND_ALPHA;
}

} // namespace

const tool_id_row* tool_id_find(int tab, int group, int item) {
    // A row for the whole group answers for every item of it.
    for (const tool_id_row& row : tool_id_table)
        if (row.command_id < 1000 && row.tab == tab && row.group == group) return &row;
    for (const tool_id_row& row : tool_id_table)
        if (row.command_id >= 1000 && row.tab == tab && row.group == group && row.item == item) return &row;
    return nullptr;
}

const tool_id_row* tool_id_by_command(int command_id) {
    for (const tool_id_row& row : tool_id_table)
        if (row.command_id == command_id) return &row;
    return nullptr;
}

int tool_rule_allows(int layer_rule) {
    switch (layer_rule) {
    case TOOL_RULE_OPAQUE_ONLY: return current_layer_has_alpha() ? 0 : 1;
    case TOOL_RULE_ALPHA_ONLY: return current_layer_has_alpha() ? 1 : 0;
    default: return 1;
    }
}

int toollist_item_disabled(int tab, int group, int item) {
    const tool_id_row* row = tool_id_find(tab, group, item);
    return row && !tool_rule_allows(row->layer_rule) ? 1 : 0;
}
