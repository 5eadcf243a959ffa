/*
 * These tests pin the exact results of the picture filters, using small pictures built in memory
 * whose pixels are known beforehand, and reading the pixels back after each call. Three result
 * conventions run through them. The pixel adjustments change the picture in place and return 1, or
 * 0 on refusal; auto-levels, mosaic and scatter return the very picture they were given;
 * convolution leaves its input alone and returns a new picture that the caller must free. Two
 * tests instead run moxtool as a command and need ImageMagick's convert, exchanging images through
 * files in a temporary folder.
 */
#include "image/dib_core.h"
#include "image/filters/dib_filter.h"
#include "image/regions/rgn_record.h"
#include "tests/image/codecs/codec_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Owning pictures through this deleter matters because a failing ASSERT returns from the test at
// once; the picture is still released on that path.
struct dib_deleter {
    void operator()(void* p) const { dib_free(p); }
};
using dib_ptr = std::unique_ptr<dib, dib_deleter>;
struct rgn_deleter {
    void operator()(rgn* r) const { rgn_free(r); }
};
using rgn_ptr = std::unique_ptr<rgn, rgn_deleter>;

// Channels are int, not BYTE, so expectations can be written as plain numbers and channel
// differences can go negative without wrapping.
struct rgb {
    int r, g, b;
    bool operator==(const rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// GoogleTest finds this operator through the type's namespace and prints a mismatch as (r,g,b)
// instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& os, const rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// A one-row 24-bit picture of the given colours.
dib_ptr row_of(const std::vector<rgb>& colours) {
    // The third argument selects the depth: true gives 24 bits per pixel, false gives 8. Colour
    // pixels are stored blue, green, red, hence the reversed indices here and in at().
    dib_ptr d(dib_create(int(colours.size()), 1, true, 0));
    for (size_t i = 0; i < colours.size(); i++) {
        BYTE* p = dib_pixel_ptr(d.get(), int(i), 0);
        p[0] = BYTE(colours[i].b), p[1] = BYTE(colours[i].g), p[2] = BYTE(colours[i].r);
    }
    return d;
}

// Reads three bytes, so it is only meant for 24-bit pictures. The tests read 8-bit ones through
// dib_get_pixel or the raw byte instead.
rgb at(const dib* d, int x, int y = 0) {
    const BYTE* p = dib_pixel_ptr(d, x, y);
    return {p[2], p[1], p[0]};
}

// Applies an adjustment to single pixels: each case one colour in, one colour out.
struct pixel_case {
    rgb in;
    rgb out;
};
// Each case gets a fresh one-pixel picture, so a filter that looks at the whole picture sees
// nothing but that colour. The ASSERT leaves only this helper: later cases are skipped, but the
// calling test carries on.
void expect_pixels(const std::function<int(dib*)>& filter, const std::vector<pixel_case>& cases) {
    for (const auto& c : cases) {
        dib_ptr d = row_of({c.in});
        ASSERT_EQ(filter(d.get()), 1);
        EXPECT_EQ(at(d.get(), 0), c.out) << "from " << c.in;
    }
}

TEST(Adjustments, GreyLevels) {
    // A neutral grey does not map to itself: 200 gives 205, and 250 already reaches the ceiling of
    // 255. The full channels give 76, 148 and 36, which add up to 260, so white depends on the
    // clamp.
    struct grey {
        int r, g, b, level;
    } cases[] = {{255, 255, 255, 255}, {200, 200, 200, 205}, {0, 255, 0, 148},     {0, 0, 255, 36},
                 {255, 0, 0, 76},      {0, 0, 0, 0},         {250, 250, 250, 255}, {248, 248, 248, 254}};
    for (const auto& c : cases) EXPECT_EQ(rgb_to_grey(c.r, c.g, c.b), c.level) << c.r << "," << c.g << "," << c.b;
    expect_pixels([](dib* d) { return dib_filter_grey(d, nullptr, nullptr); },
                  {{{0, 255, 0}, {148, 148, 148}}, {{200, 200, 200}, {205, 205, 205}}});
}

TEST(Adjustments, ThresholdAtTheMiddleOfTheGreyRange) {
    // Greys run from 10 to 201, so the threshold is 5 + 100 = 105.
    dib_ptr d = row_of({{10, 10, 10}, {196, 196, 196}, {103, 103, 103}, {102, 102, 102}});
    // The threshold worked out above rests on these two grey levels, so they are checked first. If
    // the grey formula changes, the test stops here rather than at a puzzling black or white
    // pixel.
    ASSERT_EQ(rgb_to_grey(196, 196, 196), 201);
    ASSERT_EQ(rgb_to_grey(103, 103, 103), 105);
    ASSERT_EQ(dib_filter_threshold(d.get(), nullptr, nullptr), 1);
    EXPECT_EQ(at(d.get(), 0), (rgb{0, 0, 0}));
    EXPECT_EQ(at(d.get(), 1), (rgb{255, 255, 255}));
    // This pixel's level of 105 equals the threshold, and equality goes to white. The next pixel,
    // one step darker, goes to black, so the two together fix both the value and the direction of
    // the comparison.
    EXPECT_EQ(at(d.get(), 2), (rgb{255, 255, 255}));
    EXPECT_EQ(at(d.get(), 3), (rgb{0, 0, 0}));
}

TEST(Adjustments, HueSaturationValue) {
    // Hue is in degrees, saturation and value run from 0 to 255. For (10, 20, 30) the value is 30,
    // the saturation (30 - 10) * 255 / 30 = 170, and the hue 240 + 60 * (10 - 20) / 20 = 210.
    // Colours without saturation report the fixed hue 180.
    struct hsv_case {
        rgb in;
        int h, s, v;
    } conversions[] = {{{255, 0, 0}, 0, 255, 255}, {{0, 0, 255}, 240, 255, 255},  {{128, 128, 128}, 180, 0, 128},
                       {{0, 0, 0}, 180, 0, 0},     {{255, 255, 0}, 60, 255, 255}, {{10, 20, 30}, 210, 170, 30}};
    for (const auto& c : conversions) {
        int h, s, v;
        rgb_to_hsv(c.in.r, c.in.g, c.in.b, &h, &s, &v);
        EXPECT_EQ(h, c.h) << c.in;
        EXPECT_EQ(s, c.s) << c.in;
        EXPECT_EQ(v, c.v) << c.in;
    }
    // Hue shifts are degrees, while the value shift is a percentage of the full range: 20 adds 20
    // * 255 / 100 = 51, taking 100 to 151. Red moved by -40 lands on hue 320, where blue is 255 *
    // 40 / 60 = 170; -400 and -1120 reduce to the same hue.
    struct shift {
        int hue, saturation, value;
        rgb in, out;
    } shifts[] = {
        {180, 0, 0, {255, 0, 0}, {0, 255, 255}},
        {0, 50, 0, {128, 128, 128}, {128, 128, 128}}, // greys stay grey
        {0, 0, -100, {200, 50, 50}, {0, 0, 0}},
        {0, 0, 20, {100, 100, 100}, {151, 151, 151}},
        {-40, 0, 0, {255, 0, 0}, {255, 0, 170}},
        {320, 0, 0, {255, 0, 0}, {255, 0, 170}},
        // Far below -360 the shift is still taken modulo 360 (once adding 360 would leave it
        // negative and the hue out of range).
        {-400, 0, 0, {255, 0, 0}, {255, 0, 170}},
        {-1120, 0, 0, {255, 0, 0}, {255, 0, 170}},
        {400, 0, 0, {255, 0, 0}, {255, 170, 0}},
        {-360, 0, 0, {255, 0, 0}, {255, 0, 0}},
        // Shifting nothing keeps a colour whose round trip through hue, saturation and value
        // is not exact.
        {0, 0, 0, {0, 11, 117}, {0, 11, 117}},
        {360, 0, 0, {0, 11, 117}, {0, 11, 117}},
    };
    for (const auto& c : shifts) {
        SCOPED_TRACE(testing::Message() << "hue " << c.hue << " sat " << c.saturation << " val " << c.value);
        expect_pixels([&](dib* d) { return dib_filter_hsv(d, nullptr, nullptr, c.hue, c.saturation, c.value); },
                      {{c.in, c.out}});
    }
    // Every hue shift of every sextant lands on a valid colour.
    for (int hue = -2000; hue <= 2000; hue += 37) {
        // The step of 37 shares no factor with 360, so the shifts in this loop all differ modulo
        // 360 and spread over the colour circle, with several full turns in both directions.
        dib_ptr d = row_of({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}});
        ASSERT_EQ(dib_filter_hsv(d.get(), nullptr, nullptr, hue, 0, 0), 1);
        for (int x = 0; x < 4; x++) {
            rgb c = at(d.get(), x);
            int h, s, v;
            rgb_to_hsv(c.r, c.g, c.b, &h, &s, &v);
            // All four source colours are saturated and a pure hue shift must keep them so. A
            // saturation of 0 would mean the pixel had collapsed to grey or black.
            EXPECT_GT(s, 0) << hue;
        }
    }
}

TEST(Adjustments, BrightnessAndContrast) {
    // Positive brightness covers a share of the distance to 255: 100 + 155 * 50 / 100 = 177.
    // Negative brightness removes a share of the value, with the change truncated: 7 - 3 = 4.
    // Contrast scales the distance from 128: 128 + (100 - 128) * 2 = 72. Brightness is applied
    // first, as the last case shows: 100 becomes 177, then 128 + 49 * 2 = 226, whereas the
    // opposite order would give 163.
    struct bc {
        int brightness, contrast, in, out;
    } cases[] = {{50, 0, 100, 177},   {-50, 0, 100, 50}, {-50, 0, 7, 4},     {100, 0, 0, 255},
                 {-100, 0, 200, 0},   {0, 100, 100, 72}, {0, 100, 200, 255}, {0, -100, 0, 128},
                 {0, -100, 255, 128}, {0, 0, 77, 77},    {50, 100, 100, 226}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brightness << "/" << c.contrast << " on " << c.in);
        expect_pixels(
            [&](dib* d) { return dib_filter_brightness_contrast(d, nullptr, nullptr, c.brightness, c.contrast); },
            {{{c.in, c.in, c.in}, {c.out, c.out, c.out}}});
    }
}

