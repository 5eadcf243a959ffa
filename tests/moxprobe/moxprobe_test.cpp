// moxprobe plays scripts into its test window on the headless backend; its pictures are read
// back with ImageMagick and its state dump checked field by field.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string moxprobe() { return build_dir() + "/bin/moxprobe"; }

// The crop leaves one pixel and txt: prints it as text under a header line that has a # of its
// own, hence tail. Depth 8 gives two hex digits a channel, so seven characters from the # are
// "#RRGGBB", and an alpha channel's digits are cut off. Output without a # comes back whole, so
// that a failed comparison shows what convert said.
std::string colour_at(const std::string& picture, int x, int y) {
    std::string out;
    run_command("convert '" + picture + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                    " -depth 8 txt:- | tail -n 1",
                &out);
    size_t hash = out.find('#');
    return hash == std::string::npos ? out : out.substr(hash, 7);
}

TEST(moxprobe, plays_every_kind_of_input_into_the_test_window) {
    temp_folder folder;
    // The size and the colour are both looked for later: the dump must report the clipboard as
    // [30, 20], and the pixel at (210, 210) of the shot must be #102030.
    ASSERT_EQ(run_command("convert -size 30x20 xc:'#102030' " + folder.file("clip.png")), 0);
    // The order matters: an answer- line stands before the key press that uses it, and shot and
    // dump come last so that they show the effect of everything above. The path given to drop has
    // a space, so the rest of the line has to be taken as one name. The escape \xA9 ends where it
    // does only because the l after it is no hex digit.
    write_file(folder.file("script.txt"), "# one of everything\n"
                                          "move 100 100\n"
                                          "down 100 100 0.5\n"
                                          "move 120 110\n"
                                          "up 120 110\n"
                                          "dblclick 300 300\n"
                                          "rdown 50 60\n"
                                          "rup 50 60\n"
                                          "wheel 10 10 -240\n"
                                          "char h\xC3\xA9llo \xE4\xB8\xAD\n"
                                          "wait 1000\n"
                                          "drop /tmp/a file.mox\n"
                                          "clip-image " +
                                              folder.file("clip.png") +
                                              "\n"
                                              "key F4\nkeyup F4\n"
                                              "answer-file /tmp/chosen.png\n"
                                              "key F3\nkeyup F3\n"
                                              "key F2\nkeyup F2\n"
                                              "char typed\n"
                                              "key RETURN\nkeyup RETURN\n"
                                              "answer-dialog 2\n"
                                              "key F2\nkeyup F2\n"
                                              "touch 1 10 10 down\ntouch 1 12 12 up\n"
                                              "pen 400 400 0.75 eraser\n"
                                              "shot " +
                                              folder.file("shot.png") +
                                              "\n"
                                              "dump " +
                                              folder.file("state.json") +
                                              "\n"
                                              "quit\n");
    std::string out;
    ASSERT_EQ(run_command(moxprobe() + " --screen 640x480 --test-window " + folder.file("script.txt"), &out), 0) << out;
    std::string state = read_file(folder.file("state.json"));
    // The fields are searched for as plain text, so spacing and number format count: the pen's
    // 0.75 is expected as 0.750000. The closing quote after the typed text matters too, since it
    // shows that the later "char typed" did not end up in the window's own text. The 1000 ms wait
    // gives 10 ticks, one for each 100 ms.
    for (const char* field : {"\"clicks\": 3", "\"double_clicks\": 1", "\"right_clicks\": 1", "\"last\": [400, 400]",
                              "\"text\": \"h\xC3\xA9llo \xE4\xB8\xAD\"", "\"ticks\": 10", "\"wheel\": -240",
                              "\"drops\": [\"/tmp/a file.mox\"]", "\"dialog\": {\"result\": 0, \"text\": \"\"}",
                              "\"file\": \"/tmp/chosen.png\"", "\"clipboard\": [30, 20]", "\"touches\": 1",
                              "\"pressure\": 0.750000, \"eraser\": true"}) {
        EXPECT_NE(state.find(field), std::string::npos) << field << "\n" << state;
    }
    std::string shot = folder.file("shot.png");
    std::string size;
    run_command("identify -format '%wx%h' '" + shot + "'", &size);
    EXPECT_EQ(size, "640x480");
    struct point {
        int x, y;
        const char* colour;
    };
    // The first three points are where the script pressed, double-clicked and right-clicked, the
    // fourth lies in the pasted clip, and the last is background that no input touched.
    for (const point& p : {point{100, 100, "#000000"}, point{300, 300, "#0000FF"}, point{50, 60, "#FF0000"},
                           point{210, 210, "#102030"}, point{600, 20, "#C0C0C0"}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(colour_at(shot, p.x, p.y), p.colour);
    }
}

TEST(moxprobe, script_errors_end_it_with_a_message) {
    temp_folder folder;
    struct bad {
        const char* script;
        const char* message;
    };
    // Messages count lines from 1, and the cases with a good first line show that the number is
    // that of the failing line. The online case depends on --test-window, which the loop passes to
    // every script.
    const bad cases[] = {
        {"move 1\n", "line 1: move takes X Y"},
        {"wait 10\nfly 1 2\n", "line 2: unknown command fly"},
        {"down 1 2 1.5\n", "line 1: a pressure is between 0 and 1"},
        {"key NOSUCHKEY\n", "line 1: key takes a key code or name"},
        {"wait 5\nclose now\n", "line 2: close takes nothing"},
        {"online\n", "line 1: the test window has no internet commands"},
        {"wait 5\nclip-image /nonexistent/x.png\n", "line 2: cannot read /nonexistent/x.png"},
        {"shot /nonexistent/folder/x.png\n", "line 1: cannot write /nonexistent/folder/x.png"},
    };
    for (const bad& b : cases) {
        SCOPED_TRACE(b.script);
        // Each case overwrites the same file, so after the loop bad.txt still holds the last
        // script.
        write_file(folder.file("bad.txt"), b.script);
        std::string out;
        EXPECT_EQ(run_command(moxprobe() + " --test-window " + folder.file("bad.txt"), &out), 2);
        EXPECT_NE(out.find(b.message), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(run_command(moxprobe() + " --screen 0x0 " + folder.file("bad.txt"), &out), 2);
    // Nothing in this test writes missing.txt, so this is the script that cannot be opened; it
    // ends with status 2 like a script error.
    EXPECT_EQ(run_command(moxprobe() + " " + folder.file("missing.txt"), &out), 2);
}

// A copy of the program already running in the same runtime folder holds the one-copy lock,
// so the program a probe starts would end at once: moxprobe says so, and where the lock is,
// instead of that the program ended before the script. The copy runs on.
TEST(moxprobe, a_running_copy_of_the_program_is_told_with_its_lock) {
    temp_folder t;
    write_file(t.file("script.txt"), "wait 100\nquit\n");
    // The loop waits up to 600 x 0.05 s, about 30 s, until the copy's socket exists and -check
    // returns 1; starting the probe sooner could let it take the lock itself. The braces keep
    // break in the loop's own shell, which parentheses would not. The second -check shows that the
    // copy outlived the probe, and only then is it closed and its status collected.
    write_file(t.file("run.sh"), "M='" + build_dir() +
                                     "/bin/moxmain'\n"
                                     "MOX_BACKEND=headless \"$M\" & copy=$!\n"
                                     "for i in $(seq 600); do [ -S '" +
                                     t.file("run/mox/ZEZUR2011_SHARE_MAIN.sock") +
                                     "' ] && { \"$M\" -check; [ $? = 1 ] && break; }; sleep 0.05; done\n"
                                     "'" +
                                     moxprobe() + "' '" + t.file("script.txt") +
                                     "' 2>&1; echo \"probe=$?\"\n"
                                     "\"$M\" -check; echo \"check=$?\"\n"
                                     "\"$M\" -close\nwait $copy; echo \"copy=$?\"\n");
    std::string out;
    // The script ends with an echo, so its status is 0 whatever the probe returned; a nonzero
    // status here points to the time limit or to a shell that did not run. The real results are
    // the probe=, check= and copy= lines.
    ASSERT_EQ(run_command(private_world(t) + "timeout 120 bash '" + t.file("run.sh") + "'", &out), 0) << out;
    // The whole output is compared, so one more line printed by any of the commands fails the
    // test.
    EXPECT_EQ(out, "moxprobe: " + t.file("script.txt") + ": a running copy of the program holds its one-copy lock " +
                       t.file("run/mox/_ZEZUR2011_MUTEX_SHAREMAIN_.lock") +
                       "; a probe run needs a runtime folder (XDG_RUNTIME_DIR) no running copy uses\n"
                       "probe=2\ncheck=1\ncopy=0\n");
}

} // namespace
