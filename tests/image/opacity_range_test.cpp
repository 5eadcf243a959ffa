// Opacities outside 0 .. 1 as every pixel-painting call takes them: above 1 paints as 1 (a mask's
// weights are strengthened up to full instead), below 0 and a value that is not a number paint
// nothing (never black).
#include "image/dib_composite.h"
#include "image/dib_core.h"
#include "image/pixel_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// The two colours differ in every channel, red falling from 200 to 10 while green and blue rise,
// so paint applied or left out shows in each of them.
constexpr COLORREF start_colour = RGB(200, 120, 40);
constexpr COLORREF paint_colour = RGB(10, 250, 90);

// What a painter leaves behind. Painters without an alpha byte of their own report a constant 255,
// so the alpha comparison holds trivially for them and the colour decides.
struct painted {
    COLORREF colour;
    BYTE alpha;
};

// One way of painting paint_colour over a 4 x 4 picture of start_colour at an opacity; what
// pixel (1, 1) became.
using painter = std::function<painted(float opacity)>;

struct named_painter {
    const char* name;
    painter paint;
    bool strengthens_above_one = false; // a factor on mask weights, up to 256
};

// Every painter call gets a fresh picture and frees it itself, so nothing painted at one opacity
// carries over into the next.
dib* start_picture() { return dib_create(4, 4, true, start_colour); }

// Runs each painter twice, once with the out-of-range opacity and once with its in-range
// equivalent, and expects the same pixel. No blended colours are written down, so the test does
// not depend on how a call rounds.
TEST(OpacityRange, OutOfRangeOpacitiesPaintAsTheNearestInRange) {
    const named_painter painters[] = {
        {"pixel_blend_colour",
         [](float opacity) {
             dib* d = start_picture();
             pixel_blend_colour(paint_colour, dib_pixel_ptr(d, 1, 1), opacity);
             const painted p{dib_get_pixel(d, 1, 1), 255};
             dib_free(d);
             return p;
         }},
        {"dib_blend_pixel",
         [](float opacity) {
             dib* d = start_picture();
             dib_blend_pixel(paint_colour, 1, 1, d, opacity, false);
             const painted p{dib_get_pixel(d, 1, 1), 255};
             dib_free(d);
             return p;
         }},
        {"dib_blend_rect",
         [](float opacity) {
             dib* d = start_picture();
             dib_blend_rect(
                 dib_rect_job{d, 0, 0, nullptr, 0, 0, false, false, false, 0, 0, paint_colour, opacity, 4, 4});
             const painted p{dib_get_pixel(d, 1, 1), 255};
             dib_free(d);
             return p;
         }},
        {"dib_blend_masked",
         [](float opacity) {
             dib* d = start_picture();
             dib* mask = dib_create(4, 4, false, 0);
             // The mask starts at 0, so each of its 16 weights is raised to 255 for the opacity to
             // act on a fully set mask.
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x) dib_pixel_ptr(mask, x, y)[0] = 255;
             dib_blend_masked(dib_masked_opacity_job{d, 0, 0, nullptr, 0, 0, mask, 0, 0, paint_colour, opacity, 4, 4});
             const painted p{dib_get_pixel(d, 1, 1), 255};
             dib_free(mask);
             dib_free(d);
             return p;
         },
         true},
        {"pixel_paint_over with alpha",
         [](float opacity) {
             // The bytes lie in blue, green, red order, while the paint colour is passed as red,
             // green, blue; the return line swaps them back through RGB.
             BYTE pixel[3] = {GetBValue(start_colour), GetGValue(start_colour), GetRValue(start_colour)};
             // A middle value leaves room for the alpha to move either way.
             BYTE alpha = 128;
             pixel_paint_over(pixel, &alpha, GetRValue(paint_colour), GetGValue(paint_colour), GetBValue(paint_colour),
                              opacity, nullptr);
             return painted{RGB(pixel[2], pixel[1], pixel[0]), alpha};
         }},
        {"pixel_paint_over without alpha",
         [](float opacity) {
             BYTE pixel[3] = {GetBValue(start_colour), GetGValue(start_colour), GetRValue(start_colour)};
             pixel_paint_over(pixel, nullptr, GetRValue(paint_colour), GetGValue(paint_colour), GetBValue(paint_colour),
                              opacity, nullptr);
             return painted{RGB(pixel[2], pixel[1], pixel[0]), 255};
         }},
        {"pixel_set_rgba",
         [](float opacity) {
             BYTE pixel[3] = {0, 0, 0};
             BYTE alpha = 77;
             pixel_set_rgba(pixel, &alpha, 1, 2, 3, opacity, nullptr);
             return painted{RGB(pixel[2], pixel[1], pixel[0]), alpha};
         }},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = {{nan, 0.0f},  {-nan, 0.0f}, {-0.5f, 0.0f}, {-inf, 0.0f},
                                             {2.0f, 1.0f}, {1.5f, 1.0f}, {inf, 1.0f}};
    for (const named_painter& p : painters) {
        SCOPED_TRACE(p.name);
        for (const auto& [given, as] : cases) {
            SCOPED_TRACE(given);
            // For a factor on mask weights the upper limit is 256, not 1: infinity is compared
            // with 256, while 2 and 1.5 stay as they are. NaN and negative cases have 0 as their
            // equivalent, so they skip std::min and every painter compares them with opacity 0.
            const float expected_as = p.strengthens_above_one && as == 1.0f ? std::min(given, 256.0f) : as;
            const painted got = p.paint(given), expected = p.paint(expected_as);
            EXPECT_EQ(got.colour, expected.colour);
            EXPECT_EQ(got.alpha, expected.alpha);
        }
    }
}

} // namespace