TEST(Adjustments, ChannelPercentsOffsetsAndWholeBrightness) {
    // Here a percentage is taken of the channel itself, not of the distance to 255, so +50 turns
    // 100 into 150 and not 177. The change is truncated before it is added, so 7 at -50 loses 3
    // and becomes 4, and 200 at +50 clamps at 255.
    expect_pixels([](dib* d) { return dib_filter_channel_percent(d, nullptr, nullptr, 50, 0, -50); },
                  {{{100, 100, 100}, {150, 100, 50}}, {{200, 7, 7}, {255, 7, 4}}});
    // Offsets are plain additions clamped at both ends: 100 + 300 stops at 255 and 5 - 20 stops at
    // 0. An offset outside the byte range is accepted.
    expect_pixels([](dib* d) { return dib_filter_channel_offset(d, nullptr, nullptr, 10, -20, 300); },
                  {{{100, 100, 100}, {110, 80, 255}}, {{250, 5, 0}, {255, 0, 255}}});
    expect_pixels([](dib* d) { return dib_filter_invert(d, nullptr, nullptr); }, {{{10, 20, 30}, {245, 235, 225}}});
    // The whole picture, any depth: an 8-bit picture's bytes too.
    dib_ptr grey(dib_create(3, 2, false, 100));
    ASSERT_EQ(dib_filter_brightness(grey.get(), -100), 1);
    EXPECT_EQ(dib_get_pixel(grey.get(), 2, 1), 0u);
    dib_ptr colour = row_of({{100, 7, 200}});
    // Scales each byte like the channel percentages: 100 gives 150, 7 gives 7 + 3 = 10, and 200
    // clamps at 255. The call with 0 below must report success and leave these bytes as they are.
    ASSERT_EQ(dib_filter_brightness(colour.get(), 50), 1);
    EXPECT_EQ(at(colour.get(), 0), (rgb{150, 10, 255}));
    ASSERT_EQ(dib_filter_brightness(colour.get(), 0), 1);
    EXPECT_EQ(at(colour.get(), 0), (rgb{150, 10, 255}));
}

