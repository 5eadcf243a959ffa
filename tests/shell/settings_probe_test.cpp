// The settings file through the running program (moxprobe, and moxmain under Xvfb): a damaged
// file at start costs only its bad line, the user is told where the damaged file was copied,
// and a second damage keeps its own copy beside the first; one save of the parameters replaces
// the file once and gives back every line it did not change as it was read; settings that
// cannot be written are told at start, or at quit when only the quit's write fails, and a quit
// asked from outside ("-close") still ends the program.
#include "tests/shell/files_probe.h"
#include "tests/support/dump_query.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using files_probe::bin;

// The settings the program keeps, as it writes them, under the product key's header (given, so
// that it may be damaged) with `damage` right after it: the background, a recent document and
// the foreground colour follow.
std::string settings(const std::string& header, const std::string& damage, const std::string& recent) {
    return "[SOFTWARE]\n\n[SOFTWARE\\Varno Software]\n\n" + header + "\n" + damage +
           "Para_FirstRun=s:0\nPara_BackGroundSeq_1=s:5\nPara_FileRecentNum=s:1\nPara_FileRecent0=s:" + recent +
           "\nPara_ForeColour=s:1,2,3,4,255\n";
}

TEST(settings_probe, a_damaged_line_costs_only_itself_and_each_damaged_copy_is_kept) {
    temp_folder t;
    const std::string folder = t.file("config/mox"), file = folder + "/machine.ini";
    ASSERT_EQ(run_command("mkdir -p '" + folder + "'"), 0);
    const std::string recent = t.file("recent.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 40 30 '" + recent + "'"), 0);
    struct row {
        const char* name;
        std::string header, damage;
        std::string copy;
    };
    const std::string header = "[SOFTWARE\\Varno Software\\Mox]";
    const row rows[] = {
        {"a line of stray bytes", header, std::string("\x01\x7f garbage\n", 11), folder + "/machine.ini.unreadable"},
        {"a header cut short", "[SOFTWARE\\Varno Software\\Mox", "", folder + "/machine.ini.unreadable-2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string damaged = settings(r.header, r.damage, recent);
        write_file(file, damaged);
        write_file(t.file("script.txt"), "wait 2500\ndump " + t.file("told.json") +
                                             "\nkey RETURN\nkeyup RETURN\nwait 200\ndump " + t.file("after.json") +
                                             "\nquit\n");
        std::string out;
        ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen 1280x800 '" +
                                  t.file("script.txt") + "'",
                              &out),
                  0)
            << out;
        // Told at start, with the copy's place.
        const std::string told = t.file("told.json");
        EXPECT_EQ(dump_value(told, "[x['id'] for x in d['dialogs']]"), "[3]");
        EXPECT_NE(dump_value(told, "d['dialogs'][0]['text']").find(r.copy), std::string::npos)
            << dump_value(told, "d['dialogs'][0]['text']");
        // Every setting after the damage was read.
        const std::string after = t.file("after.json");
        EXPECT_EQ(dump_value(after, "d['dialogs']"), "[]");
        EXPECT_EQ(dump_value(after, "(d['first_run'], d['background_index'], d['recent'], d['fore_colour'])"),
                  "(0, 5, ['" + recent + "'], '0000FF')");
        // The damaged file, byte for byte, under its own name; the earlier copy is untouched.
        EXPECT_EQ(read_file(r.copy), damaged);
        EXPECT_EQ(read_file(rows[0].copy), settings(rows[0].header, rows[0].damage, recent));
    }
}

// How often a file of the folder was replaced or written in place while it was watched.
class folder_watch {
public:
    explicit folder_watch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~folder_watch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    int writes_of(const std::string& name) {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len && name == e->name) ++count_;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count_;
    }

private:
    int fd_;
    int count_ = 0;
};

// The product key's values, then hand-edited lines the program never writes: line ends of
// Windows, blanks around "=", a comment, a stray carriage return inside a value, another
// group, and a last line ending in a carriage return without its line feed.
const std::string hand_edited_lines[] = {
    "Hand_Windows=s:kept\r\n",
    "Hand_Spaced = s:spaced  \r\n",
    "# a note from the user\r\n",
    "Hand_Stray=s:a\rb\n",
    "\n[SOFTWARE\\Varno Software\\Other]\r\n",
    "Other=s:x\n",
    "Tail=s:end\r",
};

