// The menu bar in the running program, driven by moxprobe on the headless backend: the menus
// open by click and by their Alt keys, hover moves between them, disabled rows and rows with a
// second level run nothing, Escape closes; the menu tree of both languages is the command table;
// and the commands do their work on real documents that moxtool reads back.
#include "tests/support/screen_pixels.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// A 1280 x 800 screen: the tool strip's body at (170, 0), the menu bar at (230, 7), 40 a menu.
// A first-level popup starts 2 below the bar: its row k is centred at y = 48 + 22 k.
constexpr int bar_y = 17;
int bar_x(int menu) { return 250 + 40 * menu; }
int row_y(int k) { return 48 + 22 * k; }
int row_x(int menu) { return 290 + 40 * menu; }
// A second-level popup hangs 11 left of the right edge of its 250-wide first-level popup.
int sub_row_x(int menu) { return 230 + 40 * menu + 250 - 11 + 60; }

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

void make_document(const std::string& path, int width, int height) {
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new " + std::to_string(width) + " " + std::to_string(height) +
                              " '" + path + "'",
                          &out),
              0)
        << out;
}

// Runs the script with moxprobe (the arguments after it are the program's command line).
void probe(const temp_folder& t, const std::string& script, const std::string& arguments = "",
           const std::string& environment = "") {
    write_file(t.file("script.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + environment + " '" + bin("moxprobe") + "' --screen 1280x800 '" +
                              t.file("script.txt") + "' " + arguments,
                          &out),
              0)
        << out;
}

struct menu_state {
    int tracking = -1, open = -1, hot1 = -1, hot2 = -1;
};

menu_state menu_of(const std::string& json) {
    text_match m;
    menu_state s;
    static const std::string pattern(
        "\"menu\": \\{\"built\": 1, \"tracking\": (\\d+), \"open\": (\\d+), \"hot1\": (\\d+), \"hot2\": (\\d+)");
    if (text_search(json, m, pattern)) s = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return s;
}

int number_field(const std::string& json, const std::string& name) {
    text_match m;
    return text_search(json, m, "\"" + name + "\": (-?\\d+)") ? std::stoi(m[1]) : -100;
}

std::string dump_step(const temp_folder& t, int step) {
    return "dump " + t.file("d" + std::to_string(step) + ".json") + "\n";
}
std::string read_step(const temp_folder& t, int step) {
    return read_file(t.file("d" + std::to_string(step) + ".json"));
}

