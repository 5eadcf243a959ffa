// Noise, shadow and light: the noise texture against an independent noise, the shadow's place
// and strength, the light's glow and its rays from the shared generator; refusals leave the
// layer alone; moxtool writes pictures ImageMagick reads.
#include "paint/effects/shade.h"

#include "image/codecs/dib_png.h"
#include "image/regions/rgn_shape.h"
#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Takes over the layer it is given and frees it when the scope ends, which also covers a test that
// an ASSERT leaves early.
struct layer_owner {
    layer_bitmap* layer;
    explicit layer_owner(layer_bitmap* l) : layer(l) {}
    ~layer_owner() { layer_bitmap_free(layer); }
};

// Counts whole rows by their stride, so any padding at the end of a row is part of the comparison
// in same_pixels.
size_t pixel_bytes(const dib* d) { return dib_row_stride(d) * size_t(dib_height(d)); }

// Sizes come from the first layer alone, so both layers must have the same dimensions. If the
// first has an alpha plane the second must have one too; if the first has none, the second's is
// not looked at.
bool same_pixels(const layer_bitmap* a, const layer_bitmap* b) {
    if (std::memcmp(dib_bits(a->image), dib_bits(b->image), pixel_bytes(a->image))) return false;
    return !a->alpha || !std::memcmp(dib_bits(a->alpha), dib_bits(b->alpha), pixel_bytes(a->alpha));
}

// An opaque layer without an alpha plane. Two channels are ramps and the third is a checkerboard,
// so neighbouring pixels always differ and a changed or shifted pixel shows up. At the 40 x 30
// used here the ramps end at 39 * 5 = 195 and 29 * 7 = 203, so neither wraps round in a BYTE.
layer_bitmap* make_picture(LONG w, LONG h) {
    layer_bitmap* l = layer_bitmap_create(w, h, 40, 24);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(l->image, x, y);
            p[0] = BYTE(x * 5), p[1] = BYTE(y * 7), p[2] = BYTE((x + y) % 2 ? 220 : 20);
        }
    // The loop wrote straight into the image, so the thumbnail has to be brought up to date by
    // hand.
    layer_bitmap_update_thumbnail(l);
    return l;
}

// A transparent layer holding an opaque red square [30, 40) x [30, 40).
layer_bitmap* make_square() {
    layer_bitmap* l = layer_bitmap_create_alpha(80, 70, 40, 24);
    for (LONG y = 30; y < 40; ++y)
        for (LONG x = 30; x < 40; ++x) layer_bitmap_set_pixel(l, x, y, RGB(255, 0, 0), 1.0f);
    return l;
}

// Needs room for four bytes in v: the three colours with red first, then alpha.
void rgba(const layer_bitmap* l, LONG x, LONG y, BYTE* v) { layer_bitmap_get_pixel(l, x, y, v); }

} // namespace

