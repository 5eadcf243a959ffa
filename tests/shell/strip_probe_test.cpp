// The tool strip in the running program, driven by moxprobe on the headless backend: the view
// tools (translate, the rotate dial, scale and reset), the colour picker, two-finger gestures,
// the floating paste, the undo buttons and the recent tools, checked against the program's own
// state dump, ImageMagick and moxtool.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// Runs the script with moxprobe on a 1280 x 800 screen (the arguments after it are the
// program's command line).
void probe(const temp_folder& t, const std::string& script, const std::string& arguments = "") {
    write_file(t.file("script.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + " '" + bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") +
                              "' " + arguments,
                          &out),
              0)
        << out;
}

std::string dump(const temp_folder& t, int step) {
    return "dump " + t.file("d" + std::to_string(step) + ".json") + "\n";
}

// A python expression over the dump of a step (its JSON as d); a tuple prints space-separated.
std::string value(const temp_folder& t, int step, std::string expression) {
    for (char& c : expression)
        if (c == '\'') c = '"';
    if (!file_exists(t.file("value.py")))
        write_file(t.file("value.py"), "import json,sys\nd=json.load(open(sys.argv[1]))\nr=eval(sys.argv[2])\n"
                                       "print(' '.join(map(str, r)) if isinstance(r, tuple) else r)\n");
    std::string out;
    run_command("python3 '" + t.file("value.py") + "' '" + t.file("d" + std::to_string(step) + ".json") + "' '" +
                    expression + "'",
                &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
// A click, and a pause so that the next one is no double click.
std::string click(int x, int y) {
    const std::string p = at(x, y);
    return "move " + p + "\ndown " + p + "\nup " + p + "\nwait 600\n";
}

// The strip's body starts at x 170 on this screen; the view buttons are 26 x 24 at (280, 3)
// + 30 i in it.
constexpr int strip_x = 170;
int view_button_x(int i) { return strip_x + 280 + 30 * i + 13; }
constexpr int view_button_y = 15;

void make_document(const temp_folder& t, const std::string& picture, const std::string& doc, const std::string& extra) {
    write_file(t.file("make.txt"), "new 800 600\nimport " + picture + "\n" + extra + "save " + doc + "\n");
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("make.txt") + "'", &out), 0) << out;
}

// A picture with structure everywhere, so that any shift shows.
void make_picture(const std::string& path) {
    std::string out;
    ASSERT_EQ(
        run_command("convert -size 800x600 gradient:'#ff2000-#0030ff' -fill '#20c040' -draw 'rectangle 100,80 300,260' "
                    "-fill '#f0e010' -draw 'circle 520,330 600,400' PNG24:'" +
                        path + "'",
                    &out),
        0)
        << out;
}

TEST(strip_probe, the_view_buttons_sit_on_the_strip) {
    temp_folder t;
    probe(t, "wait 2000\n" + dump(t, 0) + "quit\n");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value(t, 0, "d['strip']['view_buttons'][" + std::to_string(i) + "]['x']"),
                  std::to_string(view_button_x(i) - 13));
        EXPECT_EQ(value(t, 0, "d['strip']['view_buttons'][" + std::to_string(i) + "]['y']"), "3");
    }
    EXPECT_EQ(value(t, 0, "d['strip']['view_tool']"), "-1");
    EXPECT_EQ(value(t, 0, "d['tool_mode']"), "0");
}

