// moxtool view render: the document part of the frame against ImageMagick's own sampling and
// rotation, and the desktop and frame colours around the document.
#include "image/codecs/dib_png.h"
#include "platform/crt_random.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace doc_test;

namespace {

std::string moxtool() { return build_dir() + "/bin/moxtool"; }
std::string n(long v) { return std::to_string(v); }

// A picture of random pixels (the classic generator, seeded), written as PNG.
void random_png(const std::string& path, int width, int height, unsigned seed) {
    dib* picture = dib_create(width, height, true, 0);
    crt_srand(seed);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            BYTE* p = dib_pixel_ptr(picture, x, y);
            for (int c = 0; c < 3; c++) p[c] = BYTE(crt_rand() & 0xFF);
        }
    ASSERT_EQ(dib_save_png(path.c_str(), picture, nullptr), 1);
    dib_free(picture);
}

// The number of pixels that differ between two pictures (ImageMagick's absolute error count).
long differing_pixels(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric AE " + a + " " + b + " null: 2>&1", &out);
    return std::strtol(out.c_str(), nullptr, 10);
}

std::string pixel(const std::string& png, int x, int y) {
    std::string out;
    run_command("convert " + png + " -format '%[hex:p{" + n(x) + "," + n(y) + "}]' info:", &out);
    return out;
}

void crop(const std::string& in, const std::string& out, long w, long h, long x, long y) {
    ASSERT_EQ(run_command("convert " + in + " -crop " + n(w) + "x" + n(h) + "+" + n(x) + "+" + n(y) + " +repage " + out),
              0);
}

class ViewRender : public ::testing::Test {
protected:
    bound_shell shell;
    std::string file(const std::string& name) { return shell.temp_file(name); }
    std::string render(const std::string& doc, long aw, long ah, long zoom, long sx, long sy, long degrees,
                       const std::string& name) {
        const std::string out = file(name);
        std::string text;
        EXPECT_EQ(run_command(moxtool() + " view render " + doc + " " + n(aw) + "x" + n(ah) + " " + n(zoom) + " " +
                                  n(sx) + " " + n(sy) + " " + n(degrees) + " " + out + " 2>&1",
                              &text),
                  0)
            << text;
        return out;
    }
};

// Magnified 2, 4 and 8 times, each document pixel is a z x z block: ImageMagick's -sample.
// Around the document the desktop's grey shows, with a 0x404040 frame just outside it.
TEST_F(ViewRender, MagnifiedEqualsImageMagickSample) {
    const std::string picture = file("picture.png");
    random_png(picture, 48, 36, 11);
    for (long z : {2L, 4L, 8L}) {
        SCOPED_TRACE(z);
        const long aw = 54 * z, ah = 40 * z;
        const std::string frame = render(picture, aw, ah, z, 3, 2, 0, "magnified.png");
        const std::string part = file("part.png"), expected = file("expected.png");
        crop(frame, part, 48 * z, 36 * z, 3 * z, 2 * z);
        ASSERT_EQ(run_command("convert " + picture + " -sample " + n(48 * z) + "x" + n(36 * z) + "! " + expected), 0);
        EXPECT_EQ(differing_pixels(part, expected), 0);
        EXPECT_EQ(pixel(frame, 3 * z - 1, 2 * z + 5), "404040");
        EXPECT_EQ(pixel(frame, 3 * z + 7, 2 * z - 1), "404040");
        EXPECT_EQ(pixel(frame, 51 * z, 38 * z), "404040"); // right and bottom edges: just outside
        EXPECT_EQ(pixel(frame, 0, 0), "808080");
        EXPECT_EQ(pixel(frame, aw - 1, ah - 1), "808080");
    }
}

