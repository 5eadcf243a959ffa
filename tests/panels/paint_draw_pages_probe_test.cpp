// The draw tool's pages that take more than a drag, in the running program: a polygon of clicks
// lands where ImageMagick draws the same closed polyline and is one undo step; the bezier editor
// keeps its points as the user shapes them; a freehand circle is replaced by a clean circle.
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