TEST(menu_probe, menus_open_by_click_and_by_alt_key_and_close_as_they_should) {
    temp_folder t;
    std::string s = "wait 2000\n";
    int step = 0;
    std::vector<std::pair<int, menu_state>> expected;
    auto check = [&](menu_state m) {
        s += dump_step(t, step);
        expected.push_back({step++, m});
    };
    auto click = [&](int x, int y) {
        s += "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown " + std::to_string(x) + " " +
             std::to_string(y) + "\nup " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    // Hover opens File and moves on to Edit; away from the menus it closes.
    s += "move " + std::to_string(bar_x(0)) + " " + std::to_string(bar_y) + "\n";
    check({0, 1, 0, 0});
    s += "move " + std::to_string(bar_x(1)) + " " + std::to_string(bar_y) + "\n";
    check({0, 2, 0, 0});
    s += "move 640 500\n";
    check({0, 0, 0, 0});
    // Each menu opens by a click and stays open after the release.
    for (int menu = 0; menu < 5; ++menu) {
        click(bar_x(menu), bar_y);
        check({1, menu + 1, 0, 0});
        s += "key ESCAPE\n";
        check({0, 0, 0, 0});
    }
    // A disabled row (Save, with nothing to save) and a row with a second level (Recent
    // pictures) run nothing and leave the menu open.
    click(bar_x(0), bar_y);
    click(row_x(0), row_y(5));
    const int after_save = step;
    check({1, 1, 0, 0});
    click(row_x(0), row_y(3));
    check({1, 1, 6, 0});
    s += "key ESCAPE\n";
    const int after_escape = step;
    check({0, 0, 0, 0});
    // Edit > Invert selection is disabled without a selection; were it run, the whole picture
    // would be selected with an undo step. Select all, the row above it, is live and stays the
    // highlighted row while the pointer is on the disabled one.
    click(bar_x(1), bar_y);
    s += "move " + std::to_string(row_x(1)) + " " + std::to_string(row_y(8)) + "\n";
    check({1, 2, 26, 0});
    click(row_x(1), row_y(9));
    const int after_invert = step;
    check({1, 2, 26, 0});
    s += "key ESCAPE\n";
    check({0, 0, 0, 0});
    // Each menu by its Alt key, with its first row highlighted; Down moves on, Escape closes.
    const char letters[] = {'F', 'E', 'L', 'S', 'H'};
    const int first_rows[] = {11, 23, 31, 17, 41}; // Undo and Redo are not offered yet
    for (int menu = 0; menu < 5; ++menu) {
        s += std::string("key MENU\nkey ") + letters[menu] + "\nkeyup " + letters[menu] + "\nkeyup MENU\n";
        check({1, menu + 1, first_rows[menu], 0});
        s += "key ESCAPE\n";
        check({0, 0, 0, 0});
    }
    s += "key MENU\nkey F\nkeyup F\nkeyup MENU\nkey DOWN\n";
    check({1, 1, 12, 0});
    s += "key ESCAPE\nquit\n";
    probe(t, s);
    for (const auto& [at, want] : expected) {
        SCOPED_TRACE(at);
        const menu_state got = menu_of(read_step(t, at));
        EXPECT_EQ(got.tracking, want.tracking);
        EXPECT_EQ(got.open, want.open);
        EXPECT_EQ(got.hot1, want.hot1);
        EXPECT_EQ(got.hot2, want.hot2);
    }
    // The disabled rows ran nothing: the menu stayed open, and nothing was selected or undoable.
    EXPECT_EQ(number_field(read_step(t, after_save), "menu_open"), 1);
    EXPECT_EQ(number_field(read_step(t, after_escape), "menu_open"), 0);
    EXPECT_EQ(number_field(read_step(t, after_invert), "menu_open"), 1);
    EXPECT_NE(read_step(t, after_invert).find("\"selection\": false"), std::string::npos);
    EXPECT_EQ(number_field(read_step(t, after_invert), "undo_steps"), 0);
    EXPECT_EQ(number_field(read_step(t, static_cast<int>(expected.size()) - 1), "menu_open"), 1);
}

// The enabled flags of the commands a dump's menu shows ("id:flag" in the order asked), read
// with python from the dump's menu tree.
std::string enabled_rows(const temp_folder& t, int step, const std::vector<int>& ids) {
    if (!file_exists(t.file("rows.py")))
        write_file(
            t.file("rows.py"),
            "import json,sys\nd=json.load(open(sys.argv[1]))\nfound={}\n"
            "def walk(rows):\n    for r in rows:\n        found.setdefault(r['id'], r['enabled'])\n"
            "        walk(r.get('rows', []))\n"
            "walk(d['menu']['bar'])\nprint(' '.join('%s:%s' % (i, found.get(int(i), '?')) for i in sys.argv[2:]))\n");
    std::string command = "python3 '" + t.file("rows.py") + "' '" + t.file("d" + std::to_string(step) + ".json") + "'";
    for (int id : ids) command += " " + std::to_string(id);
    std::string out;
    run_command(command, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// What the document's state offers, as the user reaches each state in the running program: a
// menu opened after each step shows its rows enabled or not (Save, Undo, Redo, Paste, Invert,
// Deselect, and the Layer menu's New, Delete, Move up, Move down, Duplicate, Merge down).
TEST(menu_probe, each_document_state_offers_its_commands) {
    temp_folder t;
    const std::vector<int> ids = {13, 21, 22, 25, 27, 28, 31, 32, 33, 34, 35, 36};
    struct state {
        const char* name;
        std::string keys;     // what the user does to reach it (after the states before)
        const char* expected; // 1 enabled, 0 not, in the order of ids
    };
    const std::string new_layer = "move " + std::to_string(bar_x(2)) + " " + std::to_string(bar_y) + "\ndown " +
                                  std::to_string(bar_x(2)) + " " + std::to_string(bar_y) + "\nup " +
                                  std::to_string(bar_x(2)) + " " + std::to_string(bar_y) + "\ndown " +
                                  std::to_string(row_x(2)) + " " + std::to_string(row_y(0)) + "\nup " +
                                  std::to_string(row_x(2)) + " " + std::to_string(row_y(0)) + "\nwait 50\n";
    auto chord = [](const char* held, const char* key) {
        return std::string("key ") + held + "\nkey " + key + "\nkeyup " + key + "\nkeyup " + held + "\nwait 50\n";
    };
    std::string eighteen;
    for (int i = 0; i < 18; ++i) eighteen += new_layer;
    const std::vector<state> states = {
        {"a new document", "", "0 0 0 0 0 0 1 0 0 0 0 0"},
        {"filled: modified, an undo step", chord("MENU", "DELETE"), "1 1 0 0 0 0 1 0 0 0 0 0"},
        {"undone: redo offered", chord("CONTROL", "Z"), "1 0 1 0 0 0 1 0 0 0 0 0"},
        // A change of the selection is a step of its own: undo is offered, redo no more.
        {"all selected", chord("CONTROL", "A"), "1 1 0 0 1 1 1 0 0 0 0 0"},
        {"copied", chord("CONTROL", "C"), "1 1 0 1 1 1 1 0 0 0 0 0"},
        {"deselected", chord("CONTROL", "D"), "1 1 0 1 0 0 1 0 0 0 0 0"},
        // Two layers: no move up or down (that takes three), delete, duplicate and merge down.
        {"a second layer, current", new_layer, "1 1 0 1 0 0 1 1 0 0 1 1"},
        // Twenty: no new layer and no duplicate; the top one moves down only.
        {"twenty layers, the top one current", eighteen, "1 1 0 1 0 0 0 1 0 1 0 1"},
    };
    std::string s = "wait 2000\nmove 640 400\n";
    for (size_t i = 0; i < states.size(); ++i) {
        // Alt+F opens the File menu, which brings every row up to date; Escape closes it.
        s += states[i].keys + chord("MENU", "F") + dump_step(t, static_cast<int>(i)) +
             "key ESCAPE\nkeyup ESCAPE\nwait 50\n";
    }
    probe(t, s + "quit\n");
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(states[i].name);
        std::string expected;
        for (size_t k = 0; k < ids.size(); ++k)
            expected += (k ? " " : "") + std::to_string(ids[k]) + ":" + std::string(1, states[i].expected[2 * k]);
        EXPECT_EQ(enabled_rows(t, static_cast<int>(i), ids), expected);
    }
    EXPECT_EQ(number_field(read_step(t, static_cast<int>(states.size()) - 1), "layers"), 20);
}

// The menu tree of each language: bar ids with their access keys, then each popup's rows as
// id:shortcut, "-" for a separator and {...} for a second level.
TEST(menu_probe, the_menu_tree_of_both_languages_is_the_command_table) {
    const std::string expected =
        "1&F 11:Ctrl+N 12:Ctrl+O 101 6{130 131 132 133 134} - 13:Ctrl+S 14 20 - 102 103:Ctrl+P 104 105 - "
        "19:Ctrl+Q\n"
        "2&E 21:Ctrl+Z 22:Ctrl+Y - 23:Ctrl+X 24:Ctrl+C 25:Ctrl+V 1025:Shift+V - 26:Ctrl+A 27:Ctrl+I "
        "28:Ctrl+D "
        "29:Ctrl+Del - 30:Ctrl+M 51:Ctrl+R\n"
        "3&L 31 32 33 34 35 36 - 37 38 39\n"
        "4&S 17{111 112 113 114 115 116 117 118 119 120 121} 110 "
        "- 81{1000 1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 1011 1012} 82{1100 1101 1102 1103 "
        "1104 1105 1106 1107} 83{1200 1201 1202 1203 1204 1205 1206 1207 1208} 84{1300 1301 1302 1303 "
        "1304} 85{1400 1401 1402 1403 1404 1405 1406 1407 1408 1409} 65 86{1600 1601 1602} 87{1700 1701 "
        "1702 1703 1704 1705} - 88{2000 2001 2002 2003 2004 2005 2006 2007} 89{2100 2101 2102 2103} "
        "90{2200 2201 2202 2203 2204} 73 - 91{3000 3001 3002 3011} 92{3100 3101 3111} 93{3200 3201 3211}\n"
        "5&H 41:F1 40\n";
    const std::string tree_of =
        "python3 -c 'import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "def row(r):\n"
        "    s=\"-\" if r[\"id\"]<0 else str(r[\"id\"])\n"
        "    if r.get(\"shortcut\"): s+=\":\"+r[\"shortcut\"]\n"
        "    if \"rows\" in r: s+=\"{\"+\" \".join(row(x) for x in r[\"rows\"])+\"}\"\n"
        "    return s\n"
        "print(d[\"language\"])\n"
        "for b in d[\"menu\"][\"bar\"]: print(str(b[\"id\"])+\"&\"+b[\"access_key\"]+\" \"+\" \".join(row(r) for r in b.get(\"rows\",[])))\n"
        "' ";
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        temp_folder t;
        probe(t, "wait 1000\n" + dump_step(t, 0) + "quit\n", "",
              std::string("LC_ALL=") + (language[0] == 'c' ? "zh_CN.UTF-8" : "en_GB.UTF-8"));
        std::string out;
        ASSERT_EQ(run_command(tree_of + "'" + t.file("d0.json") + "'", &out), 0) << out;
        EXPECT_EQ(out, std::string(language) + "\n" + expected);
    }
}

// The Setup menu's tool rows: a group's row (k) opens the group's tools one level down, or is the
// tool itself (Text, Shading). Each row, chosen by pointer, opens its tool on the board (grey,
// threshold and invert are carried out at once): the tab, group and item its command id names
// (1000 x (tab + 1) + 100 x group + item; 65 the text group, 73 the shade group). The rows are
// greyed by their layer rule: the lens, water drop and mesh warp not on a layer with alpha, the
// shading only there.
struct tools_row {
    int row;              // in the Setup menu
    std::vector<int> ids; // of its second level, or the row's own command
    bool direct = false;
    bool needs_alpha = false; // offered only on a layer with alpha
};

const std::vector<tools_row>& tools_rows() {
    static const std::vector<tools_row> rows = {
        {3, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012}},
        {4, {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107}},
        {5, {1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208}},
        {6, {1300, 1301, 1302, 1303, 1304}},
        {7, {1400, 1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409}},
        {8, {65}, true},
        {9, {1600, 1601, 1602}},
        {10, {1700, 1701, 1702, 1703, 1704, 1705}},
        {12, {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007}},
        {13, {2100, 2101, 2102, 2103}},
        {14, {2200, 2201, 2202, 2203, 2204}},
        {15, {73}, true, true},
        {17, {3000, 3001, 3002, 3011}},
        {18, {3100, 3101, 3111}},
        {19, {3200, 3201, 3211}},
    };
    return rows;
}