TEST(shade, noise_texture_equals_an_independent_noise) {
    // 1376312589 / 2^30 is about 1.2818, so the noise is about -0.2818 on a scale of -1 to 1;
    // adding 1 and halving gives the 0.3591 that the next check spells out.
    EXPECT_FLOAT_EQ(noise_value(0, 0), float(((1 - 1376312589.0 / 1073741824.0) + 1) / 2));
    EXPECT_NEAR(noise_value(0, 0), 0.3591, 0.0001);
    temp_folder folder;
    const std::string before = folder.file("before.png"), after = folder.file("after.png");
    struct noise_case {
        int scale, octaves;
        float opacity;
    };
    for (const noise_case c : {noise_case{4, 1, 1.0f}, noise_case{8, 3, 0.7f}, noise_case{5, 6, 0.5f}}) {
        layer_owner l(make_picture(40, 30));
        // The noise is applied in place, so the untouched picture must be on disk first; the
        // script needs both files.
        ASSERT_TRUE(dib_save_png(before.c_str(), l.layer->image, nullptr));
        ASSERT_EQ(noise_texture_apply(RGB(0x20, 0xC0, 0x90), l.layer, c.scale, c.octaves, c.opacity, nullptr, nullptr),
                  1);
        ASSERT_TRUE(dib_save_png(after.c_str(), l.layer->image, nullptr));
        std::string out;
        // The colour is written twice, here as 20C090 and above as RGB(0x20, 0xC0, 0x90); change
        // one and the other must follow.
        const std::string command = "/usr/bin/python3 " + source_dir() + "/tests/paint/effects/noise_oracle.py " +
                                    before + " " + after + " 20C090 " + std::to_string(c.scale) + " " +
                                    std::to_string(c.octaves) + " " + std::to_string(c.opacity);
        // Success takes two things: the script must exit with 0, and what it prints must be
        // exactly 0 and a newline.
        ASSERT_EQ(run_command(command, &out), 0) << out;
        EXPECT_EQ(out, "0\n") << c.scale << " " << c.octaves;
    }
    // A selection keeps the noise inside it.
    layer_owner l(make_picture(40, 30)), before_layer(make_picture(40, 30));
    // The arguments are a pair of x bounds, then a pair of y bounds: columns 20 to 39 over the
    // full height. The region still belongs to the test after the call, which is why it is freed
    // below.
    rgn* right = rgn_create_rect(20, 40, 0, 30);
    ASSERT_EQ(noise_texture_apply(RGB(255, 255, 255), l.layer, 8, 2, 1.0f, nullptr, right), 1);
    rgn_free(right);
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 20; ++x)
            ASSERT_EQ(std::memcmp(dib_pixel_ptr(l.layer->image, x, y), dib_pixel_ptr(before_layer.layer->image, x, y),
                                  3),
                      0);
}

TEST(shade, refusals_leave_the_layer_alone) {
    // One case captures this pointer, so the pattern has to outlive the loop over the cases and is
    // freed only after it.
    dib* grey_pattern = dib_create(4, 4, false, 0);
    struct refusal_case {
        const char* name;
        // Chooses the layer under test: the square with an alpha plane, or the opaque picture.
        bool alpha;
        std::function<int(layer_bitmap*)> apply;
    };
    const refusal_case cases[] = {
        {"noise of opacity 0", false,
         [](layer_bitmap* l) { return noise_texture_apply(0, l, 4, 2, 0.0f, nullptr, nullptr); }},
        {"noise of 0 octaves", false,
         [](layer_bitmap* l) { return noise_texture_apply(0, l, 4, 0, 1.0f, nullptr, nullptr); }},
        {"noise of scale 0", false,
         [](layer_bitmap* l) { return noise_texture_apply(0, l, 0, 2, 1.0f, nullptr, nullptr); }},
        {"noise with an 8-bit pattern", false,
         [grey_pattern](layer_bitmap* l) { return noise_texture_apply(0, l, 4, 2, 1.0f, grey_pattern, nullptr); }},
        {"noise outside the selection", false,
         [](layer_bitmap* l) {
             // Lies wholly beyond the 40 x 30 picture, so no selected pixel is left to paint.
             rgn* far = rgn_create_rect(500, 600, 500, 600);
             const int r = noise_texture_apply(0, l, 4, 2, 1.0f, nullptr, far);
             rgn_free(far);
             return r;
         }},
        {"shadow without alpha", false,
         [](layer_bitmap* l) { return shadow_apply(l, nullptr, l, 45, 5, 0, 1.0f, nullptr); }},
        {"shadow out of memory", true,
         [](layer_bitmap* l) {
             // The source is built before the allocation failure is armed, so the failure strikes
             // inside shadow_apply and not in make_square. It is disarmed straight after the call,
             // because the later cases have to allocate layers again.
             layer_owner source(make_square());
             mem_fail_after(0);
             const int r = shadow_apply(l, nullptr, source.layer, 45, 5, 0, 1.0f, nullptr);
             mem_fail_after(-1);
             return r;
         }},
        {"point light of size 0", false,
         [](layer_bitmap* l) {
             return point_light_apply(nullptr, nullptr, l, 20, 20, 0, 1.0f, RGB(255, 255, 255), 1.0f);
         }},
        {"wide light from 1 to 1", false,
         [](layer_bitmap* l) {
             // Start and end angle are equal, which leaves no directions to light.
             return wide_light_apply(nullptr, l, 20, 20, 1.0f, 1.0f, 10, 1.0f, 0xFFFFFF, 1.0f, nullptr);
         }},
    };
    for (const refusal_case& c : cases) {
        layer_owner l(c.alpha ? make_square() : make_picture(40, 30));
        // The copy is taken before the call, so a refusal that had already painted something would
        // be caught even though it returned 0.
        layer_owner before(layer_bitmap_clone(l.layer));
        EXPECT_EQ(c.apply(l.layer), 0) << c.name;
        EXPECT_TRUE(same_pixels(l.layer, before.layer)) << c.name;
    }
    dib_free(grey_pattern);
    EXPECT_EQ(noise_texture_apply(0, nullptr, 4, 2, 1.0f, nullptr, nullptr), 0);
    EXPECT_EQ(shadow_apply(nullptr, nullptr, nullptr, 0, 5, 0, 1.0f, nullptr), 0);
    EXPECT_EQ(point_light_apply(nullptr, nullptr, nullptr, 0, 0, 10, 1.0f, 0, 1.0f), 0);
}

