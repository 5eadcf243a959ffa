// Under Xvfb with the GTK backend and SANE's test device: xdotool presses the layer panel's scan
// button, and the screen then shows the device's colour pattern on the canvas (its grid of
// #555555 lines covers thousands of pixels that were not there before); scan.png in the test's
// folder is the screenshot.
#include "tests/media/media_probe_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace media_test;

// The shell command that prints how many pixels of a screenshot are the pattern's grey.
std::string grid_count(const std::string& png) {
    return "convert '" + png +
           "' -alpha off -fill black +opaque '#555555' -fill white -opaque '#555555' "
           "-format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null";
}

long grid_pixels(const std::string& png) {
    std::string out;
    run_command(grid_count(png), &out);
    return std::atol(out.c_str());
}

TEST(scanner_window, the_scan_button_in_a_real_window_shows_the_scanned_pattern) {
    temp_folder t;
    const std::string doc = t.file("window.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 300 250 '" + doc + "'"), 0);
    // A 1920 x 1080 screen: the layer panel's body at (1775, 214), its scan button at (117, 209).
    const int scan_x = 1775 + 117 + 12, scan_y = 214 + 209 + 12;
    const std::string poll = t.file("poll.png");
    // The script waits for the program rather than for the clock: for the document to be open
    // (the developer log says so) and the screen to be drawn, then for the pattern to show.
    write_file(t.file("x.sh"),
               "set -u\n"
               "M='" +
                   bin("moxmain") +
                   "'\n"
                   "LOG='" +
                   t.file("data/mox/TEMP/developer.log") +
                   "'\n"
                   "MOX_DEVELOPER_LOG=1 \"$M\" '" +
                   doc +
                   "' & first=$!\n"
                   "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
                   "for i in $(seq 300); do\n"
                   "  import -window root '" +
                   poll +
                   "' 2>/dev/null\n"
                   "  v=$(convert '" +
                   poll +
                   "' -alpha off -format '%[fx:int(100*mean)]' info: 2>/dev/null)\n"
                   "  [ \"${v:-0}\" -gt 20 ] && break; sleep 0.2\n"
                   "done\n"
                   "sleep 1\n"
                   "import -window root '" +
                   t.file("before.png") +
                   "'\n"
                   "xdotool mousemove " +
                   std::to_string(scan_x) + " " + std::to_string(scan_y) +
                   " click 1\n"
                   "sleep 0.5\n"
                   "xdotool mousemove 900 600\n"
                   "for i in $(seq 300); do\n"
                   "  import -window root '" +
                   poll +
                   "' 2>/dev/null\n"
                   "  v=$(" +
                   grid_count(poll) +
                   ")\n"
                   "  [ \"${v:-0}\" -gt 2000 ] && break; sleep 0.2\n"
                   "done\n"
                   "sleep 0.5\n"
                   "import -window root '" +
                   t.file("scan.png") +
                   "'\n"
                   "\"$M\" -close; echo \"close=$?\"\n"
                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                   "kill $first 2>/dev/null; wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "SANE_CONFIG_DIR='" + sane_config("colour") +
                              "' timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" + t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    const long before = grid_pixels(t.file("before.png"));
    const long after = grid_pixels(t.file("scan.png"));
    // The pattern (157 x 196 at 50 dpi) holds 11272 grid pixels; most are on screen at the
    // document's zoom.
    EXPECT_GT(after - before, 2000) << before << " " << after << "\n" << out;
}

} // namespace