std::string board_of(const std::string& json) {
    text_match m;
    static const std::string pattern("\"board\": \\{\"tab\": (-?\\d+), \"group\": (-?\\d+), \"item\": (-?\\d+)");
    return text_search(json, m, pattern) ? m[1] + " " + m[2] + " " + m[3] : "none";
}

std::string tool_of(int id) {
    if (id == 65) return "0 5 0";
    if (id == 73) return "1 3 0";
    return std::to_string(id / 1000 - 1) + " " + std::to_string(id % 1000 / 100) + " " + std::to_string(id % 100);
}

class tools_menu : public ::testing::TestWithParam<int> {};

TEST_P(tools_menu, each_row_opens_its_tool) {
    const tools_row& group = tools_rows()[size_t(GetParam())];
    temp_folder t;
    const std::string doc = t.file("doc.mox");
    make_document(doc, 300, 200);
    std::string s = "wait 2000\n";
    int step = 0;
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    if (group.needs_alpha) {
        // Layer > New layer: a clear layer becomes the current one.
        const std::string bar = at(bar_x(2), bar_y), row = at(row_x(2), row_y(0));
        s += "move " + bar + "\ndown " + bar + "\nup " + bar + "\ndown " + row + "\nup " + row + "\nwait 50\n";
    }
    for (size_t j = 0; j < group.ids.size(); ++j) {
        // Away from the board first, then the Setup menu, the group's row and the tool's row.
        const std::string bar = at(bar_x(3), bar_y), row = at(row_x(3), row_y(group.row));
        const std::string tool = group.direct ? row : at(sub_row_x(3), row_y(group.row) + 22 * int(j));
        s += "move 640 400\nmove " + bar + "\nmove " + row + "\nmove " + tool + "\ndown " + tool + "\nup " + tool +
             "\nwait 800\n" + dump_step(t, step++) +
             // A transform in progress keeps the menu shut: Escape ends it.
             "key ESCAPE\nkeyup ESCAPE\nwait 300\n";
    }
    probe(t, s + "quit\n", "'" + doc + "'");
    for (size_t j = 0; j < group.ids.size(); ++j) {
        SCOPED_TRACE(group.ids[j]);
        const std::string state = read_step(t, int(j));
        const int id = group.ids[j];
        if (id >= 2005 && id <= 2007) {
            // Grey, threshold and invert act at once, one undo step each, and leave no page open.
            EXPECT_EQ(board_of(state), "1 0 -1");
            EXPECT_EQ(number_field(state, "undo_steps"), number_field(read_step(t, int(j) - 1), "undo_steps") + 1);
        } else {
            EXPECT_EQ(board_of(state), tool_of(id));
        }
        EXPECT_EQ(menu_of(state).open, 0) << "the menu closed";
    }
}