// Translate: the document point under the pointer at the press stays under it while it drags;
// the button twice, Escape, or another view button end or switch the tool.
TEST(strip_probe, a_translate_drag_keeps_the_document_point_under_the_pointer) {
    temp_folder t;
    std::string s = "wait 2000\nmove 640 400\nwheel 640 400 120\nwheel 640 400 120\nwait 100\n";
    s += click(view_button_x(0), view_button_y) + dump(t, 0);
    s += "move 600 380\ndown 600 380\n" + dump(t, 1);
    s += "move 650 400\nmove 700 440\nwait 50\n" + dump(t, 2);
    s += "move 560 300\nwait 50\n" + dump(t, 3) + "up 560 300\n";
    s += click(view_button_x(0), view_button_y) + dump(t, 4);
    s += click(view_button_x(0), view_button_y) + click(view_button_x(1), view_button_y) + dump(t, 5);
    s += "key ESCAPE\n" + dump(t, 6) + "quit\n";
    probe(t, s);
    EXPECT_EQ(value(t, 0, "d['tool_mode'], d['strip']['view_tool'], d['strip']['view_buttons'][0]['state']"), "2 0 4");
    EXPECT_EQ(value(t, 0, "d['view']['zoom']"), "3");
    const std::string grabbed = value(t, 1, "d['strip']['pointer_doc']");
    EXPECT_EQ(value(t, 2, "d['strip']['pointer_doc']"), grabbed);
    EXPECT_EQ(value(t, 3, "d['strip']['pointer_doc']"), grabbed);
    // The view really moved: 100 x 60 screen pixels right and down at zoom 3.
    EXPECT_EQ(value(t, 2, "abs(d['view']['scroll_x'] - " + value(t, 1, "d['view']['scroll_x']") + ")"), "33");
    EXPECT_NE(value(t, 3, "d['view']['scroll_y']"), value(t, 2, "d['view']['scroll_y']"));
    EXPECT_EQ(value(t, 4, "d['tool_mode'], d['strip']['view_tool'], d['strip']['view_buttons'][0]['state'] != 4"),
              "0 -1 True");
    EXPECT_EQ(value(t, 5, "d['tool_mode'], d['strip']['view_tool']"), "2 1");
    EXPECT_EQ(value(t, 6, "d['tool_mode'], d['strip']['view_tool']"), "0 -1");
}

// The rotate dial: the keys turn the view by 15 degrees (Home 0, End 345), the slider and the
// number follow; a press on the slider's track sets its angle, a press beside it closes the tool.
TEST(strip_probe, the_rotate_dial_follows_the_keys_and_the_slider) {
    temp_folder t;
    std::string s = "wait 2000\n" + click(view_button_x(1), view_button_y) + dump(t, 0);
    struct row {
        const char* key;
        int rotation, angle;
    };
    const std::vector<row> keys = {{"HOME", 0, 0},   {"END", 345, -15}, {"RIGHT", 0, 0}, {"RIGHT", 15, 15},
                                   {"DOWN", 30, 30}, {"PRIOR", 15, 15}, {"LEFT", 0, 0},  {"UP", 345, -15},
                                   {"NEXT", 0, 0},   {"END", 345, -15}, {"HOME", 0, 0}};
    int step = 1;
    for (const row& r : keys) s += std::string("key ") + r.key + "\nkeyup " + r.key + "\n" + dump(t, step++);
    s += "quit\n";
    probe(t, s);
    EXPECT_EQ(
        value(t, 0,
              "d['tool_mode'], d['strip']['view_tool'], d['strip']['dial']['position'], d['strip']['dial']['angle']"),
        "2 1 12 0");
    step = 1;
    for (const row& r : keys) {
        SCOPED_TRACE(step);
        EXPECT_EQ(value(t, step, "d['view']['rotation'], d['strip']['dial']['angle']"),
                  std::to_string(r.rotation) + " " + std::to_string(r.angle));
        ++step;
    }
    // The slider's ends and middle, then a press beside the slider.
    const int left = std::stoi(value(t, 0, "d['strip']['dial']['track'][0]"));
    const int right = std::stoi(value(t, 0, "d['strip']['dial']['track'][2]"));
    const int y = (std::stoi(value(t, 0, "d['strip']['dial']['track'][1]")) +
                   std::stoi(value(t, 0, "d['strip']['dial']['track'][3]"))) /
                  2;
    s = "wait 2000\n" + click(view_button_x(1), view_button_y);
    // The thumb is 12 wide: its travel's middle is half the track less the thumb from the left.
    s += click(left + 1, y) + dump(t, 20) + click(right - 2, y) + dump(t, 21) +
         click(left + (right - left - 12) / 2, y) + dump(t, 22);
    s += click(strip_x + 300 + 4, 30 + 34) + "wait 100\n" + dump(t, 23) + "quit\n";
    probe(t, s);
    EXPECT_EQ(value(t, 20, "d['view']['rotation'], d['strip']['dial']['angle']"), "180 -180");
    EXPECT_EQ(value(t, 21, "d['view']['rotation'], d['strip']['dial']['angle']"), "180 180");
    EXPECT_EQ(value(t, 22, "d['view']['rotation'], d['strip']['dial']['angle']"), "0 0");
    EXPECT_EQ(value(t, 23, "d['tool_mode'], d['strip']['view_tool']"), "0 -1");
}

