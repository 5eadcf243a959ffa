// The program itself: one copy under Xvfb with a second one handing over, checking and
// closing it; the file types installed for the desktop and checked with the desktop's own
// tools; and the program driven by moxprobe on the headless backend.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::string moxmain() { return build_dir() + "/bin/moxmain"; }

// A real document of that size, made by moxtool.
void make_document(const std::string& path, int width, int height) {
    std::string out;
    ASSERT_EQ(run_command("'" + build_dir() + "/bin/moxtool' mox new " + std::to_string(width) + " " +
                              std::to_string(height) + " '" + path + "'",
                          &out),
              0)
        << out;
}

// Under Xvfb: the first copy runs; "-check" reports it; a second copy hands it a path that
// holds "-close" and ends with 0, leaving one copy that received exactly that path and opened
// it as its document; "-close" ends it without the exit question; a later "-check" finds none.
TEST(moxmain, one_copy_under_xvfb_with_hand_over_and_close) {
    temp_folder t;
    std::string doc = t.file("x -close b.mox");
    make_document(doc, 64, 48);
    std::string log = t.file("data/mox/TEMP/developer.log");
    std::string script = t.file("run.sh");
    write_file(script, "set -u\n"
                       "M='" +
                           moxmain() +
                           "'\n"
                           "export MOX_DEVELOPER_LOG=1\n"
                           "\"$M\" & first=$!\n"
                           // Bounded waits: at most 60 s for the first copy to come up, 20 s for the rest.
                           "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
                           "\"$M\" -check; echo \"check-running=$?\"\n"
                           // A second copy without a path ends at once and quietly.
                           "\"$M\"; echo \"second=$?\"\n"
                           "\"$M\" '" +
                           doc +
                           "'; echo \"hand-over=$?\"\n"
                           "for i in $(seq 200); do grep -q 'document ' '" +
                           log +
                           "' 2>/dev/null && break; sleep 0.1; done\n"
                           "\"$M\" -check; echo \"check-after=$?\"\n"
                           "kill -0 $first && echo first-alive\n"
                           "\"$M\" -close; echo \"close=$?\"\n"
                           "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                           "wait $first; echo \"first-exit=$?\"\n"
                           "\"$M\" -check; echo \"check-end=$?\"\n");
    std::string out;
    int status = run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" + script +
                                 "'",
                             &out);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"check-running=1", "second=0", "hand-over=0", "check-after=1", "first-alive", "close=0",
                             "first-exit=0", "check-end=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(developer_events(read_file(log)), "open " + doc + "\ndocument " + doc + " 64x48\n");
    // Start-up held the splash, then the display showed the main window over the whole screen.
    const std::string record = read_file(log);
    for (const char* line : {"splash wait\nsplash done\n", "frame main 1920x1080\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << "\n" << record;
}

// Under Xvfb, the real window of a copy holding a picture it has not saved (a modified
// document): closing the window as a window manager's close button does asks whether to quit;
// Return answers Yes, and the offer to save that follows is cancelled with Escape, so the
// program stays running with its document; a document handed over by a second copy then asks
// again, and cancelled, does not replace it either. "-close" still ends it.
TEST(moxmain, closing_the_real_window_keeps_unsaved_work) {
    temp_folder t;
    const std::string picture = t.file("picture.png"), other = t.file("other.mox");
    std::string out;
    ASSERT_EQ(run_command("convert -size 64x48 gradient:red-blue PNG24:'" + picture + "'", &out), 0) << out;
    make_document(other, 32, 16);
    const std::string log = t.file("data/mox/TEMP/developer.log");
    const std::string script = t.file("run.sh");
    write_file(
        script,
        "set -u\n"
        "M='" +
            moxmain() +
            "'\n"
            "L='" +
            log +
            "'\n"
            "export MOX_DEVELOPER_LOG=1\n"
            // Bounded waits: at most 60 s for the copy to come up, 20 s for each later step.
            "asked() { for i in $(seq 200); do [ \"$(grep -c '^ask ' \"$L\" 2>/dev/null)\" -ge $1 ] && return 0; "
            "sleep 0.1; done; return 1; }\n"
            "\"$M\" '" +
            picture +
            "' & first=$!\n"
            "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
            "for i in $(seq 200); do grep -q '^document ' \"$L\" 2>/dev/null && break; sleep 0.1; done\n"
            "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null); [ -n \"$win\" ] && break; "
            "sleep 0.1; done\n"
            "'" +
            build_dir() +
            "/bin/shell_window_close_request' $win; echo \"close-request=$?\"\n"
            "asked 1 && echo quit-asked\n"
            "xdotool windowfocus $win; xdotool key Return\n"
            "asked 2 && echo save-asked\n"
            "xdotool key Escape\n"
            "for i in $(seq 200); do grep -q '^close ' \"$L\" && break; kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "kill -0 $first 2>/dev/null || { wait $first; echo \"ended=$?\"; exit 0; }\n"
            "echo still-running\n"
            "\"$M\" '" +
            other +
            "'; echo \"hand-over=$?\"\n"
            "asked 3 && echo save-asked-again\n"
            "xdotool key Escape\n"
            "for i in $(seq 200); do grep -q '^kept ' \"$L\" && break; kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "\"$M\" -check; echo \"check-after=$?\"\n"
            "\"$M\" -close; echo \"close=$?\"\n"
            "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "wait $first; echo \"first-exit=$?\"\n");
    const int status = run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                                       script + "'",
                                   &out);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"close-request=0", "quit-asked", "save-asked", "still-running", "hand-over=0",
                             "save-asked-again", "check-after=1", "close=0", "first-exit=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    const std::string save_question = "ask The picture has changed. Save it first?\nanswer -1\n";
    EXPECT_EQ(developer_events(read_file(log)), "open " + picture + "\ndocument " + t.file("picture.mox") +
                                                    " 64x48\nask Quit Mox now?\nanswer 1\n" + save_question +
                                                    "close refused\n" + save_question + "kept " + other + "\n");
}

// A start-up that cannot make the user's tree says so and exits non-zero, leaving no copy
// behind.
TEST(moxmain, failed_start_exits_non_zero) {
    temp_folder t;
    write_file(t.file("data"), "a file where the data folder should be");
    std::string out;
    int status = run_command(private_world(t) + "MOX_BACKEND=headless '" + moxmain() + "'", &out);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("mox: cannot set up"), std::string::npos) << out;
    EXPECT_EQ(run_command(private_world(t) + "'" + moxmain() + "' -check", &out), 0) << out;
}

