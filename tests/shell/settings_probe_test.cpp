// A damaged settings file at start, through the running program (moxprobe): a bad line near the
// top costs only itself, the user is told where the damaged file was copied, and a second
// damage keeps its own copy beside the first.
#include "tests/support/dump_query.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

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
        write_file(t.file("script.txt"), "wait 2500\ndump " + t.file("told.json") + "\nkey RETURN\nkeyup RETURN\nwait 200\ndump " +
                                             t.file("after.json") + "\nquit\n");
        std::string out;
        ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") + "'",
                              &out),
                  0)
            << out;
        // Told at start, with the copy's place.
        const std::string told = t.file("told.json");
        EXPECT_EQ(dump_value(told, "[x['id'] for x in d['dialogs']]"), "[3]");
        EXPECT_NE(dump_value(told, "d['dialogs'][0]['text']").find(r.copy), std::string::npos) << dump_value(told, "d['dialogs'][0]['text']");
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

} // namespace