TEST(shade, shadow_lies_along_the_angle_under_the_content) {
    // Angles run counter-clockwise from the right while y grows downwards, so dx is distance *
    // cos(angle) and dy is -distance * sin(angle): 90 degrees at distance 10 gives (0, -10).
    struct shadow_case {
        int angle, distance;
        LONG dx, dy; // where the shadow lies
        float intensity;
        BYTE alpha; // the shadow's alpha
    };
    const shadow_case cases[] = {
        {90, 10, 0, -10, 1.0f, 255}, // straight up
        {0, 6, 6, 0, 1.0f, 255},     // to the right
        {270, 8, 0, 8, 0.5f, 128},   // down, half as strong: 255 - 127
        {180, 4, -4, 0, 1.0f, 255},  // to the left
    };
    for (const shadow_case& c : cases) {
        layer_owner source(make_square()), target(layer_bitmap_create_alpha(80, 70, 40, 24));
        RECT dirty;
        ASSERT_EQ(shadow_apply(target.layer, nullptr, source.layer, c.angle, c.distance, RGB(0, 0, 40), c.intensity,
                               &dirty),
                  1);
        BYTE v[4];
        // The content stays on top at its own place.
        rgba(target.layer, 35, 35, v);
        EXPECT_EQ(v[0], 255);
        EXPECT_EQ(v[3], 255);
        // The shadow shows where the square does not cover it: its far column or row.
        rgba(target.layer, c.dx ? 30 + (c.dx > 0 ? 9 + c.dx : c.dx) : 35, c.dy ? 30 + (c.dy > 0 ? 9 + c.dy : c.dy) : 35,
             v);
        // With dx = 6 the sample is column 30 + 9 + 6 = 45, the last one the shadow reaches; with
        // dx = -4 it is column 26, the first. Blue 40 can only come from the shadow, since the red
        // square has no blue.
        EXPECT_EQ(v[2], 40) << c.angle;
        EXPECT_EQ(v[3], c.alpha) << c.angle;
        // And nowhere on the other side.
        rgba(target.layer, c.dx ? 30 + (c.dx > 0 ? -2 : 11) : 35, c.dy ? 30 + (c.dy > 0 ? -2 : 11) : 35, v);
        EXPECT_EQ(v[3], 0) << c.angle;
        // The dirty rectangle holds the content and its shadow (within the painted box).
        EXPECT_LE(dirty.left, std::min<LONG>(30, 30 + c.dx));
        EXPECT_LE(dirty.top, std::min<LONG>(30, 30 + c.dy));
        EXPECT_GE(dirty.right, std::max<LONG>(40, 40 + c.dx));
        EXPECT_GE(dirty.bottom, std::max<LONG>(40, 40 + c.dy));
    }
    // Distance 0 makes an exact copy; so does an empty source.
    layer_owner source(make_square()), target(make_square());
    // The target starts out filled with another colour, so the comparison holds only if the old
    // content is replaced and not blended with.
    layer_bitmap_fill_colour(target.layer, 9, 9, 9, 1.0f, 0, 0);
    ASSERT_EQ(shadow_apply(target.layer, nullptr, source.layer, 45, 0, 0, 1.0f, nullptr), 1);
    EXPECT_TRUE(same_pixels(target.layer, source.layer));
    // A layer can be given its own shadow.
    layer_owner self(make_square());
    ASSERT_EQ(shadow_apply(self.layer, nullptr, self.layer, 0, 5, RGB(0, 0, 40), 1.0f, nullptr), 1);
    BYTE v[4];
    // The shadow covers columns 35 to 44 and the square 30 to 39, so column 42 shows shadow alone.
    rgba(self.layer, 42, 35, v);
    EXPECT_EQ(v[2], 40);
    EXPECT_EQ(v[3], 255);
    rgba(self.layer, 35, 35, v);
    EXPECT_EQ(v[0], 255);
    // The selection limits the shadow, never the content.
    layer_owner clipped(layer_bitmap_create_alpha(80, 70, 40, 24)), square(make_square());
    // Both the shadow and the square lie to the right of this selection, so the shadow must vanish
    // while the square is still drawn in full.
    rgn* left = rgn_create_rect(0, 20, 0, 70);
    ASSERT_EQ(shadow_apply(clipped.layer, left, square.layer, 0, 5, RGB(0, 0, 40), 1.0f, nullptr), 1);
    rgn_free(left);
    rgba(clipped.layer, 42, 35, v);
    EXPECT_EQ(v[3], 0);
    rgba(clipped.layer, 35, 35, v);
    EXPECT_EQ(v[0], 255);
    EXPECT_EQ(v[3], 255);
}

