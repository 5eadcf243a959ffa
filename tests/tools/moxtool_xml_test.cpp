#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string moxtool() { return build_dir() + "/bin/moxtool"; }

// Quotes a value for the shell that runs the command line.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(moxtool_xml, set_then_get_round_trips_and_the_file_is_well_formed) {
    temp_folder folder;
    std::string file = folder.file("settings.xml");
    const std::string values[] = {
        "plain", "a & b < c > d \" e ' f", "&amp; stays text", "\xe7\x94\xbb\xe7\xac\x94 caf\xc3\xa9", "",
    };
    int n = 0;
    for (const std::string& value : values) {
        std::string key = std::string("k").append(std::to_string(n++));
        ASSERT_EQ(run_command(moxtool() + " xml set " + file + " app " + key + " " + quoted(value)), 0);
    }
    n = 0;
    for (const std::string& value : values) {
        std::string out;
        EXPECT_EQ(run_command(moxtool() + " xml get " + file + " app k" + std::to_string(n++), &out), 0);
        EXPECT_EQ(out, value + "\n");
    }
    std::string lint;
    EXPECT_EQ(run_command("xmllint --noout " + file, &lint), 0) << lint;
}

TEST(moxtool_xml, get_of_a_missing_key_exits_1) {
    temp_folder folder;
    std::string file = folder.file("settings.xml");
    ASSERT_EQ(run_command(moxtool() + " xml set " + file + " app a 1"), 0);
    EXPECT_EQ(run_command(moxtool() + " xml get " + file + " app b"), 1);
    EXPECT_EQ(run_command(moxtool() + " xml get " + file + " other a"), 1);
    EXPECT_NE(run_command(moxtool() + " xml get " + folder.file("none.xml") + " app a"), 0);
    EXPECT_EQ(run_command(moxtool() + " xml frob"), 2);
}

} // namespace