// The dial's angle is written on the dial's own picture: turning from 0 to -180 changes the
// screen's top band (the dial hangs at (300, 30) in the strip's body) only inside that
// picture, and its number at the right end changes with it.
TEST(strip_probe, the_dial_writes_its_angle_on_its_own_picture) {
    temp_folder t;
    std::string s = "wait 2000\n" + click(view_button_x(1), view_button_y) + "move 640 790\nwait 1000\nshot " +
                    t.file("zero.png") + "\n";
    for (int i = 0; i < 12; ++i) s += "key LEFT\nkeyup LEFT\n";
    s += "wait 1000\nshot " + t.file("half.png") + "\n" + dump(t, 0) + "quit\n";
    probe(t, s);
    ASSERT_EQ(value(t, 0, "d['strip']['dial']['angle']"), "-180");
    std::string size, box;
    ASSERT_EQ(run_command("identify -format '%w %h' '" + build_dir() + "/share/mox/RES/desktop/canvas/rback.jpg'",
                          &size),
              0);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &width, &height), 2) << size;
    // Where the two frames differ in the band above the document: its bounding box.
    ASSERT_EQ(run_command("convert '" + t.file("zero.png") + "' '" + t.file("half.png") +
                              "' -compose difference -composite -crop 1280x90+0+0 +repage -threshold 0 -format '%@' info:",
                          &box),
              0);
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << box;
    const int dial_x = strip_x + 300, dial_y = 30;
    EXPECT_GE(x, dial_x) << box;
    EXPECT_GE(y, dial_y) << box;
    EXPECT_LE(x + w, dial_x + width) << box << ": the number is written outside the dial";
    EXPECT_LE(y + h, dial_y + height) << box;
    EXPECT_GT(x + w, dial_x + 160) << box << ": the number did not change";
}

// Scale: a click zooms in about the point, Ctrl+click out (from 1 to -2); reset fits the
// document on its release and leaves the scale tool open.
TEST(strip_probe, scale_clicks_step_the_zoom_and_reset_fits) {
    temp_folder t;
    std::string s = "wait 2000\n" + dump(t, 0) + click(view_button_x(2), view_button_y) + dump(t, 1);
    s += click(640, 400) + dump(t, 2) + click(640, 400) + dump(t, 3);
    s += "key CONTROL\n" + click(640, 400) + dump(t, 4) + click(640, 400) + dump(t, 5) + click(640, 400) + dump(t, 6) +
         "keyup CONTROL\n";
    s += click(view_button_x(3), view_button_y) + dump(t, 7) + "quit\n";
    probe(t, s);
    const std::string fitted = value(t, 0, "d['view']['zoom']");
    EXPECT_EQ(fitted, "1");
    EXPECT_EQ(value(t, 1, "d['tool_mode'], d['strip']['view_tool'], d['cursor']['current']"), "2 2 1");
    EXPECT_EQ(value(t, 2, "d['view']['zoom']"), "2");
    EXPECT_EQ(value(t, 3, "d['view']['zoom']"), "3");
    EXPECT_EQ(value(t, 4, "d['view']['zoom']"), "2");
    EXPECT_EQ(value(t, 5, "d['view']['zoom']"), "1");
    EXPECT_EQ(value(t, 6, "d['view']['zoom']"), "-2");
    EXPECT_EQ(value(t, 7, "d['view']['zoom'], d['view']['scroll_x'], d['view']['scroll_y']"),
              value(t, 0, "d['view']['zoom'], d['view']['scroll_x'], d['view']['scroll_y']"));
    EXPECT_EQ(value(t, 7, "d['tool_mode'], d['strip']['view_tool'], d['strip']['view_buttons'][3]['state']"), "2 2 0");
}

