// Keys and buttons in the real window (GTK backend under Xvfb, driven by xdotool): what the
// program believes held follows the keyboard and the mouse when another window or a native
// dialog takes them away and gives them back (the file chooser, a window manager's Alt+Tab and
// Alt+F4), and every key the menus, the strip, the board and the pages bind arrives with its
// virtual-key code. Screenshots stay in each test's folder.
#include "tests/shell/input_window_support.h"
#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace input_window;

void expect_lines(const std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    for (const char* vain : {"not logged", "not dark", "not white", "not 1 windows", "not 2 windows"})
        EXPECT_EQ(out.find(vain), std::string::npos) << out;
}

// A stroke, Ctrl+S through the file chooser (the keys let go while the chooser has the
// keyboard), then a plain x: the x is a letter, not Ctrl+X, and the stroke stays.
TEST(input_window, after_saving_through_the_chooser_a_plain_x_leaves_the_stroke) {
    temp_folder t;
    const std::string picture = white_picture(t), saved = t.file("saved.mox");
    std::string script = start(t, picture, false);
    script += drag(580, 360, 700, 420) + "dark 640 390 && echo stroke\n";
    // The chooser is drawn whole and has the keyboard before the path is typed: on a busy machine
    // it can take seconds to list its folder, and keys sent before that are lost.
    script += "xdotool keydown ctrl keydown s\nwindows 2 && echo chooser\nsettle\n"
              "chooser=$(xdotool search --onlyvisible --pid $first 2>/dev/null | grep -vx \"$win\" | tail -1)\n"
              "xdotool windowfocus --sync \"$chooser\"\nxdotool keyup s keyup ctrl\nsleep 0.5\n"
              "xdotool key ctrl+a\nxdotool type --delay 20 '" +
              saved + "'\nsettle\nshot '" + t.file("chooser.png") +
              "'\nxdotool key Return\n"
              "for i in $(seq 300); do [ -s '" +
              saved + "' ] && break; sleep 0.1; done; [ -s '" + saved +
              "' ] && echo saved\n"
              "sleep 1\nxdotool key x\nlogged 'key 88' 1 && echo x-received\nsettle\nshot '" +
              t.file("after_x.png") +
              "'\n"
              "dark 640 390 && echo stroke-kept\n";
    script += finish(false);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    expect_lines(out, {"stroke", "chooser", "saved", "x-received", "stroke-kept", "exit=0"});
}

// The first click after the file chooser was cancelled opens the File menu: the press that
// opened the chooser had its release in the chooser.
TEST(input_window, the_first_click_after_a_cancelled_chooser_opens_the_menu) {
    temp_folder t;
    // A saved document, so that Open asks nothing before the chooser.
    const std::string document = white_document(t);
    std::string script = start(t, document, false);
    // File (250, 17) and its Open row (290, 70); with the menu open the row's place shows the
    // popup instead of the desktop.
    script +=
        "shot '" + t.file("closed.png") +
        "'\n"
        "xdotool mousemove 250 17 click 1\nsleep 1\nxdotool mousemove 290 70 click 1\n"
        "windows 2 && echo chooser\nsleep 1\nxdotool key Escape\n"
        "for i in $(seq 300); do [ \"$(xdotool search --onlyvisible --pid $first 2>/dev/null | wc -l)\" = 1 ] && break; "
        "sleep 0.1; done\nsettle\nshot '" +
        t.file("cancelled.png") +
        "'\n"
        "xdotool mousemove 250 17 click 1\nsettle\nshot '" +
        t.file("clicked.png") + "'\n";
    script += finish(false);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    expect_lines(out, {"chooser", "exit=0"});
    auto pixel = [&](const char* name) { return pixel_hex(t.file(name), 330, 70); };
    EXPECT_EQ(pixel("cancelled.png"), pixel("closed.png"));
    EXPECT_NE(pixel("clicked.png"), pixel("closed.png")) << "the menu did not open";
}

// Alt+Tab to another window and back (a window manager switches), then a drag on the picture
// paints: Alt is not still held, so the drag does not pick colours.
TEST(input_window, after_alt_tab_away_and_back_a_drag_paints) {
    temp_folder t;
    const std::string picture = white_picture(t);
    std::string script = start(t, picture, true);
    script += "xdotool windowactivate --sync $win\nsleep 0.5\n"
              "xmessage -geometry 300x80+40+600 other & other=$!\n"
              "for i in $(seq 300); do [ \"$(xdotool getactivewindow)\" != \"$win\" ] && break; sleep 0.1; done\n"
              "xdotool windowactivate --sync $win\nsleep 0.5\n"
              // Alt goes down in the focused window, Tab is the window manager's: away, then back.
              "alt_tab() { xdotool keydown alt; sleep 0.3; xdotool key Tab; sleep 0.3; xdotool keyup alt; sleep 1; }\n"
              "alt_tab\n[ \"$(xdotool getactivewindow)\" != \"$win\" ] && echo away\n"
              "alt_tab\n[ \"$(xdotool getactivewindow)\" = \"$win\" ] && echo back\n" +
              drag(580, 360, 700, 420) + "dark 640 390 && echo painted\nshot '" + t.file("painted.png") +
              "'\n"
              "kill $other 2>/dev/null\n";
    script += finish(true);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    expect_lines(out, {"away", "back", "painted", "exit=0"});
}

