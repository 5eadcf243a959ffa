// Saves in the running program (moxprobe on the headless backend) onto symbolic links and with
// writes that fail. A save through a link writes the file the link points at and the link stays,
// for the document (Ctrl+S), a picture export (save as PNG) and a macro (the macro panel's save
// button); a link to a file that does not exist yet makes that file. A write whose call fails
// (the platform layer's developer fault, while the disk has room) is told with the cause that
// call gave.
#include "tests/shell/files_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace files_probe;

namespace {

std::string click(int x, int y) {
    const std::string xy = std::to_string(x) + " " + std::to_string(y);
    return "move " + xy + "\ndown " + xy + "\nup " + xy + "\nwait 600\n";
}
// The menu bar on a 1280 x 800 screen: File is menu 0, its row 6 "Save as".
const std::string save_as = click(250, 17) + click(290, 48 + 22 * 6);
// Alt+Del fills the current layer with the foreground colour: the document is modified.
const std::string modify = "key MENU\nkey DELETE\nkeyup DELETE\nkeyup MENU\nwait 100\n";
const std::string ctrl_s = "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 300\n";
// The macro panel's record, stop and save buttons (its body 144 from the right edge and 415
// above the bottom of a 1280 x 800 screen).
constexpr int panel_x = 1280 - 144, panel_y = 800 - 415;
const std::string record_button = click(panel_x + 76, panel_y + 140);
const std::string stop_button = click(panel_x + 113, panel_y + 140);
const std::string macro_save_button = click(panel_x + 76, panel_y + 179);

std::string link_target(const std::string& link) {
    char to[4096];
    const ssize_t n = ::readlink(link.c_str(), to, sizeof to - 1);
    return n > 0 ? std::string(to, static_cast<size_t>(n)) : std::string();
}

int probe(const temp_folder& t, const std::string& script, const std::string& arguments, const std::string& environment,
          std::string* out) {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C " + environment + "'" + bin("moxprobe") +
                           "' --screen 1280x800 '" + t.file("script.txt") + "' " + arguments,
                       out);
}

// Each save onto a link, in one run: the link stays as it was, and the file it points at holds
// what the program wrote, which an outside reader takes (moxtool for the document, python for
// the PNG and the macro).
TEST(saves, a_save_through_a_link_writes_the_file_it_points_at_and_the_link_stays) {
    temp_folder t;
    ASSERT_EQ(run_command("mkdir -p '" + t.file("docs") + "' '" + t.file("elsewhere") + "'"), 0);
    const std::string picture = t.file("elsewhere/pic.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 150 '" + picture + "'"), 0);
    const std::string before = read_file(picture);
    write_file(t.file("elsewhere/out.png"), "an earlier picture");
    write_file(t.file("elsewhere/old.mxm"), "an earlier macro");
    struct row {
        const char* what;
        std::string link, points_at, file;
    };
    const row rows[] = {
        {"the document, Ctrl+S", t.file("docs/link.mox"), "../elsewhere/pic.mox", picture},
        {"a PNG export", t.file("docs/picture.png"), t.file("elsewhere/out.png"), t.file("elsewhere/out.png")},
        {"a PNG export onto a link to no file yet", t.file("docs/dangling.png"), "../elsewhere/new.png",
         t.file("elsewhere/new.png")},
        {"a macro", t.file("docs/macro.mxm"), "../elsewhere/old.mxm", t.file("elsewhere/old.mxm")},
    };
    for (const row& r : rows) ASSERT_EQ(::symlink(r.points_at.c_str(), r.link.c_str()), 0) << r.link;

    // The overwrite questions of the export and the macro onto existing files answered Yes.
    const std::string script = "wait 2000\nmove 640 400\n" + modify + ctrl_s + "answer-file " + rows[1].link + "\n" +
                               answer_ok + save_as + "answer-file " + rows[2].link + "\n" + save_as + record_button +
                               click(640, 400) + stop_button + "answer-file " + rows[3].link + "\n" + answer_ok +
                               macro_save_button + "dump " + t.file("d.json") + "\nquit\n";
    std::string out;
    ASSERT_EQ(probe(t, script, "'" + rows[0].link + "'", "", &out), 0) << out;
    EXPECT_EQ(number_field(read_file(t.file("d.json")), "modified"), 0);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        struct stat st;
        ASSERT_EQ(::lstat(r.link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(link_target(r.link), r.points_at);
    }
    EXPECT_NE(read_file(picture), before);
    std::string info;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox info '" + picture + "'", &info), 0) << info;
    for (const std::string& png : {rows[1].file, rows[2].file}) {
        EXPECT_EQ(run_command("python3 -c \"import sys, zlib\nd = open(sys.argv[1], 'rb').read()\n"
                              "assert d[:8] == bytes([137, 80, 78, 71, 13, 10, 26, 10]), d[:20]\" '" +
                                  png + "'",
                              &info),
                  0)
            << png << " " << info;
    }
    EXPECT_EQ(run_command("python3 '" + source_dir() + "/tests/macro/mxm_reader.py' dump '" + rows[3].file + "'", &info),
              0)
        << info;
    // Nothing was left beside the links.
    std::string listing;
    run_command("ls -A '" + t.file("docs") + "' '" + t.file("elsewhere") + "'", &listing);
    EXPECT_EQ(listing.find(".moxsave"), std::string::npos) << listing;
}

// The nth write call of every staged file fails with the error given (the platform layer's
// developer fault) while the disk has room: Ctrl+S tells the cause of that call, the document
// stays modified and the file keeps its bytes.
TEST(saves, a_failed_write_is_told_with_the_cause_its_failing_call_gave) {
    struct row {
        const char* fault;
        const char* why;
    };
    const row rows[] = {
        {"1:ENOSPC", "the disk is full."},
        {"1:ENAMETOOLONG", "its name is too long."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fault);
        temp_folder t;
        const std::string document = t.file("picture.mox");
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 150 '" + document + "'"), 0);
        const std::string before = read_file(document);
        const std::string script = "wait 2000\nmove 640 400\n" + modify + answer_ok + ctrl_s + "wait 200\ndump " +
                                   t.file("d.json") + "\nquit\n";
        std::string out;
        ASSERT_EQ(probe(t, script, "'" + document + "'", std::string("MOX_STAGED_WRITE_FAULT=") + r.fault + " ", &out),
                  0)
            << out;
        EXPECT_EQ(asked(t), std::vector<std::string>{"“picture.mox” could not be written: " + std::string(r.why) +
                                                     " Your picture is still open with all its changes, and a file "
                                                     "already there is as it was."});
        EXPECT_EQ(number_field(read_file(t.file("d.json")), "modified"), 1);
        EXPECT_EQ(read_file(document), before);
    }
}

} // namespace
