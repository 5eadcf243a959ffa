// The draw tool in the running program: each shape drawn through its page lands on the layer
// where the shape's own formulas put its vertices and where ImageMagick's -draw puts the same
// outline; the bezier editor keeps its points as the user shapes them; a freehand circle is
// replaced by a clean circle; each shape is one undo step.
#include "tests/panels/paint_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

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
    s += probe_drag(p.screen(c.press.x, c.press.y), p.screen(c.pointer.x, c.pointer.y));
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
    while (std::getline(oracle, line)) vertices += " " + line;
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
    {"triangle", 3, {300, 200}, {380, 120}, false},
    {"star", 4, {300, 200}, {440, 200}, false},
    {"hexagon", 5, {300, 200}, {300, 80}, false},
    {"roundrect", 6, {300, 200}, {460, 300}, false},
};

INSTANTIATE_TEST_SUITE_P(shapes, draw_probe, ::testing::ValuesIn(shape_cases),
                         [](const ::testing::TestParamInfo<shape_case>& i) {
                             return std::string(i.param.kind) + (i.param.ctrl ? "_ctrl" : "");
                         });

} // namespace

namespace {

// The polygon page: four clicks, the last one a double click, close the outline, which lands
// where ImageMagick draws the same closed polyline; Ctrl+Z takes the whole polygon back.
TEST(draw_probe_pages, a_polygon_of_clicks_and_its_undo) {
    paint_probe p;
    const std::string doc = p.new_document("polygon.mox");
    const probe_point corners[4] = {{120, 90}, {430, 120}, {380, 330}, {160, 300}};
    std::string s = p.open_tool(draw_group, 8) + thinnest_pen();
    std::string draw = "polyline";
    for (int i = 0; i < 4; ++i) {
        const probe_point at = p.screen(corners[i].x, corners[i].y);
        s += i < 3 ? probe_click(at) : "dblclick " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
        draw += " " + std::to_string(corners[i].x) + "," + std::to_string(corners[i].y);
    }
    draw += " " + std::to_string(corners[0].x) + "," + std::to_string(corners[0].y);
    s += "wait 100\ndump " + p.file("drawn.json") + "\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string drawn = read_file(p.file("drawn.json"));
    EXPECT_NE(json_page(drawn).find("\"page\": \"polygon\""), std::string::npos) << json_page(drawn);
    EXPECT_NE(json_page(drawn).find("\"state\": 0, \"points\": []"), std::string::npos) << json_page(drawn);
    const std::string ours = p.layer_png(doc, "ours.png");
    const std::string theirs = p.file("theirs.png");
    ASSERT_EQ(run_command("convert -size 600x400 xc:white -fill none -stroke black -strokewidth 1 -draw '" + draw + "' '" +
                          theirs + "'"),
              0);
    std::istringstream ink(p.oracle("ink '" + ours + "' '" + theirs + "' 1"));
    double a = 0, b = 0;
    ink >> a >> b;
    EXPECT_GE(a, 0.97);
    EXPECT_GE(b, 0.97);

    // The same polygon, then Ctrl+Z: the layer is white again, exactly.
    paint_probe q;
    const std::string again = q.new_document("again.mox");
    std::string u = q.open_tool(draw_group, 8) + thinnest_pen();
    for (int i = 0; i < 4; ++i) {
        const probe_point at = q.screen(corners[i].x, corners[i].y);
        u += i < 3 ? probe_click(at) : "dblclick " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    }
    u += probe_ctrl_key("Z") + probe_save(q.file("saved.json")) + "quit\n";
    ASSERT_TRUE(q.run(u, again));
    EXPECT_EQ(q.oracle("bbox '" + q.layer_png(again, "undone.png") + "' 255"), "none");
}

// The bezier editor: anchors clicked at (400, 300) and, with a double click that ends the curve,
// at (430, 360) give the points (400, 300), (410, 320), (420, 340), (430, 360); anchor 1 chosen,
// its mirrored handle at (440, 380) dragged to (450, 360) moves point 2 to the reflection
// (410, 360) and point 1 halfway from the first anchor to it, (405, 330). A double click away
// from the anchors strokes the curve.
TEST(draw_probe_pages, the_bezier_editor_follows_a_mirrored_handle_drag) {
    paint_probe p;
    const std::string doc = p.new_document("bezier.mox");
    std::string s = p.open_tool(draw_group, 7);
    s += probe_click(400, 300) + "dblclick 430 360\nwait 50\ndump " + p.file("ended.json") + "\n";
    s += probe_click(430, 360) + "wait 50\ndump " + p.file("chosen.json") + "\n";
    s += "move 440 380\ndown 440 380\nmove 445 370\nmove 450 360\nwait 50\ndump " + p.file("dragging.json") + "\nup 450 360\n";
    s += "wait 50\ndump " + p.file("dragged.json") + "\n";
    s += "dblclick 600 250\nwait 100\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    struct expect_case {
        const char* dump;
        int mode, current;
        std::vector<std::pair<int, int>> points;
    } cases[] = {
        {"ended.json", 2, -1, {{400, 300}, {410, 320}, {420, 340}, {430, 360}}},
        {"chosen.json", 3, 1, {{400, 300}, {410, 320}, {420, 340}, {430, 360}}},
        {"dragging.json", 4, 1, {{400, 300}, {405, 330}, {410, 360}, {430, 360}}},
        {"dragged.json", 2, 1, {{400, 300}, {405, 330}, {410, 360}, {430, 360}}},
    };
    for (const expect_case& c : cases) {
        SCOPED_TRACE(c.dump);
        const std::string page = json_page(read_file(p.file(c.dump)));
        EXPECT_NE(page.find("\"page\": \"bezier\""), std::string::npos) << page;
        EXPECT_EQ(json_number(page, "mode"), c.mode) << page;
        EXPECT_EQ(json_number(page, "current"), c.current) << page;
        const std::vector<probe_point> got = json_points(page);
        ASSERT_EQ(got.size(), c.points.size()) << page;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.points[i].first) << i;
            EXPECT_EQ(got[i].y, c.points[i].second) << i;
        }
    }
    EXPECT_EQ(json_number(json_page(read_file(p.file("saved.json"))), "mode"), 0);
    // The stroked curve lies between its end points.
    const probe_point a = {400 - p.screen(0, 0).x, 300 - p.screen(0, 0).y};
    const std::string box = p.oracle("bbox '" + p.layer_png(doc, "curve.png") + "' 200");
    int l = 0, t = 0, r = 0, b = 0;
    std::istringstream(box) >> l >> t >> r >> b;
    EXPECT_NEAR(l, a.x, 6) << box;
    EXPECT_NEAR(t, a.y, 6) << box;
    EXPECT_NEAR(r, a.x + 31, 6) << box;
    EXPECT_NEAR(b, a.y + 61, 6) << box;
}