// The colour picker (Alt held over a pen page) takes the colour of the visible picture: where
// the current layer is transparent, the colour of the layer below.
TEST(strip_probe, the_colour_picker_reads_the_composite) {
    temp_folder t;
    const std::string picture = t.file("picture.png"), doc = t.file("two.mox");
    make_picture(picture);
    make_document(t, picture, doc, "layer add\n");
    std::string s = "wait 2000\nmove 640 400\n" + dump(t, 0) + "key MENU\n" + dump(t, 1);
    s += "move 700 450\ndown 700 450\nup 700 450\n" + dump(t, 2) + "keyup MENU\nmove 702 452\n" + dump(t, 3) + "quit\n";
    probe(t, s, "'" + doc + "'");
    EXPECT_EQ(value(t, 0, "d['document_state']['layers'], d['document_state']['current_layer']"), "2 1");
    EXPECT_EQ(value(t, 1, "d['tool_mode'], d['strip']['colour_picker']"), "4 1");
    std::string expected;
    ASSERT_EQ(run_command("convert '" + picture + "' -format '%[hex:p{460,350}]' info:", &expected), 0) << expected;
    // The dump shows the colour as its COLORREF: blue, green, red.
    ASSERT_EQ(expected.size(), 6u) << expected;
    EXPECT_EQ(value(t, 2, "d['fore_colour']"), expected.substr(4, 2) + expected.substr(2, 2) + expected.substr(0, 2));
    EXPECT_EQ(value(t, 3, "d['tool_mode'], d['strip']['colour_picker']"), "0 0");
}

// Two fingers on the document: moved together they pan the view, spread they zoom about where
// they began, turned they rotate it.
TEST(strip_probe, two_fingers_pan_pinch_and_turn_the_view) {
    temp_folder t;
    // Zoomed in, so that the view has room to scroll.
    std::string s = "wait 2000\nmove 640 400\nwheel 640 400 120\nwheel 640 400 120\nwait 50\n" + dump(t, 0);
    // Each script line moves one finger: the steps are small enough that the other measures
    // stay within their dead zones until the meant gesture has begun.
    s += "touch 1 600 400 down\ntouch 2 680 400 down\n";
    for (int i = 1; i <= 6; ++i)
        s += "touch 1 " + at(600, 400 + 6 * i) + " move\ntouch 2 " + at(680, 400 + 6 * i) + " move\n";
    s += "touch 1 600 436 up\ntouch 2 680 436 up\nwait 50\n" + dump(t, 1);
    s += "touch 1 600 400 down\ntouch 2 680 400 down\n";
    for (int i = 1; i <= 4; ++i)
        s += "touch 1 " + at(600 - 40 * i, 400) + " move\ntouch 2 " + at(680 + 40 * i, 400) + " move\n";
    s += "touch 1 440 400 up\ntouch 2 840 400 up\nwait 50\n" + dump(t, 2);
    s += "touch 1 600 400 down\ntouch 2 680 400 down\n";
    for (int i = 1; i <= 4; ++i)
        s += "touch 1 " + at(600, 400 - 5 * i) + " move\ntouch 2 " + at(680, 400 + 5 * i) + " move\n";
    s += "touch 1 600 380 up\ntouch 2 680 420 up\nwait 50\n" + dump(t, 3) + "quit\n";
    probe(t, s);
    const std::string zoom0 = value(t, 0, "d['view']['zoom']");
    EXPECT_NE(value(t, 1, "d['view']['scroll_x'], d['view']['scroll_y']"),
              value(t, 0, "d['view']['scroll_x'], d['view']['scroll_y']"));
    EXPECT_EQ(value(t, 1, "d['view']['zoom'], d['view']['rotation']"), zoom0 + " 0");
    EXPECT_GT(std::stoi(value(t, 2, "d['view']['zoom']")), std::stoi(zoom0));
    EXPECT_NE(value(t, 3, "d['view']['rotation']"), "0");
    EXPECT_EQ(value(t, 3, "d['tool_mode']"), "0");
}

