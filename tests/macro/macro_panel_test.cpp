// The macro panel in the running program, driven by moxprobe on the headless backend: a macro
// recorded as the tool pages record (two strokes with different pens, a fill and an
// adjustment) is loaded through the panel and played one record a tick; the played layer is
// the recorded layer byte for byte and the bytes moxtool macro play makes (100 runs alike, in
// four tests of their own); played on a larger picture the strokes land centred; a key or a
// press stops playback, which is one undo step; the buttons follow the panel's state. In the
// real window under Xvfb strokes drawn with the mouse are recorded through the panel's buttons
// and played back as drawn.
#include "macro_records/macro_recorder.h"
#include "paint/effects/fill.h"
#include "paint/effects/wand.h"
#include "paint/pen/pen_engine.h"
#include "shell/startup/parameter_store.h"
#include "tests/macro/macro_fixture.h"
#include "tests/support/text_match.h"

namespace {

using namespace macro_test;

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// The panel sits at its open anchor: 144 from the right edge, 415 above the bottom.
constexpr int screen_w = 1024, screen_h = 768;
constexpr int panel_x = screen_w - 144, panel_y = screen_h - 415;
struct spot {
    int x, y;
};
// The centres of the seven buttons (load 32 x 24, the others 32 x 30).
constexpr spot button_centre[7] = {{panel_x + 31, panel_y + 19},  {panel_x + 76, panel_y + 179},
                                   {panel_x + 41, panel_y + 179}, {panel_x + 113, panel_y + 179},
                                   {panel_x + 41, panel_y + 140}, {panel_x + 76, panel_y + 140},
                                   {panel_x + 113, panel_y + 140}};
enum { load_button, save_button, home_button, end_button, play_button, record_button, stop_button };

// Presses a button; the pointer then rests on the panel, away from the canvas. Presses on one
// place come 600 ms apart so that none becomes a double click.
std::string click(int button) {
    const spot s = button_centre[button];
    const std::string at = std::to_string(s.x) + " " + std::to_string(s.y);
    return "move " + at + "\ndown " + at + "\nup " + at + "\nwait 600\n";
}

int field(const std::string& json, const std::string& object, const std::string& name) {
    text_match m;
    const std::string re("\"" + object + "\": \\{[^}]*\"" + name + "\": (-?\\d+)");
    return text_search(json, m, re) ? std::stoi(m[1]) : -100;
}

std::string buttons_of(const std::string& json) {
    text_match m;
    return text_search(json, m, "\"buttons\": \\[([^\\]]*)\\]") ? std::string(m[1]) : "";
}

int differing(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &out);
    return int(std::strtol(out.c_str(), nullptr, 10));
}

// The document's part of a frame: the document sits at the view's scroll offset at zoom 1.
std::string crop_document(const temp_folder& t, const std::string& shot, const std::string& dump, int w, int h,
                          const std::string& out) {
    const std::string json = read_file(t.file(dump));
    const int x = field(json, "view", "scroll_x"), y = field(json, "view", "scroll_y");
    EXPECT_EQ(field(json, "view", "zoom"), 1);
    run_command("convert '" + t.file(shot) + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                std::to_string(x) + "+" + std::to_string(y) + " +repage PNG24:'" + t.file(out) + "'");
    return t.file(out);
}

int run_probe(const temp_folder& t, const std::string& script, std::string* out) {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(screen_w) + "x" +
                           std::to_string(screen_h) + " '" + t.file("script.txt") + "'",
                       out);
}

