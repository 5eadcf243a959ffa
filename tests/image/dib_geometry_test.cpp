/*
 * Checks the geometric operations on pictures: quarter turns, mirroring, flipping, resizing,
 * blitting, free rotation, fading and trimming, together with the small angle, rounding and
 * clipping helpers. Expected results come from three sources: ImageMagick run on the same file,
 * index formulas written out in the loops, and a bilinear rotation computed here in doubles.
 * Several operations are handed a picture and the test then frees just the result, so a source
 * needed later is passed as a clone.
 */
#include "image/dib_geometry.h"

#include "image/regions/rgn_record.h"
#include "tests/image/image_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace image_test;

namespace {

// Builds a picture whose pixels reveal where they came from. In the 40 x 20 case the first byte
// wraps (x = 26 gives 260, stored as 4), so it has sharp jumps as well as slopes. An 8-bit picture
// has one byte per pixel, so only p[0] may be written there.
dib* gradient(int w, int h, bool is_24bit) {
    dib* d = dib_create(w, h, is_24bit, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(d, x, y);
            p[0] = BYTE(x * 10 + y);
            if (is_24bit) p[1] = BYTE(y * 10), p[2] = BYTE(x + 100);
        }
    return d;
}

TEST(dib_geometry, orientation_equals_imagemagick) {
    temp_folder folder;
    std::string source = folder.file("source.png");
    ASSERT_TRUE(shell("convert " + write_colour_source(folder) + " PNG24:" + source));
    // Pairs our operation with the ImageMagick option that must give the same picture. The quarter
    // turn is counter-clockwise, hence the negative angle.
    const char* cases[][2] = {{"mirror", "-flop"}, {"flip", "-flip"}, {"turn90", "-rotate -90"}};
    for (const auto& c : cases) {
        std::string ours = folder.file(std::string(c[0]) + ".ours.png"),
                    theirs = folder.file(std::string(c[0]) + ".png");
        ASSERT_TRUE(shell(moxtool() + " image op " + c[0] + " " + source + " " + ours));
        ASSERT_TRUE(shell("convert " + source + " " + c[1] + " PNG24:" + theirs));
        EXPECT_EQ(magick_ae(ours, theirs), 0) << c[0];
    }
    // resize and rotate give pictures of the expected size.
    std::string out = folder.file("resized.png"), info;
    ASSERT_TRUE(shell(moxtool() + " image op resize " + source + " " + out + " 100 20"));
    ASSERT_TRUE(shell("identify -format '%wx%h' " + out, &info));
    EXPECT_EQ(info, "100x20");
    ASSERT_TRUE(shell(moxtool() + " image op rotate " + source + " " + out + " 45 00ff00"));
    ASSERT_TRUE(shell("convert " + out + " -format '%[pixel:p{0,0}]' info:", &info));
    EXPECT_NE(info.find("(0,255,0)"), std::string::npos) << info; // uncovered corner in the fill
    // A width of 0 must make the command fail instead of writing a picture.
    EXPECT_NE(run_command(moxtool() + " image op resize " + source + " " + out + " 0 20"), 0);
}

TEST(dib_geometry, quarter_turn_mirror_flip_on_both_depths) {
    for (bool is_24bit : {true, false}) {
        dib* src = gradient(3, 2, is_24bit);
        dib* turned = dib_turn_90(dib_clone(src));
        ASSERT_EQ(dib_width(turned), 2);
        ASSERT_EQ(dib_height(turned), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(dib_get_pixel(turned, x, y), dib_get_pixel(src, 3 - 1 - y, x));
        // The operations get clones because src is still compared after each of them.
        dib* mirrored = dib_mirror(dib_clone(src));
        dib* flipped = dib_flip(dib_clone(src));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(dib_get_pixel(mirrored, x, y), dib_get_pixel(src, 2 - x, y));
                EXPECT_EQ(dib_get_pixel(flipped, x, y), dib_get_pixel(src, x, 1 - y));
            }
        for (dib* d : {src, turned, mirrored, flipped}) dib_free(d);
    }
}

TEST(dib_geometry, blits_and_stretches) {
    // 2 x 1 black/white stretched to 4 x 1: 0, 127, 255, 255.
    dib* two = dib_create(2, 1, true, 0);
    // The right and bottom of a RECT are exclusive, so this covers just pixel 1.
    const RECT right_half{1, 0, 2, 1};
    dib_fill(two, RGB(255, 255, 255), &right_half);
    dib* wide = dib_resize(two, 4, 1);
    // Sampling at x * 2 / 4 gives places 0, 0.5, 1 and 1.5: black, the 127.5 midpoint cut to 127,
    // white, and white again because there is no pixel beyond the last.
    const DWORD expected[] = {0, 127, 255, 255};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dib_get_pixel(wide, x, 0) & 0xFF, expected[x]) << x;
    dib_free(wide);

