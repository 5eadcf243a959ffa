// File > Open from the internet in a real window (GTK backend under Xvfb, xdotool), against a
// server of the test's own that answers with a picture sending one byte a second and never
// ending: while the download box waits, the window keeps repainting (covered by another window
// and uncovered, it shows the box over the picture again); the box's close button ends the
// download (the server sees the connection close) and leaves the picture from before, with
// nothing of the download left in the temporary folder; and moxmain -close during a download
// ends the program within a few seconds.
#include "tests/shell/input_window_support.h"
#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

#include <string>

#include <ifaddrs.h>
#include <net/if.h>

using namespace input_window;

namespace {

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Whether the program offers File > Open from the internet here: it does while the machine has
// a network interface other than the loopback one up.
bool machine_online() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool online = false;
    for (ifaddrs* a = list; a && !online; a = a->ifa_next)
        online = a->ifa_addr && !(a->ifa_flags & IFF_LOOPBACK) && (a->ifa_flags & IFF_UP) &&
                 (a->ifa_flags & IFF_RUNNING) &&
                 (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
    ::freeifaddrs(list);
    return online;
}

// On the 1280 x 800 screen the download box (410 x 135, the address box's size) is centred at
// (435, 332), its close button at (371, 5) inside it; the picture lies at 440..840, 250..550.
// The covering window spans 390..890, 250..550.
constexpr int close_x = 435 + 371 + 16, close_y = 332 + 5 + 13;
constexpr int box_x = 640, box_y = 345;         // the box's title band
constexpr int picture_x = 460, picture_y = 270; // the picture, outside the box

TEST(open_address_window, the_download_box_keeps_the_window_live_and_its_close_button_and_moxmain_close_stop_it) {
    if (!machine_online()) GTEST_SKIP() << "no network interface: the program offers no internet commands";
    temp_folder t;
    const std::string document = white_document(t);
    std::string script = start(t, document, false);
    const std::string served = t.file("served.log"), temp = t.file("data/mox/TEMP");
    script +=
        "S='" + served +
        "'\n"
        "python3 '" +
        source_dir() + "/tests/shell/trickle_server.py' \"$S\" > '" + t.file("port") +
        "' & server=$!\n"
        "for i in $(seq 100); do [ -s '" +
        t.file("port") +
        "' ] && break; sleep 0.1; done\n"
        "URL=\"http://127.0.0.1:$(head -1 '" +
        t.file("port") +
        "')/picture.png\"\n"
        "served() { for i in $(seq 100); do [ \"$(grep -c \"^$1\" \"$S\" 2>/dev/null)\" -ge $2 ] && return 0; sleep 0.1; "
        "done; echo \"not served: $1 x$2\"; return 1; }\n"
        // File > Open from the internet: the File menu's third row; the address typed into its box.
        "open_address() { xdotool key alt+f; sleep 0.5; xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.2; "
        "xdotool key Return; sleep 1; xdotool type --delay 20 \"$URL\"; sleep 0.3; xdotool key Return; }\n"
        "open_address\nserved request 1 && echo downloading\n"
        "pixel_isnt " +
        at(box_x, box_y) + " FFFFFF\nsleep 0.5\nshot '" + t.file("box.png") +
        "'\n"
        "BOX=$(hex " +
        at(box_x, box_y) +
        ")\n"
        // Covered by another window, then uncovered: the program draws its window again.
        "xmessage -bg '#FF00FF' -fg '#FF00FF' -geometry 500x300+390+250 cover & cover=$!\n"
        "pixel_is " +
        at(picture_x, picture_y) +
        " FF00FF && echo covered\n"
        "shot '" +
        t.file("covered.png") +
        "'\nkill $cover; wait $cover 2>/dev/null\n"
        "pixel_is " +
        at(picture_x, picture_y) + " FFFFFF && pixel_is " + at(box_x, box_y) +
        " $BOX && echo drawn-again\n"
        "shot '" +
        t.file("uncovered.png") +
        "'\n"
        // The close button ends the download.
        "xdotool mousemove " +
        std::to_string(close_x) + " " + std::to_string(close_y) +
        " click 1\n"
        "served closed 1 && echo closed-by-button\npixel_is " +
        at(box_x, box_y) + " FFFFFF\nshot '" + t.file("closed.png") +
        "'\n"
        "echo \"left=$(ls '" +
        temp +
        "' | grep -c internet)\"\n"
        "echo \"documents=$(grep -c '^document ' \"$L\")\"\n"
        // Another download, ended by moxmain -close.
        "open_address\nserved request 2 && echo downloading-again\nsleep 1\n"
        "\"$M\" -close; echo \"close=$?\"\n"
        "ended=no; for i in $(seq 50); do kill -0 $first 2>/dev/null || { ended=yes; break; }; sleep 0.1; done\n"
        "echo \"ended-within-5s=$ended\"\n"
        "served closed 2 && echo closed-by-quit\n"
        "kill $server 2>/dev/null; wait $server 2>/dev/null\n";
    script += finish(false);
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    for (const char* line : {"downloading", "covered", "drawn-again", "closed-by-button", "left=0", "documents=1",
                             "downloading-again", "close=0", "ended-within-5s=yes", "closed-by-quit", "exit=0"})
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
    // The box over the picture, drawn again once uncovered.
    const std::string box = pixel_hex(t.file("box.png"), box_x, box_y);
    EXPECT_NE(box, "FFFFFF") << "no download box";
    EXPECT_EQ(pixel_hex(t.file("box.png"), picture_x, picture_y), "FFFFFF");
    EXPECT_EQ(pixel_hex(t.file("covered.png"), box_x, box_y), "FF00FF");
    EXPECT_EQ(pixel_hex(t.file("uncovered.png"), box_x, box_y), box) << "the box was not drawn again";
    EXPECT_EQ(pixel_hex(t.file("uncovered.png"), picture_x, picture_y), "FFFFFF") << "the picture was not drawn again";
    // Closed: the picture from before, the box gone.
    EXPECT_EQ(pixel_hex(t.file("closed.png"), box_x, box_y), "FFFFFF");
    EXPECT_EQ(pixel_hex(t.file("closed.png"), 640, 400), "FFFFFF");
}

} // namespace
