// A macro recorded in the running program, driven by moxprobe on the headless backend: the
// record button, two strokes with different pens from tablet samples, a fade fill dragged on the
// fill page and the invert of the adjustment tab, the stop button, the macro saved through the
// save button and the document through Ctrl+S. Loaded on a new document of the same size and played through the
// panel, it gives the recorded layer byte for byte, as moxtool macro play does (100 runs alike);
// on a larger document every action lands shifted by half the difference in size. The file is
// read back by the independent python reader. Recording again after a stop keeps what was
// recorded before, and an adjustment panel that changed nothing records nothing. Character
// stamps replay where they were stamped, through the panel and through moxtool alike.
#include "tests/macro/mxm_reader.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using macro_test::read_with_python;

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// A 1280 x 800 screen. The macro panel's body rests 144 from the right edge and 415 above the
// bottom; the pen group's body has its corner at (-2, 236) with the fill group's at the same
// place; the pen and fill group buttons rest on the board's arc. A 400 x 300 document is shown at
// (440, 250) at zoom 1.
constexpr int screen_w = 1280, screen_h = 800;
constexpr int panel_x = screen_w - 144, panel_y = screen_h - 415;
constexpr int group_x = -2, group_y = 236;
constexpr int pen_group_button_x = 143, pen_group_button_y = 721;
constexpr int fill_group_button_x = 111, fill_group_button_y = 681;
constexpr int doc_x = 440, doc_y = 250;
// The adjustment tab's button on the board, and its invert item (the adjust group's items are two
// columns 36 pixels apart from (6, 280)).
constexpr int adjust_tab_x = 67, adjust_tab_y = 718;
constexpr int invert_x = 6 + 36 + 17, invert_y = 280 + 3 * 36 + 17;
constexpr int rest_x = 1200, rest_y = 780;
// The stamp group is on the second page of the paint tab's groups (the board's scroll-down
// button shows it); its first item opens the stock cat.
constexpr int group_scroll_x = 84, group_scroll_y = 616;
constexpr int stamp_group_button_x = 71, stamp_group_button_y = 653;
constexpr int stamp_item_x = 24 + 17, stamp_item_y = 280 + 17;

struct spot {
    int x, y;
};
// The centres of the panel's seven buttons.
constexpr spot button_centre[7] = {{panel_x + 31, panel_y + 19},  {panel_x + 76, panel_y + 179},
                                   {panel_x + 41, panel_y + 179}, {panel_x + 113, panel_y + 179},
                                   {panel_x + 41, panel_y + 140}, {panel_x + 76, panel_y + 140},
                                   {panel_x + 113, panel_y + 140}};
enum { load_button, save_button, home_button, end_button, play_button, record_button, stop_button };
// The places of a group's item buttons (34 x 34) in its body.
constexpr int item_places[13][2] = {{8, 44},   {44, 44}, {8, 80},   {44, 80}, {8, 116}, {44, 116}, {8, 152},
                                    {44, 152}, {8, 188}, {44, 224}, {8, 224}, {8, 260}, {44, 188}};

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
// Presses 600 ms apart, so that none becomes a double click.
std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 600\n";
}
std::string click_button(int button) { return click(button_centre[button].x, button_centre[button].y); }
std::string click_item(int item) {
    return click(group_x + item_places[item][0] + 17, group_y + item_places[item][1] + 17);
}

// Pen samples 12 ms apart along a wave with the pressure rising and falling, then the pen lifted.
std::string pen_wave(int x0, int x1, int y, int amplitude) {
    std::string s;
    const int n = 30;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        char line[96];
        std::snprintf(line, sizeof line, "pen %d %d %.3f\nwait 12\n", x0 + int((x1 - x0) * t),
                      y + int(amplitude * std::sin(t * 6.283)), 0.2 + 0.8 * std::sin(t * 3.1416));
        s += line;
    }
    return s + "pen " + at(x1, y) + " 0\nwait 12\n";
}

// A drag with the mouse in ten steps.
std::string drag(int x0, int y0, int x1, int y1) {
    std::string s = "move " + at(x0, y0) + "\ndown " + at(x0, y0) + "\n";
    for (int i = 1; i <= 10; ++i) s += "move " + at(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10) + "\nwait 12\n";
    return s + "up " + at(x1, y1) + "\nwait 600\n";
}