    // One blit: destination rectangle, source rectangle, the expected return value, and one pixel
    // to probe afterwards.
    struct case_t {
        int dx, dy, dw, dh, sx, sy, sw, sh;
        int result;
        int probe_x, probe_y; // a destination pixel and the source pixel it should hold (-1: untouched)
        int src_x, src_y;
    };
    const case_t cases[] = {
        {-2, 0, 5, 4, 0, 0, 5, 4, 1, 0, 0, 2, 0},  // negative dx: only columns that land inside
        {1, 0, 5, 4, -3, 0, 5, 4, 1, 4, 0, 0, 0},  // negative sx: source column 0 lands at dx + 3
        {0, 0, 0, 4, 0, 0, 5, 4, 0, 0, 0, -1, -1}, // empty destination
        {0, 0, 10, 8, 0, 0, 5, 4, 1, 2, 2, 1, 1},  // nearest stretch doubles
        {9, 9, 5, 4, 0, 0, 5, 4, 0, 0, 0, -1, -1}, // nothing overlaps
    };
    dib* src = gradient(5, 4, true);
    for (const case_t& c : cases) {
        // The fill cannot be mistaken for copied data, since the third byte of the gradient is at
        // least 100.
        dib* dst = dib_create(10, 8, true, RGB(1, 1, 1));
        EXPECT_EQ(dib_blit(dst, c.dx, c.dy, c.dw, c.dh, src, c.sx, c.sy, c.sw, c.sh, false), c.result) << c.dx;
        EXPECT_EQ(dib_get_pixel(dst, c.probe_x, c.probe_y),
                  c.src_x < 0 ? RGB(1, 1, 1) : dib_get_pixel(src, c.src_x, c.src_y))
            << c.dx << "," << c.sx;
        dib_free(dst);
    }
    dib* grey = dib_create(5, 4, false, 0);
    EXPECT_EQ(dib_blit(grey, 0, 0, 5, 4, src, 0, 0, 5, 4, true), 0); // depth mismatch
    dib_free(grey);
    dib_free(src);
}

TEST(dib_geometry, rotation_fade_and_extent) {
    dib* src = gradient(40, 20, true);
    // Width and height swap, with two pixels of slack for the rounding of the new size.
    dib* quarter = dib_rotate(dib_clone(src), 90, RGB(0, 255, 0));
    EXPECT_NEAR(dib_width(quarter), 20, 2);
    EXPECT_NEAR(dib_height(quarter), 40, 2);
    dib* diagonal = dib_rotate(dib_clone(src), 45, RGB(0, 255, 0));
    EXPECT_EQ(dib_get_pixel(diagonal, 0, 0), RGB(0, 255, 0));
    for (const auto& [turned, degrees] : {std::pair{quarter, 90.0}, std::pair{diagonal, 45.0}}) {
        // Every pixel, against a bilinear rotation about the centres computed here in doubles:
        // new (x, y), relative to the new centre, turned back by the angle, lands on the source
        // at that offset from its centre (y downward, counter-clockwise on the screen). Pixels
        // whose place lies well inside the source agree within a level or two; those well
        // outside keep the fill colour.
        SCOPED_TRACE(degrees);
        const double t = degrees * 3.14159265358979 / 180, c = std::cos(t), sn = std::sin(t);
        const int w = dib_width(turned), h = dib_height(turned);
        int checked = 0, wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double rx = x - w / 2, ry = y - h / 2;
                // With 90 degrees c is 0 and sn is 1, so sx = 20 - ry and sy = rx + 10. In a 20 x
                // 40 result the top left has rx = -10 and ry = -20, which gives source (40, 0):
                // the top right corner has come to the top left.
                const double sx = c * rx - sn * ry + 40 / 2, sy = sn * rx + c * ry + 20 / 2;
                const COLORREF got = dib_get_pixel(turned, x, y);
                // The upper limits keep the four samples inside the picture: floor(38.5) + 1 is
                // 39, the last column, and floor(18.5) + 1 is 19, the last row.
                if (sx >= 0.5 && sy >= 0.5 && sx <= 38.5 && sy <= 18.5) {
                    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
                    const double fx = sx - x0, fy = sy - y0;
                    for (int channel = 0; channel < 3; ++channel) {
                        auto at = [&](int px, int py) { return double(dib_pixel_ptr(src, px, py)[channel]); };
                        const double want = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                                            fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
                        // Pixel bytes are stored blue first while a COLORREF holds blue in bits 16
                        // to 23, so channel 0 needs a shift of 16 and channel 2 none.
                        const int have = int((got >> (8 * (2 - channel))) & 0xFF);
                        wrong += std::fabs(have - want) > 2.5;
                    }
                    ++checked;
                } else if (sx < -1.5 || sy < -1.5 || sx > 40.5 || sy > 20.5) {
                    wrong += got != RGB(0, 255, 0);
                    ++checked;
                }
            }
        // Pixels near the source's border fall between the two bands and are skipped. More than
        // half must have been compared, or a count of zero wrong would prove little.
        EXPECT_GT(checked, w * h / 2);
        EXPECT_EQ(wrong, 0);
    }
    dib* zero = dib_rotate(dib_clone(src), 0, 0);
    // A turn by 0 degrees may still lose up to two columns.
    EXPECT_LE(dib_width(zero), 40);
    EXPECT_GE(dib_width(zero), 38);
    dib_free(quarter);
    dib_free(diagonal);
    dib_free(zero);

    dib* white = dib_create(10, 8, true, RGB(200, 200, 200));
    dib* faded = dib_radial_fade(white);
    // The fade runs from the centre (5, 4), which keeps its full value, to (0, 0), which is black.
    // The squared distance is 41 there and 25 at (9, 7), which is merely required to stay below
    // 200 * 30 / 41 = 146.
    EXPECT_EQ(dib_get_pixel(faded, 5, 4), RGB(200, 200, 200));
    EXPECT_EQ(dib_get_pixel(faded, 0, 0), 0u);
    EXPECT_LT(dib_get_pixel(faded, 9, 7) & 0xFF, 200u * 30 / 41);
    dib_free(faded);

    dib* mask = dib_create(9, 7, false, 0);
    *dib_pixel_ptr(mask, 4, 3) = 255;
    int w = 0, h = 0;
    EXPECT_EQ(dib_content_extent(mask, &w, &h), 1);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // The extent is measured on 8-bit masks; a 24-bit picture returns 0.
    EXPECT_EQ(dib_content_extent(src, &w, &h), 0);
    dib* trimmed = dib_rotate_trim(mask, 0);
    EXPECT_LE(dib_width(trimmed), 3);
    EXPECT_LE(dib_height(trimmed), 3);
    dib_free(trimmed);
    dib_free(src);
}