INSTANTIATE_TEST_SUITE_P(menu_probe, tools_menu, ::testing::Range(0, 15));

TEST(menu_probe, the_tools_rows_are_greyed_by_their_layer_rule) {
    temp_folder t;
    const std::string plain = t.file("plain.mox");
    make_document(plain, 300, 200);
    const std::vector<int> ids = {1700, 1701, 1702, 1703, 1704, 65, 73, 2000, 3000};
    const std::string open_setup = "key MENU\nkey S\nkeyup S\nkeyup MENU\nwait 50\n";
    const std::string close = "key ESCAPE\nkeyup ESCAPE\nwait 50\n";
    // Layer > New layer: a clear layer, with alpha, becomes the current one.
    const std::string bar = std::to_string(bar_x(2)) + " " + std::to_string(bar_y);
    const std::string row = std::to_string(row_x(2)) + " " + std::to_string(row_y(0));
    const std::string new_layer = "move " + bar + "\ndown " + bar + "\nup " + bar + "\ndown " + row + "\nup " + row +
                                  "\nwait 50\n";
    probe(t,
          "wait 2000\nmove 640 400\n" + open_setup + dump_step(t, 0) + close + new_layer + "move 640 400\n" +
              open_setup + dump_step(t, 1) + "quit\n",
          "'" + plain + "'");
    EXPECT_EQ(enabled_rows(t, 0, ids), "1700:1 1701:1 1702:1 1703:1 1704:1 65:1 73:0 2000:1 3000:1");
    EXPECT_EQ(number_field(read_step(t, 1), "layers"), 2);
    EXPECT_EQ(enabled_rows(t, 1, ids), "1700:1 1701:0 1702:0 1703:0 1704:1 65:1 73:1 2000:1 3000:1");
}