// Records the demonstration macro as the pages do, on a white 400 x 300 document: two strokes
// (a soft round pen and a shaded textured pen), a gradient fill and a hue shift. Writes
// demo.mxm and recorded.png (the layer after everything), strokes.mxm and strokes.png (the two
// strokes alone), in.png (the white start) and big.png (a white 480 x 360 picture).
void record_demo(const temp_folder& t) {
    stock_resources resources;
    const app_parameters saved = g_params;
    macro_doc m(400, 300);
    ASSERT_TRUE(m.ready());
    ASSERT_EQ(m.doc.export_document(t.file("in.png").c_str(), false), 1);
    m.record();
    mox_pen_engine engine;
    std::vector<stroke_point> first, second;
    for (int i = 0; i < 30; i++) first.push_back({50 + 10 * i, 50 + 6 * i, 0.3f + 0.02f * i});
    for (int i = 0; i < 30; i++) second.push_back({60 + 10 * i, 250 - 5 * i, 0.8f});
    g_params.opacity = 1.0f;
    g_params.fore_colour.colour = 0x00C00000;
    paint_and_record(m, engine, 9, 6.0f, first);
    g_params.fore_colour.colour = 0x00006080;
    paint_and_record(m, engine, 2, 20.0f, second);
    ASSERT_EQ(m.store->count, 62);
    ASSERT_EQ(m.store->save(t.file("strokes.mxm").c_str()), 1);
    ASSERT_EQ(m.doc.export_document(t.file("strokes.png").c_str(), false), 1);

    layer_bitmap* layer = m.doc.current_layer_bitmap();
    g_params.fore_colour.colour = 0x00F0C020;
    g_params.back_colour.colour = 0x00FFF0F0;
    RECT dirty;
    ASSERT_EQ(fill_apply(layer, FILL_FLOOD_GRADIENT, 380, 20, -300, 200, g_params.fore_colour.colour,
                         g_params.back_colour.colour, 1.0f, 1.0f, nullptr, nullptr, 10, &dirty),
              1);
    macro_record_fill(m.store.get(), FILL_FLOOD_GRADIENT, 380, 20, -300, 200, 10, 1.0f, -1);
    ASSERT_EQ(hsv_shift_apply(nullptr, layer, 60, 20, 0), 1);
    macro_record_adjust(m.store.get(), 1, 60, 20, 0);
    ASSERT_EQ(m.store->count, 64);
    ASSERT_EQ(m.store->save(t.file("demo.mxm").c_str()), 1);
    ASSERT_EQ(m.doc.export_document(t.file("recorded.png").c_str(), false), 1);
    g_params = saved;
    ASSERT_EQ(run_command("convert -size 480x360 xc:white PNG24:'" + t.file("big.png") + "'"), 0);
}

TEST(MacroPanel, ARecordedMacroPlaysBackToTheRecordedLayerAsMoxtoolPlaysIt) {
    temp_folder t;
    record_demo(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string p = t.path() + "/";
    // On the white picture of the recorded size, then (answering No to saving the first result)
    // the strokes alone on a larger white picture.
    std::string script = "drop " + p + "in.png\nwait 200\nanswer-file " + p + "demo.mxm\n" + click(load_button) +
                         "dump " + p + "loaded.json\n" + click(play_button) + "wait 1000\n" + "shot " + p +
                         "played.png\ndump " + p + "played.json\n" + "answer-dialog 7\ndrop " + p +
                         "big.png\nwait 200\nanswer-file " + p + "strokes.mxm\n" + click(load_button) +
                         click(play_button) + "wait 1000\nshot " + p + "big_played.png\ndump " + p +
                         "big_played.json\nquit\n";
    std::string out;
    ASSERT_EQ(run_probe(t, script, &out), 0) << out;

    const std::string loaded = read_file(t.file("loaded.json"));
    EXPECT_EQ(field(loaded, "macro", "count"), 64);
    EXPECT_EQ(field(loaded, "macro", "position"), 0);
    const std::string played = read_file(t.file("played.json"));
    EXPECT_EQ(field(played, "macro", "state"), 0);
    EXPECT_EQ(field(played, "macro", "position"), 63);
    EXPECT_EQ(field(played, "document_state", "undo_steps"), 1);
    EXPECT_EQ(field(played, "document_state", "modified"), 1);
    const std::string panel = crop_document(t, "played.png", "played.json", 400, 300, "panel.png");
    EXPECT_EQ(differing(panel, t.file("recorded.png")), 0);

    // moxtool plays the same file onto the same picture to the same layer (a hundred runs alike:
    // MacroDeterminism below).
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' macro play '" + p + "demo.mxm' '" + p + "in.png' '" + p +
                              "tool1.png'",
                          &out),
              0)
        << out;
    EXPECT_EQ(differing(t.file("tool1.png"), panel), 0);

    // On 480 x 360 the strokes land 40 pixels further right and 30 further down; elsewhere stays
    // white.
    const std::string big = crop_document(t, "big_played.png", "big_played.json", 480, 360, "big_panel.png");
    ASSERT_EQ(run_command("convert -size 480x360 xc:white '" + t.file("strokes.png") +
                          "' -geometry +40+30 -composite PNG24:'" + t.file("big_expected.png") + "'"),
              0);
    EXPECT_EQ(differing(big, t.file("big_expected.png")), 0);
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' macro play '" + p + "strokes.mxm' '" + p + "big.png' '" + p +
                          "big_tool.png'"),
              0);
    EXPECT_EQ(differing(big, t.file("big_tool.png")), 0);
}