TEST(Adjustments, GradientMapAndColourReplacement) {
    // Only row 0 is filled with the gradient; row 1 stays black, so a lookup in the wrong row
    // would show. Entry x holds (x, x / 2, 255 - x), which lets an expected colour be read
    // straight off its index.
    dib_ptr palette(dib_create(256, 2, true, 0));
    for (int x = 0; x < 256; x++) {
        BYTE* p = dib_pixel_ptr(palette.get(), x, 0);
        p[0] = BYTE(255 - x), p[1] = BYTE(x / 2), p[2] = BYTE(x);
    }
    dib_ptr d = row_of({{30, 10, 0}, {0, 0, 0}, {255, 255, 255}, {1, 200, 3}});
    ASSERT_EQ(dib_filter_gradient_map(d.get(), nullptr, nullptr, palette.get(), 0, 255), 1);
    // The first pixel is looked up at entry 30, giving (30, 30 / 2, 255 - 30) = (30, 15, 225).
    EXPECT_EQ(at(d.get(), 0), (rgb{30, 15, 225}));
    EXPECT_EQ(at(d.get(), 1), (rgb{0, 0, 255}));
    EXPECT_EQ(at(d.get(), 2), (rgb{255, 127, 0}));
    dib_ptr partial = row_of({{30, 10, 0}, {100, 0, 0}, {150, 0, 0}});
    // The range 50 to 100 chooses which pixels are mapped and does not stretch the palette: 30 and
    // 150 are left alone, while 100, the inclusive upper end, takes entry 100 = (100, 50, 155).
    ASSERT_EQ(dib_filter_gradient_map(partial.get(), nullptr, nullptr, palette.get(), 50, 100), 1);
    EXPECT_EQ(at(partial.get(), 0), (rgb{30, 10, 0}));
    EXPECT_EQ(at(partial.get(), 1), (rgb{100, 50, 155}));
    EXPECT_EQ(at(partial.get(), 2), (rgb{150, 0, 0}));
    dib_ptr narrow(dib_create(255, 1, true, 0));
    // A palette of 255 columns is refused, as it cannot answer index 255. The next call is refused
    // because its lower bound exceeds its upper one.
    EXPECT_EQ(dib_filter_gradient_map(partial.get(), nullptr, nullptr, narrow.get(), 0, 255), 0);
    EXPECT_EQ(dib_filter_gradient_map(partial.get(), nullptr, nullptr, palette.get(), 200, 100), 0);

    // Tolerance 64 allows a sum of differences up to 128.
    const COLORREF key = RGB(100, 100, 100), replacement = RGB(1, 2, 3);
    // The differences of the three channels are added as absolute values. 140 is off by 3 * 40 =
    // 120 and is replaced; 143 and 57 are both off by 3 * 43 = 129, just past the limit on either
    // side, and stay.
    dib_ptr r = row_of({{140, 140, 140}, {143, 143, 143}, {100, 100, 100}, {57, 57, 57}});
    ASSERT_EQ(dib_filter_replace_colour(r.get(), nullptr, nullptr, key, replacement, 64), 1);
    EXPECT_EQ(at(r.get(), 0), (rgb{1, 2, 3}));
    EXPECT_EQ(at(r.get(), 1), (rgb{143, 143, 143}));
    EXPECT_EQ(at(r.get(), 2), (rgb{1, 2, 3}));
    EXPECT_EQ(at(r.get(), 3), (rgb{57, 57, 57}));
}