// Commands on a real document: Alt+Del fills the layer, the Layer menu adds a layer, Ctrl+Z and
// Ctrl+Y undo and redo it, Ctrl+S saves, and moxtool reads the same two layers back.
TEST(menu_probe, undo_redo_and_save_on_a_document_that_moxtool_reads_back) {
    temp_folder t;
    const std::string doc = t.file("picture.mox");
    make_document(doc, 200, 150);
    std::string s = "wait 2000\nmove 640 400\n";
    s += "key MENU\nkey DELETE\nkeyup DELETE\nkeyup MENU\n" + dump_step(t, 0);
    s += "move " + std::to_string(bar_x(2)) + " " + std::to_string(bar_y) + "\ndown " + std::to_string(bar_x(2)) + " " +
         std::to_string(bar_y) + "\nup " + std::to_string(bar_x(2)) + " " + std::to_string(bar_y) + "\n";
    s += "down " + std::to_string(row_x(2)) + " " + std::to_string(row_y(0)) + "\nup " + std::to_string(row_x(2)) +
         " " + std::to_string(row_y(0)) + "\n" + dump_step(t, 1);
    s += "key CONTROL\nkey Z\nkeyup Z\nkeyup CONTROL\n" + dump_step(t, 2);
    s += "key CONTROL\nkey Y\nkeyup Y\nkeyup CONTROL\n" + dump_step(t, 3);
    s += "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\n" + dump_step(t, 4) + "quit\n";
    probe(t, s, "'" + doc + "'");
    EXPECT_EQ(number_field(read_step(t, 0), "modified"), 1);
    EXPECT_EQ(number_field(read_step(t, 0), "layers"), 1);
    EXPECT_EQ(number_field(read_step(t, 1), "layers"), 2);
    EXPECT_EQ(number_field(read_step(t, 2), "layers"), 1);
    EXPECT_EQ(number_field(read_step(t, 3), "layers"), 2);
    EXPECT_EQ(number_field(read_step(t, 4), "modified"), 0);
    std::string info;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox info '" + doc + "'", &info), 0) << info;
    EXPECT_NE(info.find("size 200 x 150"), std::string::npos) << info;
    EXPECT_NE(info.find("layers 2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("current layer 1"), std::string::npos) << info;
    // The bottom layer was filled with the foreground colour (black) and saved so.
    write_file(t.file("export.txt"), "open " + doc + "\nlayer 0\nexport-layer " + t.file("layer0.png") + "\n");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("export.txt") + "'", &info), 0) << info;
    ASSERT_EQ(run_command("convert '" + t.file("layer0.png") + "' -alpha off -format '%[hex:p{100,75}]' info:", &info),
              0)
        << info;
    EXPECT_EQ(info, "000000");
}

