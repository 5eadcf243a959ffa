// The library tab in a real window: under Xvfb with the GTK backend, xdotool opens the tab, the
// scenery sub-library and applies its first picture to the document; the screen then shows the
// page's thumbnails and the picture on the document, and the saved layer is that picture.
#include "tests/library_tab/library_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(LibraryWindow, TheSceneryPageAppliesAPictureInARealWindow) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    // A 1920 x 1080 screen: everything at the bottom sits 280 pixels lower than on 1280 x 800;
    // the 300 x 200 document is centred at (810, 440).
    const int low = 280;
    const lib_point tab{95, 761 + low}, row{41, 317 + 64 + low}, slot{255 + 40 + 32, 710 + 51 + low};
    const std::string probe = "810,440"; // the document's top-left corner
    write_file(w.file("x.sh"),
               "set -u\n"
               "M='" + lib_tool("moxmain") + "'\n"
               "LOG='" + w.file("data/mox/TEMP/developer.log") + "'\n"
               "blue() { import -window root '" + w.file("poll.png") + "' 2>/dev/null;"
               " convert '" + w.file("poll.png") + "' -alpha off -format \"%[fx:int(255*p{$1}.b)-int(255*p{$1}.r)]\" info: 2>/dev/null; }\n"
               "MOX_DEVELOPER_LOG=1 \"$M\" '" + doc + "' & first=$!\n"
               "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
               "sleep 2\n"
               "xdotool mousemove " + std::to_string(tab.x) + " " + std::to_string(tab.y) + " click 1\n"
               "sleep 3\n"
               "xdotool mousemove " + std::to_string(row.x) + " " + std::to_string(row.y) + " click 1\n"
               "sleep 3\n"
               "xdotool mousemove " + std::to_string(slot.x) + " " + std::to_string(slot.y) + " click 1\n"
               // The morning sky is blue at the document's top: wait for it.
               "ok=0; for i in $(seq 60); do v=$(blue " + probe + "); [ \"${v:-0}\" -gt 40 ] && { ok=1; break; }; sleep 0.3; done\n"
               "[ $ok = 1 ] || echo never-blue\n"
               "xdotool mousemove 1500 300\n"
               "sleep 1\n"
               "import -window root '" + w.file("library.png") + "'\n"
               "xdotool key ctrl+s\n"
               "sleep 2\n"
               "\"$M\" -close; echo \"close=$?\"\n"
               "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
               "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(w.t) + "timeout 400 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              w.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
    // The screen's document is the saved layer, and the page shows the first thumbnails.
    const std::string shown = w.file("shown.png");
    run_command("convert '" + w.file("library.png") + "' -alpha off -crop 300x200+810+440 +repage PNG24:'" + shown + "'");
    EXPECT_EQ(lib_pixels_differing(shown, w.layer_png(doc, "layer.png")), 0);
    const std::string thumb = w.file("thumb.png");
    run_command("convert '" + w.file("library.png") + "' -alpha off -crop 61x46+" + std::to_string(slot.x - 31) + "+" +
                std::to_string(slot.y - 23) + " +repage PNG24:'" + thumb + "'");
    EXPECT_LT(lib_pixels_differing(thumb, lib_stock("GLIB/lib/back1/000i.jpg"), "3%"), 61 * 46 / 10);
    // MOX_KEEP_SCREEN=PATH keeps the screen for a look.
    if (const char* keep = std::getenv("MOX_KEEP_SCREEN")) run_command("cp '" + w.file("library.png") + "' '" + keep + "'");
}

} // namespace
