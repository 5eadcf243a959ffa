// Texts as JSON strings, as the state dumps write them: the exact escapes, and python's json
// module reading each one back as the text it was.
#include "platform/json_text.h"

#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct json_case {
    const char* text;
    const char* json;
};

const json_case cases[] = {
    {nullptr, "\"\""},
    {"", "\"\""},
    {"plain words", "\"plain words\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"C:\\work\\a.mox", "\"C:\\\\work\\\\a.mox\""},
    {"two\nlines\r\n", "\"two\\u000alines\\u000d\\u000a\""},
    {"\t\x01\x1f", "\"\\u0009\\u0001\\u001f\""},
    {" ~\x7f", "\" ~\x7f\""},                                               // from the space up as they are
    {"\xe7\x94\xbb \xf0\x9f\x8e\xa8", "\"\xe7\x94\xbb \xf0\x9f\x8e\xa8\""}, // UTF-8 untouched
    {"/<>&'", "\"/<>&'\""},
};

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

TEST(json_text, quotes_and_escapes_what_json_needs) {
    for (const json_case& c : cases) EXPECT_EQ(json_text(c.text), c.json) << (c.text ? c.text : "(null)");
}

TEST(json_text, python_reads_each_back_as_the_text) {
    temp_folder folder;
    std::string lines, expected;
    for (const json_case& c : cases) {
        lines += json_text(c.text) + "\n";
        expected += hex(c.text ? c.text : "") + "\n";
    }
    write_file(folder.file("texts.json"), lines);
    std::string out;
    ASSERT_EQ(run_command("python3 -c 'import json, sys\nfor line in open(sys.argv[1], encoding=\"utf-8\"): "
                          "print(json.loads(line).encode(\"utf-8\").hex())' '" +
                              folder.file("texts.json") + "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(out, expected);
}

} // namespace
