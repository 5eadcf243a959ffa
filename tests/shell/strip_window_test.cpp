// The tool strip's window buttons on the real window, under Xvfb with the GTK backend and
// driven by xdotool: the switch button turns the full-screen window into a centred window and
// back; the minimise button asks the window manager to minimise the window (a helper plays the
// window manager, as none runs under Xvfb) and the program comes back when the window is mapped
// again; the close button on a modified document asks, and when the save fails the program
// keeps running ("moxmain -check" answers 1). Screenshots stay in the test's folder
// (full.png, windowed.png, back.png, restored.png, modified.png).
#include "tests/support/screen_pixels.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// The screen, and the windowed frame the switch button makes on it: the configured window size
// (1024 x 768 by default), centred, with a one-pixel border around it.
constexpr int screen_w = 1920, screen_h = 1080, window_w = 1024, window_h = 768, border = 1;
std::string geometry_words(int x, int y, int w, int h) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}
const std::string full_geometry = geometry_words(0, 0, screen_w, screen_h);
const std::string windowed_geometry = geometry_words((screen_w - window_w) / 2 - border,
                                                     (screen_h - window_h) / 2 - border, window_w + 2 * border,
                                                     window_h + 2 * border);

TEST(strip_window, switch_minimise_and_close_act_on_the_real_window) {
    temp_folder t;
    // The document's folder becomes a plain file before the close, so that its save fails for
    // every user, root included.
    const std::string folder = t.file("pictures"), doc = folder + "/picture.mox";
    std::string out;
    ASSERT_EQ(run_command("mkdir '" + folder + "' && '" + bin("moxtool") + "' mox new 400 300 '" + doc + "'", &out), 0)
        << out;
    const std::string original = read_file(doc);
    const std::string log = t.file("data/mox/TEMP/developer.log");
    // Every wait below is for a condition, bounded (a busy machine takes seconds to draw).
    // Full screen, the strip (940 wide) is centred along the top edge, its minimise, switch and
    // close buttons at 871, 891 and 911 in it (18 wide, centre y 11).
    write_file(
        t.file("x.sh"),
        "set -u\n"
        "M='" +
            bin("moxmain") +
            "'\n"
            "L='" +
            log +
            "'\n"
            "export MOX_DEVELOPER_LOG=1\n"
            "asked() { for i in $(seq 300); do [ \"$(grep -c '^ask ' \"$L\" 2>/dev/null)\" -ge $1 ] && return 0; "
            "sleep 0.1; done; return 1; }\n"
            "geometry() { xwininfo -id $win | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} "
            "/Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }\n"
            "until_geometry() { for i in $(seq 300); do [ \"$(geometry)\" = \"$1\" ] && return 0; sleep 0.1; done; "
            "return 1; }\n"
            // Screenshots into $1 until its pixel ($2, $3) is $4 and ($5, $6) is $7 (a leading !
            // asks for any other colour).
            "hex() { convert \"$1\" -alpha off -format \"%[hex:p{$2,$3}]\" info:; }\n"
            "is() { case $2 in !*) [ \"$1\" != \"${2#!}\" ];; *) [ \"$1\" = \"$2\" ];; esac; }\n"
            "until_shot() { for i in $(seq 120); do import -window root \"$1\"; is \"$(hex \"$1\" $2 $3)\" $4 && "
            "is \"$(hex \"$1\" $5 $6)\" $7 && return 0; sleep 0.25; done; return 1; }\n"
            // Clicks the strip's button at that offset in a window at x y of width w.
            "button() { set -- $(geometry) $1; xdotool mousemove $(( $1 + ($3 - 940) / 2 + $5 + 9 )) $(( $2 + 11 )) "
            "click 1; }\n"
            "\"$M\" '" +
            doc +
            "' & first=$!\n"
            "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
            "for i in $(seq 300); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null | tail -1); "
            "[ -n \"$win\" ] && break; sleep 0.1; done\n"
            // Full screen: the white document in the middle, the program's backdrop at (100, 100).
            "until_shot '" +
            t.file("full.png") +
            "' 960 540 FFFFFF 100 100 '!000000' && echo full-drawn\n"
            "echo \"full=$(geometry)\"\n"
            // Switch: a window of its own size, centred, the bare screen (black) around it;
            // switch again: full screen, the backdrop drawn again.
            "button 891\n"
            "until_geometry '" +
            windowed_geometry +
            "'; echo \"windowed=$(geometry)\"\n"
            "until_shot '" +
            t.file("windowed.png") +
            "' 960 540 FFFFFF 100 100 000000 && echo windowed-drawn\n"
            "button 891\n"
            "until_geometry '" +
            full_geometry +
            "'; echo \"switched-back=$(geometry)\"\n"
            "until_shot '" +
            t.file("back.png") +
            "' 960 540 FFFFFF 100 100 '!000000' && echo back-drawn\n"
            // Minimise: the request reaches the window manager, which hides the window; the
            // program still runs, and comes back when the window is shown again.
            "'" +
            bin("shell_window_iconify_watch") + "' $win 60 > '" + t.file("watch.txt") +
            "' & watcher=$!\n"
            "for i in $(seq 300); do grep -q watching '" +
            t.file("watch.txt") +
            "' && break; sleep 0.1; done\n"
            "button 871\n"
            "wait $watcher; echo \"watch=$?\"\n"
            "echo \"visible-when-minimised=$(xdotool search --onlyvisible --pid $first 2>/dev/null | wc -l)\"\n"
            "\"$M\" -check; echo \"check-minimised=$?\"\n"
            "xdotool windowmap $win\n"
            "until_shot '" +
            t.file("restored.png") +
            "' 960 540 FFFFFF 100 100 '!000000' && echo restored-drawn\n"
            "echo \"restored=$(geometry)\"\n"
            // Alt+Delete fills the layer with the foreground colour (black): the document is
            // modified once the 400 x 300 picture shows black away from the pointer.
            "xdotool mousemove 960 540; xdotool windowfocus $win; xdotool key alt+Delete\n"
            "until_shot '" +
            t.file("modified.png") +
            "' 1100 650 000000 100 100 '!000000' && echo modified\n"
            "mv '" +
            folder + "' '" + folder + "-moved' && echo 'not a folder' > '" + folder +
            "'\n"
            // Close on a modified document: quit? Yes; save first? Yes; the save fails, the user
            // is told why (OK) and the program keeps running with its changes.
            "button 911\n"
            "asked 1 && echo quit-asked\n"
            "xdotool windowfocus $win; xdotool key Return\n"
            "asked 2 && echo save-asked\n"
            "xdotool key Return\n"
            "asked 3 && echo failure-told\n"
            "xdotool key Return\n"
            "for i in $(seq 300); do grep -q '^close ' \"$L\" && break; kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "\"$M\" -check; echo \"check-after-failed-save=$?\"\n"
            "\"$M\" -close; echo \"close=$?\"\n"
            "for i in $(seq 300); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "wait $first; echo \"exit=$?\"\n");
    ASSERT_EQ(run_command(private_world(t) + "timeout 300 xvfb-run -a -s '-screen 0 " + std::to_string(screen_w) + "x" +
                              std::to_string(screen_h) + "x24' bash '" + t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    for (const std::string& line :
         std::vector<std::string>{"full-drawn", "full=" + full_geometry, "windowed=" + windowed_geometry,
                                  "windowed-drawn", "switched-back=" + full_geometry, "back-drawn", "watch=0",
                                  "visible-when-minimised=0", "check-minimised=1", "restored-drawn",
                                  "restored=" + full_geometry, "modified", "quit-asked", "save-asked", "failure-told",
                                  "check-after-failed-save=1", "close=0", "exit=0"})
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    // The windowed frame: the document in the middle of the screen, the bare screen outside it.
    EXPECT_EQ(pixel_hex(t.file("windowed.png"), 960, 540), "FFFFFF");
    EXPECT_EQ(pixel_hex(t.file("windowed.png"), 100, 100), "000000");
    EXPECT_NE(pixel_hex(t.file("full.png"), 100, 100), "000000");
    EXPECT_EQ(developer_events(read_file(log)),
              "open " + doc + "\ndocument " + doc +
                  " 400x300\nask Quit Mox now?\nanswer 1\nask The picture has changed. Save it first?\n"
                  "answer 1\nask “picture.mox” could not be written: its folder does not exist, or part of "
                  "the folder’s path is a file. Your picture is still open with all its changes, and a file "
                  "already there is as it was.\nanswer 1\nclose refused\n");
    // The failed save wrote nothing: the file the program opened is as it was.
    EXPECT_EQ(read_file(folder + "-moved/picture.mox"), original);
}

} // namespace
