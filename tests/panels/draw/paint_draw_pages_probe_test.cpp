// The draw tool's pages that take more than a drag, in the running program: a polygon of clicks
// lands where ImageMagick draws the same closed polyline and is one undo step; the bezier editor
// keeps its points as the user shapes them; a freehand circle is replaced by a clean circle.
#include "tests/panels/paint_probe.h"
#include "tests/support/text_match.h"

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
    ASSERT_EQ(run_command("convert -size 600x400 xc:white -fill none -stroke black -strokewidth 1 -draw '" + draw +
                          "' '" + theirs + "'"),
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
    s += "move 440 380\ndown 440 380\nmove 445 370\nmove 450 360\nwait 50\ndump " + p.file("dragging.json") +
         "\nup 450 360\n";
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
    // The stroked curve (one pixel wide, the page's default) is the open curve through those
    // points: ink all along it and nowhere else, not on the chord back to the first anchor.
    std::string curve = "curve 0 0 600 400 bezier";
    for (const probe_point q : {probe_point{400, 300}, {405, 330}, {410, 360}, {430, 360}})
        curve += " " + std::to_string(q.x - p.screen(0, 0).x) + " " + std::to_string(q.y - p.screen(0, 0).y);
    write_file(p.file("curve.txt"), curve + "\n");
    EXPECT_EQ(expect_outlines_followed(
                  p.oracle("follow '" + p.layer_png(doc, "curve.png") + "' 160 2 2 0 '" + p.file("curve.txt") + "'",
                           "outline_oracle.py")),
              1);
}

// The point handles of the bezier and polygon pages are squares of 8 pixels: a press 3 pixels
// from an anchor takes it, one 20 pixels away does not, and a polygon's point shows an 8 x 8
// red square. A curve drawn one pixel wide stays open: an arch has no ink on its chord.
TEST(draw_probe_pages, point_handles_are_eight_pixels_and_a_thin_curve_stays_open) {
    paint_probe p;
    const std::string doc = p.new_document("handles.mox");
    const probe_point a = p.screen(100, 300), b = p.screen(400, 300);
    std::string s = p.open_tool(draw_group, 7) + thinnest_pen();
    s += probe_click(a) + "wait 600\ndblclick " + at(b) + "\nwait 600\n";
    s += probe_click(b.x + 3, b.y - 2) + "wait 600\ndump " + p.file("near.json") + "\n";
    s += probe_click(p.screen(250, 100)) + "wait 600\n";
    s += probe_click(b.x - 20, b.y) + "wait 600\ndump " + p.file("far.json") + "\n";
    // The arch: anchor 1's control point (300, 300) dragged up to (300, 60) brings the other one
    // halfway, to (200, 180); a double click away from the anchors strokes the curve.
    s += probe_click(b) + "wait 600\n" + probe_drag(p.screen(300, 300), p.screen(300, 60)) + "wait 600\n";
    s += "dump " + p.file("arch.json") + "\ndblclick " + at(p.screen(550, 50)) + "\nwait 600\n";
    // A polygon's first point, and its handle on the screen.
    s += probe_click(p.item_button(draw_group, 8)) + "wait 1500\n" + probe_click(p.screen(300, 200)) +
         "move 1200 780\nwait 100\nshot " + p.file("polygon.png") + "\n";
    s += probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string near = json_page(read_file(p.file("near.json"))), far = json_page(read_file(p.file("far.json")));
    EXPECT_EQ(json_number(near, "mode"), 3) << near;
    EXPECT_EQ(json_number(near, "current"), 1) << near;
    EXPECT_EQ(json_number(far, "mode"), 2) << "20 pixels away is no handle: " << far;
    const std::string arch = json_page(read_file(p.file("arch.json")));
    const std::vector<probe_point> points = json_points(arch);
    ASSERT_EQ(points.size(), 4u) << arch;
    EXPECT_EQ(points[1].y, p.screen(0, 180).y) << arch;
    EXPECT_EQ(points[2].y, p.screen(0, 60).y) << arch;

    write_file(p.file("arch.txt"), "arch 0 0 600 400 bezier 100 300 200 180 300 60 400 300\n");
    EXPECT_EQ(expect_outlines_followed(
                  p.oracle("follow '" + p.layer_png(doc, "arch.png") + "' 160 2 2 0 '" + p.file("arch.txt") + "'",
                           "outline_oracle.py")),
              1);
    std::string chord;
    run_command("convert '" + p.file("arch.png") + "' -crop 260x9+120+296 -format '%[fx:minima.intensity]' info:",
                &chord);
    EXPECT_EQ(chord, "1") << "no ink on the chord";

    std::string red;
    const probe_point q = p.screen(300, 200);
    run_command("convert '" + p.file("polygon.png") + "' -crop 60x60+" + std::to_string(q.x - 30) + "+" +
                    std::to_string(q.y - 30) +
                    " -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' "
                    "-format '%[fx:int(mean*w*h+0.5)]' info:",
                &red);
    EXPECT_EQ(red, "64") << "the handle's red square";
}

