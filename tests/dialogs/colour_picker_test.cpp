// The colour picker in the running program: a point of its colour table and a place on its
// strip give the colour an independent python script computes from the table picture and the
// strip's formula; the record it returns reopens it on the same point; Escape changes nothing.
#include "tests/dialogs/dialog_probe_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// moxprobe opens the picker at (40, 40): its table at (156, 55), 180 x 180, and its strip of
// the table's width at (156, 245), 24 high.
constexpr int dialog_x = 40, dialog_y = 40;
constexpr int table_x = dialog_x + 156, table_y = dialog_y + 55;
constexpr int strip_x = dialog_x + 156, strip_y = dialog_y + 245;

struct point_case {
    int x, y, position; // table point; strip column (before the click, kept by it)
    int strip_click;    // a later click on the strip at this column, or -1
};

// The colours python gives for (table x, table y, strip column), as moxprobe prints them
// (0xBBGGRR).
std::vector<std::string> python_colours(const std::vector<std::vector<int>>& points) {
    std::string command = "python3 '" + source_dir() + "/tests/dialogs/colour_strip.py' '" +
                          stock("RES/dlg/color/tbl.bmp") + "'";
    for (const auto& p : points)
        for (int v : p) command += " " + std::to_string(v);
    std::string out;
    EXPECT_EQ(run_command(command, &out), 0) << out;
    std::istringstream in(out);
    std::vector<std::string> colours;
    for (int r, g, b; in >> r >> g >> b;) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(r | g << 8 | b << 16));
        colours.push_back(text);
    }
    return colours;
}

TEST(colour_picker, table_and_strip_give_the_formulas_colour_and_reopen_on_the_same_point) {
    const std::vector<point_case> cases = {
        {90, 90, 90, -1}, // the strip's middle: the table colour itself
        {10, 20, 90, -1},   {170, 5, 45, -1},   {33, 150, 130, -1}, {120, 60, 0, -1}, // column 0: white
        {60, 170, 179, -1},                                                           // the last column: black
        {45, 100, 90, 30},  {150, 40, 90, 150}, {5, 5, 90, 89},
    };
    std::vector<std::vector<int>> points;
    for (const point_case& c : cases) points.push_back({c.x, c.y, c.strip_click >= 0 ? c.strip_click : c.position});
    const std::vector<std::string> colours = python_colours(points);
    ASSERT_EQ(colours.size(), cases.size());

    temp_folder t;
    std::string script = "wait 1500\n", expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const point_case& c = cases[i];
        // Opened with a colour the picker returned earlier, whose strip column is c.position.
        script += "open-dialog color 0 1 0 0 " + std::to_string(c.position) + " 0\nwait 200\n";
        script += click(table_x + c.x, table_y + c.y);
        int column = c.position;
        if (c.strip_click >= 0) {
            script += click(strip_x + c.strip_click, strip_y + 12);
            column = c.strip_click;
        }
        script += "move 5 5\nwait 200\nshot " + t.file("chosen" + std::to_string(i) + ".png") +
                  "\nkey RETURN\nwait 200\n";
        expected += "color 1 1 " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(column) +
                    " " + colours[i] + "\n";
    }
    // Escape hands the record back as it came.
    script += "open-dialog color 1 0 0 0 0 0x123456\nwait 200\n" + click(table_x + 50, table_y + 50) +
              "key ESCAPE\nwait 200\n";
    expected += "color 0 0 0 0 0 0x123456\n";
    script += "quit\n";
    std::string out;
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    ASSERT_EQ(dialog_lines(out), expected) << out;

    // Reopened with each returned record, the picker shows the same point marked in its table,
    // the same colour in its preview and its strip's line at the same column (the strip itself
    // is built from the returned shade now).
    std::istringstream lines(dialog_lines(out));
    std::string reopen = "wait 1500\nmove 5 5\n";
    std::vector<int> columns;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string word, answer, flag, x, y, position, colour;
        lines >> word >> answer >> flag >> x >> y >> position >> colour;
        columns.push_back(std::stoi(position));
        reopen += "open-dialog color 0 " + flag + " " + x + " " + y + " " + position + " " + colour +
                  "\nwait 200\nshot " + t.file("reopened" + std::to_string(i) + ".png") + "\nkey ESCAPE\nwait 200\n";
    }
    temp_folder t2;
    ASSERT_EQ(probe(t2, reopen + "quit\n", &out), 0) << out;
    // The preview (93, 55) and the table beside it, to the table's lower right corner (336, 235).
    const std::string table_area = "[243x180+" + std::to_string(dialog_x + 93) + "+" + std::to_string(table_y) + "]";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::string a = t.file("chosen" + std::to_string(i) + ".png"),
                    b = t.file("reopened" + std::to_string(i) + ".png");
        EXPECT_EQ(differing(a + table_area, b + table_area), 0);
        std::string line;
        run_command("convert '" + b + "' -alpha off -format '%[hex:p{" + std::to_string(strip_x + columns[i]) + "," +
                        std::to_string(strip_y + 12) + "}]' info:",
                    &line);
        EXPECT_EQ(line, "000000");
    }
}

