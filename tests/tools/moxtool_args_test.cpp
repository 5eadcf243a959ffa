// The argument readers the moxtool commands share: the whole text or nothing, ranges kept,
// colours as exactly six hex digits.
#include "tools/moxtool/moxtool_args.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(moxtool_args, whole_numbers_take_the_whole_text_within_the_range) {
    struct row {
        const char* text;
        bool ok;
        long value;
    };
    const row rows[] = {
        {"0", true, 0},
        {"-1000000", true, -1000000},
        {"1000000", true, 1000000},
        {"+7", true, 7},
        {"1000001", false, 0},
        {"-1000001", false, 0},
        {"", false, 0},
        {"12x", false, 0},
        {"x12", false, 0},
        {"1.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const row& r : rows) {
        long v = -99;
        EXPECT_EQ(moxtool_parse_coordinate(r.text, &v), r.ok) << r.text;
        // The value is compared on success alone; what a refused text leaves in v is not pinned
        // down.
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
        }
    }
    long long big = 0;
    // With the widest possible range there is no bound left to refuse the number, so the failure
    // has to come from the overflow of the conversion itself.
    EXPECT_FALSE(moxtool_parse_whole("99999999999999999999", LLONG_MIN, LLONG_MAX, &big));
    // 2^32 - 1 does not fit a signed 32-bit integer, so a detour through int would show here.
    EXPECT_TRUE(moxtool_parse_whole("4294967295", LLONG_MIN, LLONG_MAX, &big));
    EXPECT_EQ(big, 4294967295LL);
}

TEST(moxtool_args, real_numbers_are_finite_and_whole) {
    float f = 0;
    EXPECT_TRUE(moxtool_parse_real("0.25", &f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(moxtool_parse_real("+1e2", &f));
    EXPECT_EQ(f, 100.0f);
    // "1e99" is a fine double but overflows a float, so it is refused like "inf".
    for (const char* bad : {"", "inf", "nan", "1e99", "1.5x", "--1"}) EXPECT_FALSE(moxtool_parse_real(bad, &f)) << bad;
    double d = 0;
    EXPECT_TRUE(moxtool_parse_real(std::string("-3.5"), &d));
    EXPECT_EQ(d, -3.5);
    // The length of 3 keeps the NUL and the "5" in the string; a reader that stopped at the NUL
    // would accept "1".
    EXPECT_FALSE(moxtool_parse_real(std::string("1\0"
                                                "5",
                                                3),
                                    &d));
}

TEST(moxtool_args, colours_are_six_hex_digits_as_a_colorref) {
    COLORREF c = 0;
    ASSERT_TRUE(moxtool_parse_rrggbb("D02090", &c));
    // A COLORREF holds red in its low byte: D0, 20, 90 as red, green, blue become 0x9020D0.
    EXPECT_EQ(c, 0x9020D0u);
    ASSERT_TRUE(moxtool_parse_rrggbb("00ff01", &c));
    EXPECT_EQ(c, 0x01FF00u);
    // From "0x1234" on, the texts are six characters long, so a length check alone would let them
    // through.
    for (const char* bad : {"", "12345", "1234567", "0x1234", "+12345", "-12345", " 12345", "12345g"})
        EXPECT_FALSE(moxtool_parse_rrggbb(bad, &c)) << bad;
}

} // namespace
