// Commands that write a file the user asked for, in the running program (moxprobe on the
// headless backend): save, Ctrl+S, save as (a document, a picture, a PSD), a movie, the layer as
// a picture and the wallpaper. Into a path whose folder is a file (which fails for every user,
// root included) and into a read-only folder (as an unprivileged user), each tells why in a
// message box of the interface language, the document stays modified and every file that was
// there before is as it was. A print job that fails is told as well.
#include "tests/shell/files_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace files_probe;

namespace {

constexpr int screen_w = 1280, screen_h = 800;

// The menu bar on a 1280 x 800 screen: menu m at (250 + 40 m, 17); row k of its popup centred
// at (290 + 40 m, 48 + 22 k).
std::string click(int x, int y) {
    const std::string xy = std::to_string(x) + " " + std::to_string(y);
    return "move " + xy + "\ndown " + xy + "\nup " + xy + "\nwait 100\n";
}
std::string menu_row(int menu, int row) { return click(250 + 40 * menu, 17) + click(290 + 40 * menu, 48 + 22 * row); }
constexpr int file_menu = 0, layer_menu = 2;

// Alt+Del fills the current layer with the foreground colour: the document is modified.
const std::string modify = "key MENU\nkey DELETE\nkeyup DELETE\nkeyup MENU\nwait 100\n";
const std::string ctrl_s = "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 300\n";

// One command that writes a file: the file box's answer, then what gives the command.
struct write_command {
    const char* what;
    std::string file;       // the name chosen in the command's file box
    std::string gives;      // the keys or clicks that run the command
    int dialogs_before = 0; // dialogs of the command answered before it writes (movie options)
};

std::vector<write_command> commands() {
    return {
        {"Ctrl+S", "picture.mox", ctrl_s},
        {"save as a document", "copy.mox", menu_row(file_menu, 6)},
        {"save as a PNG", "picture.png", menu_row(file_menu, 6)},
        {"save as a PSD", "picture.psd", menu_row(file_menu, 6)},
        {"a GIF movie", "movie.gif", menu_row(file_menu, 7), 1},
        {"a PNG movie", "movie.png", menu_row(file_menu, 7)},
        {"the layer as a picture", "layer.png", menu_row(layer_menu, 8)},
    };
}

// The script of every command in turn into the folder, each failing: its file box answered, its
// own dialogs and an existing file's overwrite question answered OK and Yes, the failure's box
// answered OK; a dump after each.
std::string failing_commands(const std::string& folder, const temp_folder& t, bool existing_files) {
    std::string s = "wait 2000\nmove 640 400\n" + modify;
    int step = 0;
    for (const write_command& c : commands()) {
        s += "answer-file " + folder + "/" + c.file + "\n";
        for (int i = 0; i < c.dialogs_before; ++i) s += answer_ok;
        if (existing_files) s += answer_ok;
        s += answer_ok + c.gives + "wait 200\ndump " + t.file("d" + std::to_string(step++) + ".json") + "\n";
    }
    return s + "quit\n";
}

std::string failure_text(const std::string& name, const std::string& why) {
    return "“" + name + "” could not be written: " + why +
           " Your picture is still open with all its changes, and a file already there is as it was.";
}

// Runs moxprobe with the script (arguments after it go to the program), as `user_prefix` says.
int probe(const temp_folder& t, const std::string& script, std::string* out, const std::string& environment = "",
          const std::string& user_prefix = "") {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 " + environment + user_prefix + "'" + bin("moxprobe") +
                           "' --screen " + std::to_string(screen_w) + "x" + std::to_string(screen_h) + " '" +
                           t.file("script.txt") + "'",
                       out);
}

// The start of a command line that runs the rest as an unprivileged user (uid and gid 65534),
// with the test's folder made theirs; empty when this process is not root (it is unprivileged
// itself). False when there is no way to become one.
bool unprivileged(const temp_folder& t, std::string* prefix) {
    prefix->clear();
    if (::geteuid() != 0) return true;
    if (run_command("command -v setpriv") != 0) return false;
    // The user must own the folder (the program's private folders in it too) and run the
    // build's programs.
    private_world(t);
    if (run_command("chown -R 65534:65534 '" + t.path() + "'") != 0) return false;
    *prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    std::string out;
    return run_command(*prefix + "test -x '" + bin("moxprobe") + "' && " + *prefix + "test -w '" + t.path() + "'",
                       &out) == 0;
}

} // namespace

// Into a path whose folder is a plain file: every command shows why (its folder), the document
// stays modified, and the file standing for the folder is untouched.
TEST(file_failures, every_write_into_a_folder_that_is_a_file_is_told_and_loses_nothing) {
    temp_folder t;
    const std::string locked = t.file("locked");
    write_file(locked, "not a folder");
    std::string out;
    ASSERT_EQ(probe(t, failing_commands(locked, t, false), &out), 0) << out;
    const std::vector<std::string> boxes = asked(t);
    const std::vector<write_command> all = commands();
    ASSERT_EQ(boxes.size(), all.size()) << out;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what);
        EXPECT_EQ(boxes[i],
                  failure_text(all[i].file, "its folder does not exist, or part of the folder’s path is a file."));
        const std::string d = read_file(t.file("d" + std::to_string(i) + ".json"));
        EXPECT_EQ(number_field(d, "modified"), 1) << d;
        EXPECT_NE(d.find("\"dialogs\": []"), std::string::npos) << d;
    }
    EXPECT_EQ(read_file(locked), "not a folder");
}