// Alt+F4 (the window manager asks the window to close): the quit question answers Escape, and
// the next time Return.
TEST(input_window, after_alt_f4_the_quit_question_answers_escape_and_return) {
    temp_folder t;
    // A saved document: the program quits without asking to save it.
    const std::string document = white_document(t);
    std::string script = start(t, document, true);
    script += "xdotool windowactivate --sync $win\nsleep 0.5\n"
              "xdotool key alt+F4\nlogged 'ask Quit Mox now?' 1 && echo asked\nsleep 1\nxdotool key Escape\n"
              "logged 'answer -1' 1 && echo escaped\nsleep 1\n\"$M\" -check; echo \"running=$?\"\n"
              "xdotool windowactivate --sync $win\nsleep 0.5\n"
              "xdotool key alt+F4\nlogged 'ask Quit Mox now?' 2 && echo asked-again\nsleep 1\nxdotool key Return\n"
              "logged 'answer 1' 1 && echo returned\n"
              "for i in $(seq 300); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
              "kill -0 $first 2>/dev/null || echo ended\n";
    script += finish(true);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    expect_lines(out, {"asked", "escaped", "running=1", "asked-again", "returned", "ended", "exit=0"});
}

// The board's Pens button and F1 in a world where no program opens web pages (its data folders
// hold the MIME database and the GSettings schemas, and no application): the pen list hidden by
// its own button at its top comes back with one click on Pens, goes with a second and comes
// back with a third, while the pen page stays open; F1 tells where the help page lies.
TEST(input_window, the_pens_button_brings_the_pen_list_back_and_f1_without_a_browser_says_where_the_help_is) {
    temp_folder t;
    const std::string picture = white_picture(t);
    std::string script = "mkdir -p '" + t.file("share") + "' '" + t.file("xdg") + "'\n";
    for (const char* shared : {"mime", "glib-2.0", "icons", "themes"})
        script += "ln -s /usr/share/" + std::string(shared) + " '" + t.file("share") + "/'\n";
    script += "export XDG_DATA_DIRS='" + t.file("share") + "' XDG_CONFIG_DIRS='" + t.file("xdg") + "' LC_ALL=C.UTF-8\n";
    script += start(t, picture, false);
    // Pens, on the board's arc, and the pen list's own button at its top.
    const std::string pens = "xdotool mousemove 143 721 click 1\n", list_button = "xdotool mousemove 66 255 click 1\n";
    script += "count() { grep -cx \"$1\" \"$L\"; }\nleaf=$(count 'panel 6 closed')\n"
              "n=$(count 'panel 5 closed')\n" +
              list_button + "logged 'panel 5 closed' $((n + 1)) && echo hidden\n";
    int step = 0;
    for (const char* comes : {"open", "closed", "open"}) {
        ++step;
        script += std::string("n=$(count 'panel 5 ") + comes + "')\n" + pens + "logged 'panel 5 " + comes +
                  "' $((n + 1)) && echo 'pens " + std::to_string(step) + " " + comes + "'\n";
    }
    script += "[ \"$(count 'panel 6 closed')\" = \"$leaf\" ] && echo pen-page-kept\n"
              "xdotool mousemove 640 780 key F1\n"
              "logged 'ask The help page could not be opened: no program on this computer opens web pages. The page is "
              "the file " +
              build_dir() +
              "/share/mox/LAN/enu/RES/help/help.html.' 1 && echo told\n"
              "xdotool key Return\nlogged 'answer 1' 1 && echo answered\n";
    script += finish(false);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    expect_lines(out, {"hidden", "pens 1 open", "pens 2 closed", "pens 3 open", "pen-page-kept", "told", "answered",
                       "exit=0"});
}

