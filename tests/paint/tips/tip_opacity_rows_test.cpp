// A dab's opacities a row at a time (in vector lanes where the processor has them) against the
// arithmetic written out pixel by pixel: every mask byte over every paper byte's opacity at pen
// opacities within and beyond 0..1, rows of lengths that are no multiple of the lanes, and the
// covered stretch and its pixels at opacity 0; the pressure scaling of tip bytes likewise.
#include "paint/tips/tip_opacity_rows.h"

#include "image/regions/rgn_border.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// byte / 255 x pen (x paper byte / 255) in double, then float, within 0..1; 0 where m is 0.
float expected(int m, int p, double pen, bool paper) {
    if (m == 0) return 0.0f;
    double v = double(float(m) / 255.0f) * pen;
    if (paper) v *= double(float(p) / 255.0f);
    const float o = float(v);
    if (!(o > 0.0f)) return 0.0f;
    return o < 1.0f ? o : 1.0f;
}

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(TipOpacityRows, EveryMaskOverEveryPaperByteMatchesTheArithmetic) {
    opacity_table_init();
    const double pens[] = {1.0, 0.7, 0.35, 1.0 / 3, 0.0, 1.5, -0.2, std::numeric_limits<double>::quiet_NaN()};
    for (double pen : pens)
        for (bool paper : {false, true})
            for (int m = 0; m < 256; ++m) {
                SCOPED_TRACE(testing::Message() << "pen " << pen << " paper " << paper << " mask " << m);
                // 261 pixels: the mask byte m among zeros at both ends, over every paper byte.
                constexpr int n = 261;
                std::vector<BYTE> mask(n, BYTE(m)), paper_bytes(n);
                std::vector<float> paper_opacities(n);
                mask[0] = mask[1] = mask[n - 1] = 0;
                for (int i = 0; i < n; ++i)
                    paper_bytes[i] = BYTE(i * 7), paper_opacities[i] = float(paper_bytes[i]) / 255.0f;
                std::vector<float> out(n, -1.0f);
                std::vector<BYTE> painted(n, 9);
                const tip_opacity_span span = tip_opacity_row(mask.data(), paper ? paper_opacities.data() : nullptr,
                                                              pen, n, out.data(), painted.data());
                bool zero = false;
                for (int i = 0; i < n; ++i) {
                    const float want = expected(mask[i], paper_bytes[i], pen, paper);
                    ASSERT_EQ(bits(out[i]), bits(want)) << "pixel " << i << ": " << out[i] << " against " << want;
                    ASSERT_EQ(painted[i], mask[i] != 0 ? 1 : 0) << "pixel " << i;
                    zero = zero || (mask[i] != 0 && !(want > 0.0f));
                }
                EXPECT_EQ(span.first, m == 0 ? -1 : 2);
                EXPECT_EQ(span.last, m == 0 ? -1 : n - 2);
                EXPECT_EQ(span.painted_zero, zero);
            }
}

TEST(TipOpacityRows, SpansOfScatteredBytesAndShortRows) {
    opacity_table_init();
    const struct {
        std::vector<BYTE> mask;
        LONG first, last;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, -1},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 9, 9},
        {{3, 0, 0}, 0, 0},
        {{0, 0, 0, 0, 0, 0, 0, 200, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0}, 7, 24},
    };
    for (const auto& c : cases) {
        std::vector<float> out(c.mask.size());
        const tip_opacity_span span = tip_opacity_row(c.mask.data(), nullptr, 0.5, LONG(c.mask.size()), out.data(),
                                                      nullptr);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
        EXPECT_FALSE(span.painted_zero);
    }
    // A covered pixel over paper byte 0 paints at opacity 0.
    const BYTE mask[9] = {0, 0, 0, 0, 0, 0, 0, 0, 255};
    const float paper[9] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    float out[9];
    EXPECT_TRUE(tip_opacity_row(mask, paper, 1.0, 9, out, nullptr).painted_zero);
}

TEST(TipOpacityRows, ScaledBytesAreTheTruncatedProducts) {
    for (double scale : {0.1, 0.37, 0.8, 0.5, 0.999, 1.0}) {
        constexpr int n = 259;
        std::vector<BYTE> in(n), out(n, 7);
        for (int i = 0; i < n; ++i) in[i] = BYTE(255 - i % 256);
        tip_scale_bytes(in.data(), scale, n, out.data());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[i], BYTE(std::trunc(in[i] * scale))) << "scale " << scale << " byte " << int(in[i]);
    }
}

} // namespace