// The recognised-stroke page: a wobbly freehand circle is taken back and replaced by a clean
// circle: every pixel of ink lies within a pixel and a half of one circle, which has ink all the
// way round.
TEST(draw_probe_pages, a_freehand_circle_is_replaced_by_the_fitted_circle) {
    paint_probe p;
    const std::string doc = p.new_document("circle.mox");
    const probe_point c = p.screen(300, 200);
    std::string s = p.open_tool(draw_group, 9);
    const double pi = 3.14159265358979;
    for (int i = 0; i <= 72; ++i) {
        const double a = 2 * pi * i / 72, wobble = 3 * std::sin(7 * a);
        const int x = c.x + int(std::lround((90 + wobble) * std::cos(a))), y = c.y + int(std::lround((90 + wobble) * std::sin(a)));
        s += (i == 0 ? "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown " : i == 72 ? "up " : "move ") +
             std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    s += "wait 100\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    std::istringstream ring(p.oracle("ring '" + p.layer_png(doc, "circle.png") + "'"));
    double cx = 0, cy = 0, r = 0, worst = 99, share = 0;
    ring >> cx >> cy >> r >> worst >> share;
    EXPECT_NEAR(cx, 300, 3);
    EXPECT_NEAR(cy, 200, 3);
    EXPECT_NEAR(r, 90, 3);
    EXPECT_LE(worst, 1.5);
    EXPECT_GE(share, 0.98);
}

} // namespace
