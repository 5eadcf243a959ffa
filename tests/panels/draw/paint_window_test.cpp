// The draw and fill tools in a real window: under Xvfb with the GTK backend, xdotool opens the
// rectangle page from the board, drags a rectangle on the canvas, opens the flood fill page and
// clicks inside the rectangle; Ctrl+S saves the document, whose layer moxtool reads back. The
// screenshot is kept in the test's folder (window.png).
#include "tests/panels/paint_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

TEST(paint_window, a_rectangle_and_a_flood_fill_in_a_real_window) {
    paint_probe p(1920, 1080);
    const std::string doc = p.new_document("window.mox");
    const probe_point from = p.screen(150, 100), to = p.screen(450, 300), inside = p.screen(300, 200);
    std::string drag = "xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1\n";
    for (int i = 1; i <= 6; ++i)
        drag += "xdotool mousemove " + std::to_string(from.x + (to.x - from.x) * i / 6) + " " +
                std::to_string(from.y + (to.y - from.y) * i / 6) + "\nsleep 0.1\n";
    // The rectangle's top edge halfway along shows before the next click.
    drag += "xdotool mouseup 1\nink " + at(p.screen(300, 100)) + "\nsettle\n";
    std::string out;
    const std::string actions = xdo_click(p.scroll_down()) + xdo_click(p.group_button(4)) +
                                xdo_click(p.item_button(4, 1)) + drag + xdo_click(p.scroll_up()) +
                                xdo_click(p.group_button(1)) + xdo_click(p.item_button(1, 1)) + xdo_click(inside) +
                                "ink " + at({inside.x + 80, inside.y + 50}) + "\n";
    ASSERT_TRUE(p.run_window(doc, inside, actions, &out)) << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // The layer: the rectangle from (150, 100) to (450, 300), filled with the foreground colour.
    const std::string layer = p.layer_png(doc, "layer.png");
    std::istringstream box(p.oracle("bbox '" + layer + "' 128"));
    int l = 0, t = 0, r = 0, b = 0;
    box >> l >> t >> r >> b;
    EXPECT_NEAR(l, 150, 2);
    EXPECT_NEAR(t, 100, 2);
    EXPECT_NEAR(r, 451, 2);
    EXPECT_NEAR(b, 301, 2);
    auto hex = [&](const std::string& picture, int x, int y) {
        std::string v;
        run_command("convert '" + picture + "' -alpha off -format '%[hex:p{" + std::to_string(x) + "," +
                        std::to_string(y) + "}]' info:",
                    &v);
        return v;
    };
    EXPECT_EQ(hex(layer, 300, 200), "000000") << "filled inside";
    EXPECT_EQ(hex(layer, 100, 60), "FFFFFF") << "nothing outside";
    // The window shows the same: the filled rectangle on the white page (away from the pointer,
    // which shows the fill cursor).
    EXPECT_EQ(hex(p.file("window.png"), inside.x + 80, inside.y + 50), "000000");
    EXPECT_EQ(hex(p.file("window.png"), from.x - 40, from.y - 30), "FFFFFF");
}

