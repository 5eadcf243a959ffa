// The selection pages in the running program, driven by moxprobe with clicks and drags as a
// user makes them: the regions they select agree with an independent rasteriser of the same
// outlines, and the wand with moxtool's. Each page (the Bezier outline's in two halves) and the
// wand is a test of its own with one program run, so that the tests can run side by side.
#include "tests/panels/selection_probe_fixture.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace selection_probe_support;

const char* const modes[] = {"replace", "add", "subtract", "intersect"};

// One selection page and the gesture that draws its shape, with the shape's words for the oracle.
struct page_gesture {
    int item;
    std::string gesture, shape_words;
};

class selection_pages : public selection_probe {
protected:
    // The selection every case starts from, made with the rectangle page in replace mode.
    point base_s() const { return view(60, 50); }
    point base_c() const { return view(260, 200); }
    std::string draw_base() const {
        return click(where.group_select, 1200) + click(where.items_select[1], 600) + click(where.kind[0]) +
               drag(base_s(), base_c());
    }

    // The page of a shape name: a dragged shape, the lasso (the pointer's path from the press) or
    // the Bezier outline (anchors clicked, closed on the first, a double click makes it).
    page_gesture page(const std::string& name) const {
        struct shape_case {
            int item;
            const char* kind;
            point s, c;
        };
        const shape_case shapes[] = {
            {1, "rect", view(150, 120), view(330, 260)},     {2, "ellipse", view(240, 160), view(320, 230)},
            {3, "triangle", view(220, 160), view(300, 200)}, {4, "star", view(220, 150), view(260, 60)},
            {5, "hexagon", view(230, 170), view(300, 150)},  {6, "roundrect", view(240, 170), view(320, 240)},
        };
        for (const shape_case& s : shapes)
            if (name == s.kind) return {s.item, drag(s.s, s.c), std::string(s.kind) + " " + at(s.s) + " " + at(s.c)};
        if (name == "lasso") {
            const std::vector<point> lasso = {view(150, 100), view(300, 90),  view(340, 200),
                                              view(250, 270), view(160, 230), view(190, 160)};
            std::string gesture = "move " + at(lasso[0]) + "\ndown " + at(lasso[0]) + "\n", shape_words = "lasso";
            for (size_t k = 1; k < lasso.size(); ++k) {
                gesture += "move " + at(lasso[k]) + "\n";
                shape_words += " " + at(lasso[k]);
            }
            return {8, gesture + "up " + at(lasso.back()) + "\nwait 100\n", shape_words};
        }
        const std::vector<point> anchors = {view(150, 100), view(320, 110), view(300, 260), view(170, 240)};
        std::string gesture, shape_words = "bezier";
        for (const point& p : anchors) {
            gesture += click(p, 100);
            shape_words += " " + at(p);
        }
        return {7, gesture + click(anchors[0], 100) + "dblclick " + at(view(10, 10)) + "\nwait 100\n", shape_words};
    }
};

// A page's shape and the combine modes [first, last] it is tried in, one program run each. The
// oracle takes longest over the Bezier outline, so its modes are split over two tests. The
// ctest entries run every eighth test (the wand's first): the shortest pages stand first and
// last, so that the six longest tests have an entry each.
struct page_modes {
    const char* shape;
    int first, last;
};
const page_modes page_tests[] = {{"lasso", 0, 3},    {"rect", 0, 3},    {"ellipse", 0, 3},
                                 {"triangle", 0, 3}, {"star", 0, 3},    {"bezier", 0, 1},
                                 {"bezier", 2, 3},   {"hexagon", 0, 3}, {"roundrect", 0, 3}};

void PrintTo(const page_modes& t, std::ostream* out) {
    *out << t.shape << ", " << modes[t.first] << " to " << modes[t.last];
}

class selection_page_modes : public selection_pages, public ::testing::WithParamInterface<page_modes> {};

TEST_P(selection_page_modes, every_mode_selects_what_an_independent_rasteriser_fills) {
    discover();
    if (HasFatalFailure()) return;
    const page_modes tried = GetParam();
    const page_gesture p = page(tried.shape);
    const std::string base_shape = "rect " + at(base_s()) + " " + at(base_c());

    // The old selection is drawn once with the rectangle page; the case's page then draws in
    // each of its modes, and undo (twice in replace mode, whose press dropped the old selection
    // first) brings the old selection back for the next mode. A click on the open item would
    // close its page: the item is clicked only to change page.
    std::string script = draw_base();
    if (p.item != 1) script += click(where.items_select[p.item], 600);
    std::string cases;
    int count = 0;
    for (int mode = tried.first; mode <= tried.last; ++mode, ++count) {
        script += click(where.kind[mode]) + p.gesture + "selection " + folder.file("case" + n(count) + ".png") + "\n" +
                  ctrl_key("Z") + (mode == 0 ? ctrl_key("Z") : "");
        cases += std::string(modes[mode]) + " | " + base_shape + " | " + p.shape_words + "\n";
    }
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
            if ((expected == 0 && !none) || (expected == 1 && !whole) || (expected == 3 && whole) ||
                (expected == 4 && none))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << line;
        EXPECT_GT(inside, 400) << line; // every case leaves a real region to compare
    }
}

INSTANTIATE_TEST_SUITE_P(pages, selection_page_modes, ::testing::ValuesIn(page_tests),
                         [](const ::testing::TestParamInfo<page_modes>& info) {
                             const page_modes& t = info.param;
                             std::string name = t.shape;
                             if (t.first != 0 || t.last != 3)
                                 name += std::string("_") + modes[t.first] + "_to_" + modes[t.last];
                             return name;
                         });

// The wand on the flat rectangle, in replace mode over the old selection, selects exactly what
// moxtool's wand selects on the same picture.
TEST_F(selection_pages, the_wand_selects_what_moxtools_wand_selects) {
    discover();
    if (HasFatalFailure()) return;
    run("wand", draw_base() + click(where.items_select[0], 600) + click(where.kind[0]) + click(view(60, 240)) +
                    "selection " + folder.file("wand.png") + "\n");
    if (HasFatalFailure()) return;
    ASSERT_EQ(run_command(bin("moxtool") + " wand 60 240 0 '" + picture + "' '" + folder.file("tool_wand.png") + "'"),
              0);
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

} // namespace
