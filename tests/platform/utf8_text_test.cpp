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
    EXPECT_FALSE(utf8_is_valid("\xbb\xad", 2));        // GBK bytes of a Windows document
    EXPECT_FALSE(utf8_is_valid("\xc0\xaf", 2));        // overlong
    EXPECT_FALSE(utf8_is_valid("\xed\xa0\x80", 3));    // surrogate
    EXPECT_FALSE(utf8_is_valid("\xe7\x94", 2));        // cut short
}

} // namespace