// A thick rectangle and a curve drawn by mouse in a real window: the draw group's rectangle page
// with the size slider at its top (the ']' key, through the window's key table) and a drag; the
// bezier page with two anchors (a click and a double click), the second anchor's control point
// dragged, and a double click that strokes the curve. Saved and read back, the ink runs along
// the closed rectangle and the open curve and nowhere else; the screenshot (window.png) shows
// both.
TEST(paint_window, a_thick_rectangle_and_an_open_curve_drawn_by_mouse) {
    paint_probe p(1920, 1080);
    const std::string doc = p.new_document("thick.mox");
    auto xdo_drag = [&](probe_point from, probe_point to) {
        std::string s = "xdotool mousemove " + at(from) + " mousedown 1\n";
        for (int i = 1; i <= 6; ++i)
            s += "xdotool mousemove " + at({from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6}) +
                 "\nsleep 0.1\n";
        return s + "xdotool mouseup 1\n";
    };
    auto xdo_double = [](probe_point q) {
        return "xdotool mousemove " + at(q) + " click --repeat 2 --delay 60 1\nsleep 0.8\n";
    };
    // The rectangle from (100, 60) to (400, 200); the curve from (120, 330) to (480, 330), its
    // second control point (360, 330) dragged to (330, 230), which brings the first halfway from
    // the first anchor, to (225, 280).
    std::string actions = xdo_click(p.scroll_down()) + xdo_click(p.group_button(4)) + xdo_click(p.item_button(4, 1)) +
                          "xdotool mousemove " + at(p.screen(300, 300)) + "\n";
    actions += "xdotool key --repeat 50 --delay 20 bracketright\nsettle\n" +
               xdo_drag(p.screen(100, 60), p.screen(400, 200)) + "ink " + at(p.screen(250, 60)) + "\nsettle\n" +
               xdo_click(p.item_button(4, 7));
    actions += "xdotool mousemove " + at(p.screen(120, 330)) + " click 1\nsleep 0.8\n" +
               xdo_double(p.screen(480, 330)) + "xdotool mousemove " + at(p.screen(480, 330)) + " click 1\nsleep 0.8\n" +
               xdo_drag(p.screen(360, 330), p.screen(330, 230)) + "sleep 0.8\n" + xdo_double(p.screen(560, 380)) +
               "ink " + at(p.screen(120, 330)) + "\nxdotool mousemove " + at(p.screen(580, 20)) + "\nsettle\n";
    std::string out;
    ASSERT_TRUE(p.run_window(doc, p.screen(300, 300), actions, &out)) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;

    const std::string layer = p.layer_png(doc, "layer.png");
    write_file(p.file("shapes.txt"), "rectangle 0 0 600 240 poly 100 60 400 60 400 200 100 200 100 60\n"
                                     "curve 0 240 600 400 bezier 120 330 225 280 330 230 480 330\n");
    // The default pen at its largest size is 3 wide; its brush grows the dab by e^0.45 at full
    // pressure: the ink stays within half the drawn width and 2 pixels of each outline.
    EXPECT_EQ(expect_outlines_followed(
                  p.oracle("follow '" + layer + "' 160 2 8.3 0 '" + p.file("shapes.txt") + "'", "outline_oracle.py")),
              2);
    // The line is thick: the top edge's ink is at least 4 pixels deep at its middle.
    std::string depth;
    run_command("convert '" + layer + "' -crop 1x30+250+45 -threshold 62% -negate -format '%[fx:int(mean*h+0.5)]' info:",
                &depth);
    EXPECT_GE(std::atoi(depth.c_str()), 4) << depth;
    // The window shows the same: the rectangle's corner and the curve's top, no chord below it.
    auto dark = [&](probe_point q) {
        std::string v;
        run_command("convert '" + p.file("window.png") + "' -crop 5x5+" + std::to_string(q.x - 2) + "+" +
                        std::to_string(q.y - 2) + " -format '%[fx:minima.intensity<0.5]' info:",
                    &v);
        return v == "1";
    };
    EXPECT_TRUE(dark(p.screen(100, 60)));
    EXPECT_TRUE(dark(p.screen(400, 200)));
    EXPECT_TRUE(dark(p.screen(480, 330)));
    EXPECT_FALSE(dark(p.screen(300, 330))) << "the curve is open";
}

// A quick stroke keeps every turn: the zigzag's moves reach the program in one burst (a single
// xdotool command), as a fast pen's samples do, and each turn, top and bottom, is inked in the
// saved layer rather than cut short by merged motions.
TEST(paint_window, a_quick_zigzag_keeps_every_turn) {
    paint_probe p(1920, 1080);
    const std::string doc = p.new_document("zigzag.mox");
    std::vector<probe_point> turns;
    for (int k = 0; k <= 8; ++k) turns.push_back({100 + 40 * k, k % 2 ? 300 : 100});
    std::string moves;
    for (size_t k = 0; k + 1 < turns.size(); ++k)
        for (int i = k ? 1 : 0; i <= 5; ++i) {
            const probe_point s = p.screen(turns[k].x + (turns[k + 1].x - turns[k].x) * i / 5,
                                           turns[k].y + (turns[k + 1].y - turns[k].y) * i / 5);
            moves += " mousemove " + at(s);
            if (k == 0 && i == 0) moves += " mousedown 1";
        }
    std::string out;
    ASSERT_TRUE(p.run_window(doc, p.screen(300, 200),
                             "xdotool" + moves + " mouseup 1\nink " + at(p.screen(turns.back().x, turns.back().y)) +
                                 "\nsettle\n",
                             &out))
        << out;
    const std::string layer = p.layer_png(doc, "layer.png");
    for (const probe_point& turn : turns) {
        std::string dark;
        run_command("convert '" + layer + "' -crop 7x7+" + std::to_string(turn.x - 3) + "+" +
                        std::to_string(turn.y - 3) + " -format '%[fx:minima.intensity<0.5]' info:",
                    &dark);
        EXPECT_EQ(dark, "1") << "no ink at the turn " << turn.x << ", " << turn.y;
    }
}

} // namespace