TEST(Adjustments, AutoLevels) {
    struct levels {
        const char* name;
        std::vector<int> reds; // green and blue span 0..255 so only red decides
        std::vector<int> expected;
    } cases[] = {
        {"full range unchanged", {0, 128, 255}, {0, 128, 255}},
        {"0..253 within 0.01 of 1", {0, 100, 253}, {0, 100, 253}},
        {"10..200 onto 0..255", {10, 105, 200}, {0, 127, 255}},
        {"50..100: 100 becomes 254", {50, 75, 100}, {0, 127, 254}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Green is 0, 255, 0 and blue 0, 255, 255, so both already span the full range and cannot
        // affect how red is stretched.
        dib_ptr d = row_of({{c.reds[0], 0, 0}, {c.reds[1], 255, 255}, {c.reds[2], 0, 255}});
        // Success is the same pointer that went in, so ownership stays with d. Wrapping the result
        // in a second dib_ptr would free the picture twice.
        ASSERT_EQ(dib_filter_auto_levels(d.get(), nullptr, nullptr), d.get());
        for (int x = 0; x < 3; x++) EXPECT_EQ(at(d.get(), x).r, c.expected[size_t(x)]) << x;
    }
    // A flat channel counts as 0..255; an 8-bit picture is stretched too.
    dib_ptr grey(dib_create(2, 1, false, 0));
    dib_pixel_ptr(grey.get(), 0, 0)[0] = 50;
    dib_pixel_ptr(grey.get(), 1, 0)[0] = 100;
    ASSERT_EQ(dib_filter_auto_levels(grey.get(), nullptr, nullptr), grey.get());
    EXPECT_EQ(dib_get_pixel(grey.get(), 1, 0), 254u);
    EXPECT_EQ(dib_filter_auto_levels(nullptr, nullptr, nullptr), nullptr);
}

// Area and selection: only selected pixels of the picture ∩ region bounds ∩ clip change.
TEST(Adjustments, WorkOnTheSelectedPixelsOfTheArea) {
    const int w = 8, h = 6;
    auto fresh = [&] {
        dib_ptr d(dib_create(w, h, true, RGB(10, 20, 30)));
        return d;
    };
    // The selected cells form a checkerboard within the region's rectangle. Those in its left
    // column hold 0x1234 instead of RGN_CELL_INSIDE and are expected to count as selected all the
    // same.
    rgn_ptr region(rgn_create(4, 3, 2, 1)); // covers x 2..5, y 1..3
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            if ((x + y) % 2 == 0) rgn_set_cell(region.get(), 2 + x, 1 + y, x == 0 ? 0x1234 : RGN_CELL_INSIDE);
    const RECT clip{0, 0, 4, 6}; // cuts the region to x 2..3
    struct area_case {
        const char* name;
        const RECT* clip;
        const rgn* region;
    } cases[] = {{"whole", nullptr, nullptr},
                 {"clip", &clip, nullptr},
                 {"region", nullptr, region.get()},
                 {"both", &clip, region.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dib_ptr d = fresh();
        ASSERT_EQ(dib_filter_invert(d.get(), c.clip, c.region), 1);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Works out the selection independently of the region calls. RECT excludes its
                // right and bottom edges, so the clip ends at x 3; its height covers the whole
                // picture, so only x needs testing. Subtracting 2 and 1 turns picture coordinates
                // into the cell indices of the checkerboard.
                bool in = (!c.clip || (x < 4)) &&
                          (!c.region || (x >= 2 && x < 6 && y >= 1 && y < 4 && (x - 2 + y - 1) % 2 == 0));
                EXPECT_EQ(at(d.get(), x, y), in ? (rgb{245, 235, 225}) : (rgb{10, 20, 30})) << x << "," << y;
            }
    }
    // Failures: no picture, the wrong depth, an empty area.
    dib_ptr grey(dib_create(4, 4, false, 0));
    dib_ptr d = fresh();
    const RECT outside{20, 20, 30, 30};
    // Operations sharing the same refusals: each needs a 24-bit picture and a non-empty area.
    // dib_filter_brightness is not listed because it takes no area and accepts 8 bits, and
    // auto-levels because it accepts 8 bits and answers with a pointer.
    std::function<int(dib*, const RECT*)> ops[] = {
        [](dib* p, const RECT* r) { return dib_filter_grey(p, r, nullptr); },
        [](dib* p, const RECT* r) { return dib_filter_threshold(p, r, nullptr); },
        [](dib* p, const RECT* r) { return dib_filter_hsv(p, r, nullptr, 10, 10, 10); },
        [](dib* p, const RECT* r) { return dib_filter_brightness_contrast(p, r, nullptr, 10, 10); },
        [](dib* p, const RECT* r) { return dib_filter_channel_percent(p, r, nullptr, 10, 10, 10); },
        [](dib* p, const RECT* r) { return dib_filter_invert(p, r, nullptr); },
        [](dib* p, const RECT* r) { return dib_filter_replace_colour(p, r, nullptr, 0, 0, 10); },
        [](dib* p, const RECT* r) { return dib_filter_channel_offset(p, r, nullptr, 1, 1, 1); },
    };
    for (auto& op : ops) {
        EXPECT_EQ(op(nullptr, nullptr), 0);
        EXPECT_EQ(op(grey.get(), nullptr), 0);
        EXPECT_EQ(op(d.get(), &outside), 0);
    }
    EXPECT_EQ(dib_filter_brightness(nullptr, 10), 0);
    EXPECT_EQ(dib_filter_auto_levels(d.get(), &outside, nullptr), nullptr);
}

// ImageMagick's -negate is our invert, pixel for pixel.
TEST(Adjustments, InvertEqualsImageMagickNegate) {
    temp_folder dir;
    rgba_image image = make_rgba(61, 37);
    auto noise = random_bytes(61 * 37 * 3, 17);
    // The noise has three bytes per pixel and the image four, so the two indices advance at
    // different rates and the alpha byte is left as make_rgba set it.
    for (size_t i = 0, k = 0; i < image.pixels.size(); i += 4, k += 3)
        image.pixels[i] = noise[k], image.pixels[i + 1] = noise[k + 1], image.pixels[i + 2] = noise[k + 2];
    write_ppm(dir.file("in.ppm"), image);
    // Both sides start from the same PNG, so any difference must come from the inversion or from
    // writing and reading the results, not from two separate conversions of the source.
    ASSERT_EQ(run_command("convert " + dir.file("in.ppm") + " " + dir.file("in.png")), 0);
    ASSERT_EQ(run_command(moxtool_path() + " adjust invert " + dir.file("in.png") + " " + dir.file("ours.png")), 0);
    ASSERT_EQ(run_command("convert " + dir.file("in.png") + " -negate " + dir.file("theirs.png")), 0);
    rgba_image ours = magick_read(dir.file("ours.png"), dir.file("raw"));
    rgba_image theirs = magick_read(dir.file("theirs.png"), dir.file("raw"));
    ASSERT_GT(ours.width, 0);
    EXPECT_EQ(rgba_differences(ours, theirs), 0);
}

// ---- neighbour filters ------------------------------------------------------------------------

// Pixels that name their own position: red = x, green = y.
dib_ptr positions(int w, int h) {
    dib_ptr d(dib_create(w, h, true, 0));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            BYTE* p = dib_pixel_ptr(d.get(), x, y);
            p[2] = BYTE(x), p[1] = BYTE(y), p[0] = 7;
        }
    return d;
}

