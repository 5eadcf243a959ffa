#include "platform/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct fit_case {
    std::string text;
    size_t limit;
    size_t fit;
};

TEST(utf8_text, fit_length_never_splits_a_character) {
    const fit_case cases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"a\xc3\xa9", 2, 1},
        {"a\xc3\xa9", 3, 3},
        {"\xe7\x94\xbb\xe7\x94\xbb", 4, 3},
        {"\xe7\x94\xbb\xe7\x94\xbb", 5, 3},
        {"\xf0\x9f\x8e\xa8x", 3, 0},
        {"\xf0\x9f\x8e\xa8x", 4, 4},
        {"\x80\x80\x80\x80\x80", 2, 2}, // stray continuation bytes are characters of their own
        {"a\xe7", 1, 1},
    };
    for (const fit_case& c : cases)
        EXPECT_EQ(utf8_fit_length(c.text.data(), c.text.size(), c.limit), c.fit) << c.text << " " << c.limit;
}

TEST(utf8_text, validity) {
    EXPECT_TRUE(utf8_is_valid("plain", 5));
    EXPECT_TRUE(utf8_is_valid("\xe7\x94\xbb\xf0\x9f\x8e\xa8", 7));
    EXPECT_FALSE(utf8_is_valid("\xbb\xad", 2));     // GBK bytes of a Windows document
    EXPECT_FALSE(utf8_is_valid("\xc0\xaf", 2));     // overlong
    EXPECT_FALSE(utf8_is_valid("\xed\xa0\x80", 3)); // surrogate
    EXPECT_FALSE(utf8_is_valid("\xe7\x94", 2));     // cut short
}

// Text from files made on Windows: UTF-8 stays, GBK is converted, the result always fits whole
// characters and is valid UTF-8.
TEST(utf8_text, legacy_text_becomes_utf8) {
    struct legacy_case {
        std::string bytes;
        size_t size;
        std::string text;
    } cases[] = {
        {"Layer 1", 65, "Layer 1"},
        {"caf\xc3\xa9", 65, "caf\xc3\xa9"},
        {"\xcd\xbc\xb2\xe3 2", 65, "\xe5\x9b\xbe\xe5\xb1\x82 2"}, // GBK "layer 2"
        {"\xcd\xbc\xb2\xe3", 5, "\xe5\x9b\xbe"},                  // cut to whole characters
        {"ab\xcd", 65, "ab"},                                     // a lead byte cut off
        {std::string(70, 'A'), 65, std::string(64, 'A')},
    };
    for (const legacy_case& c : cases) {
        char out[65];
        size_t n = utf8_from_legacy(out, c.size, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(std::string(out), c.text) << c.bytes;
        EXPECT_EQ(n, c.text.size());
        EXPECT_TRUE(utf8_is_valid(out, n));
    }
}

} // namespace