std::string ctrl(const char* key) {
    return std::string("key CONTROL\nkey ") + key + "\nkeyup " + key + "\nkeyup CONTROL\nwait 300\n";
}

int field(const std::string& json, const std::string& object, const std::string& name) {
    text_match m;
    const std::string re("\"" + object + "\": \\{[^}]*\"" + name + "\": (-?\\d+)");
    return text_search(json, m, re) ? std::stoi(m[1]) : -100;
}

int run_probe(const temp_folder& world, const std::string& script_path, const std::string& script,
              const std::string& document, std::string* out) {
    write_file(script_path, script);
    return run_command(private_world(world) + "'" + bin("moxprobe") + "' --screen " + std::to_string(screen_w) + "x" +
                           std::to_string(screen_h) + " '" + script_path + "' '" + document + "'",
                       out);
}

// The first layer of a document as a PNG (RGBA), through moxtool.
std::string layer_of(const temp_folder& t, const std::string& document, const std::string& name) {
    const std::string folder = t.file(name + "_layers");
    std::string out;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox layers '" + document + "' '" + folder + "'", &out), 0) << out;
    return folder + "/layer_00.png";
}

// The pixels of a picture (or a part of it, "WxH+X+Y") as RGBA bytes.
std::string pixels(const std::string& picture, const std::string& crop = "") {
    std::string out;
    EXPECT_EQ(run_command("convert '" + picture + "'" + (crop.empty() ? "" : "[" + crop + "]") +
                              " -depth 8 rgba:- | md5sum",
                          &out),
              0)
        << out;
    return out;
}

int differing(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &out);
    return int(std::strtol(out.c_str(), nullptr, 10));
}

// The recording, made once for each program run of the tests below: two strokes with the pens
// of two pages, a fade fill dragged across the picture, the invert of the adjustment tab, the
// stop button; the macro saved (demo.mxm), then the document (recorded.mox).
class macro_probe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new temp_folder;
        const std::string p = folder_->path() + "/";
        for (const char* name : {"recorded", "fresh", "played"})
            if (run_command("'" + bin("moxtool") + "' mox new 400 300 '" + p + name + ".mox'") != 0) return;
        if (run_command("'" + bin("moxtool") + "' mox new 480 360 '" + p + "big.mox'") != 0) return;
        std::string script = "wait 1000\n" + click_button(record_button) + "dump " + p + "recording.json\n";
        // The pens' group is open from the start (a click on its button would hide its list).
        script += click_item(2) + "dump " + p + "first.json\n";
        script += pen_wave(doc_x + 40, doc_x + 360, doc_y + 90, 40);
        script += click(fill_group_button_x, fill_group_button_y) + click_item(6) + "dump " + p + "fill.json\n";
        script += drag(doc_x + 60, doc_y + 40, doc_x + 330, doc_y + 260);
        script += click(pen_group_button_x, pen_group_button_y) + click_item(6) + "dump " + p + "second.json\n";
        script += pen_wave(doc_x + 40, doc_x + 360, doc_y + 200, -50);
        script += click(adjust_tab_x, adjust_tab_y) + "wait 1000\n" + click(invert_x, invert_y);
        script += click_button(stop_button) + "answer-file " + p + "demo.mxm\n" + click_button(save_button);
        script += "move " + at(rest_x, rest_y) + "\n" + ctrl("S") + "dump " + p + "recorded.json\nquit\n";
        temp_folder world;
        recorded_ = run_probe(world, p + "record.txt", script, p + "recorded.mox", &output_) == 0;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(recorded_) << output_; }

    static const temp_folder& t() { return *folder_; }
    static std::string path() { return folder_->path() + "/"; }

private:
    static temp_folder* folder_;
    static bool recorded_;
    static std::string output_;
};

temp_folder* macro_probe::folder_ = nullptr;
bool macro_probe::recorded_ = false;
std::string macro_probe::output_;