// The recent entries reopen the documents, newest first, by pointer and by keys.
TEST(menu_probe, the_recent_entries_reopen_documents_in_order) {
    temp_folder t;
    std::vector<std::string> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(t.file(std::string(1, char('a' + i)) + ".mox"));
        make_document(docs.back(), 40 + 10 * i, 30);
    }
    // a from the command line, then b and c dropped: the list is c, b, a.
    std::string s = "wait 2000\nmove 640 400\ndrop " + docs[1] + "\nwait 100\ndrop " + docs[2] + "\nwait 100\n" +
                    dump_step(t, 0);
    // File > Recent pictures > second entry (b), by pointer.
    s += "move " + std::to_string(bar_x(0)) + " " + std::to_string(bar_y) + "\n";
    s += "move " + std::to_string(row_x(0)) + " " + std::to_string(row_y(3)) + "\n";
    const std::string second_entry = std::to_string(sub_row_x(0)) + " " + std::to_string(row_y(3) + 22);
    s += "move " + second_entry + "\ndown " + second_entry + "\nup " + second_entry + "\n" + dump_step(t, 1);
    // The list is now b, c, a: the third entry (a), with the menu clicked open and walked by keys.
    for (const std::pair<int, int>& at :
         {std::pair<int, int>{bar_x(0), bar_y}, std::pair<int, int>{row_x(0), row_y(3)}}) {
        const std::string xy = std::to_string(at.first) + " " + std::to_string(at.second);
        s += "move " + xy + "\ndown " + xy + "\nup " + xy + "\n";
    }
    s += "key RIGHT\nkey DOWN\nkey DOWN\nkey RETURN\n" + dump_step(t, 2) + "quit\n";
    probe(t, s, "'" + docs[0] + "'");
    EXPECT_NE(read_step(t, 0).find("\"recent\": [\"" + docs[2] + "\", \"" + docs[1] + "\", \"" + docs[0] + "\"]"),
              std::string::npos)
        << read_step(t, 0);
    EXPECT_NE(read_step(t, 1).find("\"document\": {\"path\": \"" + docs[1] + "\""), std::string::npos)
        << read_step(t, 1);
    EXPECT_NE(read_step(t, 2).find("\"document\": {\"path\": \"" + docs[0] + "\""), std::string::npos)
        << read_step(t, 2);
    EXPECT_NE(read_step(t, 2).find("\"recent\": [\"" + docs[0] + "\", \"" + docs[1] + "\", \"" + docs[2] + "\"]"),
              std::string::npos)
        << read_step(t, 2);
}

} // namespace