// moxtool plays the demonstration macro onto the same picture to the same bytes every time: a
// hundred runs in four parts of twenty-five (tests of their own, which sharding spreads), each
// run's file byte for byte the part's first, which is the recorded layer pixel for pixel.
class MacroDeterminism : public ::testing::TestWithParam<int> {};

TEST_P(MacroDeterminism, MoxtoolPlaysTheSameMacroToTheSameBytes) {
    temp_folder t;
    record_demo(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string p = t.path() + "/";
    std::string out;
    ASSERT_EQ(run_command("for i in $(seq 25); do '" + bin("moxtool") + "' macro play '" + p + "demo.mxm' '" + p +
                              "in.png' '" + p + "tool'$i'.png' || exit 1; done",
                          &out),
              0)
        << out;
    std::vector<std::string> files;
    for (int i = 1; i <= 25; ++i) files.push_back(p + "tool" + std::to_string(i) + ".png");
    EXPECT_EQ(distinct_contents(files), 1u);
    EXPECT_EQ(differing(t.file("tool1.png"), t.file("recorded.png")), 0);
}

INSTANTIATE_TEST_SUITE_P(AHundredRuns, MacroDeterminism, ::testing::Range(1, 5));

TEST(MacroPanel, AKeyOrAPressStopsPlaybackWhichIsOneUndoStep) {
    temp_folder t;
    record_demo(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string p = t.path() + "/";
    std::string script = "drop " + p + "in.png\nwait 200\nanswer-file " + p + "demo.mxm\n" + click(load_button);
    // Play, and stop with a key after about twenty records.
    const spot play = button_centre[play_button];
    const std::string at = std::to_string(play.x) + " " + std::to_string(play.y);
    script += "move " + at + "\ndown " + at + "\nup " + at + "\nwait 205\nkey SPACE\nkeyup SPACE\nwait 50\n";
    script += "dump " + p + "stopped.json\nshot " + p + "stopped.png\n";
    // Undo takes back everything played.
    script += "key CONTROL\nkey Z\nkeyup Z\nkeyup CONTROL\nwait 600\ndump " + p + "undone.json\nshot " + p +
              "undone.png\n";
    // Play again, and stop with a press on the picture.
    script += "move " + at + "\ndown " + at + "\nup " + at + "\nwait 105\ndump " + p +
              "again.json\ndown 500 400\nup 500 400\nwait 50\ndump " + p + "pressed.json\nquit\n";
    std::string out;
    ASSERT_EQ(run_probe(t, script, &out), 0) << out;

    const std::string stopped = read_file(t.file("stopped.json"));
    EXPECT_EQ(field(stopped, "macro", "state"), 0);
    EXPECT_EQ(text_search(stopped, "\"tool_mode\": 0"), true);
    const int reached = field(stopped, "macro", "position");
    EXPECT_GT(reached, 10);
    EXPECT_LT(reached, 40);
    EXPECT_EQ(field(stopped, "document_state", "modified"), 1);
    EXPECT_EQ(field(stopped, "document_state", "undo_steps"), 1);
    const std::string part = crop_document(t, "stopped.png", "stopped.json", 400, 300, "part.png");
    EXPECT_GT(differing(part, t.file("in.png")), 100);
    EXPECT_GT(differing(part, t.file("recorded.png")), 1000);

    const std::string undone = read_file(t.file("undone.json"));
    EXPECT_EQ(field(undone, "document_state", "undo_steps"), 0);
    EXPECT_EQ(differing(crop_document(t, "undone.png", "undone.json", 400, 300, "back.png"), t.file("in.png")), 0);

    // Playing again resumes at the interrupted stroke's first record.
    const std::string again = read_file(t.file("again.json"));
    EXPECT_EQ(field(again, "macro", "state"), 1);
    EXPECT_LT(field(again, "macro", "position"), reached);
    const std::string pressed = read_file(t.file("pressed.json"));
    EXPECT_EQ(field(pressed, "macro", "state"), 0);
    EXPECT_EQ(field(pressed, "document_state", "undo_steps"), 1);
}

TEST(MacroPanel, TheButtonsFollowThePanelsState) {
    temp_folder t;
    record_demo(t);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string p = t.path() + "/";
    std::string script = "wait 200\nmove 600 700\ndump " + p + "empty.json\n";
    script += "answer-file " + p + "demo.mxm\n" + click(load_button) + "move 600 700\nwait 300\ndump " + p +
              "loaded.json\n";
    script += click(record_button) + "move 600 700\nwait 300\ndump " + p + "recording.json\n";
    script += click(stop_button) + "answer-file " + p + "demo.mxm\n" + click(load_button) + click(end_button) +
              "move 600 700\nwait 300\ndump " + p + "end.json\n";
    // Record right after the end discards the last record.
    script += click(record_button) + click(stop_button) + "move 600 700\nwait 300\ndump " + p + "cut.json\n";
    // Saving through the panel writes the macro that the python reader reads.
    script += "answer-file " + p + "saved.mxm\n" + click(save_button) + "dump " + p + "saved.json\nquit\n";
    std::string out;
    ASSERT_EQ(run_probe(t, script, &out), 0) << out;

    // Normal 0, selected 4, disabled 5: load, save, home, end, play, record, stop.
    EXPECT_EQ(buttons_of(read_file(t.file("empty.json"))), "0, 5, 5, 5, 5, 0, 5");
    const std::string loaded = read_file(t.file("loaded.json"));
    EXPECT_EQ(buttons_of(loaded), "0, 0, 5, 0, 0, 0, 5");
    const std::string recording = read_file(t.file("recording.json"));
    EXPECT_EQ(buttons_of(recording), "5, 5, 5, 5, 5, 4, 0");
    EXPECT_EQ(field(recording, "macro", "recording"), 1);
    // Recording from position 0 discards every record.
    EXPECT_EQ(field(recording, "macro", "count"), 0);
    const std::string end = read_file(t.file("end.json"));
    EXPECT_EQ(field(end, "macro", "position"), 63);
    EXPECT_EQ(buttons_of(end), "0, 0, 0, 5, 0, 0, 5");
    const std::string cut = read_file(t.file("cut.json"));
    EXPECT_EQ(field(cut, "macro", "count"), 63);
    EXPECT_EQ(field(cut, "macro", "recording"), 0);
    EXPECT_EQ(field(read_file(t.file("saved.json")), "macro", "count"), 63);
    std::string reader;
    ASSERT_EQ(run_command("python3 " + reader_script() + " lines " + p + "saved.mxm", &reader), 0) << reader;
    EXPECT_NE(reader.find("magic=1065 count=63"), std::string::npos) << reader.substr(0, 200);
}

} // namespace

namespace {

// Under Xvfb with the GTK backend: a click on the real window's record button starts recording
// (the state row says so, as the headless frame does after the same click); three strokes drawn
// with the mouse are recorded, and a click on stop ends the recording. Undone, the strokes are
// gone; home and play draw them again exactly where and as the mouse drew them. The
// screenshots stay in the test's folder (recording.png, stopped.png; the document's part:
// drawn.png, undone.png, played.png).
TEST(MacroPanelWindow, StrokesRecordedByMouseInARealWindowPlayBackAsDrawn) {
    temp_folder t;
    constexpr int w = 1920, h = 1080;
    const std::string doc = t.file("white.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 400 300 '" + doc + "'"), 0);
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    const int px = w - 144, py = h - 415;
    const std::string record = at(px + 76, py + 140), stop = at(px + 113, py + 140);
    const std::string home = at(px + 41, py + 179), play = at(px + 41, py + 140);
    const std::string rows = "[100x36+" + std::to_string(px + 23) + "+" + std::to_string(py + 38) + "]";
    // The 400 x 300 document is centred on the screen, at (760, 390).
    // Three strokes across the document, each a press, moves and a release.
    std::string strokes;
    for (int k = 0; k < 3; ++k) {
        strokes += "xdotool mousemove " + at(800, 430 + 90 * k) + " mousedown 1\n";
        for (int i = 1; i <= 8; ++i)
            strokes += "sleep 0.05; xdotool mousemove " + at(800 + 35 * i, 430 + 90 * k + ((i % 2) ? 25 : -5)) + "\n";
        strokes += "sleep 0.1; xdotool mouseup 1\nsleep 0.7\n";
    }
    // The script's differ compares the panel's rows of two screenshots (with a little fuzz);
    // canvas takes the document's part of the screen alone and same compares two of those
    // exactly, so that waiting on the document reads small pictures only.
    const std::string white = t.file("white.png");
    write_file(
        t.file("x.sh"),
        "set -u\n"
        "M='" +
            bin("moxmain") +
            "'\n"
            "LOG='" +
            t.file("data/mox/TEMP/developer.log") +
            "'\n"
            "rows='" +
            rows +
            "'\n"
            "differ() { [ \"$(compare -metric AE -fuzz 2% \"$1$rows\" \"$2$rows\" null: 2>&1)\" -gt 20 ] 2>/dev/null; }\n"
            "same() { [ \"$(compare -metric AE \"$1\" \"$2\" null: 2>&1)\" = 0 ]; }\n"
            "shoot() { import -window root \"$1\"; }\n"
            "canvas() { import -window root -crop 400x300+760+390 +repage \"$1\"; }\n"
            "MOX_DEVELOPER_LOG=1 \"$M\" '" +
            doc +
            "' & first=$!\n"
            "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
            "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null | head -1); "
            "[ -n \"$win\" ] && break; sleep 0.1; done\n"
            "convert -size 400x300 xc:white '" +
            white +
            "'\n"
            "for i in $(seq 300); do canvas '" +
            t.file("start.png") + "'; same '" + white + "' '" + t.file("start.png") +
            "' && break; sleep 0.3; done\n"
            "sleep 1\nshoot '" +
            t.file("ready.png") +
            "'\n"
            "xdotool mousemove " +
            record +
            " click 1\nxdotool mousemove 960 1000\n"
            "for i in $(seq 100); do sleep 0.3; shoot '" +
            t.file("recording.png") + "'; differ '" + t.file("ready.png") + "' '" + t.file("recording.png") +
            "' && break; done\n"
            "sleep 0.7\n" +
            strokes + "xdotool mousemove " + stop +
            " click 1\nxdotool mousemove 960 1000\nsleep 1.5\n"
            "shoot '" +
            t.file("stopped.png") + "'\ncanvas '" + t.file("drawn.png") +
            "'\n"
            // Undo each stroke, until the document is white again.
            "xdotool windowfocus $win 2>/dev/null\n"
            "for k in 1 2 3; do xdotool key ctrl+z; sleep 0.5; done\n"
            "for i in $(seq 60); do canvas '" +
            t.file("undone.png") + "'; same '" + white + "' '" + t.file("undone.png") +
            "' && break; sleep 0.3; done\n"
            // Back to the first record and play: the macro draws until the document stops changing.
            "xdotool mousemove " +
            home +
            " click 1\nsleep 0.7\n"
            "xdotool mousemove " +
            play +
            " click 1\nxdotool mousemove 960 1000\n"
            "canvas '" +
            t.file("played.png") +
            "'\n"
            "for i in $(seq 100); do sleep 0.5; cp '" +
            t.file("played.png") + "' '" + t.file("previous.png") +
            "'; "
            "canvas '" +
            t.file("played.png") + "'; same '" + t.file("drawn.png") + "' '" + t.file("played.png") +
            "' && break; [ $i -gt 10 ] && same '" + t.file("previous.png") + "' '" + t.file("played.png") +
            "' && break; done\n"
            "\"$M\" -close; echo \"close=$?\"\n"
            "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;

    // The same click on record on the headless backend, for the frame to compare with.
    write_file(t.file("s.txt"), "wait 200\nmove " + record + "\ndown " + record + "\nup " + record +
                                    "\nmove 960 1000\nwait 300\nshot " + t.file("headless.png") + "\nquit\n");
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen 1920x1080 '" + t.file("s.txt") + "'",
                          &out),
              0)
        << out;
    const std::string panel = "[144x200+" + std::to_string(px) + "+" + std::to_string(py) + "]";
    auto differ = [&](const std::string& a, const std::string& b, const std::string& region, const char* fuzz) {
        std::string o;
        run_command("compare -metric AE -fuzz " + std::string(fuzz) + " '" + t.file(a) + "'" + region + " '" +
                        t.file(b) + "'" + region + " null: 2>&1",
                    &o);
        return std::strtol(o.c_str(), nullptr, 10);
    };
    // Recording in the real window looks as it does headless; once stopped the state row is
    // neither the recording one nor the empty panel's (it counts the recorded steps).
    EXPECT_LT(differ("recording.png", "headless.png", panel, "2%"), 144 * 200 / 50);
    EXPECT_GT(differ("recording.png", "stopped.png", rows, "2%"), 20);
    EXPECT_GT(differ("ready.png", "stopped.png", rows, "2%"), 20);
    // The mouse drew three strokes; undone they are gone; played back they are there again,
    // pixel for pixel (the document's part of the screen alone).
    EXPECT_GT(differ("drawn.png", "white.png", "", "0"), 1000);
    EXPECT_EQ(differ("undone.png", "white.png", "", "0"), 0);
    EXPECT_EQ(differ("played.png", "drawn.png", "", "0"), 0);
}

} // namespace