TEST(shade, light_glow_is_fixed_and_rays_follow_the_generator) {
    // Paints one light on a fresh black layer, which the caller must free. Seeding right before
    // the light makes the rays depend on the seed alone, whatever drew from the shared generator
    // earlier.
    auto lit = [](uint32_t seed, bool wide) {
        layer_bitmap* l = layer_bitmap_create(61, 61, 40, 24);
        dib_fill(l->image, RGB(0, 0, 0), nullptr);
        crt_srand(seed);
        RECT dirty;
        // The wide light takes its range in radians: 0 to 1.5707963 is a quarter turn.
        const int done = wide ? wide_light_apply(nullptr, l, 30, 30, 0.0f, 1.5707963f, 10, 1.0f, RGB(200, 100, 50),
                                                 1.0f, &dirty)
                              : point_light_apply(&dirty, nullptr, l, 30, 30, 10, 1.0f, RGB(200, 100, 50), 1.0f);
        // An ASSERT cannot be used here, because it returns without a value and this lambda must
        // return a layer.
        EXPECT_EQ(done, 1);
        return l;
    };
    layer_owner a(lit(5, false)), b(lit(5, false)), c(lit(6, false));
    EXPECT_TRUE(same_pixels(a.layer, b.layer));
    EXPECT_FALSE(same_pixels(a.layer, c.layer));
    // Directions below 5 degrees carry no ray: there the glow alone shows, the same every time.
    for (const layer_owner* l : {&a, &c}) {
        BYTE v[4];
        rgba(l->layer, 30, 30, v);
        EXPECT_EQ(v[0], 200);
        EXPECT_EQ(v[1], 100);
        EXPECT_EQ(v[2], 50);
        rgba(l->layer, 32, 30, v); // glow radius 5: 1 - 2 / 5 of the colour
        EXPECT_EQ(v[0], 120);
        EXPECT_EQ(v[1], 60);
        EXPECT_EQ(v[2], 30);
    }
    // Rays reach beyond the glow (length 2 x size at 0.5 to 0.9 of it).
    int lit_beyond = 0;
    for (LONG y = 0; y < 61; ++y)
        for (LONG x = 0; x < 61; ++x) {
            BYTE v[4];
            rgba(a.layer, x, y, v);
            const double r = std::hypot(x - 30.0, y - 30.0);
            // The limit of 6 clears the glow radius of 5. The longest ray is 2 * 10 * 0.9 = 18, so
            // everything farther out must still be black.
            if (r > 6 && (v[0] || v[1] || v[2])) ++lit_beyond;
            if (r > 18) {
                EXPECT_EQ(v[0] | v[1] | v[2], 0) << x << "," << y;
            }
        }
    EXPECT_GT(lit_beyond, 20);
    // A wide light over the first quarter (up and to the right) leaves the rest dark.
    layer_owner w(lit(5, true));
    for (LONG y = 0; y < 61; ++y)
        for (LONG x = 0; x < 61; ++x) {
            BYTE v[4];
            rgba(w.layer, x, y, v);
            // Column 30 and row 30 pass through the centre and belong to the lit quarter, so they
            // are left out of the check.
            if (x < 30 || y > 30) {
                EXPECT_EQ(v[0] | v[1] | v[2], 0) << x << "," << y;
            }
        }
    // The alpha plane is left alone.
    layer_owner alpha(make_square());
    // The light is centred on a transparent spot outside the square, where any alpha written by it
    // would show as a value above 0.
    ASSERT_EQ(point_light_apply(nullptr, nullptr, alpha.layer, 10, 10, 8, 1.0f, RGB(255, 255, 255), 1.0f), 1);
    BYTE v[4];
    rgba(alpha.layer, 10, 10, v);
    EXPECT_EQ(v[3], 0);
}