namespace {

// The command that prints the count of pixels in the document's red (within 10%) in the middle
// of a 1920 x 1080 screenshot, where the 300 x 200 document is centred; the file as the shell
// should see it (quoted, or "$1").
std::string red_count(const std::string& shell_file) {
    return "convert " + shell_file +
           " -crop 600x400+660+340 -alpha off -fuzz 10% -fill black +opaque '#e01010' "
           "-fill white -opaque '#e01010' -format '%[fx:int(mean*w*h+0.5)]' info:";
}

long red_pixels(const std::string& picture) {
    std::string out;
    run_command(red_count("'" + picture + "'"), &out);
    return std::strtol(out.c_str(), nullptr, 10);
}

// Under Xvfb with the GTK backend: the real window's menu bar, clicked open with xdotool, shows
// the File menu (its item highlighted, its rows on the frame); choosing New closes it and opens
// the new-canvas dialog, whose Enter replaces the red document on the screen by a new white one
// of its size. The screenshots are kept in the test's folder (menu.png, chosen.png, new.png).
TEST(menu_window, the_file_menu_in_a_real_window) {
    temp_folder t;
    const std::string doc = t.file("red.mox");
    ASSERT_EQ(run_command("convert -size 300x200 xc:'#e01010' PNG24:'" + t.file("red.png") + "'"), 0);
    write_file(t.file("make.txt"), "new 300 200\nimport " + t.file("red.png") + "\nsave " + doc + "\n");
    std::string made;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("make.txt") + "'", &made), 0) << made;
    // A 1920 x 1080 screen: the tool strip's body at (490, 0), the menu bar at (550, 7).
    const int file_x = 570, new_x = 620, new_y = 48;
    write_file(t.file("x.sh"),
               "set -u\n"
               "M='" +
                   bin("moxmain") +
                   "'\n"
                   "LOG='" +
                   t.file("data/mox/TEMP/developer.log") +
                   "'\n"
                   "red() { " +
                   red_count("\"$1\"") +
                   "; }\n"
                   "MOX_DEVELOPER_LOG=1 \"$M\" '" +
                   doc +
                   "' & first=$!\n"
                   "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
                   // The red document on the screen.
                   "for i in $(seq 40); do sleep 0.25; import -window root '" +
                   t.file("before.png") +
                   "'; "
                   "[ \"$(red '" +
                   t.file("before.png") +
                   "')\" -gt 50000 ] && break; done\n"
                   "sleep 1\n"
                   "xdotool mousemove " +
                   std::to_string(file_x) +
                   " 17 click 1\n"
                   "xdotool mousemove " +
                   std::to_string(new_x) + " " + std::to_string(new_y) +
                   "\n"
                   // A busy machine may take a while to show the menu: look again for up to 10 s.
                   "for i in $(seq 20); do sleep 0.5; import -window root '" +
                   t.file("menu.png") +
                   "'; "
                   "[ \"$(convert '" +
                   t.file("menu.png") + "' -alpha off -format '%[hex:p{555," + std::to_string(new_y - 6) +
                   "}]' info:)\" = FD9800 ] && break; done\n"
                   "xdotool click 1\n"
                   // New opens the new-canvas dialog over the closed menu; a loaded machine may take
                   // a while to show it: look again for up to 10 s until the row and the bar item are plain.
                   "for i in $(seq 20); do sleep 0.5; import -window root '" +
                   t.file("chosen.png") +
                   "'; "
                   "[ \"$(convert '" +
                   t.file("chosen.png") + "' -alpha off -format '%[hex:p{555," + std::to_string(new_y - 6) +
                   "}]' info:)\" != FD9800 ] && "
                   "[ \"$(convert '" +
                   t.file("chosen.png") +
                   "' -alpha off -format '%[hex:p{553,10}]' info:)\" != FD9800 ] && break; done\n"
                   "sleep 1\n"
                   // Enter takes the dialog's size (the document's): the new document replaces the red one.
                   "xdotool key Return\n"
                   "for i in $(seq 20); do sleep 0.5; import -window root '" +
                   t.file("new.png") +
                   "'; "
                   "[ \"$(red '" +
                   t.file("new.png") +
                   "')\" -lt 100 ] && break; done\n"
                   "\"$M\" -close; echo \"close=$?\"\n"
                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                   "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // The red document before; open: the File item and the New row in the highlight colour.
    EXPECT_GT(red_pixels(t.file("before.png")), 50000);
    EXPECT_EQ(pixel_hex(t.file("menu.png"), 553, 10), "FD9800");
    EXPECT_EQ(pixel_hex(t.file("menu.png"), 555, new_y - 6), "FD9800");
    // Chosen: the menu closed, the bar item plain again.
    EXPECT_NE(pixel_hex(t.file("chosen.png"), 553, 10), "FD9800");
    EXPECT_NE(pixel_hex(t.file("chosen.png"), 555, new_y - 6), "FD9800");
    // New ran: the red document is gone from the screen.
    EXPECT_LT(red_pixels(t.file("new.png")), 100);
}

} // namespace

