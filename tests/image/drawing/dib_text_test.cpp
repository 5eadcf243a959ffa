#include "image/drawing/dib_text.h"

#include "image/regions/rgn_border.h"
#include "image/regions/rgn_shape.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"
#include "tests/image/drawing/picture_support.h"
#include "tests/image/image_oracle.h"

#include <gtest/gtest.h>

#include <set>

using namespace drawing_test;

namespace {

struct picture_deleter {
    void operator()(dib* d) const { dib_free(d); }
};
using picture_ptr = std::unique_ptr<dib, picture_deleter>;

constexpr COLORREF white = 0xFFFFFF, black = 0, red_colour = 0x0000FF;

class dib_text : public testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(640, 480);
        opacity_table_init();
        dc = GetDC(nullptr);
    }
    void TearDown() override {
        for (HFONT f : fonts) DeleteObject(f);
        ReleaseDC(nullptr, dc);
        opacity_table_free();
        platform_stop();
    }
    HFONT font(const char* face, int px, bool bold = false, bool italic = false) {
        HFONT f = CreateFontA(-px, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, 0, 0, DEFAULT_CHARSET, 0, 0,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
        if (f) fonts.push_back(f);
        return f;
    }
    dib_text_style style(HFONT f, COLORREF colour, float opacity = 1.0f) {
        return dib_text_style{f, colour, nullptr, opacity, 0, false, false, false};
    }
    HDC dc = nullptr;
    std::vector<HFONT> fonts;
};

struct box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

// The pixels that differ from the background, and their bounding box.
int changed_pixels(const dib* d, COLORREF background, box* bounds = nullptr) {
    int n = 0;
    for (int y = 0; y < dib_height(d); ++y)
        for (int x = 0; x < dib_width(d); ++x) {
            if (pixel(d, x, y) == background) continue;
            ++n;
            if (bounds) {
                bounds->left = std::min(bounds->left, x);
                bounds->right = std::max(bounds->right, x);
                bounds->top = std::min(bounds->top, y);
                bounds->bottom = std::max(bounds->bottom, y);
            }
        }
    return n;
}

TEST_F(dib_text, red_text_on_white_is_red_where_the_glyphs_are) {
    HFONT f = font("DejaVu Sans", 40);
    ASSERT_NE(f, nullptr);
    picture_ptr d(dib_create(200, 60, true, white));
    dib_render_text(5, 5, nullptr, d.get(), dc, "Mox paint", style(f, red_colour));
    int full = 0, partial = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = pixel(d.get(), x, y);
            if (c == white) continue;
            // Every touched pixel is white moving towards red: red stays, green and blue fall alike.
            EXPECT_EQ(red(c), 255) << x << "," << y;
            EXPECT_EQ(green(c), blue(c)) << x << "," << y;
            (c == red_colour ? full : partial) += 1;
        }
    EXPECT_GT(full, 300);
    EXPECT_GT(partial, 50);
}