// A colour from elsewhere (not from the table) opens on its nearest table colour with the strip
// at its middle: confirmed at once, the record holds that point, column 90 and the colour
// itself as the strip's middle gives it, which python finds for that point.
TEST(colour_picker, a_colour_from_elsewhere_opens_on_its_nearest_table_colour) {
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t, "wait 1500\nopen-dialog color 0 0 0 0 0 0x0000FF\nwait 200\nkey RETURN\nwait 200\nquit\n", &out),
              0)
        << out;
    std::istringstream line(dialog_lines(out));
    std::string word, answer, flag, colour;
    int x = -1, y = -1, position = -1;
    line >> word >> answer >> flag >> x >> y >> position >> colour;
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(flag, "1");
    EXPECT_EQ(position, 90);
    // The nearest colour to pure red by python's own scan: the first of the least distance.
    const std::string scan =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read(); o=struct.unpack_from('<I',d,10)[0]; w,h=struct.unpack_from('<ii',d,18)\n"
        "s=(w*3+3)//4*4; best=(768,0,0)\n"
        "for y in range(abs(h)):\n"
        "  for x in range(w):\n"
        "    a=o+(abs(h)-1-y)*s+3*x; b,g,r=d[a],d[a+1],d[a+2]; dist=abs(r-255)+g+b\n"
        "    if dist<best[0]: best=(dist,x,y)\n"
        "print(best[1],best[2])\n";
    write_file(t.file("scan.py"), scan);
    std::string nearest;
    ASSERT_EQ(run_command("python3 '" + t.file("scan.py") + "' '" + stock("RES/dlg/color/tbl.bmp") + "'", &nearest), 0);
    EXPECT_EQ(nearest, std::to_string(x) + " " + std::to_string(y) + "\n");
    EXPECT_EQ(colour, python_colours({{x, y, 90}}).at(0));
}

// Typing into the red field: 300 becomes 30, letters are dropped, an emptied field counts as 0.
TEST(colour_picker, typed_values_keep_digits_and_stay_below_256) {
    temp_folder t;
    std::string out;
    std::string script = "wait 1500\n";
    // The first field has the focus with its text selected: typing replaces it.
    script += "open-dialog color 0 0 0 0 0 0x000000\nwait 200\nchar 300\nwait 100\ndump " + t.file("a.json") +
              "\nkey RETURN\nwait 200\n";
    script += "open-dialog color 0 0 0 0 0 0x000000\nwait 200\nchar 1x2\nwait 100\ndump " + t.file("b.json") +
              "\nkey RETURN\nwait 200\n";
    script += "open-dialog color 0 0 0 0 0 0x0000C8\nwait 200\nkey BACK\nwait 100\ndump " + t.file("c.json") +
              "\nkey RETURN\nwait 200\nquit\n";
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    EXPECT_NE(read_file(t.file("a.json"))
                  .find("{\"id\": 1, \"rect\": {\"x\": 89, \"y\": 95, \"width\": 35, \"height\": 14}, "
                        "\"text\": \"30\""),
              std::string::npos)
        << read_file(t.file("a.json"));
    EXPECT_NE(read_file(t.file("b.json")).find("\"text\": \"12\""), std::string::npos) << read_file(t.file("b.json"));
    EXPECT_NE(read_file(t.file("c.json"))
                  .find("{\"id\": 1, \"rect\": {\"x\": 89, \"y\": 95, \"width\": 35, \"height\": 14}, "
                        "\"text\": \"\""),
              std::string::npos)
        << read_file(t.file("c.json"));
    // The answer's red is what was typed: 30, 12, and 0 for the emptied field.
    std::istringstream lines(dialog_lines(out));
    for (int expected_red : {30, 12, 0}) {
        std::string word, answer, flag, x, y, position, colour;
        lines >> word >> answer >> flag >> x >> y >> position >> colour;
        EXPECT_EQ(answer, "1");
        const int red = static_cast<int>(std::stoul(colour, nullptr, 16) & 0xFF);
        EXPECT_EQ(red, expected_red) << colour;
    }
}

} // namespace
