// The library tab in a real window: under Xvfb with the GTK backend, xdotool opens the tab, the
// scenery sub-library and applies its first picture to the document; the screen then shows the
// page's thumbnails and the picture on the document, and the saved layer is that picture.
#include "tests/library_tab/library_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Runs the program in a real window under Xvfb (1920 x 1080) on the document: the shell lines
// `functions` are defined first; once the document is open, `actions` are played, the screen is
// kept as library.png, Ctrl+S saves (waited for until the file changed) and the program is closed. The output holds "close=N" and
// "exit=N".
std::string run_window(lib_world& w, const std::string& document, const std::string& functions,
                       const std::string& actions) {
    write_file(w.file("x.sh"),
               "set -u\n"
               "M='" +
                   lib_tool("moxmain") +
                   "'\n"
                   "LOG='" +
                   w.file("data/mox/TEMP/developer.log") + "'\n" + functions + "MOX_DEVELOPER_LOG=1 \"$M\" '" +
                   document +
                   "' & first=$!\n"
                   "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
                   "sleep 2\n" +
                   actions +
                   "xdotool mousemove 1500 300\n"
                   "sleep 1\n"
                   "import -window root '" +
                   w.file("library.png") +
                   "'\n"
                   "sum=$(md5sum < '" +
                   document +
                   "')\n"
                   "xdotool key ctrl+s\n"
                   "for i in $(seq 120); do [ \"$(md5sum < '" +
                   document +
                   "')\" != \"$sum\" ] && break; sleep 0.5; done\n"
                   "\"$M\" -close; echo \"close=$?\"\n"
                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                   "wait $first; echo \"exit=$?\"\n");
    std::string out;
    EXPECT_EQ(run_command(private_world(w.t) + "timeout 400 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              w.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    return out;
}

TEST(LibraryWindow, TheSceneryPageAppliesAPictureInARealWindow) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    // A 1920 x 1080 screen: everything at the bottom sits 280 pixels lower than on 1280 x 800;
    // the 300 x 200 document is centred at (810, 440).
    const int low = 280;
    const lib_point tab{95, 761 + low}, row{41, 317 + 64 + low}, slot{255 + 40 + 32, 710 + 51 + low};
    const std::string probe = "810,440"; // the document's top-left corner
    const std::string blue = "blue() { import -window root '" + w.file("poll.png") +
                             "' 2>/dev/null;"
                             " convert '" +
                             w.file("poll.png") +
                             "' -alpha off -format \"%[fx:int(255*p{$1}.b)-int(255*p{$1}.r)]\" info: 2>/dev/null; }\n";
    const std::string out = run_window(w, doc, blue,
                                       "xdotool mousemove " + std::to_string(tab.x) + " " + std::to_string(tab.y) +
                                           " click 1\n"
                                           "sleep 3\n"
                                           "xdotool mousemove " +
                                           std::to_string(row.x) + " " + std::to_string(row.y) +
                                           " click 1\n"
                                           "sleep 3\n"
                                           "xdotool mousemove " +
                                           std::to_string(slot.x) + " " + std::to_string(slot.y) +
                                           " click 1\n"
                                           // The morning sky is blue at the document's top: wait for it.
                                           "ok=0; for i in $(seq 60); do v=$(blue " +
                                           probe +
                                           "); [ \"${v:-0}\" -gt 40 ] && { ok=1; break; }; sleep 0.3; done\n"
                                           "[ $ok = 1 ] || echo never-blue\n");
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
    // The screen's document is the saved layer, and the page shows the first thumbnails.
    const std::string shown = w.file("shown.png");
    run_command("convert '" + w.file("library.png") + "' -alpha off -crop 300x200+810+440 +repage PNG24:'" + shown +
                "'");
    EXPECT_EQ(lib_pixels_differing(shown, w.layer_png(doc, "layer.png")), 0);
    const std::string thumb = w.file("thumb.png");
    run_command("convert '" + w.file("library.png") + "' -alpha off -crop 61x46+" + std::to_string(slot.x - 31) + "+" +
                std::to_string(slot.y - 23) + " +repage PNG24:'" + thumb + "'");
    EXPECT_LT(lib_pixels_differing(thumb, lib_stock("GLIB/lib/back1/000i.jpg"), "3%"), 61 * 46 / 10);
    // MOX_KEEP_SCREEN=PATH keeps the screen for a look.
    if (const char* keep = std::getenv("MOX_KEEP_SCREEN"))
        run_command("cp '" + w.file("library.png") + "' '" + keep + "'");
}

// In a real window, by mouse only: the animation group's second sub-library row and then its
// first open their pages; the first animation of the first (the snow) dragged onto the document
// and committed by its bottom-right handle is in the saved document, centred where it was dropped.
TEST(LibraryWindow, TwoSubLibrariesInTurnAndADroppedAnimationCommittedByMouse) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    const std::string record = read_file(lib_stock("GLIB/lib/anim0/000.pam"));
    ASSERT_GE(record.size(), 32u);
    auto field = [&](size_t at) {
        return int(uint8_t(record[at]) | uint8_t(record[at + 1]) << 8 | uint8_t(record[at + 2]) << 16 |
                   uint32_t(uint8_t(record[at + 3])) << 24);
    };
    const int frames = field(8), width = field(24), height = field(28);
    ASSERT_LE(width, 150);
    ASSERT_LE(height, 150);
    // A 1920 x 1080 screen: the board's parts sit 280 pixels lower than on 1280 x 800; the
    // document's middle is at (960, 540), and the dropped animation's handle frame (200 x 200
    // about it) has its commit handle at (1060, 640).
    const int low = 280;
    const lib_point tab{95, 761 + low}, group{71, 653 + low}, first{41, 317 + low}, second{41, 317 + 64 + low},
        slot{255 + 40 + 32, 710 + 51 + low}, middle{960, 540}, commit{1060, 640};
    // After each click the board and the document (below the tool strip, whose info line
    // scrolls) are waited for until they stand still.
    const std::string settle = "settle() {\n"
                               "  sleep 0.5; prev=''; same=0\n"
                               "  for i in $(seq 150); do\n"
                               "    cur=$(import -window root -crop 1100x1040+0+40 rgb:- | md5sum)\n"
                               "    if [ \"$cur\" = \"$prev\" ]; then same=$((same + 1)); [ $same -ge 2 ] && return;"
                               " else same=0; fi\n"
                               "    prev=$cur; sleep 0.4\n"
                               "  done\n"
                               "}\n";
    auto click = [](lib_point p) {
        return "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1\nsettle\n";
    };
    std::string drag = "xdotool mousemove " + std::to_string(slot.x) + " " + std::to_string(slot.y) +
                       " mousedown 1\nsleep 0.3\n";
    for (int i = 1; i <= 6; ++i)
        drag += "xdotool mousemove " + std::to_string(slot.x + (middle.x - slot.x) * i / 6) + " " +
                std::to_string(slot.y + (middle.y - slot.y) * i / 6) + "\nsleep 0.1\n";
    drag += "xdotool mouseup 1\nsettle\n";
    const std::string out = run_window(w, doc, settle,
                                       click(tab) + click(group) + click(second) + click(first) + drag +
                                           "import -window root '" + w.file("dropped.png") + "'\n" +
                                           // The committed snow falls: the screen never stands still.
                                           "xdotool mousemove " + std::to_string(commit.x) + " " +
                                           std::to_string(commit.y) + " click 1\nsleep 2\n");
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    std::string info;
    ASSERT_EQ(run_command(lib_tool("moxtool") + " mox info '" + doc + "'", &info), 0) << info;
    EXPECT_NE(info.find("animations 1"), std::string::npos) << info;
    EXPECT_NE(info.find("frames " + std::to_string(frames) + ","), std::string::npos) << info;
    const std::string at = "at " + std::to_string(150 - width / 2) + "," + std::to_string(100 - height / 2) +
                           ", size " + std::to_string(width) + " x " + std::to_string(height);
    EXPECT_NE(info.find(at), std::string::npos) << info;
    if (const char* keep = std::getenv("MOX_KEEP_SCREEN")) {
        run_command("cp '" + w.file("library.png") + "' '" + keep + "'");
        run_command("cp '" + w.file("dropped.png") + "' '" + keep + ".dropped.png'");
    }
}

} // namespace