// Latin and CJK faces both render their letters, and the text's size is measured.
TEST_F(dib_text, latin_and_cjk_faces_render) {
    struct case_t {
        const char* face;
        const char* text;
    };
    const case_t cases[] = {{"DejaVu Sans", "Hello"}, {"Noto Sans CJK SC", "\xe6\xb1\x89\xe5\xad\x97"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_TRUE(platform_font_installed(c.face, nullptr, 0));
        HFONT f = font(c.face, 32);
        ASSERT_NE(f, nullptr);
        const int w = text_width(c.text, dc, f), h = text_height(c.text, f, dc);
        EXPECT_GT(w, 40);
        EXPECT_GE(h, 32);
        picture_ptr d(dib_create(w + 10, h + 10, true, white));
        dib_render_text(5, 5, nullptr, d.get(), dc, c.text, style(f, black));
        box b;
        EXPECT_GT(changed_pixels(d.get(), white, &b), 150);
        EXPECT_GE(b.left, 5); // the ink stays inside the measured box
        EXPECT_LE(b.right, 5 + w - 1);
        EXPECT_LE(b.bottom, 5 + h - 1);
    }
    // Two CJK characters are wider than one.
    HFONT cjk = font("Noto Sans CJK SC", 32);
    EXPECT_GT(text_width("\xe6\xb1\x89\xe5\xad\x97", dc, cjk), text_width("\xe6\xb1\x89", dc, cjk) + 20);
}

// With an outline width only the outlines of the letters are drawn: the middle of a thick stem
// keeps the background, while the filled letter covers it.
TEST_F(dib_text, outline_mode_leaves_the_glyph_centre_as_background) {
    HFONT f = font("DejaVu Sans", 120, true);
    picture_ptr filled(dib_create(120, 160, true, white)), outlined(dib_create(120, 160, true, white));
    dib_render_text(10, 10, nullptr, filled.get(), dc, "I", style(f, red_colour));
    dib_text_style hollow = style(f, red_colour);
    hollow.outline_width = 2;
    dib_render_text(10, 10, nullptr, outlined.get(), dc, "I", hollow);
    box b;
    ASSERT_GT(changed_pixels(filled.get(), white, &b), 1000);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    EXPECT_EQ(pixel(filled.get(), cx, cy), red_colour);
    EXPECT_EQ(pixel(outlined.get(), cx, cy), white);
    // The outline follows the stem's edges.
    box o;
    EXPECT_GT(changed_pixels(outlined.get(), white, &o), 100);
    EXPECT_LE(std::abs(o.left - b.left), 2);
    EXPECT_LE(std::abs(o.right - b.right), 2);
    EXPECT_LT(changed_pixels(outlined.get(), white), changed_pixels(filled.get(), white));
}

TEST_F(dib_text, italic_room_and_measures) {
    HFONT upright = font("DejaVu Sans", 30), italic = font("DejaVu Sans", 30, false, true);
    SIZE size{};
    HGDIOBJ old = SelectObject(dc, italic);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    ASSERT_TRUE(GetTextExtentPointA(dc, "Slant", 5, &size));
    EXPECT_EQ(text_italic_overhang(dc), tm.tmMaxCharWidth / 6);
    SelectObject(dc, old);
    EXPECT_EQ(text_width("Slant", dc, italic), size.cx + tm.tmMaxCharWidth / 6 + tm.tmMaxCharWidth / 5);
    EXPECT_EQ(text_height("Slant", italic, dc), size.cy);
    SelectObject(dc, upright);
    EXPECT_EQ(text_italic_overhang(dc), 0);
    // Measuring with another font leaves the DC's own font selected.
    text_width("Slant", dc, italic);
    text_height("Slant", italic, dc);
    EXPECT_EQ(GetCurrentObject(dc, 6 /* the font */), upright);
    SelectObject(dc, old);
}

// The shadow goes first, offset and at a quarter of the opacity, without texture; then the text.
TEST_F(dib_text, shadow_at_a_quarter_of_the_opacity) {
    HFONT f = font("DejaVu Sans", 40, true);
    picture_ptr d(dib_create(120, 70, true, white));
    dib_render_text_shadowed(5, 5, nullptr, d.get(), dc, "Hi", style(f, black, 0.8f), black, 2);
    std::set<int> levels;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x) levels.insert(red(pixel(d.get(), x, y)));
    EXPECT_TRUE(levels.count(204)); // shadow alone at full coverage: 255 - 0.2 x 255
    EXPECT_TRUE(levels.count(51));  // text at 0.8 over white
    EXPECT_TRUE(levels.count(40));  // text over its shadow
    // Without an offset there is no shadow.
    picture_ptr plain(dib_create(120, 70, true, white));
    dib_render_text_shadowed(5, 5, nullptr, plain.get(), dc, "Hi", style(f, black, 0.8f), black, 0);
    std::set<int> plain_levels;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x) plain_levels.insert(red(pixel(plain.get(), x, y)));
    EXPECT_FALSE(plain_levels.count(204));
    EXPECT_LT(changed_pixels(plain.get(), white), changed_pixels(d.get(), white));
}