TEST(dib_geometry, numeric_helpers) {
    const float pi = 3.1415925f;
    EXPECT_FLOAT_EQ(vec_angle(0, 0), 0.0f);
    EXPECT_NEAR(vec_angle(-1, 1), 3 * pi / 4, 1e-5);
    // Angles run from 0 up to a full turn, not from -pi to pi: (1, -1) gives 7 * pi / 4 and not
    // -pi / 4.
    EXPECT_NEAR(vec_angle(1, -1), 7 * pi / 4, 1e-5);
    EXPECT_NEAR(vec_angle(-1, 0), pi, 1e-6);
    EXPECT_NEAR(vec_angle(0, -5), 4.712389f, 1e-6);
    const int wraps[][2] = {{-1, 359}, {-360, 0}, {725, 5}, {360, 0}};
    for (const auto& w : wraps) EXPECT_EQ(angle_wrap_360(w[0]), w[1]);
    // Halves round away from zero on both sides.
    EXPECT_EQ(round_nearest(2.5f), 3);
    EXPECT_EQ(round_nearest(-2.5f), -3);
    EXPECT_EQ(round_nearest(-2.4f), -2);
    EXPECT_EQ(unit_to_byte(1.0f), 255);
    // 0.5 * 255 is 127.5 and the fraction is cut off; values below the range are clamped to 0.
    EXPECT_EQ(unit_to_byte(0.5f), 127);
    EXPECT_EQ(unit_to_byte(-3.0f), 0);
    // The limit for a single channel is twice the tolerance: with 64, a difference of 128 passes
    // and 129 does not.
    EXPECT_TRUE(colour_within_tolerance(RGB(0, 0, 0), RGB(128, 0, 0), 64));
    EXPECT_FALSE(colour_within_tolerance(RGB(0, 0, 0), RGB(129, 0, 0), 64));
    // The sign of the tolerance is ignored, so -0.01 accepts a difference of 0.005.
    EXPECT_TRUE(float_near(1.0f, 1.005f, -0.01f));

    // The region is 10 x 10 with its corner at (5, 5), so a rect ending at 8 keeps 5 to 8.
    rgn* region = rgn_create(10, 10, 5, 5);
    RECT rect{0, 0, 8, 8}, out{};
    EXPECT_EQ(rect_clip_region(nullptr, &rect, &out, region), 1);
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.right, 8);
    // This clip ends at 5, exactly where the region starts. Right edges are exclusive, so nothing
    // remains and the result is 0.
    RECT clip{0, 0, 5, 5};
    EXPECT_EQ(rect_clip_region(&clip, &rect, &out, region), 0);
    RECT far{30, 30, 40, 40};
    EXPECT_EQ(rect_clip_region(nullptr, &far, &out, region), 0);
    rgn_free(region);
}

} // namespace
