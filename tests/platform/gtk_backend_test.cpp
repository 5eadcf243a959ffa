// The GTK backend on a real X server (Xvfb): the picture a window paints reaches the screen,
// a click reaches the window at the right client coordinates, the printer probe finds a printer
// without CUPS, and displays the program cannot use are refused with a clear message.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

bool have_xvfb() { return run_command("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null") == 0; }

std::string probe() { return build_dir() + "/bin/platform_gtk_window_probe"; }

// The colour of one pixel of a picture, as ImageMagick reads it ("#RRGGBB").
std::string colour_at(const std::string& picture, int x, int y) {
    std::string out;
    run_command("convert '" + picture + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                    " -depth 8 txt:- | tail -n 1",
                &out);
    size_t hash = out.find('#');
    return hash == std::string::npos ? out : out.substr(hash, 7);
}

TEST(gtk_backend, a_real_window_shows_its_picture_and_takes_clicks) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    temp_folder folder;
    std::string shot = folder.file("screen.png");
    std::string out;
    int status =
        run_command("MOX_BACKEND=gtk ASAN_OPTIONS=detect_leaks=0 timeout 90 xvfb-run -a -s '-screen 0 1920x1080x24' " +
                        probe() + " " + shot,
                    &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("screen 1920 1080"), std::string::npos) << out;
    EXPECT_NE(out.find("down 37 53"), std::string::npos) << out;
    // While a GLib loop other than the layer's ran for 600 ms, a 50 ms timer kept firing and a
    // posted message arrived.
    int ticks = -1, posted = -1;
    size_t at = out.find("nested timers ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "nested timers %d posted %d", &ticks, &posted), 2);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(posted, 1);
    struct point {
        int x, y;
        const char* colour;
    };
    // The window's client area starts at (100, 120) of the screen.
    for (const point& p : {point{180, 180, "#FF0000"}, point{340, 180, "#00FF00"}, point{180, 300, "#0000FF"},
                           point{340, 300, "#FFFFFF"}, point{100, 120, "#FF0000"}, point{419, 359, "#FFFFFF"}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(colour_at(shot, p.x, p.y), p.colour);
    }
}

// Hiding the system cursor (over the document, where the program draws its own) gives the
// window a blank cursor; showing it again brings the arrow back.
TEST(gtk_backend, a_hidden_cursor_is_blank_and_comes_back) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    std::string out;
    int status =
        run_command("MOX_BACKEND=gtk ASAN_OPTIONS=detect_leaks=0 timeout 90 xvfb-run -a -s '-screen 0 1280x800x24' " +
                        build_dir() + "/bin/platform_gtk_cursor_probe",
                    &out);
    ASSERT_EQ(status, 0) << out;
    int first = -1, hidden = -1, again = -1;
    const size_t at = out.find("shown ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "shown %d\nhidden %d\nshown %d", &first, &hidden, &again), 3) << out;
    EXPECT_GT(first, 0);
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(again, 0);
}

// The printer probe finds GTK's print-to-file target on a machine without CUPS printers (the
// CUPS server named is a socket that does not exist), so the print command is offered anyway.
TEST(gtk_backend, the_printer_probe_finds_the_print_to_file_target_without_cups_printers) {
    if (!have_xvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    temp_folder folder;
    std::string out;
    int status = run_command("MOX_BACKEND=gtk ASAN_OPTIONS=detect_leaks=0 LC_ALL=C LANGUAGE=C CUPS_SERVER='" +
                                 folder.file("no-cups.sock") + "' timeout 90 xvfb-run -a -s '-screen 0 640x480x24' " +
                                 build_dir() + "/bin/platform_gtk_print_probe",
                             &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("printer Print to File\n"), std::string::npos) << out;
}

TEST(gtk_backend, unusable_displays_are_refused_clearly) {
    struct refusal {
        const char* name;
        std::string command;
        const char* message;
    };
    std::vector<refusal> cases = {
        {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY MOX_BACKEND=gtk " + probe(), "cannot open a display"},
        {"unknown backend", "MOX_BACKEND=vulkan " + probe(), "unknown MOX_BACKEND"},
    };
    if (have_xvfb()) {
        cases.push_back({"8-bit display", "MOX_BACKEND=gtk timeout 60 xvfb-run -a -s '-screen 0 640x480x8' " + probe(),
                         "at least 16"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(run_command("ASAN_OPTIONS=detect_leaks=0 " + c.command, &out), 3) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

} // namespace