// The general path: partly outside the picture, through a selection, with a texture, mirrored,
// flipped and faded.
TEST_F(dib_text, clipping_selection_texture_and_orientation) {
    HFONT f = font("DejaVu Sans", 40, true);
    const char* text = "Mox";
    const int w = text_width(text, dc, f), h = text_height(text, f, dc);
    picture_ptr whole(dib_create(w, h, true, white));
    dib_render_text(0, 0, nullptr, whole.get(), dc, text, style(f, black));

    // Partly outside: the part inside is what the whole rendering shows there.
    picture_ptr cut(dib_create(w, h, true, white));
    dib_render_text(-10, -6, nullptr, cut.get(), dc, text, style(f, black));
    int worst = 0;
    for (int y = 0; y < h - 6; ++y)
        for (int x = 0; x < w - 10; ++x)
            worst = std::max(worst, std::abs(red(pixel(cut.get(), x, y)) - red(pixel(whole.get(), x + 10, y + 6))));
    EXPECT_LE(worst, 3);

    // Through a selection holding the left half only.
    rgn* left = rgn_create_rect(0, w / 2, 0, h);
    picture_ptr selected(dib_create(w, h, true, white));
    dib_render_text(0, 0, left, selected.get(), dc, text, style(f, black));
    box b;
    EXPECT_GT(changed_pixels(selected.get(), white, &b), 100);
    EXPECT_LT(b.right, w / 2 + 2);
    rgn_free(left);

    // A texture of red and blue columns tiles from the picture's origin.
    picture_ptr stripes(make_picture(2, 1, [](int x, int) { return x ? 0xFF0000 : red_colour; }));
    picture_ptr textured(dib_create(w, h, true, white));
    dib_text_style t = style(f, black);
    t.texture = stripes.get();
    dib_render_text(0, 0, nullptr, textured.get(), dc, text, t);
    int checked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixel(whole.get(), x, y) == black) {
                EXPECT_EQ(pixel(textured.get(), x, y), x % 2 ? 0xFF0000u : red_colour);
                ++checked;
            }
    EXPECT_GT(checked, 100);

    // Mirrored and flipped: the same box, turned around.
    for (bool flip : {false, true}) {
        picture_ptr turned(dib_create(w, h, true, white));
        dib_text_style m = style(f, black);
        (flip ? m.flip : m.mirror) = true;
        dib_render_text(0, 0, nullptr, turned.get(), dc, text, m);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += pixel(turned.get(), x, y) != pixel(whole.get(), flip ? x : w - 1 - x, flip ? h - 1 - y : y);
        EXPECT_EQ(differing, 0) << (flip ? "flip" : "mirror");
    }

    // Faded: full strength at the top, fading out towards the bottom.
    picture_ptr faded(dib_create(w, h, true, white));
    dib_text_style fs = style(f, black);
    fs.fade = true;
    dib_render_text(0, 0, nullptr, faded.get(), dc, text, fs);
    int darkest_top = 255, darkest_bottom = 255;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h / 3; ++y) darkest_top = std::min(darkest_top, red(pixel(faded.get(), x, y)));
        for (int y = 2 * h / 3; y < h; ++y) darkest_bottom = std::min(darkest_bottom, red(pixel(faded.get(), x, y)));
    }
    EXPECT_LT(darkest_top, 100);
    EXPECT_GT(darkest_bottom, darkest_top + 60);
}

TEST_F(dib_text, text_box_centres_the_text) {
    HFONT f = font("DejaVu Sans", 20);
    picture_ptr d(dib_create(200, 100, true, white));
    const RECT rect{40, 20, 160, 80};
    dib_draw_text_box(dc, f, d.get(), "centre", rect, true, black, 1.0f, 0, 0, 0);
    box b;
    ASSERT_GT(changed_pixels(d.get(), white, &b), 50);
    EXPECT_NEAR((b.left + b.right) / 2.0, 100, 4);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, 50, 6);
    // Not centred: at the rectangle's corner.
    picture_ptr corner(dib_create(200, 100, true, white));
    dib_draw_text_box(dc, f, corner.get(), "centre", rect, false, black, 1.0f, 0, 0, 0);
    box c;
    changed_pixels(corner.get(), white, &c);
    EXPECT_LE(c.left - 40, 3);
    EXPECT_GE(c.left, 40);
    // Nothing for an empty text or a missing picture.
    dib_draw_text_box(dc, f, nullptr, "x", rect, true, black, 1.0f, 0, 0, 0);
    dib_render_text(0, 0, nullptr, corner.get(), dc, "", style(f, black));
}

// moxtool text renders red text that ImageMagick reads back; a face that is not installed is an
// error.
TEST(dib_text_tool, moxtool_text) {
    using namespace image_test;
    temp_folder folder;
    const std::string out = folder.file("text.png");
    ASSERT_TRUE(
        shell(moxtool() + " text Mox --font 'DejaVu Sans' --px 30 --bold --colour ff0000 '" + out + "' >/dev/null"));
    // Pure red where the letters are fully covered, white around them.
    std::string reds, corner;
    ASSERT_TRUE(shell("convert '" + out +
                          "' -fill white +opaque '#FF0000' -fill black -opaque '#FF0000' "
                          "-format '%[fx:round((1-mean)*w*h)]' info:",
                      &reds));
    EXPECT_GT(std::atoi(reds.c_str()), 100);
    ASSERT_TRUE(shell("convert '" + out + "' -format '%[pixel:p{0,0}]' info:", &corner));
    EXPECT_EQ(corner, "srgb(255,255,255)");
    EXPECT_NE(run_command(moxtool() + " text Mox --font 'No Such Face At All' '" + out + "' 2>/dev/null"), 0);
    EXPECT_NE(run_command(moxtool() + " text Mox --px 0 '" + out + "' 2>/dev/null"), 0);
}

} // namespace