TEST(shade, moxtool_writes_pictures_imagemagick_reads) {
    temp_folder folder;
    const std::string in = folder.file("in.png");
    // The circle is given by its centre and a point on its edge, so its radius is 14. PNG32 forces
    // an alpha channel into the file, which the last check relies on.
    ASSERT_EQ(run_command("convert -size 64x48 xc:none -fill '#3060c0' -draw 'circle 32 24 32 10' PNG32:" + in), 0);
    const std::string tool = build_dir() + "/bin/moxtool fx ";
    // The colours are in single quotes because the shell would otherwise take # as the start of a
    // comment and drop the rest of the command.
    const std::string runs[] = {
        "noise '#ffffff' 6 3 0.8 --seed 3",
        "shadow 315 6 '#000000' 0.8",
        "light 32 24 12 1 '#ffe0a0' 1 --seed 4",
        "wide-light 32 24 -30 60 12 1 '#ffe0a0' 1",
        "lens 32 24 12 0.5 --alpha",
    };
    int n = 0;
    for (const std::string& run : runs) {
        const std::string out = folder.file("out" + std::to_string(n++) + ".png");
        std::string said;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        const bool lens = run.rfind("lens", 0) == 0;
        EXPECT_EQ(run_command(tool + run + " " + in + " " + out, &said), lens ? 1 : 0) << run << ": " << said;
        if (lens) {
            EXPECT_NE(said.find("failed"), std::string::npos) << said; // a lens needs an opaque layer
            continue;
        }
        EXPECT_EQ(run_command("identify -format '%wx%h %[channels]' " + out, &said), 0);
        EXPECT_EQ(said.substr(0, 5), "64x48") << run;
        // A channel list such as srgba contains an a where srgb does not, and the size before it
        // has only digits and an x.
        EXPECT_NE(said.find("a"), std::string::npos) << run << ": " << said; // the alpha is kept
    }
}
