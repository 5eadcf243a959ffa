// Thick shapes through the draw pages of the running program (moxprobe): every kind of shape the
// draw tool makes (the drag shapes, the bezier curve, the polygon, and a circle, a square and a
// zigzag recognised from freehand strokes) drawn with each draw pen whose brush tracks the pointer
// slowly, at width 2 and at the pen's largest width, while a macro records; then the macro played
// on a new document. On both layers the ink runs along the whole ideal outline of every shape,
// which outline_oracle.py works out from the shapes' own geometry, and nowhere strays from it.
#include "tests/panels/paint_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// Where things are on the 1280 x 800 screen: the draw group's button on the second page of the
// paint tab's groups (the board's scroll-down button shows it), and its items' buttons (34 x 34)
// at their places in the group's body, whose corner rests at (-2, 236).
constexpr probe_point group_scroll{84, 616}, draw_group_button{143, 721};
constexpr int item_places[10][2] = {{8, 44},   {44, 44}, {8, 80},   {44, 80}, {8, 116},
                                    {44, 116}, {8, 152}, {44, 152}, {8, 188}, {44, 188}};
probe_point item_button(int item) { return {-2 + item_places[item][0] + 17, 236 + item_places[item][1] + 17}; }
// An 800 x 480 document, shown centred at zoom 1 on the 1280 x 800 screen.
constexpr int doc_w = 800, doc_h = 480;
constexpr probe_point origin{(1280 - doc_w) / 2, (800 - doc_h) / 2};
probe_point on_screen(probe_point d) { return {origin.x + d.x, origin.y + d.y}; }
std::string xy(probe_point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// The macro panel's body rests 144 from the right edge and 415 above the bottom; its buttons.
constexpr probe_point macro_panel{1280 - 144, 800 - 415};
constexpr probe_point record_button{macro_panel.x + 76, macro_panel.y + 140};
constexpr probe_point stop_button{macro_panel.x + 113, macro_panel.y + 140};
constexpr probe_point save_button{macro_panel.x + 76, macro_panel.y + 179};
constexpr probe_point load_button{macro_panel.x + 31, macro_panel.y + 19};
constexpr probe_point play_button{macro_panel.x + 41, macro_panel.y + 140};
// The draw pages' pen-type picker (the leaf window's corner at (255, 710), the icon at (49, 26)
// in it) and the chooser it opens: six icons a page, 55 pixels apart from (308, 666), 50 wide.
constexpr probe_point picker_icon{255 + 49 + 25, 710 + 26 + 25};
probe_point chooser_icon(int index) { return {308 + 55 * index + 25, 666 + 25}; }

std::string click(probe_point p) { return probe_click(p) + "wait 600\n"; }

// Runs a script on the document in a world of its own.
bool run_probe(const temp_folder& t, const std::string& script, const std::string& document) {
    write_file(t.file("script.txt"), script);
    temp_folder world;
    std::string out;
    const int status = run_command(private_world(world) + "'" + bin("moxprobe") + "' --screen 1280x800 '" +
                                       t.file("script.txt") + "' '" + document + "'",
                                   &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

std::string layer_png(const temp_folder& t, const std::string& document, const std::string& name) {
    write_file(t.file("export.txt"), "open " + document + "\nexport-layer " + t.file(name) + "\n");
    std::string out;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("export.txt") + "'", &out), 0) << out;
    return t.file(name);
}

std::string oracle(const std::string& arguments) {
    std::string out;
    EXPECT_EQ(run_command("python3 '" + source_dir() + "/tests/panels/outline_oracle.py' " + arguments, &out), 0) << out;
    return out;
}

// A freehand stroke through the points, a move every few pixels.
std::string freehand(const std::vector<probe_point>& path) {
    std::string s = "move " + xy(on_screen(path[0])) + "\ndown " + xy(on_screen(path[0])) + "\n";
    for (size_t k = 1; k < path.size(); ++k) {
        const probe_point a = path[k - 1], b = path[k];
        const int steps = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) / 6));
        for (int i = 1; i <= steps; ++i)
            s += "move " + xy(on_screen({a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps})) + "\n";
    }
    return s + "up " + xy(on_screen(path.back())) + "\nwait 600\n";
}

std::string numbers(const std::vector<probe_point>& points) {
    std::string s;
    for (const probe_point& p : points) s += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    return s;
}