TEST(Filters, MosaicBlocksFromTheAreaCorner) {
    dib_ptr one = positions(9, 7);
    dib_ptr copy(dib_clone(one.get()));
    // Block sizes of 1 or less change nothing yet still return the picture. Comparing
    // dib_total_size bytes from the pointer itself covers everything in the picture's block, not
    // just its pixels.
    ASSERT_EQ(dib_filter_mosaic(one.get(), nullptr, nullptr, 1), one.get());
    EXPECT_EQ(std::memcmp(one.get(), copy.get(), dib_total_size(one.get())), 0);
    ASSERT_EQ(dib_filter_mosaic(one.get(), nullptr, nullptr, -3), one.get());
    EXPECT_EQ(std::memcmp(one.get(), copy.get(), dib_total_size(one.get())), 0);

    // Size 4 over an area from (1, 1): blocks at 1 and 5, reaching past the area's edge.
    dib_ptr d = positions(9, 7);
    const RECT clip{1, 1, 6, 6};
    ASSERT_EQ(dib_filter_mosaic(d.get(), &clip, nullptr, 4), d.get());
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++) {
            // The clip covers 1 to 5 in both directions, but the block that starts at 5 is painted
            // in full, reaching x 8 and y 6 at the picture's edges. That is why there is no upper
            // bound here: only row 0 and column 0 keep their pixels.
            const bool moved = x >= 1 && y >= 1;
            const int bx = x < 5 ? 1 : 5, by = y < 5 ? 1 : 5;
            EXPECT_EQ(at(d.get(), x, y), moved ? (rgb{bx, by, 7}) : (rgb{x, y, 7})) << x << "," << y;
        }

    // An unselected corner keeps its whole block; unselected pixels of a block stay.
    rgn_ptr region(rgn_create(6, 3, 0, 0));
    for (int x = 0; x < 6; x++)
        for (int y = 0; y < 3; y++) rgn_set_cell(region.get(), x, y, RGN_CELL_INSIDE);
    rgn_set_cell(region.get(), 3, 0, 0); // the corner of the second block
    rgn_set_cell(region.get(), 1, 1, 0);
    dib_ptr r = positions(6, 3);
    ASSERT_EQ(dib_filter_mosaic(r.get(), nullptr, region.get(), 3), r.get());
    // Blocks of 3 start at x 0 and x 3. Pixel (2, 2) takes the colour of corner (0, 0), (1, 1) is
    // unselected and stays, and (4, 1) stays although selected, because its block's corner (3, 0)
    // is not.
    EXPECT_EQ(at(r.get(), 2, 2), (rgb{0, 0, 7}));
    EXPECT_EQ(at(r.get(), 1, 1), (rgb{1, 1, 7}));
    EXPECT_EQ(at(r.get(), 4, 1), (rgb{4, 1, 7}));
    EXPECT_EQ(dib_filter_mosaic(nullptr, nullptr, nullptr, 3), nullptr);
}

TEST(Filters, ScatterTakesPixelsFromBelowAndRight) {
    const int w = 40, h = 30;
    for (int radius : {-5, 1, 2, 3, 6}) {
        SCOPED_TRACE(radius);
        dib_ptr d = positions(w, h);
        ASSERT_EQ(dib_filter_scatter_seeded(d.get(), nullptr, nullptr, radius, 1234), d.get());
        const int r = radius < 3 ? 3 : radius;
        int moved = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                rgb c = at(d.get(), x, y);
                // Red and green hold the source position, so these differences are the distance
                // the pixel was fetched from. They must stay below the radius, which also rules
                // out copying pixels that were already scattered, since two offsets could then add
                // up to more.
                const int dx = c.r - x, dy = c.g - y;
                EXPECT_TRUE(dx >= 0 && dx < r && dy >= 0 && dy < r) << x << "," << y;
                moved += dx || dy;
            }
        // Guards against a filter that does nothing, which would pass the bounds check above with
        // every offset at 0.
        EXPECT_GT(moved, w * h / 2);
    }
    // Radii below 3 behave as 3.
    dib_ptr a = positions(w, h), b = positions(w, h);
    // The same seed must give the same picture, so with 99 on both sides the only difference is
    // the radius, and equal blocks prove that 1 is treated as 3.
    dib_filter_scatter_seeded(a.get(), nullptr, nullptr, 1, 99);
    dib_filter_scatter_seeded(b.get(), nullptr, nullptr, 3, 99);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), dib_total_size(a.get())), 0);
    // The unseeded form works on a grey picture within a clip.
    dib_ptr grey(dib_create(10, 10, false, 0));
    const RECT clip{2, 2, 5, 5};
    // Without a seed the outcome cannot be predicted, so only the returned pointer is checked.
    EXPECT_EQ(dib_filter_scatter(grey.get(), &clip, nullptr, 4), grey.get());
}

dib_ptr convolve(const dib* d, std::vector<float> kernel, int w, int h, float scale, int bias,
                 const RECT* clip = nullptr) {
    // The kernel is handed over in a block of exactly its size, so a read past it is caught.
    std::unique_ptr<float[]> exact(new float[kernel.size()]);
    std::copy(kernel.begin(), kernel.end(), exact.get());
    // The filter returns a newly allocated picture, so it is taken into a dib_ptr here; a refusal
    // becomes an empty dib_ptr.
    return dib_ptr(dib_filter_convolve(d, clip, nullptr, exact.get(), w, h, scale, bias));
}