namespace {

std::string json_number_after(const std::string& json, const std::string& prefix, const char* field) {
    const size_t at = json.find(prefix);
    if (at == std::string::npos) return "";
    text_match m;
    const std::string rest = json.substr(at);
    return text_search(rest, m, std::string("\"") + field + "\": (-?\\d+)") ? m[1] : "";
}

// The centre of the board's button of that row in a dump's list ("groups" or "items").
std::string button_centre(const std::string& json, const char* list, int row) {
    const size_t at = json.find(std::string("\"") + list + "\": [");
    if (at == std::string::npos) return "";
    const std::string prefix = "{\"row\": " + std::to_string(row) + ",";
    const std::string rest = json.substr(at);
    const int x = std::stoi("0" + json_number_after(rest, prefix, "x")),
              y = std::stoi("0" + json_number_after(rest, prefix, "y"));
    const int w = std::stoi("0" + json_number_after(rest, prefix, "width"));
    const int h = std::stoi("0" + json_number_after(rest, prefix, "height"));
    return std::to_string(x + w / 2) + " " + std::to_string(y + h / 2);
}

// With the fill page open on the board, the pointer over the document shows the page's image
// cursor, drawn into the frame, and the system cursor is hidden; over a panel the system cursor
// is back and the image gone. The positions of the board's buttons come from the program's own
// state dump.
TEST(menu_probe, the_image_cursor_is_drawn_over_the_document) {
    temp_folder t;
    probe(t, "wait 2000\n" + dump_step(t, 0) + "quit\n");
    const std::string group = button_centre(read_step(t, 0), "groups", 1); // the fill group
    ASSERT_FALSE(group.empty()) << read_step(t, 0);
    probe(t, "wait 2000\nmove " + group + "\ndown " + group + "\nup " + group + "\nwait 1500\n" + dump_step(t, 1) +
                 "quit\n");
    const std::string item = button_centre(read_step(t, 1), "items", 0);
    ASSERT_FALSE(item.empty()) << read_step(t, 1);
    std::string s = "wait 2000\n";
    for (const std::string& at : {group, item}) s += "move " + at + "\ndown " + at + "\nup " + at + "\nwait 1500\n";
    s += "move 640 400\nwait 100\nmove 642 402\nwait 100\n" + dump_step(t, 2) + "shot " + t.file("over.png") + "\n";
    s += "move 640 12\nwait 100\n" + dump_step(t, 3) + "shot " + t.file("panel.png") + "\nquit\n";
    probe(t, s);
    const std::string over = read_step(t, 2), panel = read_step(t, 3);
    EXPECT_NE(over.find("\"cursor\": {\"system_cursor_shown\": 0, \"current\": 0, \"loaded\": 1, \"shown\": 1"),
              std::string::npos)
        << over;
    EXPECT_NE(panel.find("\"cursor\": {\"system_cursor_shown\": 1, \"current\": 0, \"loaded\": 1, \"shown\": 0"),
              std::string::npos)
        << panel;
    // Where the cursor is drawn the white document shows its picture; once it has gone, white.
    const int x = std::stoi(json_number_after(over, "\"cursor\":", "x"));
    const int y = std::stoi(json_number_after(over, "\"cursor\":", "y"));
    const std::string box = "'[32x32+" + std::to_string(x) + "+" + std::to_string(y) + "]'";
    std::string out;
    ASSERT_EQ(run_command("convert '" + t.file("over.png") + "'" + box +
                              " -alpha off -fill black +opaque white -format '%[fx:mean*w*h]' info:",
                          &out),
              0)
        << out;
    const double white_over = std::stod(out);
    ASSERT_EQ(run_command("convert '" + t.file("panel.png") + "'" + box +
                              " -alpha off -fill black +opaque white -format '%[fx:mean*w*h]' info:",
                          &out),
              0)
        << out;
    const double white_after = std::stod(out);
    EXPECT_EQ(white_after, 32.0 * 32);
    EXPECT_LT(white_over, 32.0 * 32 - 40);
}

} // namespace