// "-install" writes a shared-mime-info package and a desktop entry that the desktop's tools
// accept, after which GIO types a .mox file as ours, and puts the program's icon and its two
// types' icons into the user's hicolor theme (48 x 48 and scalable), which the entry and the
// MIME database name; "-uninstall" removes them all. Neither needs a display.
TEST(moxmain, file_types_for_the_desktop) {
    temp_folder t;
    std::string world = private_world(t) + "DISPLAY= ";
    std::string package = t.file("data/mime/packages/mox.xml");
    std::string entry = t.file("data/applications/mox.desktop");
    std::string out;
    ASSERT_EQ(run_command(world + "'" + moxmain() + "' -install", &out), 0) << out;
    ASSERT_TRUE(file_exists(package));
    ASSERT_TRUE(file_exists(entry));
    EXPECT_EQ(run_command("xmllint --noout '" + package + "'", &out), 0) << out;
    EXPECT_EQ(run_command(world + "update-mime-database '" + t.file("data/mime") + "'", &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(run_command("desktop-file-validate '" + entry + "'", &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_NE(read_file(entry).find("Exec=\"" + moxmain() + "\" %f"), std::string::npos) << read_file(entry);
    EXPECT_NE(read_file(entry).find("\nIcon=mox\n"), std::string::npos) << read_file(entry);
    const std::string theme = t.file("data/icons/hicolor/");
    const std::vector<std::string> icons = {"48x48/apps/mox.png",
                                            "48x48/mimetypes/image-x-mox.png",
                                            "48x48/mimetypes/application-x-mox-macro.png",
                                            "scalable/apps/mox.svg",
                                            "scalable/mimetypes/image-x-mox.svg",
                                            "scalable/mimetypes/application-x-mox-macro.svg"};
    for (const std::string& icon : icons) {
        SCOPED_TRACE(icon);
        if (icon.rfind(".png") != std::string::npos) {
            EXPECT_EQ(run_command("identify -format '%m %w %h' '" + theme + icon + "'", &out), 0) << out;
            EXPECT_EQ(out, "PNG 48 48");
        } else {
            EXPECT_EQ(run_command("xmllint --noout '" + theme + icon + "'", &out), 0) << out;
            EXPECT_NE(read_file(theme + icon).find("<svg"), std::string::npos);
        }
    }
    // The MIME database's icon table, as update-mime-database builds it from the package.
    const std::string mime_icons = read_file(t.file("data/mime/icons"));
    EXPECT_NE(mime_icons.find("image/x-mox:image-x-mox\n"), std::string::npos) << mime_icons;
    EXPECT_NE(mime_icons.find("application/x-mox-macro:application-x-mox-macro\n"), std::string::npos) << mime_icons;
    write_file(t.file("x.mox"), "some bytes\n");
    ASSERT_EQ(run_command(world + "gio info -a standard::content-type '" + t.file("x.mox") + "'", &out), 0) << out;
    EXPECT_NE(out.find("standard::content-type: image/x-mox"), std::string::npos) << out;
    EXPECT_NE(read_file(t.file("config/mox/classes.ini")).find("Mox.Image"), std::string::npos);

    ASSERT_EQ(run_command(world + "'" + moxmain() + "' -uninstall", &out), 0) << out;
    EXPECT_FALSE(file_exists(package));
    EXPECT_FALSE(file_exists(entry));
    for (const std::string& icon : icons) EXPECT_FALSE(file_exists(theme + icon)) << icon;
    EXPECT_EQ(read_file(t.file("data/mime/icons")).find("x-mox"), std::string::npos);
    EXPECT_EQ(read_file(t.file("config/mox/classes.ini")).find("Mox.Image"), std::string::npos);
    ASSERT_EQ(run_command(world + "gio info -a standard::content-type '" + t.file("x.mox") + "'", &out), 0) << out;
    EXPECT_EQ(out.find("image/x-mox"), std::string::npos) << out;
}

// On the headless backend moxprobe runs the program: the window shows the desktop colour, a
// document on the command line and a dropped one are opened in turn, and quitting ends it
// with 0.
TEST(moxmain, driven_by_moxprobe) {
    temp_folder t;
    make_document(t.file("a.mox"), 40, 30);
    make_document(t.file("b.mox"), 50, 20);
    write_file(t.file("script.txt"), "wait 2000\nmove 400 300\ndrop " + t.file("b.mox") + "\nwait 100\nshot " +
                                         t.file("shot.png") + "\ndump " + t.file("state.json") + "\nquit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "'" + build_dir() + "/bin/moxprobe' --screen 800x600 '" +
                              t.file("script.txt") + "' '" + t.file("a.mox") + "'",
                          &out),
              0)
        << out;
    std::string state = read_file(t.file("state.json"));
    EXPECT_NE(state.find("\"opened\": [\"" + t.file("a.mox") + "\", \"" + t.file("b.mox") + "\"]"), std::string::npos)
        << state;
    EXPECT_NE(state.find("\"document\": {\"path\": \"" + t.file("b.mox") + "\", \"width\": 50, \"height\": 20}"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("\"panels_top_down\": [1, 3, 2, 4, 6, 5]"), std::string::npos) << state;
    EXPECT_NE(state.find("\"running\": 1"), std::string::npos) << state;
    // The frame shows the desktop's picture and panels, not a flat colour.
    ASSERT_EQ(run_command("convert '" + t.file("shot.png") + "' -alpha off -format '%w %h %k' info:", &out), 0) << out;
    int w = 0, h = 0, colours = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &w, &h, &colours), 3) << out;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_GT(colours, 1000);
}

} // namespace