TEST(Filters, Convolution) {
    // A 3 x 3 picture with 90 in the top-left corner and 0 elsewhere (red channel), blurred:
    // at the corner the five missing samples count as the corner itself.
    dib_ptr d(dib_create(3, 3, true, 0));
    dib_pixel_ptr(d.get(), 0, 0)[2] = 90;
    const std::vector<float> blur(9, 1.0f / 9);
    dib_ptr blurred = convolve(d.get(), blur, 3, 3, 1.0f, 0);
    ASSERT_TRUE(blurred);
    EXPECT_NE(blurred.get(), d.get());
    EXPECT_EQ(at(blurred.get(), 0, 0).r, 60); // six samples of 90 at 1/9
    // Only one of the nine samples around the centre is the bright corner, giving 90 / 9 = 10.
    // From (2, 2) the corner is out of reach, giving 0.
    EXPECT_EQ(at(blurred.get(), 1, 1).r, 10);
    EXPECT_EQ(at(blurred.get(), 2, 2).r, 0);
    EXPECT_EQ(at(d.get(), 0, 0).r, 90); // the input is kept

    // On a flat picture the result is level * sum of weights, then scale, then bias, which makes
    // each rule visible alone. A scale within 0.01 of 1 is ignored, so 1.005 leaves 200 where 201
    // would be due, while 1.02 gives 204.
    struct kernel_case {
        const char* name;
        std::vector<float> kernel;
        int w, h;
        float scale;
        int bias;
        int flat; // a flat picture of this level...
        int out;  // ...becomes this
    } cases[] = {
        {"sum 0 with bias 128", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 3, 3, 1.0f, 128, 77, 128},
        {"scale 1.005 is not applied", {1}, 1, 1, 1.005f, 0, 200, 200},
        {"scale 1.02 is", {1}, 1, 1, 1.02f, 0, 200, 204},
        {"above 255 clamps", {2}, 1, 1, 1.0f, 0, 200, 255},
        {"below 0 clamps", {-1}, 1, 1, 1.0f, 0, 200, 0},
        {"bias adds", {0.5f}, 1, 1, 1.0f, 10, 100, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dib_ptr flat(dib_create(4, 4, true, RGB(c.flat, c.flat, c.flat)));
        dib_ptr out = convolve(flat.get(), c.kernel, c.w, c.h, c.scale, c.bias);
        ASSERT_TRUE(out);
        EXPECT_EQ(at(out.get(), 1, 1), (rgb{c.out, c.out, c.out}));
    }
    { // 255.7 and 254.9 exactly: a weight of 1.00274 on 255, and 0.9996 on 255.
        // Results are truncated, not rounded: 254.9 is stored as 254. A sum of 255.7 must end at
        // 255 and not wrap round to 0.
        dib_ptr flat(dib_create(1, 1, true, 0xFFFFFF));
        EXPECT_EQ(at(convolve(flat.get(), {1.0027451f}, 1, 1, 1.0f, 0).get(), 0, 0).r, 255);
        EXPECT_EQ(at(convolve(flat.get(), {0.9996078f}, 1, 1, 1.0f, 0).get(), 0, 0).r, 254);
    }
    { // Even sizes stay inside the kernel: 2 x 2 weighs (x-1, y-1), (x, y-1), (x-1, y), (x, y).
        dib_ptr small = positions(5, 4);
        dib_ptr mixed = convolve(small.get(), {0.5f, 0.25f, 0.125f, 0.0625f}, 2, 2, 1.0f, 0);
        // At (3, 2): red 0.5*2 + 0.25*3 + 0.125*2 + 0.0625*3 = 2.1875; green 0.5*1 + 0.25*1 + 0.125*2 + 0.0625*2.
        EXPECT_EQ(at(mixed.get(), 3, 2).r, 2);
        EXPECT_EQ(at(mixed.get(), 3, 2).g, 1);
        // At (0, 0) the samples to the left and above are outside: they count as (0, 0) itself.
        EXPECT_EQ(at(mixed.get(), 0, 0).b, 6); // 7 x 0.9375 = 6.5625
        dib_ptr wide = convolve(small.get(), {1, 0, 0, 0, 0, 0}, 2, 3, 1.0f, 0);
        EXPECT_EQ(at(wide.get(), 3, 2), (rgb{2, 1, 7})); // column 0, row 0 = offset (-1, -1)
    }
    { // Only the selected pixels of the area are filtered.
        dib_ptr p(dib_create(6, 6, true, RGB(100, 100, 100)));
        // The region's rectangle spans (1, 1) to (2, 2) but only cell (1, 1) is set. Pixel (2, 1)
        // therefore checks an unselected pixel within the bounds, and (0, 0) one beyond them.
        rgn_ptr region(rgn_create(2, 2, 1, 1));
        rgn_set_cell(region.get(), 1, 1, RGN_CELL_INSIDE);
        const float half = 0.5f;
        dib_ptr out(dib_filter_convolve(p.get(), nullptr, region.get(), &half, 1, 1, 1.0f, 0));
        EXPECT_EQ(at(out.get(), 1, 1).r, 50);
        EXPECT_EQ(at(out.get(), 2, 1).r, 100);
        EXPECT_EQ(at(out.get(), 0, 0).r, 100);
        const RECT outside{10, 10, 20, 20};
        // An area that misses the picture yields an unchanged copy here, whereas the pixel
        // adjustments return 0 and auto-levels returns null for the same situation.
        dib_ptr unchanged(dib_filter_convolve(p.get(), &outside, nullptr, &half, 1, 1, 1.0f, 0));
        EXPECT_EQ(at(unchanged.get(), 0, 0).r, 100);
    }
    EXPECT_EQ(dib_filter_convolve(nullptr, nullptr, nullptr, blur.data(), 3, 3, 1, 0), nullptr);
    EXPECT_EQ(dib_filter_convolve(d.get(), nullptr, nullptr, blur.data(), 0, 3, 1, 0), nullptr);
    { // Weights or a scale that are not numbers are refused (they used to paint black with
        // success); a sum past the float range scaled by 0 (inf x 0) gives 0, never garbage.
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        const float one = 1.0f;
        EXPECT_EQ(dib_filter_convolve(d.get(), nullptr, nullptr, &nan, 1, 1, 1, 0), nullptr);
        EXPECT_EQ(dib_filter_convolve(d.get(), nullptr, nullptr, &one, 1, 1, nan, 0), nullptr);
        EXPECT_EQ(dib_filter_convolve(d.get(), nullptr, nullptr, &one, 1, 1, inf, 0), nullptr);
        dib_ptr grey(dib_create(3, 1, true, RGB(200, 200, 200)));
        // 3e38 * 200 exceeds the float range, so the sum is infinite, and infinity times the scale
        // 0 is not a number. Comparisons with such a value are false, so the clamp has to be
        // arranged to fall through to 0.
        dib_ptr meet(convolve(grey.get(), {3e38f, 3e38f, 3e38f}, 3, 1, 0.0f, 0));
        EXPECT_EQ(at(meet.get(), 1, 0), (rgb{0, 0, 0}));
    }
}

// The convolution as it was computed pixel by pixel: each product added to the sums in long
// double and rounded to float, samples outside the picture counting as the pixel itself.
dib_ptr convolve_pixel_by_pixel(const dib* picture, const RECT& area, const rgn* region,
                                const std::vector<float>& kernel, int width, int height, float scale, int bias) {
    dib_ptr result(dib_clone(picture));
    const int n = dib_bits_per_pixel(picture) / 8, hw = width / 2, hh = height / 2;
    const int pw = dib_width(picture), ph = dib_height(picture);
    for (int y = area.top; y < area.bottom; y++)
        for (int x = area.left; x < area.right; x++) {
            if (region && !rgn_is_inside(region, x, y)) continue;
            float sums[4] = {0, 0, 0, 0};
            // Halving rounds down, so odd kernels are centred (3 gives offsets -1 to 1) and even
            // ones lean up and left (2 gives -1 and 0). The order of these loops is part of the
            // result, because each addition rounds to float.
            for (int j = -hh; j < height - hh; j++)
                for (int i = -hw; i < width - hw; i++) {
                    const int sx = x + i, sy = y + j;
                    // If either coordinate is outside, both are replaced, so the sample is the
                    // pixel itself and not the nearest edge pixel. From (1, 0) the sample at (0,
                    // -1) counts as (1, 0), where clamping would have read (0, 0).
                    const bool outside = sx < 0 || sy < 0 || sx >= pw || sy >= ph;
                    const BYTE* s = dib_pixel_ptr(const_cast<dib*>(picture), outside ? x : sx, outside ? y : sy);
                    const long double weight = kernel[size_t((j + hh) * width + i + hw)];
                    // The product is exact in double-width arithmetic or better, and only the
                    // updated sum is rounded to float. Rounding the product first can change the
                    // last bit, which truncation may turn into a whole level.
                    for (int c = 0; c < n; c++) sums[c] = float((long double)sums[c] + s[c] * weight);
                }
            BYTE* out = dib_pixel_ptr(result.get(), x, y);
            for (int c = 0; c < n; c++) {
                float sum = sums[c];
                if (std::fabs(scale - 1.0f) > 0.01f) sum = sum * scale;
                sum = sum + float(bias);
                // The order of the tests matters: a sum that is not a number fails both
                // comparisons and becomes 0, and the conversion to BYTE happens only for values
                // from 0 to 255, where it drops the fraction.
                out[c] = sum > 255.0f ? 255 : (sum >= 0.0f ? BYTE(sum) : 0);
            }
        }
    return result;
}

// Kernels whose sums never round are summed a row at a time: the bytes equal the pixel-by-pixel
// computation's for odd and even sizes, negative and fractional weights, scales and biases,
// clips, selections and 8-bit pictures; kernels whose sums round (tenths, huge weights) too.
TEST(Filters, ConvolutionInRowsEqualsPixelByPixel) {
    struct kernel_case {
        const char* name;
        std::vector<float> kernel;
        int w, h;
        float scale;
        int bias;
    } cases[] = {
        {"binomial 3x3 / 16", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 3, 1.0f / 16, 0},
        {"sixteenths", {0.0625f, 0.125f, 0.0625f, 0.125f, 0.25f, 0.125f, 0.0625f, 0.125f, 0.0625f}, 3, 3, 1.0f, 0},
        {"edges with bias", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 3, 3, 1.0f, 128},
        {"sharpen", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 3, 3, 1.0f, 0},
        {"2x3 even", {0.5f, -0.25f, 1, 2, 0, -3}, 2, 3, 1.0f, 7},
        {"5x5 ones / 25", std::vector<float>(25, 1.0f), 5, 5, 1.0f / 25, 0},
        {"1x1 scale", {3}, 1, 1, 0.5f, -20},
        {"tenths (rounding sums)", {0.1f, 0.2f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.2f, 0.1f}, 3, 3, 1.0f, 0},
        {"huge weights", {1e6f, -1e6f, 3, 1e6f, -1e6f, 1, 0, 0, 0}, 3, 3, 1.0f, 0},
    };
    { // Where float products round, the sums keep the exact products: 0.23256308 x 108 +
        // 0.87505972 x 137 is 145 (rounding the second product first would give 144.99998).
        dib_ptr pair(dib_create(3, 1, false, 0));
        BYTE* row = dib_pixel_ptr(pair.get(), 0, 0);
        row[0] = 108, row[1] = 137, row[2] = 9;
        const float weights[2] = {0.2325630784034729f, 0.8750597238540649f};
        dib_ptr out(dib_filter_convolve(pair.get(), nullptr, nullptr, weights, 2, 1, 1.0f, 0));
        ASSERT_TRUE(out);
        // Two weights cover x - 1 and x, so pixel 1 combines the samples 108 and 137. Because of
        // truncation the tiny difference is visible: 144.99998 would be stored as 144.
        EXPECT_EQ(dib_pixel_ptr(out.get(), 1, 0)[0], 145);
    }
    uint32_t seed = 1;
    // A fixed seed and a generator written out here make the pictures and regions the same on
    // every run and platform. Its state runs on through both depths, so an extra call anywhere
    // changes all the data that follows.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (bool colour : {true, false}) {
        dib_ptr picture(dib_create(45, 13, colour, 0));
        for (int y = 0; y < 13; y++) {
            BYTE* row = dib_pixel_ptr(picture.get(), 0, y);
            for (int i = 0; i < 45 * (colour ? 3 : 1); i++) row[i] = BYTE(next());
        }
        rgn_ptr region(rgn_create(30, 9, 3, 2));
        // Coordinates are those of the picture, matching the region's origin (3, 2) and size 30 x
        // 9. A remainder other than 0 selects the cell, so roughly two thirds are set, in
        // irregular runs that break up the rows.
        for (int y = 2; y < 11; y++)
            for (int x = 3; x < 33; x++)
                if (next() % 3) rgn_set_cell(region.get(), x, y, RGN_CELL_INSIDE);
        const RECT whole{0, 0, 45, 13}, clip{1, 2, 40, 12};
        // Each kernel runs over three areas: 0 is the whole picture, 1 the clip, 2 the selection.
        // The clip and the region are never combined here.
        for (const auto& c : cases)
            for (int where = 0; where < 3; where++) {
                SCOPED_TRACE(testing::Message() << c.name << (colour ? " colour" : " grey") << " area " << where);
                std::unique_ptr<float[]> exact(new float[c.kernel.size()]);
                std::copy(c.kernel.begin(), c.kernel.end(), exact.get());
                const RECT* rect = where == 1 ? &clip : nullptr;
                const rgn* selection = where == 2 ? region.get() : nullptr;
                dib_ptr got(dib_filter_convolve(picture.get(), rect, selection, exact.get(), c.w, c.h, c.scale, c.bias));
                ASSERT_TRUE(got);
                const RECT area = where == 1 ? clip : whole;
                dib_ptr want = convolve_pixel_by_pixel(picture.get(), area, selection, c.kernel, c.w, c.h, c.scale,
                                                       c.bias);
                // Compares whole strides over all 13 rows, so any padding behind the last pixel of
                // a row must match the clone's as well.
                EXPECT_EQ(std::memcmp(dib_bits(got.get()), dib_bits(want.get()), dib_row_stride(got.get()) * 13), 0);
            }
    }
}

