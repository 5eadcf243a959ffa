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

// Several keys at once: one value a line in the order asked, an empty line for a missing one
// (and then exit 1); a section without its key is a usage error.
TEST(moxtool_xml, get_of_several_keys_prints_one_line_each) {
    temp_folder folder;
    std::string file = folder.file("settings.xml");
    ASSERT_EQ(run_command(moxtool() + " xml set " + file + " app a 1"), 0);
    ASSERT_EQ(run_command(moxtool() + " xml set " + file + " other b two"), 0);
    std::string out;
    EXPECT_EQ(run_command(moxtool() + " xml get " + file + " other b app a", &out), 0);
    EXPECT_EQ(out, "two\n1\n");
    EXPECT_EQ(run_command(moxtool() + " xml get " + file + " app a app b other b", &out), 1);
    EXPECT_EQ(out, "1\n\ntwo\n");
    EXPECT_EQ(run_command(moxtool() + " xml get " + file + " app a other"), 2);
}

// A file the reader stops in before its end is not rewritten: the set fails with the line it
// stopped at, and the file keeps every byte, whatever followed that line.
TEST(moxtool_xml, a_file_with_an_unreadable_line_is_left_as_it_was) {
    temp_folder folder;
    struct row {
        const char* what;
        std::string text;
        const char* line;
    };
    const row rows[] = {
        {"a line that is no key", "<mox>\r\n<app>\r\n<a>1</a>\r\nnot a key\r\n<b>2</b>\r\n</app>\r\n</mox>\r\n",
         "line 4"},
        {"a second element cut short", "<mox>\r\n<app>\r\n<a>1</a>\r\n</app>\r\n</mox>\r\n<pen>\r\n<size>\r\n",
         "line 7"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = folder.file("settings.xml");
        write_file(file, r.text);
        std::string out;
        EXPECT_NE(run_command(moxtool() + " xml set " + file + " app c 3 2>&1", &out), 0);
        EXPECT_NE(out.find(r.line), std::string::npos) << out;
        EXPECT_NE(out.find("left as it was"), std::string::npos) << out;
        EXPECT_EQ(read_file(file), r.text);
    }
}

// Section and key names: up to 127 bytes and names holding "<" are written and read back
// through a later rewrite; a name holding ">" or longer than 127 bytes is refused with an error
// and the file keeps every byte.
TEST(moxtool_xml, names_survive_a_rewrite_or_are_refused) {
    temp_folder folder;
    const std::string file = folder.file("settings.xml");
    const std::string kept[] = {std::string(125, 'a'), std::string(127, 'b'), "x<y", "<z"};
    int n = 0;
    for (const std::string& name : kept) {
        ASSERT_EQ(run_command(moxtool() + " xml set " + file + " " + quoted(name) + " " + quoted(name) + " v" +
                              std::to_string(n++)),
                  0)
            << name;
    }
    // One more key rewrites the file once again.
    ASSERT_EQ(run_command(moxtool() + " xml set " + file + " app last 1"), 0);
    n = 0;
    for (const std::string& name : kept) {
        std::string out;
        EXPECT_EQ(run_command(moxtool() + " xml get " + file + " " + quoted(name) + " " + quoted(name), &out), 0)
            << name;
        EXPECT_EQ(out, "v" + std::to_string(n++) + "\n") << name;
    }
    const std::string before = read_file(file);
    for (const std::string& name : {std::string(128, 'c'), std::string("p>q"), std::string("r>")}) {
        std::string out;
        EXPECT_NE(run_command(moxtool() + " xml set " + file + " app " + quoted(name) + " v 2>&1", &out), 0) << name;
        EXPECT_NE(out.find("name"), std::string::npos) << out;
        EXPECT_NE(run_command(moxtool() + " xml set " + file + " " + quoted(name) + " k v 2>&1", &out), 0) << name;
    }
    EXPECT_EQ(read_file(file), before);
}

} // namespace
