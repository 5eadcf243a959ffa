// Under Xvfb with the GTK backend, driven by xdotool: the splash while the program starts,
// File > Open through the GTK file chooser (a path typed, Return) opening a picture, and the
// quit question a window manager's close request raises, dismissed with Escape. The
// screenshots stay in the test's folder (splash.png, menu.png, chooser.png, opened.png,
// question.png).
#include "tests/dialogs/real_window_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

using namespace dialog_test;

TEST(real_window, the_splash_then_the_file_chooser_opens_a_picture_and_the_quit_question_cancels) {
    temp_folder t;
    const std::string picture = t.file("pink.png");
    ASSERT_EQ(run_command("convert -size 300x200 xc:'#D02090' -type TrueColor PNG24:'" + picture + "'"), 0);
    // A 1920 x 1080 screen: the File menu at (570, 17), its Open row at (620, 70). Inside the
    // chooser's window (found by its title, placed at $X $Y, $WIDTH x $HEIGHT): a point of its
    // sidebar and one of its button row, both over the desktop's backdrop before it showed.
    const std::string side_x = "$((X+5))", side_y = "$((Y+HEIGHT/2))", foot_x = "$((X+WIDTH/2))",
                      foot_y = "$((Y+HEIGHT-8))";
    const std::string script =
        real_window_start("export MOX_DEVELOPER_LOG=1\n", "") +
        // The splash is the first window the program shows, before its root window; it stays at
        // least 1.5 s: look until it is drawn.
        "for i in $(seq 600); do w=$(xdotool search --onlyvisible --pid $first 2>/dev/null | head -1); "
        "[ -n \"$w\" ] && break; sleep 0.05; done\n"
        "for i in $(seq 30); do import -window root '" +
        t.file("splash.png") +
        "'; "
        "[ \"" +
        screen_hex(t.file("splash.png"), 960, 540) + "\" != 000000 ] && break; sleep 0.05; done\n" +
        real_window_wait() + "xdotool mousemove 570 17 click 1\nsleep 1\nimport -window root '" + t.file("menu.png") +
        "'\nxdotool mousemove 620 70 click 1\n" +
        // A busy machine may take a while to show the chooser: up to 20 s for its window, then
        // until its sidebar and its button row are drawn over what the screen showed before.
        wait_for_window("Open", "chooser", 200) +
        shoot_until(t.file("chooser.png"), 20,
                    "\"" + screen_hex(t.file("chooser.png"), side_x, side_y) + "\" != \"" +
                        screen_hex(t.file("menu.png"), side_x, side_y) + "\" ] && [ \"" +
                        screen_hex(t.file("chooser.png"), foot_x, foot_y) + "\" != \"" +
                        screen_hex(t.file("menu.png"), foot_x, foot_y) + "\"") +
        "echo \"chooser-place=$X $Y $WIDTH $HEIGHT\"\n" + "xdotool key ctrl+l\nsleep 0.5\nxdotool type --delay 20 '" +
        picture + "'\nsleep 0.5\nxdotool key Return\n" +
        shoot_until(t.file("opened.png"), 20, "\"" + screen_hex(t.file("opened.png"), 960, 540) + "\" = D02090") + "'" +
        build_dir() + "/bin/shell_window_close_request' $win; echo \"close-request=$?\"\n" +
        shoot_until(t.file("question.png"), 20, "\"" + screen_hex(t.file("question.png"), 960, 540) + "\" != D02090") +
        "xdotool key Escape\nsleep 1\n"
        "\"$M\" -check; echo \"check-after=$?\"\n" +
        real_window_close();
    std::string out;
    ASSERT_EQ(run_real_window(t, script, 180, &out), 0) << out;
    for (const char* line : {"close-request=0", "check-after=1", "close=0", "exit=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The splash (360 x 200, in the middle of the screen) drawn over the bare screen, which is
    // black around it.
    EXPECT_EQ(pixel(t.file("splash.png"), 960, 540), "F4F0E5");
    EXPECT_EQ(pixel(t.file("splash.png"), 100, 100), "000000");
    // The chooser drawn: its sidebar and button row over what the screen showed with the File
    // menu open, its white file list in its middle; then the picture in the middle of the screen.
    EXPECT_NE(out.find("chooser=found"), std::string::npos) << out;
    int x = 0, y = 0, width = 0, height = 0;
    const size_t place = out.find("chooser-place=");
    ASSERT_NE(place, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + place, "chooser-place=%d %d %d %d", &x, &y, &width, &height), 4) << out;
    ASSERT_GT(width, 100) << out;
    ASSERT_GT(height, 100) << out;
    for (const auto& [px, py] : {std::pair{x + 5, y + height / 2}, std::pair{x + width / 2, y + height - 8}}) {
        EXPECT_NE(pixel(t.file("chooser.png"), px, py), pixel(t.file("menu.png"), px, py)) << px << "," << py;
    }
    EXPECT_EQ(pixel(t.file("chooser.png"), x + width / 2, y + height / 2), "FFFFFF");
    EXPECT_EQ(pixel(t.file("opened.png"), 960, 540), "D02090");
    // The question's box over the picture.
    EXPECT_NE(pixel(t.file("question.png"), 960, 540), "D02090");
    std::string log;
    run_command("cat '" + t.path() + "'/*/mox/TEMP/developer.log '" + t.path() +
                    "'/*/*/mox/TEMP/developer.log 2>/dev/null",
                &log);
    EXPECT_NE(log.find("ask Quit Mox now?\nanswer -1\nclose refused\n"), std::string::npos) << log;
}

} // namespace