// The floating paste: the whole picture copied, pasted, dragged by (30, 10) with the middle
// button and committed is ImageMagick's composite of the picture over itself at that offset,
// and the layer count is as before; cancelled, the picture is unchanged.
TEST(strip_probe, a_paste_dragged_and_committed_is_the_composite_at_the_offset) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        temp_folder t;
        const std::string picture = t.file("picture.png"), doc = t.file("one.mox");
        make_picture(picture);
        make_document(t, picture, doc, "");
        std::string s = "wait 2000\nmove 640 400\n";
        s += "key CONTROL\nkey A\nkeyup A\nkey C\nkeyup C\nkey V\nkeyup V\nkeyup CONTROL\nwait 50\n" + dump(t, 0);
        s += "move 640 400\ndown 640 400\nmove 655 405\nmove 670 410\nwait 50\n" + dump(t, 1) +
             "up 670 410\nwait 50\n" + dump(t, 2);
        s += std::string(commit ? "key RETURN\nkeyup RETURN\n" : "key ESCAPE\nkeyup ESCAPE\n") + "wait 50\n" +
             dump(t, 3);
        s += "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 50\n" + dump(t, 4) + "quit\n";
        probe(t, s, "'" + doc + "'");
        EXPECT_EQ(value(t, 0, "d['tool_mode'], d['document_state']['layers'], d['strip']['paste']['running']"), "3 2 1");
        // The move button sits in the middle of the pasted region's frame.
        EXPECT_EQ(value(t, 0, "d['strip']['paste']['frame']"), "[240, 100, 1040, 700]");
        EXPECT_EQ(value(t, 0,
                        "d['strip']['paste']['buttons'][0]['x'] + d['strip']['paste']['buttons'][0]['width'] // 2"),
                  "640");
        EXPECT_EQ(value(t, 1, "d['strip']['paste']['buttons'][0]['state']"), "1");
        EXPECT_EQ(value(t, 2, "d['strip']['paste']['frame']"), "[270, 110, 1070, 710]");
        EXPECT_EQ(value(t, 3, "d['tool_mode'], d['document_state']['layers']"), "0 1");
        EXPECT_EQ(value(t, 4, "d['document_state']['modified']"), "0");
        write_file(t.file("export.txt"), "open " + doc + "\nexport-layer " + t.file("layer.png") + "\n");
        std::string out;
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("export.txt") + "'", &out), 0) << out;
        const std::string expected = t.file("expected.png");
        if (commit)
            ASSERT_EQ(run_command("convert '" + picture + "' '" + picture + "' -geometry +30+10 -composite '" +
                                      expected + "'",
                                  &out),
                      0)
                << out;
        else
            ASSERT_EQ(run_command("cp '" + picture + "' '" + expected + "'", &out), 0);
        run_command("compare -metric AE '" + t.file("layer.png") + "' '" + expected + "' null: 2>&1", &out);
        EXPECT_EQ(out, "0");
    }
}