// Into a folder the user may not write (run as an unprivileged user, since root writes
// anywhere): every command says so, the document stays modified and every file that was in the
// folder keeps its bytes, also those a command was told to replace; the same for the
// wallpaper's picture in the user's tree.
TEST(file_failures, every_write_into_a_read_only_folder_is_told_and_earlier_files_stay) {
    temp_folder t;
    const std::string shut = t.file("shut");
    ASSERT_EQ(::mkdir(shut.c_str(), 0755), 0);
    std::vector<std::string> names;
    for (const write_command& c : commands()) names.push_back(c.file);
    names.push_back("movie_01.png");
    for (const std::string& name : names) write_file(shut + "/" + name, "earlier " + name);
    std::string as_user;
    if (!unprivileged(t, &as_user)) GTEST_SKIP() << "no unprivileged user can be made on this machine";
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    std::string out;
    ASSERT_EQ(probe(t, failing_commands(shut, t, true), &out, "", as_user), 0) << out;
    const std::vector<std::string> boxes = asked(t);
    std::vector<std::string> failures;
    for (const std::string& b : boxes)
        if (b.find("could not be written") != std::string::npos) failures.push_back(b);
    const std::vector<write_command> all = commands();
    ASSERT_EQ(failures.size(), all.size()) << out;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what);
        EXPECT_EQ(failures[i], failure_text(all[i].file, "you may not write into its folder."));
        EXPECT_EQ(number_field(read_file(t.file("d" + std::to_string(i) + ".json")), "modified"), 1);
    }
    for (const std::string& name : names) EXPECT_EQ(read_file(shut + "/" + name), "earlier " + name) << name;
    std::string listing;
    run_command("ls -A '" + shut + "'", &listing);
    EXPECT_EQ(listing.find(".moxsave"), std::string::npos) << listing;

    // The wallpaper's picture goes into the user's own tree: made read-only after the run that
    // made it, with an earlier picture in it.
    const std::string tree = t.file("data/mox"), wallpaper = tree + "/moxwall.bmp";
    write_file(wallpaper, "earlier wallpaper");
    ASSERT_EQ(run_command("chown 65534:65534 '" + wallpaper + "' && chmod 0555 '" + tree + "' && rm -f '" + tree +
                          "/TEMP/developer.log'"),
              0);
    ASSERT_EQ(probe(t,
                    "wait 2000\nmove 640 400\n" + answer_ok + answer_ok + menu_row(file_menu, 12) + "wait 200\nquit\n",
                    &out, "", as_user),
              0)
        << out;
    const std::vector<std::string> told = asked(t);
    ASSERT_EQ(told.size(), 2u) << out;
    EXPECT_EQ(told[1], failure_text("moxwall.bmp", "you may not write into its folder."));
    EXPECT_EQ(read_file(wallpaper), "earlier wallpaper");
}

// The wallpaper's picture cannot be written when a folder has its name (which fails for every
// user): the user is told why, in the Chinese interface in Chinese.
TEST(file_failures, a_wallpaper_that_cannot_be_written_is_told_in_the_interface_language) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "chs" : "enu");
        temp_folder t;
        ASSERT_EQ(run_command("mkdir -p '" + t.file("data/mox/moxwall.bmp") + "'"), 0);
        std::string out;
        const std::string script = "wait 2000\nmove 640 400\n" + answer_ok + answer_ok + menu_row(file_menu, 12) +
                                   "wait 200\nquit\n";
        ASSERT_EQ(probe(t, script, &out, chinese ? "LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 " : "LANG=C LC_ALL=C "), 0)
            << out;
        const std::vector<std::string> boxes = asked(t);
        ASSERT_EQ(boxes.size(), 2u) << out;
        EXPECT_EQ(boxes[1],
                  chinese
                      ? "无法写入“moxwall.bmp”：已有同名的文件夹。 图画仍然打开，所有更改都还在；原有的同名文件没有改动。"
                      : failure_text("moxwall.bmp", "a folder of that name is in the way."));
    }
}

// Onto a full disk (a small file system of the test's own in a mount namespace, filled up): Ctrl+S
// of the document opened from it says the disk is full, the document stays modified and the file
// keeps its bytes.
TEST(file_failures, a_save_onto_a_full_disk_is_told_and_keeps_the_file) {
    temp_folder t;
    if (run_command("unshare -rm true") != 0) GTEST_SKIP() << "no mount namespace can be made on this machine";
    const std::string disk = t.file("disk"), original = t.file("picture.mox");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 150 '" + original + "'", &out), 0) << out;
    write_file(t.file("script.txt"), "wait 2000\nmove 640 400\n" + modify + answer_ok + ctrl_s + "wait 200\ndump " +
                                         t.file("d.json") + "\nquit\n");
    const std::string inside = "mount -t tmpfs -o size=1m tmpfs '" + disk + "' && cp '" + original + "' '" + disk +
                               "/' && { dd if=/dev/zero of='" + disk + "/filler' bs=4k 2>/dev/null; true; } && '" +
                               bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") + "' '" + disk +
                               "/picture.mox' && cmp -s '" + original + "' '" + disk + "/picture.mox' && echo kept";
    ASSERT_EQ(run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C unshare -rm sh -c \"" + inside + "\"",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("kept"), std::string::npos) << out;
    EXPECT_EQ(asked(t), std::vector<std::string>{failure_text("picture.mox", "the disk is full.")});
    EXPECT_EQ(number_field(read_file(t.file("d.json")), "modified"), 1);
}