// The twelve shapes, each alone in a 200 x 160 cell of the document (four across, three down):
// the script that draws it (its page already open) and its ideal outline for the oracle.
struct drawn_shape {
    const char* name;
    int item; // the draw page
    std::string script;
    std::string outline;
};

std::vector<drawn_shape> shapes() {
    auto drag = [](probe_point a, probe_point b) { return probe_drag(on_screen(a), on_screen(b), 6) + "wait 600\n"; };
    auto regular = [&](const char* figure, probe_point a, probe_point b) {
        std::istringstream in(oracle(std::string("regular ") + figure + " " + xy(a) + " " + xy(b)));
        std::vector<probe_point> v;
        for (probe_point q; in >> q.x >> q.y;) v.push_back(q);
        return "poly" + numbers(v);
    };
    std::vector<drawn_shape> out;
    out.push_back({"line", 0, drag({30, 30}, {170, 130}), "poly 30 30 170 130"});
    out.push_back({"rectangle", 1, drag({230, 30}, {370, 130}), "poly 230 30 370 30 370 130 230 130 230 30"});
    out.push_back({"ellipse", 2, drag({500, 80}, {565, 125}), "ellipse 500 80 65 45"});
    out.push_back({"triangle", 3, drag({700, 85}, {700, 30}), regular("triangle", {700, 85}, {700, 30})});
    out.push_back({"star", 4, drag({100, 240}, {158, 225}), regular("star", {100, 240}, {158, 225})});
    out.push_back({"hexagon", 5, drag({300, 240}, {356, 255}), regular("hexagon", {300, 240}, {356, 255})});
    out.push_back({"roundrect", 6, drag({500, 240}, {570, 290}), "roundrect 500 240 70 50 12"});
    // Anchors at (630, 190) and (770, 290) make a straight segment with control points at a third
    // and two thirds, (676, 223) and (723, 256); anchor 1 chosen, its control point dragged to
    // (700, 300) brings the first control point halfway from the first anchor, (665, 245).
    const probe_point a0 = on_screen({630, 190}), a1 = on_screen({770, 290});
    out.push_back({"bezier", 7,
                   click(a0) + "dblclick " + xy(a1) + "\nwait 600\n" + click(a1) +
                       probe_drag(on_screen({723, 256}), on_screen({700, 300}), 4) + "wait 600\ndblclick " +
                       xy(on_screen({700, 200})) + "\nwait 600\n",
                   "bezier 630 190 665 245 700 300 770 290"});
    out.push_back({"polygon", 8,
                   click(on_screen({60, 350})) + click(on_screen({170, 360})) + click(on_screen({150, 450})) +
                       "dblclick " + xy(on_screen({70, 440})) + "\nwait 600\n",
                   "poly 60 350 170 360 150 450 70 440 60 350"});
    std::vector<probe_point> circle;
    for (int k = 0; k <= 72; ++k)
        circle.push_back({300 + int(std::lround(55 * std::cos(k * M_PI / 36))),
                          400 + int(std::lround(55 * std::sin(k * M_PI / 36)))});
    out.push_back({"circle", 9, freehand(circle), "ellipse 300 400 55 55"});
    out.push_back({"square", 9, freehand({{430, 350}, {570, 350}, {570, 450}, {430, 450}, {430, 350}}),
                   "poly 430 350 570 350 570 450 430 450 430 350"});
    out.push_back({"zigzag", 9, freehand({{625, 350}, {675, 450}, {725, 350}, {775, 450}}),
                   "poly 625 350 675 450 725 350 775 450"});
    return out;
}

// A draw pen that tracks slowly, its place in the draw pages' pen list, the dab radius its brush
// gives at full pressure for a size of 1 (the exponent of its radius curve there), and the
// slider's steps from the middle that give width 2 and its largest width.
struct pen_case {
    int key, list_index;
    double full_pressure_growth;
    int width;
    int steps; // '[' when negative, ']' when positive
};

// The widest a pen draws a line of a width: the pen's size is below width + 1, and its dab radius
// grows with pressure as its brush file says. Half the drawn line's width plus 2 pixels.
double tolerance(const pen_case& c) { return (c.width + 1) * std::exp(c.full_pressure_growth) + 2; }

class draw_outline_probe : public ::testing::TestWithParam<pen_case> {};

