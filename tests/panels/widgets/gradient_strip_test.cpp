// The gradient map's colour strip: the colours' ramp in integer arithmetic between start and end
// in every row, the rest untouched, and a range outside 0..255 kept within the strip.
#include "panels/widgets/gradient_strip.h"

#include "image/dib_core.h"

#include <gtest/gtest.h>

namespace {

struct strip_case {
    int start, end;
    int first, last; // the columns written (last < first: none)
};

TEST(gradient_strip, the_ramp_lies_between_start_and_end_and_never_outside_the_strip) {
    const strip_case cases[] = {
        {0, 255, 0, 255}, {40, 200, 40, 200}, {-50, 400, 0, 255}, {300, 500, 1, 0}, {120, 120, 1, 0}, {200, 100, 1, 0},
    };
    const COLORREF fore = RGB(200, 10, 0), back = RGB(0, 250, 100);
    for (const strip_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        dib* strip = dib_create(256, 3, true, RGB(1, 2, 3));
        ASSERT_NE(strip, nullptr);
        gradient_strip_fill(strip, c.start, c.end, 0, fore, back);
        const int n = c.last - c.first;
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 3; ++y) {
                const BYTE* p = dib_pixel_ptr(strip, x, y);
                if (x < c.first || x > c.last) {
                    EXPECT_EQ(p[2], 1);
                    EXPECT_EQ(p[1], 2);
                    EXPECT_EQ(p[0], 3);
                    continue;
                }
                const int i = x - c.first;
                EXPECT_EQ(p[2], (200 * (n - i) + 0 * i) / n) << x;
                EXPECT_EQ(p[1], (10 * (n - i) + 250 * i) / n) << x;
                EXPECT_EQ(p[0], (0 * (n - i) + 100 * i) / n) << x;
            }
        dib_free(strip);
    }
    // A strip that is not 256 wide, or none, is left alone.
    dib* narrow = dib_create(100, 1, true, RGB(1, 2, 3));
    gradient_strip_fill(narrow, 0, 255, 0, fore, back);
    EXPECT_EQ(dib_pixel_ptr(narrow, 50, 0)[0], 3);
    dib_free(narrow);
    gradient_strip_fill(nullptr, 0, 255, 0, fore, back);
}

} // namespace
