// Boxes opened in the middle of input, in the real window (GTK backend under Xvfb with a window
// manager, driven by xdotool): a box that opens while the button is held ends the stroke or the
// drag as it stood, keys let go in a box are let go for the page that saw them pressed, and
// after a box stacked over another closes the keyboard is the lower box's. One program serves
// each test's table, each case on a picture of its own, handed over by a second copy or made
// with File > New.
#include "tests/shell/input_window_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace input_window;

// How a case opens its box while the button is held, and how it waits for the box; the steps
// that give it its picture, when not the next one handed over.
struct box_case {
    const char* name;
    std::string open;
    std::string picture = "";
};

// The stroke on the picture, its button still held; a vertex of it is dark.
const char* held_stroke = "xdotool mousemove 480 290 mousedown 1 sleep 0.05 mousemove 520 306 sleep 0.05 "
                          "mousemove 560 323 sleep 0.05 mousemove 600 340\n";
// Moves without a button across the lower part of the picture, ending off it (so that the image
// cursor is not counted as ink).
const char* plain_moves = "xdotool mousemove 480 460 sleep 0.05 mousemove 560 470 sleep 0.05 mousemove 640 480 "
                          "sleep 0.05 mousemove 720 490 sleep 0.05 mousemove 640 620\n";

// The picture a case starts on: the next white picture handed over by a second copy, the
// current one's changes let go (No at the save question).
std::string next_picture(const temp_folder& t, int n) {
    const std::string path = t.file("p" + std::to_string(n) + ".png");
    run_command("convert -size 400x300 xc:white -type TrueColor 'PNG24:" + path + "'");
    // The second copy waits for the running one to take the path, the question answered.
    return ": > \"$L\"\n\"$M\" '" + path +
           "' & hand=$!\n"
           "for i in $(seq 300); do grep -q '^document .*/p" +
           std::to_string(n) +
           "\\.mox' \"$L\" && break; "
           "grep -q '^ask The picture has changed' \"$L\" && ! grep -q '^answer' \"$L\" && xdotool mousemove 821 323 "
           "click 1 && sleep 0.3; sleep 0.1; done\nwait $hand\nlogged 'document .*' 1\nwhite 520 306\n: > \"$L\"\n";
}

// The picture a case starts on: a new untitled one made with File > New, the current one's
// changes let go (No at the save question) and the canvas-size box taken as it stands (the
// current picture's size), white where the stroke and the moves go. A mark in its lower right
// corner changes it (Save does nothing for a picture without changes).
std::string new_picture(const char* name) {
    return ": > \"$L\"\nxdotool key ctrl+n\nlogged 'ask The picture has changed. Save it first?' 1\n"
           // A click before the question shows is lost: clicked again until it is answered.
           "for i in $(seq 30); do xdotool mousemove 821 323 click 1; for j in $(seq 30); do grep -q '^answer' "
           "\"$L\" && break 2; sleep 0.1; done; done\n"
           "logged 'answer 0' 1 && logged 'modal 1' 2\nxdotool key Return\nlogged 'modal 0' 2\n"
           "white 520 306 && white 480 290 && white 720 490 && " +
           drag(780, 520, 820, 540) + "dark 800 530 && echo '" + name + ": new picture'\n: > \"$L\"\n";
}

// A box opened while a stroke is held, the button let go in it, Escape, moves without a button:
// one undo step takes the stroke away, and redoing it brings back the stroke and nothing the
// moves would have painted.
std::string stroke_case(const box_case& c) {
    const std::string n = c.name;
    return std::string(held_stroke) + "dark 520 306 && echo '" + n + ": stroke'\n" + c.open +
           "xdotool mouseup 1\nxdotool key Escape\nlogged 'modal 0' 1 && echo '" + n + ": closed'\n" + plain_moves +
           "xdotool key ctrl+z\nwhite 520 306 && echo '" + n +
           ": one undo step'\n"
           "xdotool key ctrl+y\ndark 520 306 && white 560 470 && white 640 480 && echo '" +
           n + ": moves paint nothing'\n";
}

// Runs the script after the program's start (with a window manager) and before its end; every
// line wanted is in its output, and no wait ended in vain.
void run_table(temp_folder& t, const std::string& steps, std::vector<std::string> wanted) {
    std::string script = start(t, white_picture(t), true, true) + "xdotool windowactivate --sync $win\n: > \"$L\"\n" +
                         steps + finish(true);
    wanted.push_back("exit=0");
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    for (const std::string& line : wanted) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    for (const char* vain : {"not logged", "not dark", "not white", "not 2 windows"})
        EXPECT_EQ(out.find(vain), std::string::npos) << out;
}

const char* box_open = "logged 'modal 1' 1\n";

