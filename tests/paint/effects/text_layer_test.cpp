// Text on a layer: the shadow pass, outlines, mirror, fade, selection and pattern, through the
// platform's fonts; moxtool fx text writes a picture ImageMagick reads.
#include "paint/effects/text_layer.h"

#include "image/regions/rgn_border.h"
#include "image/regions/rgn_shape.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct layer_owner {
    layer_bitmap* layer;
    explicit layer_owner(layer_bitmap* l) : layer(l) {}
    ~layer_owner() { layer_bitmap_free(layer); }
};

BYTE alpha_at(const layer_bitmap* l, LONG x, LONG y) { return *dib_pixel_ptr(l->alpha, x, y); }

class text_layer : public testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(640, 480);
        opacity_table_init();
        dc = GetDC(nullptr);
        font = CreateFontA(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                           "DejaVu Sans");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        opacity_table_free();
        platform_stop();
    }
    text_options plain() const {
        return text_options{0, 0, false, false, false, false, RGB(200, 0, 0), RGB(0, 0, 200), 1.0f, nullptr};
    }
    // The text painted on a fresh transparent layer.
    layer_bitmap* painted(const char* text, const text_options& options, const rgn* selection = nullptr,
                          RECT* dirty = nullptr) {
        layer_bitmap* l = layer_bitmap_create_alpha(160, 100, 40, 24);
        RECT ignored;
        text_apply(font, text, dc, l, 10, 8, options, selection, dirty ? dirty : &ignored);
        return l;
    }
    HDC dc = nullptr;
    HFONT font = nullptr;
};

} // namespace

TEST_F(text_layer, shadow_pass_lies_offset_at_a_quarter_of_the_opacity) {
    layer_owner alone(painted("H", plain()));
    text_options shadowed = plain();
    shadowed.shadow_offset = 3;
    RECT dirty;
    layer_owner both(painted("H", shadowed, nullptr, &dirty));
    int shadow_only = 0, text_pixels = 0;
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 160; ++x) {
            // Offset 0 draws the text once: with a shadow the letters themselves are unchanged
            // wherever they are fully covered.
            if (alpha_at(alone.layer, x, y) == 255) {
                ++text_pixels;
                EXPECT_EQ(std::memcmp(dib_pixel_ptr(alone.layer->image, x, y), dib_pixel_ptr(both.layer->image, x, y),
                                      3),
                          0);
            }
            if (x >= 3 && y >= 3 && alpha_at(alone.layer, x - 3, y - 3) == 255 && alpha_at(alone.layer, x, y) == 0) {
                ++shadow_only;
                EXPECT_NEAR(alpha_at(both.layer, x, y), 64, 1) << x << "," << y;
                EXPECT_EQ(dib_pixel_ptr(both.layer->image, x, y)[0], 200);
            }
        }
    EXPECT_GT(text_pixels, 100);
    EXPECT_GT(shadow_only, 20);
    // The dirty rectangle holds everything painted (within the painted box).
    RECT painted;
    ASSERT_EQ(layer_bitmap_exact_box(both.layer, &painted), 1);
    EXPECT_LE(dirty.left, painted.left);
    EXPECT_LE(dirty.top, painted.top);
    EXPECT_GE(dirty.right, painted.right);
    EXPECT_GE(dirty.bottom, painted.bottom);
}