TEST_F(macro_probe, a_macro_recorded_in_the_program_plays_back_to_the_recorded_layer) {
    const std::string p = path();
    std::string out;
    EXPECT_EQ(field(read_file(p + "recording.json"), "macro", "recording"), 1);
    const std::string first = read_file(p + "first.json"), second = read_file(p + "second.json");
    text_match pen_of_first, pen_of_second;
    ASSERT_TRUE(text_search(first, pen_of_first, "\"pen\": (\\d+)")) << first;
    ASSERT_TRUE(text_search(second, pen_of_second, "\"pen\": (\\d+)")) << second;
    EXPECT_NE(pen_of_first[1], pen_of_second[1]);
    const std::string recorded = read_file(p + "recorded.json");
    EXPECT_EQ(field(recorded, "macro", "recording"), 0);
    EXPECT_EQ(field(recorded, "document_state", "modified"), 0);

    // The file as the independent reader sees it: a pen stroke, the fill, the other pen's
    // stroke, the invert, every record made on 400 x 300.
    const auto rows = read_with_python(p + "demo.mxm");
    ASSERT_GT(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("magic"), "1065");
    EXPECT_EQ(std::stoul(rows[0].at("count")), rows.size() - 1);
    std::string kinds;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(r.at("width"), "400");
        EXPECT_EQ(r.at("height"), "300");
        const std::string step = r.at("kind") + (r.at("kind") == "1" ? "/" + r.at("pen") : "");
        if (kinds.empty() || kinds.substr(kinds.rfind(' ') + 1) != step) kinds += " " + step;
        if (r.at("kind") == "4") {
            EXPECT_EQ(r.at("sub"), "6"); // the fade fill
            EXPECT_EQ(r.at("x"), "60");
            EXPECT_EQ(r.at("y"), "40");
            EXPECT_EQ(r.at("dx"), "270");
            EXPECT_EQ(r.at("dy"), "220");
        }
        if (r.at("kind") == "10") {
            EXPECT_EQ(r.at("sub"), "8"); // the invert
        }
    }
    EXPECT_EQ(kinds, " 1/" + std::string(pen_of_first[1]) + " 4 1/" + std::string(pen_of_second[1]) + " 10");

    // Played through the panel on a new document of the same size, then on a larger one.
    auto play_script = [&](const std::string& name) {
        return "wait 1000\nanswer-file " + p + "demo.mxm\n" + click_button(load_button) + click_button(play_button) +
               "move " + at(rest_x, rest_y) + "\nwait 3000\n" + ctrl("S") + "dump " + p + name + ".json\nquit\n";
    };
    for (const char* name : {"played", "big"}) {
        SCOPED_TRACE(name);
        temp_folder world;
        ASSERT_EQ(run_probe(world, p + name + ".txt", play_script(name), p + name + ".mox", &out), 0) << out;
        const std::string json = read_file(p + name + ".json");
        EXPECT_EQ(field(json, "macro", "state"), 0);
        EXPECT_EQ(field(json, "macro", "position"), int(rows.size()) - 2);
        EXPECT_EQ(field(json, "document_state", "undo_steps"), 1);
    }
    const std::string recorded_layer = layer_of(t(), p + "recorded.mox", "recorded");
    const std::string played_layer = layer_of(t(), p + "played.mox", "played");
    EXPECT_NE(pixels(recorded_layer), pixels(layer_of(t(), p + "fresh.mox", "fresh")));
    EXPECT_EQ(pixels(played_layer), pixels(recorded_layer));
    // 40 and 30 pixels further right and down: the strokes and the fill's start (its drag vector
    // as it was) shifted alike, so the middle of the larger layer is the recorded layer. The
    // fill's gradient is worked out from the layer's own coordinates and may round a level
    // apart; a stroke a pixel off would differ by far more.
    const std::string big_layer = layer_of(t(), p + "big.mox", "big");
    ASSERT_EQ(run_command("convert '" + big_layer + "[400x300+40+30]' -depth 8 rgba:'" + p + "big.rgba' && convert '" +
                          recorded_layer + "' -depth 8 rgba:'" + p + "recorded.rgba'"),
              0);
    ASSERT_EQ(run_command("python3 -c 'import sys; a = open(sys.argv[1], \"rb\").read(); b = open(sys.argv[2], "
                          "\"rb\").read(); sys.exit(0 if len(a) == len(b) == 400 * 300 * 4 and max(abs(x - y) for x, "
                          "y in zip(a, b)) <= 1 else 1)' '" +
                              p + "big.rgba' '" + p + "recorded.rgba'",
                          &out),
              0)
        << out;

    // moxtool plays the same file onto the same new document to the same layer (a hundred runs
    // alike: every_run_alike below).
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' macro play '" + p + "demo.mxm' '" + p + "fresh.mox' '" + p +
                              "tool1.png'",
                          &out),
              0)
        << out;
    EXPECT_EQ(differing(p + "tool1.png", played_layer), 0);
}

