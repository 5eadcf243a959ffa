// The selection pages in the running program, driven by moxprobe with clicks and drags as a
// user makes them: the regions they select agree with an independent rasteriser of the same
// outlines, and the wand with moxtool's.
#include "tests/panels/selection_probe_fixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace selection_probe_support;

TEST_F(selection_probe, every_shape_in_every_mode_selects_what_an_independent_rasteriser_fills) {
    discover();
    if (HasFatalFailure()) return;
    // The selection every case starts from, made with the rectangle page in replace mode.
    const point base_s = view(60, 50), base_c = view(260, 200);
    const std::string base_shape = "rect " + at(base_s) + " " + at(base_c);
    struct shape_case {
        int item;
        std::string kind;
        point s, c;
    };
    const shape_case shapes[] = {
        {1, "rect", view(150, 120), view(330, 260)},    {2, "ellipse", view(240, 160), view(320, 230)},
        {3, "triangle", view(220, 160), view(300, 200)}, {4, "star", view(220, 150), view(260, 60)},
        {5, "hexagon", view(230, 170), view(300, 150)},  {6, "roundrect", view(240, 170), view(320, 240)},
    };
    const char* modes[] = {"replace", "add", "subtract", "intersect"};
    const std::vector<point> lasso = {view(150, 100), view(300, 90), view(340, 200), view(250, 270), view(160, 230),
                                      view(190, 160)};
    const std::vector<point> anchors = {view(150, 100), view(320, 110), view(300, 260), view(170, 240)};

    // The old selection is drawn once with the rectangle page; each case's page then draws in
    // each mode, and undo (twice in replace mode, whose press dropped the old selection first)
    // brings the old selection back for the next case.
    std::string script = click(where.group_select, 1200) + click(where.items_select[1], 600) + click(where.kind[0]) +
                         drag(base_s, base_c);
    std::string cases;
    int count = 0;
    // A click on the open item would close its page: items are clicked only to change page.
    int open_item = 1;
    auto open = [&](int item) {
        if (item != open_item) script += click(where.items_select[item], 600);
        open_item = item;
    };
    auto each_mode = [&](int item, const std::string& gesture, const std::string& shape_words) {
        open(item);
        for (int mode = 0; mode < 4; ++mode) {
            script += click(where.kind[mode]) + gesture + "selection " + folder.file("case" + n(count) + ".png") + "\n" +
                      ctrl_key("Z") + (mode == 0 ? ctrl_key("Z") : "");
            cases += std::string(modes[mode]) + " | " + base_shape + " | " + shape_words + "\n";
            ++count;
        }
    };
    for (const shape_case& s : shapes) each_mode(s.item, drag(s.s, s.c), s.kind + " " + at(s.s) + " " + at(s.c));
    // The lasso: the pointer's path from the press.
    std::string gesture = "move " + at(lasso[0]) + "\ndown " + at(lasso[0]) + "\n", shape_words = "lasso";
    for (size_t k = 1; k < lasso.size(); ++k) {
        gesture += "move " + at(lasso[k]) + "\n";
        shape_words += " " + at(lasso[k]);
    }
    each_mode(8, gesture + "up " + at(lasso.back()) + "\nwait 100\n", shape_words);
    // The Bezier outline: anchors clicked, closed on the first, a double click makes it.
    gesture.clear();
    shape_words = "bezier";
    for (const point& p : anchors) {
        gesture += click(p, 100);
        shape_words += " " + at(p);
    }
    each_mode(7, gesture + click(anchors[0], 100) + "dblclick " + at(view(10, 10)) + "\nwait 100\n", shape_words);
    // The wand on the flat rectangle, in replace mode.
    open(0);
    script += click(where.kind[0]) + click(view(60, 240)) + "selection " + folder.file("wand.png") + "\n";
    run("cases", script);
    if (HasFatalFailure()) return;

    write_file(folder.file("cases.txt"), cases);
    std::string out;
    ASSERT_EQ(run_command("/usr/bin/python3 " + source_dir() + "/tests/panels/selection_oracle.py " + n(doc_w) + " " +
                              n(doc_h) + " " + n(where.offset.x) + " " + n(where.offset.y) + " " +
                              folder.file("cases.txt") + " " + folder.file("oracle.raw"),
                          &out),
              0)
        << out;
    const std::string oracle = read_file(folder.file("oracle.raw"));
    const size_t size = size_t(doc_w) * doc_h;
    ASSERT_EQ(oracle.size(), size * size_t(count));
    std::istringstream lines(cases);
    for (int k = 0; k < count; ++k) {
        std::string line;
        std::getline(lines, line);
        const std::string got = raw(folder.file("case" + n(k) + ".png"), "gray");
        ASSERT_EQ(got.size(), size) << line;
        // The oracle's codes: 0 out and 1 in, farther than 4 pixels from an outline; 2 within 2
        // pixels; 3 out and 4 in between, where a soft edge (grey) may reach.
        int wrong = 0, inside = 0;
        for (size_t i = 0; i < size; ++i) {
            const int expected = oracle[k * size + i];
            const int cell = static_cast<unsigned char>(got[i]);
            const bool whole = cell == 255, none = cell == 0;
            inside += expected == 1;
            if ((expected == 0 && !none) || (expected == 1 && !whole) || (expected == 3 && whole) || (expected == 4 && none))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << line;
        EXPECT_GT(inside, 400) << line; // every case leaves a real region to compare
    }

    // The wand selects exactly what moxtool's wand selects on the same picture.
    ASSERT_EQ(run_command(bin("moxtool") + " wand 60 240 0 '" + picture + "' '" + folder.file("tool_wand.png") + "'"), 0);
    const std::string mine = raw(folder.file("wand.png"), "gray"), theirs = raw(folder.file("tool_wand.png"), "gray");
    ASSERT_EQ(mine.size(), theirs.size());
    int differing = 0, selected = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        selected += mine[i] != 0;
        differing += (mine[i] != 0) != (theirs[i] != 0);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(selected, 8000);
}

}  // namespace
