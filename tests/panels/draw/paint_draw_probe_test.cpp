// The draw tool's drag shapes in the running program: each shape drawn through its page lands on
// the layer where the shape's own formulas put its vertices and where ImageMagick's -draw puts
// the same outline; while dragged, the page holds exactly those vertices.
#include "tests/panels/paint_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

constexpr int draw_group = 4;

// The size slider down to its smallest step, so that the outline is one pixel wide and
// anti-aliased: the width the oracles draw.
std::string thinnest_pen() {
    std::string s;
    for (int i = 0; i < 55; ++i) s += probe_key("219");
    return s;
}

struct shape_case {
    const char* kind;
    int item;
    probe_point press, pointer; // document points
    bool ctrl;
};

class draw_probe : public ::testing::TestWithParam<shape_case> {};

// Draws the shape on a white document, saves it, and compares the layer with the vertices the
// oracle computes and with ImageMagick's drawing of the same outline.
TEST_P(draw_probe, the_shape_lands_where_its_formulas_and_imagemagick_put_it) {
    const shape_case& c = GetParam();
    paint_probe p;
    const std::string doc = p.new_document("shape.mox");
    std::string s = p.open_tool(draw_group, c.item) + thinnest_pen();
    if (c.ctrl) s += "key CONTROL\n";
    // The drag, with the page's shape dumped before the release.
    const std::string drag = probe_drag(p.screen(c.press.x, c.press.y), p.screen(c.pointer.x, c.pointer.y));
    const size_t release = drag.rfind("up ");
    s += drag.substr(0, release) + "dump " + p.file("dragging.json") + "\n" + drag.substr(release);
    if (c.ctrl) s += "keyup CONTROL\n";
    s += "wait 100\ndump " + p.file("drawn.json") + "\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string drawn = read_file(p.file("drawn.json"));
    EXPECT_NE(json_page(drawn).find("\"page\": \"shape\", \"shape\": " + std::to_string(c.item)), std::string::npos)
        << json_page(drawn);
    EXPECT_NE(json_page(drawn).find("\"width\": 1,"), std::string::npos) << json_page(drawn);
    EXPECT_EQ(json_number(read_file(p.file("saved.json")), "modified"), 0);
    const std::string ours = p.layer_png(doc, "ours.png");

    std::istringstream oracle(p.oracle(std::string("shape ") + c.kind + " " + std::to_string(c.press.x) + " " +
                                       std::to_string(c.press.y) + " " + std::to_string(c.pointer.x) + " " +
                                       std::to_string(c.pointer.y) + (c.ctrl ? " ctrl" : "")));
    std::string draw;
    std::getline(oracle, draw);
    std::string vertices, line;
    std::vector<probe_point> corners;
    while (std::getline(oracle, line)) {
        vertices += " " + line;
        probe_point v;
        std::istringstream(line) >> v.x >> v.y;
        corners.push_back(p.screen(v.x, v.y));
    }
    // The outlines made of straight edges: the page's points are the oracle's vertices exactly
    // (on the screen, where the page works).
    if (std::string(c.kind) != "ellipse" && std::string(c.kind) != "roundrect") {
        const std::vector<probe_point> got = json_points(json_page(read_file(p.file("dragging.json"))));
        ASSERT_EQ(got.size(), corners.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, corners[i].x) << i;
            EXPECT_EQ(got[i].y, corners[i].y) << i;
        }
    }
    const std::string theirs = p.file("theirs.png");
    ASSERT_EQ(run_command("convert -size " + std::to_string(probe_doc_width) + "x" + std::to_string(probe_doc_height) +
                          " xc:white -fill none -stroke black -strokewidth 1 -draw '" + draw + "' '" + theirs + "'"),
              0);
    // Every vertex has ink at most a pixel away.
    EXPECT_EQ(p.oracle("on_ink '" + ours + "' 1" + vertices), "ok") << draw;
    // Nearly all ink of either drawing lies within a pixel of the other's.
    std::istringstream ink(p.oracle("ink '" + ours + "' '" + theirs + "' 1"));
    double ours_in_theirs = 0, theirs_in_ours = 0;
    long ours_count = 0, theirs_count = 0;
    ink >> ours_in_theirs >> theirs_in_ours >> ours_count >> theirs_count;
    EXPECT_GT(ours_count, 20) << draw;
    EXPECT_GE(ours_in_theirs, 0.97) << draw << " " << ours_count << " " << theirs_count;
    EXPECT_GE(theirs_in_ours, 0.97) << draw << " " << ours_count << " " << theirs_count;
}