// With the polygon page open and a selection present, Ctrl with the arrows moves the polygon's
// points, not the selection, and the tool strip's window-size button leaves the layout alone, so
// the polygon lands where it was clicked.
TEST(draw_probe_pages, the_polygon_page_keeps_ctrl_arrows_and_the_layout) {
    paint_probe p;
    const std::string doc = p.new_document("layout.mox");
    const probe_point switch_button{1070, 11};
    std::string s = p.open_tool(draw_group, 8) + probe_ctrl_key("A") + "wait 300\n";
    s += probe_click(p.screen(100, 80)) + "wait 600\n" + probe_click(p.screen(400, 100)) + "wait 600\n";
    s += "dump " + p.file("before.json") + "\n" + probe_click(switch_button) + "wait 1500\ndump " +
         p.file("switched.json") + "\n";
    s += probe_ctrl_key("RIGHT") + "wait 300\ndump " + p.file("moved.json") + "\n";
    s += "dblclick " + at(p.screen(250, 300)) + "\nwait 600\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string before = read_file(p.file("before.json")), switched = read_file(p.file("switched.json")),
                      moved = read_file(p.file("moved.json"));
    auto view = [](const std::string& json) { return json.substr(json.find("\"view\": "), 80); };
    auto selection = [](const std::string& json) { return json.substr(json.find("\"selection_rect\": "), 40); };
    EXPECT_NE(selection(before).find("[0, 0, 600, 400]"), std::string::npos) << selection(before);
    EXPECT_EQ(view(switched), view(before)) << "the window-size button changed the layout";
    EXPECT_EQ(json_points(json_page(switched)).size(), 2u);
    const std::vector<probe_point> shifted = json_points(json_page(moved));
    ASSERT_EQ(shifted.size(), 2u) << json_page(moved);
    EXPECT_EQ(shifted[0].x, p.screen(102, 80).x) << "Ctrl+Right moves the points by the nudge step";
    EXPECT_EQ(shifted[1].x, p.screen(402, 100).x);
    EXPECT_EQ(selection(moved), selection(before)) << "the selection stays";
    EXPECT_EQ(json_number(read_file(p.file("moved.json")), "undo_steps"),
              json_number(read_file(p.file("before.json")), "undo_steps"));
    // The closed outline lands where the points were (moved by the nudge): ink at the middle of
    // its top edge and of its closing edge.
    const std::string layer = p.layer_png(doc, "layout.png");
    EXPECT_EQ(p.oracle("on_ink '" + layer + "' 2 252 90 176 190"), "ok");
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
        const int x = c.x + int(std::lround((90 + wobble) * std::cos(a))),
                  y = c.y + int(std::lround((90 + wobble) * std::sin(a)));
        s += (i == 0    ? "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown "
              : i == 72 ? "up "
                        : "move ") +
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

// The board's opacity roller (the board's body at (0, 537), its track from (145, 250)): a press
// on it at this point sets the painting opacity to 125/255, the roller's step nearest a half.
constexpr probe_point half_opacity{193, 537 + 250};

// A one-pixel curve at about half opacity with sharp joints (four anchors in a zigzag): each
// pixel of it takes one coat, so none is darker than one coat of black at that opacity over
// white, the python model's value (two coats at a joint would be about a quarter of white).
TEST(draw_probe_pages, a_thin_curve_at_half_opacity_paints_each_pixel_once) {
    paint_probe p;
    const std::string doc = p.new_document("coat.mox");
    std::string s = p.open_tool(draw_group, 7) + thinnest_pen() + probe_click(half_opacity) + "wait 300\n";
    const probe_point anchors[] = {p.screen(100, 100), p.screen(220, 300), p.screen(340, 100)};
    for (const probe_point a : anchors) s += probe_click(a);
    const probe_point last = p.screen(460, 300);
    s += "dblclick " + std::to_string(last.x) + " " + std::to_string(last.y) + "\nwait 50\n";
    // A double click away from the anchors strokes the curve.
    const probe_point away = p.screen(550, 30);
    s += "dblclick " + std::to_string(away.x) + " " + std::to_string(away.y) + "\nwait 100\ndump " +
         p.file("drawn.json") + "\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string drawn = read_file(p.file("drawn.json"));
    EXPECT_NE(json_page(drawn).find("\"width\": 1,"), std::string::npos) << json_page(drawn);
    text_match m;
    ASSERT_TRUE(text_search(drawn, m, "\"opacity\": ([0-9.]+)"));
    const std::string opacity = m[1];
    EXPECT_NEAR(std::stod(opacity), 0.5, 0.02);
    EXPECT_EQ(json_number(drawn, "undo_steps"), 1);
    const std::string layer = p.layer_png(doc, "coat.png");
    // The curve is there, and no pixel of it is darker than one coat.
    EXPECT_NE(p.oracle("bbox '" + layer + "' 255"), "none");
    std::istringstream coat(p.oracle("coat '" + layer + "' " + opacity));
    int one_coat = 0, darkest = 0, darker = -1;
    coat >> one_coat >> darkest >> darker;
    EXPECT_EQ(darker, 0) << "one coat " << one_coat << ", darkest " << darkest;
    EXPECT_LT(darkest, 255);
}

} // namespace