// At twenty layers a paste works through a twenty-first working layer, and a commit leaves
// twenty. Closing the program during such a paste, with its changes saved on the way, writes the
// twenty layers of the document, the paste merged into the layer below as a commit would leave
// it, and never the working layer as a layer of its own.
TEST(strip_probe, a_paste_at_twenty_layers) {
    temp_folder t;
    const std::string picture = t.file("picture.png"), doc = t.file("twenty.mox");
    make_picture(picture);
    std::string layers = "layer 0\n";
    for (int i = 1; i < 20; ++i) layers = "layer add\n" + layers;
    make_document(t, picture, doc, layers);
    const std::string copy = "key CONTROL\nkey A\nkeyup A\nkey C\nkeyup C\nkeyup CONTROL\nwait 50\n";
    const std::string paste = "key CONTROL\nkey V\nkeyup V\nkeyup CONTROL\nwait 50\n";
    std::string s = "wait 2000\nmove 640 400\n" + dump(t, 0) + copy + paste + dump(t, 1);
    s += "key RETURN\nkeyup RETURN\nwait 50\n" + dump(t, 2) + "quit\n";
    probe(t, s, "'" + doc + "'");
    EXPECT_EQ(value(t, 0, "d['document_state']['layers'], d['document_state']['current_layer']"), "20 0");
    EXPECT_EQ(value(t, 1, "d['tool_mode'], d['document_state']['layers'], d['document_state']['current_layer']"),
              "3 21 1");
    EXPECT_EQ(value(t, 2, "d['tool_mode'], d['document_state']['layers'], d['document_state']['current_layer']"),
              "0 20 0");
    // Copy the bottom layer's picture, fill that layer with black (Alt+Del), paste the picture
    // over it and close: quit? yes; save the changes first? yes. The pasted picture differs
    // from the black layer below, so the saved layer shows whether the paste was merged.
    make_document(t, picture, doc, layers);
    s = "wait 2000\nmove 640 400\n" + copy + "key MENU\nkey DELETE\nkeyup DELETE\nkeyup MENU\nwait 50\n" + dump(t, 3) +
        paste + dump(t, 4);
    s += "answer-dialog 6\nanswer-dialog 6\nclose\n";
    probe(t, s, "'" + doc + "'");
    EXPECT_EQ(value(t, 3, "d['document_state']['modified']"), "1");
    EXPECT_EQ(value(t, 4, "d['tool_mode'], d['document_state']['layers'], d['document_state']['working_layer']"),
              "3 21 1");
    std::string info;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox info '" + doc + "'", &info), 0) << info;
    EXPECT_NE(info.find("layers 20\n"), std::string::npos) << info;
    // Every layer above the bottom one is as empty as before the paste.
    for (int i = 1; i < 20; ++i)
        EXPECT_NE(info.find("layer " + std::to_string(i) +
                            ": visible 1, opacity 1.000, name \"\", kind alpha, painted box 0,0,0,0\n"),
                  std::string::npos)
            << i << "\n"
            << info;
    // The bottom layer holds the picture pasted over the black fill, exactly.
    write_file(t.file("export.txt"), "open " + doc + "\nlayer 0\nexport-layer " + t.file("layer0.png") + "\n");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("export.txt") + "'", &info), 0) << info;
    run_command("compare -metric AE '" + picture + "' '" + t.file("layer0.png") + "' null: 2>&1", &info);
    EXPECT_EQ(info, "0");
}

// The close button on a modified document asks first; when the user agrees to save and the save
// fails (its folder is a plain file, which fails for every user, root included) the user is told
// why and the program keeps running with the document still modified. The minimise button minimises; the undo button undoes.
TEST(strip_probe, the_close_button_asks_and_a_failing_save_keeps_the_program) {
    temp_folder t;
    const std::string locked = t.file("locked");
    ASSERT_EQ(run_command("echo not a folder > '" + locked + "'"), 0);
    std::string s = "wait 2000\nmove 640 400\nkey MENU\nkey DELETE\nkeyup DELETE\nkeyup MENU\nwait 50\n" + dump(t, 0);
    // Quit? Yes; save the changes? Yes; the save box's name; the failure's box: OK.
    s += "answer-dialog 6\nanswer-dialog 6\nanswer-dialog 1\nanswer-file " + locked + "/picture.mox\n";
    s += click(strip_x + 911 + 9, 11) + "wait 500\n" + dump(t, 1);
    s += click(strip_x + 507 + 11, 15) + "wait 100\n" + dump(t, 2) + "quit\n";
    probe(t, s);
    EXPECT_EQ(value(t, 0, "d['document_state']['modified'], d['strip']['undo_buttons'][0]['state']"), "1 0");
    EXPECT_EQ(value(t, 1, "d['running'], d['document_state']['modified']"), "1 1");
    EXPECT_FALSE(file_exists(locked + "/picture.mox"));
    EXPECT_EQ(value(t, 2, "d['strip']['undo_buttons'][0]['state'], d['strip']['undo_buttons'][1]['state']"), "2 0");
}