// The actions of a script recorded from the record button on, stopped, the macro saved as MACRO
// through the save button and the document with Ctrl+S, in a world of its own.
void record_in_program(const std::string& p, const std::string& actions, const std::string& macro,
                       const std::string& document) {
    const std::string script = "wait 1000\n" + click_button(record_button) + actions + click_button(stop_button) +
                               "answer-file " + p + macro + "\n" + click_button(save_button) + "move " +
                               at(rest_x, rest_y) + "\n" + ctrl("S") + "quit\n";
    temp_folder world;
    std::string out;
    ASSERT_EQ(run_probe(world, p + "record.txt", script, p + document, &out), 0) << out;
}

// The macro loaded into the panel, played on the document and the document saved, in a world of
// its own.
void play_in_program(const std::string& p, const std::string& macro, const std::string& document) {
    const std::string script = "wait 1000\nanswer-file " + p + macro + "\n" + click_button(load_button) +
                               click_button(play_button) + "move " + at(rest_x, rest_y) + "\nwait 1000\n" + ctrl("S") +
                               "quit\n";
    temp_folder world;
    std::string out;
    ASSERT_EQ(run_probe(world, p + "play.txt", script, p + document, &out), 0) << out;
}

// The records as the python reader reads them, "kind/sub" and the words asked for, in order.
std::string steps_of(const std::string& macro, const std::vector<std::string>& words = {}) {
    std::string steps;
    for (const auto& row : read_with_python(macro)) {
        if (!row.count("kind")) continue;
        steps += " " + row.at("kind") + "/" + row.at("sub");
        for (const std::string& w : words) steps += " " + w + " " + row.at(w);
    }
    return steps;
}

std::string moxtool_play(const std::string& macro, const std::string& in, const std::string& out) {
    std::string output;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' macro play '" + macro + "' '" + in + "' '" + out + "'", &output), 0)
        << output;
    return out;
}

// Invert and grey, stop; record again: invert, and the colour-range panel opened and closed
// with OK without a move. Every action of both recordings is kept, the range panel (which
// changed nothing) records nothing, and the macro replays through the panel and through
// moxtool to the recorded layer, whose block of exactly black pixels (the range's key) the
// range left black.
TEST(macro_probe_again, recording_again_keeps_every_action_and_a_range_ok_without_a_move_records_nothing) {
    temp_folder t;
    const std::string p = t.path() + "/", picture = p + "original.png";
    ASSERT_EQ(run_command("convert -size 300x200 xc: -sparse-color bilinear "
                          "'0,0 #D23C28 299,0 #F0D250 0,199 #2846B4 299,199 #3CC878' -fill black "
                          "-draw 'rectangle 40,40 59,59' PNG24:'" +
                          picture + "'"),
              0);
    for (const char* name : {"recorded", "played"})
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox import '" + picture + "' '" + p + name + ".mox'"), 0);
    // The adjust group's grey and colour-range items, and the OK button of a leaf (its body's
    // corner at (255, 710), OK at (380, 30) of it).
    const int grey_x = invert_x, grey_y = invert_y - 36, range_x = invert_x - 36, range_y = grey_y;
    const int ok_x = 255 + 380 + 22, ok_y = 710 + 30 + 13;
    std::string actions = click(adjust_tab_x, adjust_tab_y) + "wait 1000\n" + click(invert_x, invert_y) +
                          click(grey_x, grey_y) + click_button(stop_button) + click_button(record_button);
    actions += click(invert_x, invert_y) + click(range_x, range_y) + "wait 1000\n" + click(ok_x, ok_y);
    record_in_program(p, actions, "again.mxm", "recorded.mox");
    EXPECT_EQ(steps_of(p + "again.mxm"), " 10/8 10/6 10/8");

    play_in_program(p, "again.mxm", "played.mox");
    const std::string recorded_layer = layer_of(t, p + "recorded.mox", "recorded");
    EXPECT_GT(differing(recorded_layer, picture), 50000);
    EXPECT_EQ(differing(layer_of(t, p + "played.mox", "played"), recorded_layer), 0);
    EXPECT_EQ(differing(moxtool_play(p + "again.mxm", picture, p + "tool.png"), recorded_layer), 0);
}

