// The tools as the running program shows them, driven by moxprobe: the tool-id table it dumps is
// the board's 109 tools, and the board greys the rows the current layer does not allow (the
// shade group on an opaque layer, three effects on a layer with alpha) as the layer changes.
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string tool(const char* name) { return build_dir() + "/bin/" + name; }

std::string click(int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "move " + at + "\ndown " + at + "\nup " + at + "\nwait 800\n";
}

// The states of the board's group buttons ("list": {"alive": .., "rows": [..]}) and of the open
// group's item buttons ("open_group": {.. "rows": [..]}).
std::vector<int> numbers_after(const std::string& json, const std::string& marker) {
    std::vector<int> out;
    const size_t at = json.find(marker);
    if (at == std::string::npos) return out;
    const size_t open = json.find('[', at), close = json.find(']', open);
    std::string list = json.substr(open + 1, close - open - 1);
    const std::string number("-?\\d+");
    for (const text_match& found : text_search_all(list, number)) out.push_back(std::stoi(found[0]));
    return out;
}

TEST(tool_probe, the_dumped_tool_table_and_the_greyed_rows_follow_the_layer) {
    temp_folder folder;
    // A 1280 x 800 screen: the board's body at (0, 537), the layer panel's at (1135, 74).
    const int board_y = 537;
    std::string script = "wait 500\n";
    script += click(48 + 20, board_y + 169 + 13); // the dark tab
    script += "wait 1000\ndump " + folder.file("dark_opaque.json") + "\n";
    script += click(1135 + 9 + 12, 74 + 209 + 12); // add a layer (with alpha)
    script += "dump " + folder.file("dark_alpha.json") + "\n";
    script += click(4 + 20, board_y + 142 + 13); // the paint tab
    script += "wait 1000\n";
    script += click(73 + 11, board_y + 68 + 11); // its second page of groups
    script += "wait 1000\n";
    script += click(25, board_y + 102); // the effects group, resting at 81 degrees
    script += "wait 1000\ndump " + folder.file("effects_alpha.json") + "\n";
    script += "key MENU\nkey 0xDB\nkeyup 0xDB\nkeyup MENU\nwait 200\n"; // the opaque layer below
    script += "dump " + folder.file("effects_opaque.json") + "\nquit\n";
    write_file(folder.file("tools.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(folder) + tool("moxprobe") + " --screen 1280x800 " + folder.file("tools.txt"),
                          &out),
              0)
        << out;

    // The table: 109 rows by tab, group and item, ids made from them (65 and 73 stand for the text
    // and shade groups), rule 1 for lens, water drop and mesh warp, rule 2 for shade.
    const std::string json = read_file(folder.file("dark_opaque.json"));
    const size_t at = json.find("\"tool_ids\": [");
    ASSERT_NE(at, std::string::npos);
    const std::string row(R"(\[(\d+), (\d), (\d), (\d+), (\d)\])");
    const std::string table = json.substr(at);
    const int items[3][8] = {{13, 8, 9, 5, 10, 1, 3, 6}, {8, 4, 5, 1}, {12, 12, 12}};
    const int groups[3] = {8, 4, 3};
    int n = 0, tab = 0, group = 0, item = 0;
    const std::vector<text_match> rows = text_search_all(table, row);
    for (auto it = rows.begin(), end = rows.end(); it != end && n < 109; ++it, ++n) {
        SCOPED_TRACE(n);
        const int id = std::stoi((*it)[1]), rule = std::stoi((*it)[5]);
        EXPECT_EQ(std::stoi((*it)[2]), tab);
        EXPECT_EQ(std::stoi((*it)[3]), group);
        EXPECT_EQ(std::stoi((*it)[4]), item);
        if (tab == 0 && group == 5) {
            EXPECT_EQ(id, 65);
        } else if (tab == 1 && group == 3) {
            EXPECT_EQ(id, 73);
        } else {
            EXPECT_EQ(id, 1000 * (tab + 1) + 100 * group + item);
        }
        const bool opaque_only = tab == 0 && group == 7 && item >= 1 && item <= 3;
        EXPECT_EQ(rule, opaque_only ? 1 : (tab == 1 && group == 3 ? 2 : 0));
        if (++item == items[tab][group]) {
            item = 0;
            if (++group == groups[tab]) {
                group = 0;
                ++tab;
            }
        }
    }
    EXPECT_EQ(n, 109);
    EXPECT_EQ(tab, 3);

    // The shade group (row 3 of the dark tab) is greyed on the opaque bottom layer only.
    const std::vector<int> dark_opaque = numbers_after(json, "\"list\": {\"alive\": 1, \"rows\": ");
    ASSERT_EQ(dark_opaque.size(), 4u) << json;
    EXPECT_EQ(dark_opaque[3], 5);
    EXPECT_NE(dark_opaque[0], 5);
    const std::vector<int> dark_alpha = numbers_after(read_file(folder.file("dark_alpha.json")),
                                                      "\"list\": {\"alive\": 1, \"rows\": ");
    ASSERT_EQ(dark_alpha.size(), 4u);
    EXPECT_NE(dark_alpha[3], 5);
    // The effects: lens, water drop and mesh warp greyed on the layer with alpha, not on the
    // opaque one.
    const std::string effects_alpha = read_file(folder.file("effects_alpha.json"));
    const std::vector<int> alpha_items = numbers_after(effects_alpha, "\"open_group\": {\"index\": 7");
    ASSERT_EQ(alpha_items.size(), 6u) << effects_alpha;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(alpha_items[i] == 5, i >= 1 && i <= 3) << i;
    const std::vector<int> opaque_items = numbers_after(read_file(folder.file("effects_opaque.json")),
                                                        "\"open_group\": {\"index\": 7");
    ASSERT_EQ(opaque_items.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NE(opaque_items[i], 5) << i;
}

} // namespace