// Shell lines that take screenshots into `shot` until its middle part differs from `reference`'s,
// for at most 10 s.
std::string wait_until_differs(const std::string& reference, const std::string& shot) {
    const std::string part = "[240x160+620+340]";
    return "for i in $(seq 20); do sleep 0.5; import -window root '" + shot + "'; [ \"$(compare -metric AE '" +
           reference + part + "' '" + shot + part + "' null: 2>&1)\" != 0 ] && break; done\n";
}

// Under Xvfb with the GTK backend: the strip in a real window; the translate button clicked with
// xdotool and a drag on the zoomed picture moves the view by the drag. The screenshots are kept
// in the test's folder (before.png, after.png).
TEST(strip_window, a_translate_drag_moves_the_view_in_a_real_window) {
    temp_folder t;
    const std::string picture = t.file("picture.png");
    make_picture(picture);
    // A 1920 x 1080 screen: the strip's body at (490, 0), the translate button's centre at
    // (783, 15); the 800 x 600 picture centred.
    write_file(
        t.file("x.sh"),
        "set -u\n"
        "M='" +
            bin("moxmain") +
            "'\n"
            "\"$M\" '" +
            picture +
            "' & first=$!\n"
            "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
            "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null); [ -n \"$win\" ] && break; "
            "sleep 0.1; done\n"
            "sleep 2\n"
            "import -window root '" +
            t.file("start.png") +
            "'\n"
            "xdotool mousemove 960 540 sleep 0.5 click 4 sleep 0.5 click 4\n" +
            // A busy machine may take a while to draw: look again for up to 10 s.
            wait_until_differs(t.file("start.png"), t.file("zoomed.png")) +
            "sleep 1\nxdotool mousemove 783 15 sleep 0.5 click 1\nsleep 1\n"
            "xdotool mousemove 960 540\nsleep 1\n"
            "import -window root '" +
            t.file("before.png") +
            "'\n"
            "xdotool mousedown 1 sleep 0.3 mousemove 990 550 sleep 0.3 mousemove 1020 560 sleep 0.3 mousemove 1040 570 "
            "sleep 0.5 mouseup 1\n" +
            wait_until_differs(t.file("before.png"), t.file("after.png")) + "sleep 1\nimport -window root '" +
            t.file("after.png") +
            "'\n"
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
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // The picture moved by the drag (80, 30): a part of it far from the pointer and the panels
    // is found again right and down by about that much (at zoom 3 the view scrolls in whole
    // document pixels, and the real pointer's last motion decides the rounding).
    const std::string before = t.file("before_part.png"), after = t.file("after_part.png");
    ASSERT_EQ(run_command("convert '" + t.file("before.png") + "' -crop 240x160+620+340 +repage '" + before + "'", &out),
              0)
        << out;
    int found_dx = -1, found_dy = -1;
    for (int dx = 77; dx <= 84 && found_dx < 0; ++dx)
        for (int dy = 27; dy <= 33 && found_dx < 0; ++dy) {
            run_command("convert '" + t.file("after.png") + "' -crop 240x160+" + std::to_string(620 + dx) + "+" +
                            std::to_string(340 + dy) + " +repage '" + after + "' && compare -metric AE '" + before +
                            "' '" + after + "' null: 2>&1",
                        &out);
            if (out == "0") {
                found_dx = dx;
                found_dy = dy;
            }
        }
    EXPECT_GE(found_dx, 77);
    EXPECT_GE(found_dy, 27);
    // And it is not where it was.
    ASSERT_EQ(run_command("convert '" + t.file("after.png") + "' -crop 240x160+620+340 +repage '" +
                              t.file("still.png") + "'",
                          &out),
              0);
    run_command("compare -metric AE '" + before + "' '" + t.file("still.png") + "' null: 2>&1", &out);
    EXPECT_NE(out, "0");
}

} // namespace