// Two clicks of the stamp tool (the stock cat's first two actions, each played before it lands)
// recorded through the panel: played through the panel on a new document they land where they
// were stamped, and moxtool macro play stamps them alike.
TEST(macro_probe_again, stamps_play_back_through_moxtool_as_through_the_panel) {
    temp_folder t;
    const std::string p = t.path() + "/";
    for (const char* name : {"recorded", "played", "fresh"})
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 400 300 '" + p + name + ".mox'"), 0);
    std::string actions = click(group_scroll_x, group_scroll_y) + "wait 1500\n" +
                          click(stamp_group_button_x, stamp_group_button_y) + "wait 1500\n" +
                          click(stamp_item_x, stamp_item_y) + "wait 1500\n";
    actions += click(doc_x + 120, doc_y + 100) + "wait 3000\n" + click(doc_x + 280, doc_y + 200) + "wait 3000\n";
    record_in_program(p, actions, "stamps.mxm", "recorded.mox");
    EXPECT_EQ(steps_of(p + "stamps.mxm", {"x", "y"}), " 7/0 x 120 y 100 7/0 x 280 y 200");

    play_in_program(p, "stamps.mxm", "played.mox");
    const std::string recorded_layer = layer_of(t, p + "recorded.mox", "recorded");
    const std::string panel_layer = layer_of(t, p + "played.mox", "played");
    EXPECT_GT(differing(panel_layer, layer_of(t, p + "fresh.mox", "fresh")), 5000);
    // The player blends a frame through its coverage runs, the stamp tool through the mask made
    // of them: an edge may differ by a level.
    std::string out;
    ASSERT_EQ(run_command("convert '" + panel_layer + "' '" + recorded_layer +
                              "' -compose difference -composite -format '%[fx:round(maxima*255)]' info:",
                          &out),
              0);
    EXPECT_LE(std::atoi(out.c_str()), 1) << out;
    EXPECT_EQ(differing(moxtool_play(p + "stamps.mxm", p + "fresh.mox", p + "tool.png"), panel_layer), 0);
}

// moxtool plays the recorded file onto the same new document to the same bytes every time: a
// hundred runs in four parts of twenty-five (tests of their own, which sharding spreads), each
// run's file byte for byte the part's first, which is the recorded layer pixel for pixel.
class macro_probe_runs : public macro_probe, public ::testing::WithParamInterface<int> {};

TEST_P(macro_probe_runs, every_run_alike) {
    const std::string p = path(), runs = p + "runs" + std::to_string(GetParam()) + "/";
    std::string out;
    ASSERT_EQ(run_command("mkdir -p '" + runs + "' && for i in $(seq 25); do '" + bin("moxtool") + "' macro play '" +
                              p + "demo.mxm' '" + p + "fresh.mox' '" + runs + "tool'$i'.png' || exit 1; done",
                          &out),
              0)
        << out;
    std::vector<std::string> files;
    for (int i = 1; i <= 25; ++i) files.push_back(runs + "tool" + std::to_string(i) + ".png");
    EXPECT_EQ(distinct_contents(files), 1u);
    EXPECT_EQ(differing(runs + "tool1.png", layer_of(t(), p + "recorded.mox", "recorded")), 0);
}

INSTANTIATE_TEST_SUITE_P(a_hundred_runs, macro_probe_runs, ::testing::Range(1, 5));

} // namespace