// Every adjustment and filter runs through moxtool; bad arguments are refused with a message.
TEST(Filters, ToolRunsEveryFilter) {
    temp_folder dir;
    rgba_image image = make_rgba(20, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) {
            uint8_t* p = image.at(x, y);
            // The largest values are 19 * 12 = 228 and 9 * 25 = 225, so nothing wraps, and red and
            // green differ from their inverses at the positions checked later.
            p[0] = uint8_t(x * 12), p[1] = uint8_t(y * 25), p[2] = uint8_t(100);
        }
    write_ppm(dir.file("in.ppm"), image);
    ASSERT_EQ(run_command("convert " + dir.file("in.ppm") + " " + dir.file("in.png")), 0);
    // A gradient map needs a palette 256 pixels wide. The 20-pixel in.png serves as the refused
    // palette among the bad arguments below.
    ASSERT_EQ(run_command("convert -size 256x1 gradient:black-red -depth 8 PNG24:" + dir.file("palette.png")), 0);
    const std::string in = " " + dir.file("in.png") + " " + dir.file("out.png");
    // The order matters at the end: each command overwrites the same out.png, and the check after
    // the loop reads what the last entry wrote. New commands must go before the --rect line.
    const std::string goods[] = {
        "grey",
        "threshold",
        "invert",
        "auto-levels",
        "hsv -400 10 -10",
        "brightness-contrast 20 -30",
        "channel-percent 10 20 30",
        "channel-offset -5 5 10",
        "brightness 30",
        "gradient-map " + dir.file("palette.png") + " 0 255",
        "replace-colour 000000 FF0000 30",
        "mosaic 4",
        "scatter 5 77",
        "scatter 5",
        "convolve 3 3 1 0 0 0 0 0 1 0 0 0 0",
        "--rect 2,2,10,8 invert",
    };
    for (const auto& args : goods) {
        SCOPED_TRACE(args);
        std::string out;
        EXPECT_EQ(run_command(moxtool_path() + " adjust " + args + in, &out), 0) << out;
    }
    // A rectangle changes only itself: invert inside (2,2)-(10,8).
    rgba_image result = magick_read(dir.file("out.png"), dir.file("raw"));
    ASSERT_EQ(result.width, 20);
    EXPECT_EQ(result.at(1, 1)[0], image.at(1, 1)[0]);
    // Red at (5, 5) is 5 * 12 = 60, so 195 is expected, while (1, 1) lies just outside the
    // rectangle and keeps its 12.
    EXPECT_EQ(result.at(5, 5)[0], 255 - image.at(5, 5)[0]);
    // Each entry breaks one rule: a missing or non-numeric argument, three weights for a 2 x 2
    // kernel, a colour of five digits, an unknown command, a rectangle with three numbers, a
    // palette that is too narrow, or weights and scales that are not finite.
    const std::string bads[] = {"hsv 1 2",
                                "mosaic x",
                                "convolve 2 2 1 0 1 1 1",
                                "replace-colour 00000 FF0000 3",
                                "nothing",
                                "--rect 1,2,3 invert",
                                "brightness",
                                "gradient-map " + dir.file("in.png") + " 0 255",
                                "convolve 1 1 nan 0 1",
                                "convolve 1 1 1 0 inf",
                                "convolve 2 1 1 0 1 -nan"};
    for (const auto& args : bads) {
        SCOPED_TRACE(args);
        std::string out;
        EXPECT_NE(run_command(moxtool_path() + " adjust " + args + in, &out), 0);
        // A failing exit code is not enough: the refusal must also print something that contains
        // the tool's name.
        EXPECT_NE(out.find("moxtool"), std::string::npos) << out;
    }
}

} // namespace
