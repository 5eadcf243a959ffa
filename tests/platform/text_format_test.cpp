/*
 * Checks a printf-like formatter that takes typed arguments, through a helper that returns the
 * text and verifies the reported length.
 */
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// size counts the terminator, the returned length doesn't. The '#' filling means the zero that
// ends the text must come from text_format.
std::string format(const char* pattern, std::initializer_list<text_arg> args, size_t size = 256) {
    std::vector<char> out(size + 1, '#');
    size_t n = text_format(out.data(), size, pattern, args);
    EXPECT_EQ(n, std::string(out.data()).size());
    return out.data();
}

TEST(text_format, substitutes_expected_conversions_in_order) {
    EXPECT_EQ(format("Save %s?", {"a.mox"}), "Save a.mox?");
    EXPECT_EQ(format("%d of %d", {3, 20}), "3 of 20");
    EXPECT_EQ(format("%s=%s", {".mox", "C:\\a b.mox"}), ".mox=C:\\a b.mox");
    EXPECT_EQ(format("Para_FileRecent%d", {4}), "Para_FileRecent4");
    EXPECT_EQ(format("%03d|%-4d|%4s|%-4s|%x|%X|%c", {7, 5, "ab", "ab", 255, 255, 'z'}), "007|5   |  ab|ab  |ff|FF|z");
    EXPECT_EQ(format("%.2f %ld %lu", {3.14159, 9L, 10UL}), "3.14 9 10");
    EXPECT_EQ(format("100%% %d%%", {50}), "100% 50%");
    EXPECT_EQ(format("%s", {static_cast<const char*>(nullptr)}), "");
}

TEST(text_format, prints_everything_else_literally) {
    // A hostile or mistranslated text can print only its own wording.
    EXPECT_EQ(format("%s %s %s %n %p", {"one"}), "one %s %s %n %p");
    EXPECT_EQ(format("%d", {"text"}), "%d");
    // A mismatched conversion is printed as it stands and uses up no argument, so 7 is still there
    // for %d.
    EXPECT_EQ(format("%s then %d", {7}), "%s then 7");
    EXPECT_EQ(format("%999999d", {1}), "%999999d");
    EXPECT_EQ(format("%*d", {1}), "%*d");
    EXPECT_EQ(format("%.999s", {"x"}), "%.999s");
    EXPECT_EQ(format("trailing %", {}), "trailing %");
    EXPECT_EQ(format("%", {1}), "%");
    EXPECT_EQ(format(nullptr, {1}), "");
}

TEST(text_format, cuts_whole_utf8_characters) {
    // Size 5 leaves 4 bytes of text; "ab" takes 2 and the 3-byte character no longer fits, so it
    // is dropped whole.
    EXPECT_EQ(format("%s", {"ab\xe7\x94\xbb"}, 5), "ab");
    EXPECT_EQ(format("\xe7\x94\xbb\xe7\x94\xbb", {}, 4), "\xe7\x94\xbb");
    // Precision counts bytes: 4 would split the character, so it goes, yet the text after the
    // conversion still follows.
    EXPECT_EQ(format("%.4s|", {"ab\xe7\x94\xbb"}), "ab|");
    char one[1] = {'x'};
    EXPECT_EQ(text_format(one, 1, "abc", {}), 0u);
    EXPECT_EQ(one[0], 0);
}

} // namespace
