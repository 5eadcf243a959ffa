// The adjustment tab in a real window: under Xvfb with the GTK backend, xdotool opens the tab and
// inverts the picture with one click; the document then equals ImageMagick's -negate of the
// picture.
#include "tests/adjust/adjust_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(adjust_window, invert_in_a_real_window) {
    temp_folder t;
    const std::string doc = make_test_document(t);
    // A 1920 x 1080 screen: everything at the bottom sits 280 pixels lower than on 1280 x 800;
    // the 300 x 200 document is centred at (810, 440).
    const int dx = 810, dy = 440, low = 280;
    const int tab_x = 67, tab_y = 718 + low;
    const int invert_x = 42 + 17, invert_y = 280 + low + 3 * 36 + 17;
    // The black block of the picture at (10, 10)-(49, 49) tells whether the picture is inverted:
    // the script waits for what it expects to show rather than for the clock (a look at the
    // screen takes seconds on a busy machine).
    ASSERT_EQ(run_command("convert " + t.file("original.png") + " -negate PNG24:" + t.file("negated.png")), 0);
    const std::string block = std::to_string(dx + 30) + "," + std::to_string(dy + 30);
    write_file(t.file("x.sh"),
               "set -u\n"
               "M='" +
                   tool("moxmain") +
                   "'\n"
                   "LOG='" +
                   t.file("data/mox/TEMP/developer.log") +
                   "'\n"
                   "red() { import -window root '" +
                   t.file("poll.png") +
                   "' 2>/dev/null;"
                   " convert '" +
                   t.file("poll.png") +
                   "' -alpha off -format \"%[fx:int(255*p{$1}.r)]\" info: 2>/dev/null; }\n"
                   "until_red() { # POINT low|high\n"
                   "  for i in $(seq 60); do v=$(red $1); v=${v:-0}\n"
                   "    case $2 in low) [ $v -lt 40 ] && return 0;; high) [ $v -gt 215 ] && return 0;; esac\n"
                   "    sleep 0.2; done; echo \"never $2 at $1\"; return 1\n"
                   "}\n"
                   "MOX_DEVELOPER_LOG=1 \"$M\" '" +
                   doc +
                   "' & first=$!\n"
                   "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
                   "until_red " +
                   block +
                   " low\n"
                   "xdotool mousemove " +
                   std::to_string(tab_x) + " " + std::to_string(tab_y) +
                   " click 1\n"
                   "sleep 3\n"
                   "xdotool mousemove " +
                   std::to_string(invert_x) + " " + std::to_string(invert_y) +
                   " click 1\n"
                   "until_red " +
                   block +
                   " high\n"
                   "xdotool mousemove 1500 300\n"
                   "sleep 1\n"
                   "import -window root '" +
                   t.file("inverted.png") +
                   "'\n"
                   "\"$M\" -close; echo \"close=$?\"\n"
                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                   "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 400 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
    auto part = [&](const std::string& name) {
        const std::string cut = t.file(name + "_doc.png");
        run_command("convert " + t.file(name + ".png") + " -alpha off -crop 300x200+" + std::to_string(dx) + "+" +
                    std::to_string(dy) + " +repage PNG24:" + cut);
        return cut;
    };
    EXPECT_EQ(differing(part("inverted"), t.file("negated.png")), 0);
}

} // namespace