// The table of boxes opened mid-stroke, each case on the next picture.
void run_stroke_table(temp_folder& t, const std::vector<box_case>& boxes) {
    std::string steps;
    std::vector<std::string> wanted;
    int picture = 0;
    for (const box_case& c : boxes) {
        if (!c.picture.empty()) {
            steps += c.picture;
            wanted.push_back(std::string(c.name) + ": new picture");
        } else if (picture > 0) {
            steps += next_picture(t, picture);
        }
        ++picture;
        steps += stroke_case(c);
        for (const char* line : {"stroke", "closed", "one undo step", "moves paint nothing"})
            wanted.push_back(std::string(c.name) + ": " + line);
    }
    run_table(t, steps, wanted);
}

TEST(modal_window, a_box_opened_mid_stroke_by_a_shortcut_ends_the_stroke) {
    temp_folder t;
    const std::string modal = box_open;
    run_stroke_table(t, {
                            {"ctrl+q", "xdotool key ctrl+q\n" + modal},
                            {"ctrl+m", "xdotool key ctrl+m\n" + modal},
                            {"ctrl+n", "xdotool key ctrl+n\n" + modal},
                        });
}

TEST(modal_window, a_box_opened_mid_stroke_by_a_file_command_or_a_hand_over_ends_the_stroke) {
    temp_folder t;
    const std::string handed = t.file("handed.png");
    run_command("convert -size 400x300 xc:white -type TrueColor 'PNG24:" + handed + "'");
    const std::string modal = box_open;
    // The chooser has the keyboard before Escape is sent to it.
    const std::string chooser = "xdotool key ctrl+s\n" + modal +
                                "windows 2\n"
                                "chooser=$(xdotool search --onlyvisible --pid $first 2>/dev/null | grep -vx \"$win\" | "
                                "tail -1)\nxdotool windowfocus --sync \"$chooser\"\n";
    run_stroke_table(t, {
                            {"ctrl+o", "xdotool key ctrl+o\n" + modal},
                            {"ctrl+s", chooser},
                            {"hand-over", "\"$M\" '" + handed + "' & hand=$!\n" + modal},
                            // A picture that was never saved: Ctrl+S asks for its name as well.
                            {"ctrl+s untitled", chooser, new_picture("ctrl+s untitled")},
                        });
}

TEST(modal_window, a_box_ends_a_drag_lets_go_its_keys_and_gives_back_the_keyboard) {
    temp_folder t;
    const std::string modal = box_open;
    // The layer panel's opacity thumb dragged, Ctrl+Q, the button let go in the box, Escape: the
    // thumb stays where the box found it.
    std::string steps =
        "xdotool mousemove 1263 107 mousedown 1 sleep 0.05 mousemove 1245 107 sleep 0.05 mousemove 1230 107\nsettle\n"
        "import -window root -crop 130x40+1140+80 +repage '" +
        t.file("thumb_held.png") +
        "'\n"
        "xdotool key ctrl+q\n" +
        modal +
        "xdotool mouseup 1\nxdotool key Escape\nlogged 'modal 0' 1\n"
        "xdotool mousemove 1200 107 sleep 0.05 mousemove 1160 107 sleep 0.05 mousemove 1150 200\nsettle\n"
        "import -window root -crop 130x40+1140+80 +repage '" +
        t.file("thumb_moved.png") +
        "'\n"
        "[ \"$(compare -metric AE '" +
        t.file("thumb_held.png") + "' '" + t.file("thumb_moved.png") + "' null: 2>&1)\" = 0 ] && echo 'thumb: stays'\n";
    // The colour picker page, Ctrl+M, Ctrl let go in the box, Escape: a plain click picks the
    // picture's white into the foreground swatch.
    steps += next_picture(t, 1) +
             "xdotool mousemove 23 513 click 1 mousemove 640 400\n"
             "xdotool keydown ctrl key m\n" +
             modal +
             "xdotool keyup ctrl\nxdotool key Escape\nlogged 'modal 0' 1\n"
             "xdotool click 1\nwhite 222 736 && echo 'picker: foreground'\n";
    // Ctrl+M, then Alt+F4 (the quit question over the canvas-size box), Escape, Escape: the
    // second Escape closes the canvas-size box.
    steps += ": > \"$L\"\nxdotool mousemove 640 620\nxdotool key ctrl+m\n" + modal +
             "xdotool key alt+F4\nlogged 'ask Quit Mox now?' 1 && logged 'modal 2' 1 && echo 'stacked: asked'\n"
             "xdotool key Escape\nlogged 'modal 1' 2 && echo 'stacked: question closed'\n"
             "xdotool key Escape\nlogged 'modal 0' 1 && echo 'stacked: canvas size closed'\n";
    run_table(t, steps,
              {"thumb: stays", "picker: foreground", "stacked: asked", "stacked: question closed",
               "stacked: canvas size closed"});
}

} // namespace