TEST_P(draw_outline_probe, every_shape_and_its_macro_replay_follow_the_whole_outline) {
    const pen_case& c = GetParam();
    const std::vector<drawn_shape> all = shapes();
    temp_folder t;
    const std::string doc = t.file("drawn.mox"), played = t.file("played.mox");
    for (const std::string& d : {doc, played})
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new " + std::to_string(doc_w) + " " +
                              std::to_string(doc_h) + " '" + d + "'"),
                  0);

    // Recording: the draw group's line page, the pen from the chooser and the width from the
    // slider's keys, then every shape on its page; the macro saved, then the document.
    std::string s = "wait 1000\n" + click(record_button) + click(group_scroll) + "wait 900\n" +
                    click(draw_group_button) + "wait 900\n" + click(item_button(0)) + "wait 900\n";
    if (c.list_index) s += click(picker_icon) + click(chooser_icon(c.list_index));
    for (int i = 0; i < std::abs(c.steps); ++i) s += probe_key(c.steps < 0 ? "219" : "221");
    int open_item = 0;
    for (const drawn_shape& shape : all) {
        if (shape.item != open_item) s += click(item_button(shape.item)) + "wait 900\n";
        open_item = shape.item;
        s += shape.script;
        // The line width the page drew with (the pen's size is taken up at each drawing).
        if (&shape == &all.front()) s += "dump " + t.file("pen.json") + "\n";
    }
    s += "dump " + t.file("last.json") + "\n" + click(stop_button) + "answer-file " + t.file("shapes.mxm") + "\n" +
         click(save_button) + probe_save(t.file("saved.json")) + "quit\n";
    ASSERT_TRUE(run_probe(t, s, doc));
    const std::string pen = read_file(t.file("pen.json"));
    ASSERT_NE(pen.find("\"scroll_x\": " + std::to_string(origin.x) + ", \"scroll_y\": " + std::to_string(origin.y)),
              std::string::npos);
    ASSERT_NE(json_page(pen).find("\"page\": \"shape\", \"shape\": 0, \"pen\": " + std::to_string(c.key) + ","),
              std::string::npos)
        << json_page(pen);
    ASSERT_NE(json_page(pen).find("\"width\": " + std::to_string(c.width) + ","), std::string::npos) << json_page(pen);
    ASSERT_NE(json_page(read_file(t.file("last.json"))).find("\"page\": \"recognised\""), std::string::npos);
    EXPECT_EQ(json_number(read_file(t.file("saved.json")), "modified"), 0);

    // Played on a new document of the same size.
    ASSERT_TRUE(run_probe(t,
                          "wait 1000\nanswer-file " + t.file("shapes.mxm") + "\n" + click(load_button) +
                              click(play_button) + "move 1200 780\nwait 3000\n" + probe_save(t.file("replayed.json")) +
                              "quit\n",
                          played));
    EXPECT_NE(read_file(t.file("replayed.json")).find("\"macro\": {\"state\": 0,"), std::string::npos)
        << "the macro ran to its end";

    std::string boxes;
    for (size_t k = 0; k < all.size(); ++k) {
        const int left = 200 * int(k % 4), top = 160 * int(k / 4);
        boxes += std::string(all[k].name) + " " + std::to_string(left) + " " + std::to_string(top) + " " +
                 std::to_string(left + 200) + " " + std::to_string(top + 160) + " " + all[k].outline + "\n";
    }
    write_file(t.file("shapes.txt"), boxes);
    char limits[64];
    std::snprintf(limits, sizeof limits, " 160 2 %.2f 0 ", tolerance(c));
    for (const std::string& layer : {layer_png(t, doc, "drawn.png"), layer_png(t, played, "played.png")}) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(expect_outlines_followed(oracle("follow '" + layer + "'" + limits + "'" + t.file("shapes.txt") + "'")),
                  int(all.size()));
    }
}

// The default draw pen (44, the classic kabura brush), the ink brush (61) and the fine brush (53):
// sizes 0.8..3, 1.5..4 and 2..8, each at width 2 and at its largest.
const pen_case pen_cases[] = {
    {44, 0, 0.45, 2, 10}, {44, 0, 0.45, 3, 50}, {61, 4, 0.6, 2, -10},
    {61, 4, 0.6, 4, 50},  {53, 5, 0.2, 2, -45}, {53, 5, 0.2, 8, 50},
};

INSTANTIATE_TEST_SUITE_P(pens, draw_outline_probe, ::testing::ValuesIn(pen_cases),
                         [](const ::testing::TestParamInfo<pen_case>& i) {
                             return "pen" + std::to_string(i.param.key) + "_width" + std::to_string(i.param.width);
                         });

} // namespace