// One quit of the program saves its parameters: the settings file is replaced once (seen from
// outside: the renames onto it and writes into it), the changed value is stored, and every line
// the save did not change is there as it was read.
TEST(settings_probe, one_save_of_the_parameters_replaces_the_file_once_and_keeps_every_line_as_read) {
    temp_folder t;
    const std::string folder = t.file("config/mox"), file = folder + "/machine.ini";
    ASSERT_EQ(run_command("mkdir -p '" + folder + "'"), 0);
    std::string text = settings("[SOFTWARE\\Varno Software\\Mox]", "", "");
    text.replace(text.find("Para_FirstRun=s:0"), 17, "Para_FirstRun=s:1");
    for (const std::string& line : hand_edited_lines) text += line;
    write_file(file, text);
    write_file(t.file("script.txt"), "wait 1500\nquit\n");
    folder_watch watch(folder);
    ASSERT_TRUE(watch.watching());
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") +
                              "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(watch.writes_of("machine.ini"), 1);
    const std::string after = read_file(file);
    EXPECT_NE(after.find("Para_FirstRun=s:0\n"), std::string::npos) << after;
    for (const std::string& line : hand_edited_lines)
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
}

// The settings folder is a file (which no user, root included, can write into): the program
// starts on what it can read and tells at start why the settings cannot be kept. Under Xvfb,
// with that notice still open, "-close" ends the program.
TEST(settings_probe, a_settings_folder_that_is_a_file_is_told_at_start_and_close_still_ends_the_program) {
    temp_folder t;
    ASSERT_EQ(run_command("mkdir -p '" + t.file("config") + "'"), 0);
    write_file(t.file("config/mox"), "not a folder");
    const std::string notice = "The settings file " + t.file("config/mox/machine.ini") +
                               " cannot be written: its folder does not exist, or part of the folder’s path is a file. Mox "
                               "starts with the settings it could read, but changes to the settings will not be kept.";
    write_file(t.file("script.txt"), "wait 2500\ndump " + t.file("told.json") +
                                         "\nkey RETURN\nkeyup RETURN\nwait 200\ndump " + t.file("after.json") +
                                         "\nquit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "LANG=C LC_ALL=C '" + bin("moxprobe") + "' --screen 1280x800 '" +
                              t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(dump_value(t.file("told.json"), "[(x['id'], x['text']) for x in d['dialogs']]"),
              "[(3, '" + notice + "')]");
    EXPECT_EQ(dump_value(t.file("after.json"), "d['dialogs']"), "[]");

    const std::string log = t.file("data/mox/TEMP/developer.log");
    ASSERT_EQ(run_command("rm -f '" + log + "'"), 0);
    write_file(t.file("run.sh"), "set -u\nM='" + bin("moxmain") +
                                     "'\nexport MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C\n"
                                     "\"$M\" & first=$!\n"
                                     // Bounded waits: 60 s for the notice to show, 20 s for the end.
                                     "for i in $(seq 600); do grep -q '^ask The settings file' '" +
                                     log +
                                     "' 2>/dev/null && break; sleep 0.1; done\n"
                                     "grep -q '^ask The settings file' '" +
                                     log +
                                     "' && echo notice-shown\n"
                                     "\"$M\" -close; echo \"close=$?\"\n"
                                     "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                                     "kill -0 $first 2>/dev/null && { echo still-running; kill $first; }\n"
                                     "wait $first; echo \"first-exit=$?\"\n");
    ASSERT_EQ(run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("run.sh") + "'",
                          &out),
              0)
        << out;
    for (const char* line : {"notice-shown", "close=0", "first-exit=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("still-running"), std::string::npos) << out;
}

// The settings can be written at start, but the quit's write fails (the platform layer's
// developer fault makes the disk say it is full): a quit by the user tells it before the program
// ends; a quit from outside ends without a box and says it on the error output.
TEST(settings_probe, a_settings_write_that_fails_only_at_quit_is_told_then) {
    struct row {
        const char* what;
        std::string ending;
        std::vector<std::string> asked;
        bool on_error_output;
    };
    temp_folder t;
    const std::string file = t.file("config/mox/machine.ini");
    const std::string lost =
        "The settings file " + file +
        " could not be written: the disk is full. The changes to the settings made since Mox started are lost.";
    const row rows[] = {
        {"quit by the user", "answer-dialog 1\nanswer-dialog 1\nclose\n", {"Quit Mox now?", lost}, false},
        {"closed from outside", "quit\n", {}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(run_command("mkdir -p '" + t.file("config/mox") + "' && rm -f '" +
                              t.file("data/mox/TEMP/developer.log") + "'"),
                  0);
        write_file(file, "[SOFTWARE\\Varno Software\\Mox]\nPara_FirstRun=s:1\n");
        write_file(t.file("script.txt"), "wait 2000\n" + r.ending);
        std::string out;
        ASSERT_EQ(run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 MOX_STAGED_WRITE_FAULT=1:ENOSPC LANG=C LC_ALL=C '" +
                                  bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") + "'",
                              &out),
                  0)
            << out;
        EXPECT_EQ(files_probe::asked(t), r.asked) << out;
        EXPECT_EQ(out.find("mox: the settings file " + file + " could not be written") != std::string::npos,
                  r.on_error_output)
            << out;
        EXPECT_EQ(read_file(file), "[SOFTWARE\\Varno Software\\Mox]\nPara_FirstRun=s:1\n");
    }
}

} // namespace