TEST_F(text_layer, outlines_mirror_fade_and_selection) {
    layer_owner filled(painted("H", plain()));
    text_options outline = plain();
    outline.outline_width = 1;
    layer_owner hollow(painted("H", outline));
    // Outlined letters leave their insides unpainted, yet paint their edges.
    int inside = 0, hollow_pixels = 0;
    for (LONG y = 3; y < 97; ++y)
        for (LONG x = 3; x < 157; ++x) {
            hollow_pixels += alpha_at(hollow.layer, x, y) != 0;
            bool deep = true;
            for (LONG j = -3; j <= 3 && deep; ++j)
                for (LONG i = -3; i <= 3 && deep; ++i) deep = alpha_at(filled.layer, x + i, y + j) == 255;
            if (!deep) continue;
            ++inside;
            EXPECT_EQ(alpha_at(hollow.layer, x, y), 0) << x << "," << y;
        }
    EXPECT_GT(inside, 20);
    EXPECT_GT(hollow_pixels, 50);

    // Mirroring turns the text's box round left to right.
    text_options mirrored = plain();
    mirrored.mirror = true;
    layer_owner m(painted("Fr", mirrored)), p(painted("Fr", plain()));
    LONG right = 0;
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 160; ++x)
            if (alpha_at(p.layer, x, y)) right = std::max(right, x);
    RECT box;
    ASSERT_EQ(layer_bitmap_exact_box(p.layer, &box), 1);
    int mismatches = 0, compared = 0;
    // The box is the text's width from x = 10; find it from the mirrored pair of extents.
    LONG m_left = 160;
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 160; ++x)
            if (alpha_at(m.layer, x, y)) m_left = std::min(m_left, x);
    const LONG sum = m_left + right; // x + (w - 1 - c) pairs add to 2 x 10 + w - 1 everywhere
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 160; ++x) {
            const LONG mx = sum - x;
            if (mx < 0 || mx >= 160) continue;
            ++compared;
            mismatches += alpha_at(p.layer, x, y) != alpha_at(m.layer, mx, y);
        }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(mismatches, 0);

    // Fading lowers the opacity towards the bottom of the text.
    text_options faded = plain();
    faded.fade = true;
    layer_owner f(painted("H", faded));
    int top_full = 0, bottom_full = 0;
    for (LONG x = 0; x < 160; ++x) {
        top_full = std::max<int>(top_full, alpha_at(f.layer, x, box.top + 2));
        bottom_full = std::max<int>(bottom_full, alpha_at(f.layer, x, box.bottom - 2));
    }
    EXPECT_GT(top_full, bottom_full + 60);

    // A selection keeps the text inside it.
    rgn* left = rgn_create_rect(0, 30, 0, 100);
    layer_owner clipped(painted("HH", plain(), left));
    rgn_free(left);
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 30; x < 160; ++x) ASSERT_EQ(alpha_at(clipped.layer, x, y), 0) << x << "," << y;

    // Nothing for an empty text or no layer.
    layer_owner empty(painted("", plain()));
    RECT none;
    ASSERT_EQ(layer_bitmap_exact_box(empty.layer, &none), 0);
    RECT dirty = {1, 1, 2, 2};
    text_apply(font, "H", dc, nullptr, 0, 0, plain(), nullptr, &dirty);
    EXPECT_TRUE(dirty.left == 0 && dirty.right == 0 && dirty.top == 0 && dirty.bottom == 0);
}

TEST(text_layer_tool, moxtool_fx_text_writes_a_picture) {
    temp_folder folder;
    const std::string in = folder.file("in.png"), out = folder.file("out.png");
    ASSERT_EQ(run_command("convert -size 200x80 xc:'#f0f0f0' PNG24:" + in), 0);
    std::string said;
    ASSERT_EQ(run_command(build_dir() +
                              "/bin/moxtool fx text 'DejaVu Sans' 40 10 10 Mox --outline 2 --shadow 3 "
                              "--colour '#c00000' --smooth " +
                              in + " " + out,
                          &said),
              0)
        << said;
    ASSERT_EQ(run_command("convert " + out + " -format '%[fx:minima.r*255] %[fx:mean]' info:", &said), 0) << said;
    // Something dark was painted on the light ground.
    EXPECT_LT(std::stod(said), 200) << said;
    EXPECT_NE(run_command(build_dir() + "/bin/moxtool fx text 'No Such Face Anywhere' 40 10 10 Mox " + in + " " + out,
                          &said),
              0);
}