// Every key the menus, the strip, the board and its pages bind, sent to the window one by one:
// the program receives each with its virtual-key code (whatever Shift does to it), and ]
// moves the pen page's size slider, [ moves it back. F1 stands for the function keys only
// through F13 and F14 (F1 would open the help), and Xvfb's keyboard has no key beside the left
// Shift for the ISO layouts' < >.
TEST(input_window, every_bound_key_arrives_with_its_code) {
    const std::vector<std::pair<std::string, int>> keys = {{"a", 'A'},
                                                           {"b", 'B'},
                                                           {"c", 'C'},
                                                           {"d", 'D'},
                                                           {"e", 'E'},
                                                           {"f", 'F'},
                                                           {"g", 'G'},
                                                           {"h", 'H'},
                                                           {"i", 'I'},
                                                           {"j", 'J'},
                                                           {"k", 'K'},
                                                           {"l", 'L'},
                                                           {"m", 'M'},
                                                           {"n", 'N'},
                                                           {"o", 'O'},
                                                           {"p", 'P'},
                                                           {"q", 'Q'},
                                                           {"r", 'R'},
                                                           {"s", 'S'},
                                                           {"t", 'T'},
                                                           {"u", 'U'},
                                                           {"v", 'V'},
                                                           {"w", 'W'},
                                                           {"x", 'X'},
                                                           {"y", 'Y'},
                                                           {"z", 'Z'},
                                                           {"0", '0'},
                                                           {"1", '1'},
                                                           {"5", '5'},
                                                           {"9", '9'},
                                                           {"Shift_L", 0x10},
                                                           {"Control_L", 0x11},
                                                           {"Alt_L", 0x12},
                                                           {"BackSpace", 0x08},
                                                           {"Tab", 0x09},
                                                           {"Return", 0x0D},
                                                           {"Escape", 0x1B},
                                                           {"space", 0x20},
                                                           {"Prior", 0x21},
                                                           {"Next", 0x22},
                                                           {"End", 0x23},
                                                           {"Home", 0x24},
                                                           {"Left", 0x25},
                                                           {"Up", 0x26},
                                                           {"Right", 0x27},
                                                           {"Down", 0x28},
                                                           {"Delete", 0x2E},
                                                           {"F13", 0x7C},
                                                           {"F14", 0x7D},
                                                           {"semicolon", 0xBA},
                                                           {"equal", 0xBB},
                                                           {"comma", 0xBC},
                                                           {"minus", 0xBD},
                                                           {"period", 0xBE},
                                                           {"slash", 0xBF},
                                                           {"grave", 0xC0},
                                                           {"bracketleft", 0xDB},
                                                           {"backslash", 0xDC},
                                                           {"bracketright", 0xDD},
                                                           {"apostrophe", 0xDE},
                                                           {"braceleft", 0xDB},
                                                           {"braceright", 0xDD}};
    temp_folder t;
    const std::string picture = white_picture(t);
    std::string script = start(t, picture, false);
    // The pointer rests on the desktop, away from every panel and the picture.
    script += "xdotool mousemove 640 780\nxdotool windowfocus --sync $win\nsleep 0.5\nsettle\n"
              "shot '" +
              t.file("before.png") +
              "'\n"
              "xdotool key --delay 200 bracketright bracketright bracketright bracketright bracketright\nsettle\n"
              "shot '" +
              t.file("bigger.png") +
              "'\n"
              "xdotool key --delay 200 bracketleft bracketleft bracketleft bracketleft bracketleft\nsettle\n"
              "shot '" +
              t.file("back.png") +
              "'\n"
              ": > \"$L\"\n";
    std::string wanted;
    int count = 0;
    script += "xdotool key --delay 100";
    for (const auto& [name, code] : keys) {
        script += " " + name;
        // A key that needs Shift (a brace) comes after the Shift key's own press.
        if (name.rfind("brace", 0) == 0) {
            wanted += "key 16\n";
            ++count;
        }
        wanted += "key " + std::to_string(code) + "\n";
        ++count;
    }
    script += "\nfor i in $(seq 100); do [ \"$(grep -c '^key ' \"$L\")\" -ge " + std::to_string(count) +
              " ] && break; sleep 0.1; done\n";
    script += finish(false);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    expect_lines(out, {"exit=0"});
    std::string received;
    for (size_t at = 0, end; (end = read_file(record(t)).find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = read_file(record(t)).substr(at, end - at + 1);
        if (line.rfind("key ", 0) == 0) received += line;
    }
    EXPECT_EQ(received, wanted);
    std::string differing;
    run_command("compare -metric AE '" + t.file("before.png") + "' '" + t.file("bigger.png") + "' null: 2>&1",
                &differing);
    EXPECT_NE(differing, "0") << "] did not move the size slider";
    run_command("compare -metric AE '" + t.file("before.png") + "' '" + t.file("back.png") + "' null: 2>&1", &differing);
    EXPECT_EQ(differing, "0") << "[ did not move the size slider back";
}

} // namespace
