// The tool-id table against the tools of the three tabs as they are laid out (tab, group, how
// many items, the id of a whole-group row, which items a layer with alpha refuses), and the
// availability rules on opaque and alpha layers and without a document.
#include "panels/tabs/tool_id_table.h"

#include "document/mox_file.h"
#include "panels/tabs/board_tabs.h"
#include "shell/core/core_startup.h"
#include "tests/panels/panel_fixture.h"

#include <set>
#include <vector>

namespace {

struct group_layout {
    int tab, group, items;
    int group_id;              // 0: one row per item; else one row with this id for the group
    int rule;                  // the rule of the group row or of every item
    std::set<int> opaque_only; // items with rule 1
};

// The board's tools: pens 13, fill 8, selection 9, transform 5, draw 10, text (group 65), stamps
// 3, effects 6 (lens, water drop, mesh warp opaque only); adjust 8, filter 4, style 5, shade
// (group 73, alpha only); backgrounds, characters, animations 12 each.
const std::vector<group_layout> k_layout = {
    {0, 0, 13, 0, 0, {}}, {0, 1, 8, 0, 0, {}},  {0, 2, 9, 0, 0, {}},        {0, 3, 5, 0, 0, {}},  {0, 4, 10, 0, 0, {}},
    {0, 5, 1, 65, 0, {}}, {0, 6, 3, 0, 0, {}},  {0, 7, 6, 0, 0, {1, 2, 3}}, {1, 0, 8, 0, 0, {}},  {1, 1, 4, 0, 0, {}},
    {1, 2, 5, 0, 0, {}},  {1, 3, 1, 73, 2, {}}, {2, 0, 12, 0, 0, {}},       {2, 1, 12, 0, 0, {}}, {2, 2, 12, 0, 0, {}},
};

TEST(tool_id_table, holds_the_109_tools_in_order_with_their_ids_and_rules) {
    std::vector<tool_id_row> expected;
    for (const group_layout& g : k_layout) {
        if (g.group_id) {
            expected.push_back({g.group_id, g.tab, g.group, 0, g.rule});
            continue;
        }
        for (int item = 0; item < g.items; ++item)
            expected.push_back({1000 * (g.tab + 1) + 100 * g.group + item, g.tab, g.group, item,
                                g.opaque_only.count(item) ? 1 : g.rule});
    }
    ASSERT_EQ(expected.size(), size_t(TOOL_ID_ROWS));
    for (int i = 0; i < TOOL_ID_ROWS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tool_id_table[i].command_id, expected[i].command_id);
        EXPECT_EQ(tool_id_table[i].tab, expected[i].tab);
        EXPECT_EQ(tool_id_table[i].group, expected[i].group);
        EXPECT_EQ(tool_id_table[i].item, expected[i].item);
        EXPECT_EQ(tool_id_table[i].layer_rule, expected[i].layer_rule);
        EXPECT_EQ(tool_id_by_command(expected[i].command_id), &tool_id_table[i]);
    }
    EXPECT_EQ(tool_id_by_command(1013), nullptr);
}

TEST(tool_id_table, a_group_selection_is_clamped_to_the_tabs_rows) {
    EXPECT_EQ(mox_paint::set_group_selection(9, 3), 7);
    EXPECT_EQ(mox_paint::set_group_selection(-2, -1), 0);
    EXPECT_EQ(mox_dark::set_group_selection(4, 0), 3);
    EXPECT_EQ(mox_lib::set_group_selection(7, 0), 2);
    EXPECT_EQ(set_board_group_selection(0, 5, 0), 5);
}

using availability = panel_test;

TEST_F(availability, follows_the_current_layer_and_treats_no_document_as_opaque) {
    struct ask {
        int tab, group, item;
        int on_opaque, on_alpha;
    };
    const ask cases[] = {
        {0, 7, 2, 0, 1}, {0, 7, 1, 0, 1}, {0, 7, 3, 0, 1},  {0, 7, 0, 0, 0},  {0, 7, 4, 0, 0}, {0, 7, -1, 0, 0},
        {1, 3, 0, 1, 0}, {1, 3, 5, 1, 0}, {1, 3, -1, 1, 0}, {0, 4, 12, 0, 0}, {0, 5, 0, 0, 0}, {2, 1, 11, 0, 0},
    };
    ASSERT_EQ(doc->data->count, 1); // the opaque bottom layer
    for (const ask& a : cases)
        EXPECT_EQ(toollist_item_disabled(a.tab, a.group, a.item), a.on_opaque) << a.tab << a.group << a.item;
    ASSERT_EQ(doc->data->add_layer(false), 1);
    for (const ask& a : cases)
        EXPECT_EQ(toollist_item_disabled(a.tab, a.group, a.item), a.on_alpha) << a.tab << a.group << a.item;
    mox_file* open_one = g_core.document;
    g_core.document = nullptr;
    EXPECT_EQ(toollist_item_disabled(1, 3, 0), 1);
    EXPECT_EQ(toollist_item_disabled(0, 7, 2), 0);
    g_core.document = open_one;
}

} // namespace