const shape_case shape_cases[] = {
    {"line", 0, {100, 80}, {420, 310}, false},
    {"line", 0, {100, 80}, {300, 95}, true}, // Ctrl: the line keeps level
    {"rectangle", 1, {150, 100}, {420, 300}, false},
    {"rectangle", 1, {300, 250}, {460, 120}, true}, // Ctrl: a square going right and up
    {"ellipse", 2, {300, 200}, {430, 280}, false},
    {"triangle", 3, {300, 200}, {300, 140}, false},
    {"star", 4, {300, 200}, {440, 200}, false},
    {"hexagon", 5, {300, 200}, {300, 80}, false},
    {"roundrect", 6, {300, 200}, {460, 300}, false},
};

INSTANTIATE_TEST_SUITE_P(shapes, draw_probe, ::testing::ValuesIn(shape_cases),
                         [](const ::testing::TestParamInfo<shape_case>& i) {
                             return std::string(i.param.kind) + (i.param.ctrl ? "_ctrl" : "");
                         });

// A pen chosen from the page's pen-type chooser (the leaf window's corner at (255, 710), its icon
// at (49, 26) in it; the chooser's icons 55 pixels apart from (308, 666), six a page, its
// next-page arrow at (635, 685)) and the size slider at its top.
constexpr probe_point picker_icon{255 + 49 + 25, 710 + 26 + 25};
probe_point chooser_icon(int index) { return {308 + 55 * (index % 6) + 25, 666 + 25}; }
constexpr probe_point chooser_next_page{635 + 10, 685 + 10};

std::string choose_pen(int index) {
    std::string s = probe_click(picker_icon) + "wait 600\n";
    if (index >= 6) s += probe_click(chooser_next_page) + "wait 300\n";
    return s + probe_click(chooser_icon(index)) + "wait 600\n";
}

std::string widest_size() {
    std::string s;
    for (int i = 0; i < 55; ++i) s += probe_key("221");
    return s;
}

// Soft strokes (the soft charcoal at its widest, crossing) on a layer added over the opaque
// Background, exported as PNG as "Save as" exports it: ImageMagick reads every alpha as 255,
// while the strokes' own layer holds soft alpha between none and full.
TEST(draw_marks, soft_strokes_over_the_opaque_background_export_an_opaque_png) {
    paint_probe p;
    const std::string doc = p.new_document("soft.mox");
    // The layer panel's add button on a 1280 x 800 screen (the panel's body at (1135, 74)).
    std::string s = probe_click({1135 + 9 + 12, 74 + 209 + 12}) + "wait 300\n" + p.open_tool(draw_group, 0) +
                    widest_size() + choose_pen(7);
    for (int k = 0; k < 2; ++k) s += probe_drag(p.screen(100 + 80 * k, 80), p.screen(500 - 80 * k, 320)) + "wait 100\n";
    ASSERT_TRUE(p.run(s + probe_save(p.file("saved.json")) + "quit\n", doc));
    EXPECT_EQ(json_number(read_file(p.file("saved.json")), "layers"), 2);
    const std::string png = p.file("soft.png");
    write_file(p.file("export.txt"), "open " + doc + "\nexport " + png + "\n");
    std::string out;
    ASSERT_EQ(run_command("'" + build_dir() + "/bin/moxtool' doc run '" + p.file("export.txt") + "'", &out), 0) << out;
    ASSERT_EQ(run_command("convert '" + png + "' -alpha extract -format '%[fx:minima*255] %[fx:mean]' info:", &out), 0);
    EXPECT_EQ(out.substr(0, out.find(' ')), "255") << "the smallest alpha, and the mean: " << out;
    const std::string layer = p.layer_png(doc, "strokes.png", 1);
    ASSERT_EQ(run_command("convert '" + layer + "' -alpha extract -fx 'u>0.02 && u<0.98' -format '%[fx:mean*w*h]' info:",
                          &out),
              0);
    EXPECT_GT(std::atof(out.c_str()), 500) << "soft pixels in the strokes' layer";
}

} // namespace