// Shrunk f times, each view pixel shows the top-left document pixel of its f x f cell:
// ImageMagick's -sample of the picture rolled so that its sample falls on the cell's corner.
TEST_F(ViewRender, ShrunkTakesTheTopLeftPixelOfEachCell) {
    const std::string picture = file("picture.png");
    random_png(picture, 48, 36, 12);
    for (long f : {2L, 3L, 4L}) {
        SCOPED_TRACE(f);
        const long w = 48 / f, h = 36 / f;
        const std::string frame = render(picture, w + 20, h + 12, -f, 10 * f, 6 * f, 0, "shrunk.png");
        const std::string part = file("part.png"), expected = file("expected.png");
        crop(frame, part, w, h, 10, 6);
        // ImageMagick samples pixel f * j + (f - 1) / 2 of each cell; rolled by that much, its
        // sample is the cell's top-left pixel.
        const long k = (f - 1) / 2;
        ASSERT_EQ(run_command("convert " + picture + " -roll +" + n(k) + "+" + n(k) + " -sample " + n(w) + "x" + n(h) +
                              "! " + expected),
                  0);
        EXPECT_EQ(differing_pixels(part, expected), 0);
        EXPECT_EQ(pixel(frame, 9, 8), "404040");
        EXPECT_EQ(pixel(frame, 0, 0), "808080");
    }
}

// Quarter turns at zoom 1 (counter-clockwise on the screen) equal ImageMagick's clockwise
// -rotate of the opposite angle, centred where the document's centre lands.
TEST_F(ViewRender, QuarterTurnsEqualImageMagickRotate) {
    const std::string picture = file("picture.png");
    random_png(picture, 40, 30, 13);
    struct turn {
        long degrees, im_degrees, w, h, x, y;
    };
    // The corners of the document turn about its centre (20, 15), which the scroll (30, 35)
    // puts at (50, 50); document pixel (x, y) lands where its top-left corner turns to, so at
    // 90 degrees it is (35 + y, 70 - x), at 180 (70 - x, 65 - y), at 270 (65 - y, x + 30).
    for (const turn& t :
         {turn{90, 270, 30, 40, 35, 31}, turn{180, 180, 40, 30, 31, 36}, turn{270, 90, 30, 40, 36, 30}}) {
        SCOPED_TRACE(t.degrees);
        const std::string frame = render(picture, 100, 100, 1, 30, 35, t.degrees, "rotated.png");
        const std::string part = file("part.png"), expected = file("expected.png");
        crop(frame, part, t.w, t.h, t.x, t.y);
        ASSERT_EQ(run_command("convert " + picture + " -rotate " + n(t.im_degrees) + " " + expected), 0);
        EXPECT_EQ(differing_pixels(part, expected), 0);
        EXPECT_EQ(pixel(frame, 0, 0), "808080");
        EXPECT_EQ(pixel(frame, t.x - 1, t.y + t.h / 2), "404040");
        EXPECT_EQ(pixel(frame, t.x + t.w, t.y + t.h / 2), "404040");
    }
}

// A document that covers the whole area: no background and no frame; bad arguments fail.
TEST_F(ViewRender, CoveredAreaAndBadArguments) {
    const std::string picture = file("picture.png");
    random_png(picture, 40, 30, 14);
    const std::string frame = render(picture, 20, 10, 1, -5, -5, 0, "covered.png");
    const std::string part = file("part.png"), expected = file("expected.png");
    ASSERT_EQ(run_command("convert " + picture + " -crop 20x10+5+5 +repage " + expected), 0);
    EXPECT_EQ(differing_pixels(frame, expected), 0);
    for (const char* args : {"0 0 0 0", "-1 0 0 0", "65 0 0 0", "x 0 0 0"}) {
        std::string text;
        EXPECT_NE(run_command(moxtool() + " view render " + picture + " 20x10 " + args + " " + file("bad.png") + " 2>&1",
                              &text),
                  0)
            << args;
    }
    EXPECT_NE(run_command(moxtool() + " view render " + file("missing.png") + " 20x10 1 0 0 0 " + file("bad.png") +
                          " 2>/dev/null"),
              0);
}

} // namespace
