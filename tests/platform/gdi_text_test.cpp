// Drawing surfaces and text: blits between DIBs and DCs, and text drawn with Pango through the
// layer's fonts, checked against the layer's own measurements.
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

namespace {

class gdi : public headless_fixture {};

struct canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int width, height;
    canvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ~canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<COLORREF> pixels() const {
        std::vector<COLORREF> out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
        }
        return out;
    }
};

HFONT make_font(const char* face, int height, int weight = FW_NORMAL, bool italic = false, bool underline = false,
                bool strike = false) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// Draws the text white on black at (x, y); returns the extent the layer measured.
SIZE draw_text(canvas& c, HFONT font, const char* text, int x, int y) {
    HGDIOBJ old = SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkMode(c.dc, TRANSPARENT);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(c.dc, text, static_cast<int>(std::strlen(text)), &extent);
    TextOutA(c.dc, x, y, text, static_cast<int>(std::strlen(text)));
    SelectObject(c.dc, old);
    return extent;
}

TEST_F(gdi, text_stays_inside_its_measured_extent_which_grows_with_the_height) {
    const char* text = "Mox Hamburgefonstiv 1234";
    LONG previous_width = 0, previous_height = 0;
    for (int height : {10, 14, 20, 28, 40, 64}) {
        SCOPED_TRACE(height);
        HFONT font = make_font("DejaVu Sans", height);
        ASSERT_NE(font, nullptr);
        canvas c(1200, 120);
        const int x = 20, y = 20;
        SIZE extent = draw_text(c, font, text, x, y);
        EXPECT_EQ(extent.cy, height); // a positive height is the cell height
        EXPECT_GT(extent.cx, previous_width);
        EXPECT_GT(extent.cy, previous_height);
        previous_width = extent.cx;
        previous_height = extent.cy;
        int inside = 0, outside = 0;
        auto pixels = c.pixels();
        for (int py = 0; py < c.height; ++py) {
            for (int px = 0; px < c.width; ++px) {
                if (pixels[static_cast<size_t>(py) * c.width + px] == 0) continue;
                bool in = px >= x && px < x + extent.cx && py >= y && py < y + extent.cy;
                (in ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, extent.cx); // plenty of ink
        EXPECT_EQ(outside, 0);
        DeleteObject(font);
    }
}

// The interface's fonts are 12-pixel cells: an underscore, which reaches down to the font's
// descent, is drawn inside the cell, in the columns between the letters around it.
TEST_F(gdi, an_underscore_shows_inside_a_twelve_pixel_cell) {
    HFONT font = make_font("DejaVu Sans", 12);
    ASSERT_NE(font, nullptr);
    canvas c(80, 40);
    const int x = 10, y = 10;
    const SIZE extent = draw_text(c, font, "a_b", x, y);
    ASSERT_EQ(extent.cy, 12);
    SIZE before{0, 0}, through{0, 0};
    HGDIOBJ old = SelectObject(c.dc, font);
    GetTextExtentPoint32A(c.dc, "a", 1, &before);
    GetTextExtentPoint32A(c.dc, "a_", 2, &through);
    SelectObject(c.dc, old);
    const auto pixels = c.pixels();
    int outside = 0, strongest = 0;
    for (int py = 0; py < c.height; ++py) {
        for (int px = 0; px < c.width; ++px) {
            const int level = GetRValue(pixels[static_cast<size_t>(py) * c.width + px]);
            if (!level) continue;
            if (px < x || px >= x + extent.cx || py < y || py >= y + extent.cy) ++outside;
            // The underscore's columns, clear of the letters' edges.
            if (px > x + before.cx && px < x + through.cx - 1) strongest = std::max(strongest, level);
        }
    }
    EXPECT_EQ(outside, 0) << "ink below the cell";
    EXPECT_GE(strongest, 160) << "no underscore";
    DeleteObject(font);
}

TEST_F(gdi, each_style_changes_the_pixels) {
    canvas plain(600, 80);
    HFONT base = make_font("DejaVu Sans", 32);
    draw_text(plain, base, "Styled text", 10, 10);
    auto reference = plain.pixels();
    struct style_case {
        const char* name;
        int weight;
        bool italic, underline, strike;
    };
    const std::vector<style_case> cases = {
        {"bold", FW_BOLD, false, false, false},
        {"italic", FW_NORMAL, true, false, false},
        {"underline", FW_NORMAL, false, true, false},
        {"strike-out", FW_NORMAL, false, false, true},
    };
    for (const auto& s : cases) {
        SCOPED_TRACE(s.name);
        HFONT font = make_font("DejaVu Sans", 32, s.weight, s.italic, s.underline, s.strike);
        ASSERT_NE(font, nullptr);
        canvas c(600, 80);
        draw_text(c, font, "Styled text", 10, 10);
        EXPECT_NE(c.pixels(), reference);
        LOGFONTA back{};
        ASSERT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof back));
        EXPECT_EQ(back.lfUnderline, s.underline);
        DeleteObject(font);
    }
    DeleteObject(base);
}

TEST_F(gdi, a_face_that_is_not_installed_is_reported_not_replaced) {
    char name[LF_FACESIZE] = {};
    EXPECT_TRUE(platform_font_installed("dejavu sans", name, sizeof name));
    EXPECT_STREQ(name, "DejaVu Sans");
    EXPECT_FALSE(platform_font_installed("No Such Face 9f3", nullptr, 0));
    EXPECT_EQ(make_font("No Such Face 9f3", 20), nullptr);
    HFONT fallback = make_font("", 20); // no name: the default face
    EXPECT_NE(fallback, nullptr);
    DeleteObject(fallback);
    // The family list reports DejaVu Sans once, as a scalable face.
    struct found {
        int count = 0;
        DWORD type = 0;
    } f;
    EnumFontFamiliesA(
        nullptr, nullptr,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
            auto* out = reinterpret_cast<found*>(data);
            if (std::strcmp(lf->lfFaceName, "DejaVu Sans") == 0) {
                out->count++;
                out->type = type;
            }
            return 1;
        },
        reinterpret_cast<LPARAM>(&f));
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(f.type, TRUETYPE_FONTTYPE);
    // Pango's generic names stand for whatever the system substitutes: listed (a face can still
    // be asked for by them), but not as installed outline fonts.
    struct generic {
        int seen = 0;
        DWORD type = 0;
    } g;
    EnumFontFamiliesA(
        nullptr, nullptr,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
            auto* out = reinterpret_cast<generic*>(data);
            if (std::strcmp(lf->lfFaceName, "Sans") == 0) {
                out->seen++;
                out->type = type;
            }
            return 1;
        },
        reinterpret_cast<LPARAM>(&g));
    if (g.seen) {
        EXPECT_EQ(g.type, DEVICE_FONTTYPE);
    }
}

TEST_F(gdi, outlined_text_is_hollow) {
    HFONT font = make_font("DejaVu Sans", 60, FW_BOLD);
    canvas filled(300, 90), outlined(300, 90);
    draw_text(filled, font, "OI", 10, 10);
    HGDIOBJ old_font = SelectObject(outlined.dc, font);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old_pen = SelectObject(outlined.dc, pen);
    SetBkMode(outlined.dc, TRANSPARENT);
    BeginPath(outlined.dc);
    TextOutA(outlined.dc, 10, 10, "OI", 2);
    EndPath(outlined.dc);
    EXPECT_TRUE(StrokePath(outlined.dc));
    SelectObject(outlined.dc, old_pen);
    SelectObject(outlined.dc, old_font);
    DeleteObject(pen);
    int filled_count = 0, outlined_count = 0, hollow = 0;
    auto filled_pixels = filled.pixels();
    auto outlined_pixels = outlined.pixels();
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 300; ++x) {
            bool f = filled_pixels[static_cast<size_t>(y) * 300 + x] == 0xFFFFFF;
            COLORREF o = outlined_pixels[static_cast<size_t>(y) * 300 + x];
            filled_count += f;
            outlined_count += o != 0;
            hollow += f && o == 0;
        }
    }
    EXPECT_GT(outlined_count, 50);
    EXPECT_LT(outlined_count, filled_count + outlined_count);
    EXPECT_GT(hollow, filled_count / 4); // the insides of the strokes stay unpainted
    DeleteObject(font);
}

TEST_F(gdi, dib_pixels_round_trip_through_bitmaps_and_stretch) {
    // A 4 x 3 8-bit picture, bottom-up, with a palette of three colours.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[3];
    } info{};
    info.h = BITMAPINFOHEADER{40, 4, 3, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
    info.colours[0] = RGBQUAD{0, 0, 255, 0}; // red
    info.colours[1] = RGBQUAD{0, 255, 0, 0}; // green
    info.colours[2] = RGBQUAD{255, 0, 0, 0}; // blue
    // Rows are stored bottom first: the top row is blue, the middle green, the bottom red.
    const uint8_t pixels[12] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 7}; // 7: outside the palette
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
    HBITMAP b = CreateDIBitmap(nullptr, &info.h, CBM_INIT, pixels, bmi, DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    BITMAPINFO out{};
    out.bmiHeader = BITMAPINFOHEADER{40, 4, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    uint8_t rgb[3 * 12] = {}; // rows of 12 bytes, bottom-up
    EXPECT_EQ(GetDIBits(nullptr, b, 0, 3, rgb, &out, DIB_RGB_COLORS), 3);
    EXPECT_EQ(rgb[2], 255);        // bottom row red (B, G, R order)
    EXPECT_EQ(rgb[12 + 1], 255);   // middle row green
    EXPECT_EQ(rgb[24 + 0], 255);   // top row blue
    EXPECT_EQ(rgb[24 + 9 + 0], 0); // the index outside the palette reads black
    DeleteObject(b);

    // StretchDIBits takes the source rectangle from the lower-left corner for bottom-up
    // pictures: the top row (y 0 counted from the top) is source y = height - 0 - 1 = 2.
    canvas c(8, 8);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 1, 0, 2, 4, 1, pixels, bmi, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
    // Doubled in both directions.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 2, 8, 6, 0, 0, 4, 3, pixels, bmi, DIB_RGB_COLORS, SRCCOPY), 6);
    EXPECT_EQ(GetPixel(c.dc, 7, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 0, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(c.dc, 1, 7), RGB(255, 0, 0));
    // Blits between DCs, with the raster operations the program uses.
    canvas d(8, 8);
    RECT grey{0, 0, 8, 8};
    HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0xF0, 0x33));
    FillRect(d.dc, &grey, brush);
    DeleteObject(brush);
    EXPECT_TRUE(BitBlt(d.dc, 0, 0, 8, 8, c.dc, 0, 0, SRCAND));
    EXPECT_EQ(GetPixel(d.dc, 5, 5), RGB(0, 0xF0, 0));
    EXPECT_TRUE(BitBlt(d.dc, 2, 2, 8, 8, c.dc, 0, 0, SRCCOPY)); // clipped at the edges
    EXPECT_EQ(GetPixel(d.dc, 2, 2), RGB(0, 0, 255));
    // A malformed header draws nothing.
    info.h.biBitCount = 7;
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 3, 0, 0, 4, 3, pixels, bmi, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_F(gdi, painting_a_window_reaches_its_picture_and_the_screen) {
    make_window("rec", 100, 50, 40, 30);
    rec().react = [](HWND hw, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_PAINT) {
            HDC dc = GetDC(hw);
            HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
            RECT r{0, 0, 40, 30};
            FillRect(dc, &r, b);
            DeleteObject(b);
            ReleaseDC(hw, dc);
        }
        return false;
    };
    pump();
    auto screen = platform_compose_screen(800, 600);
    EXPECT_EQ(screen[static_cast<size_t>(50) * 800 + 100], 0x0AC81Eu);
    EXPECT_EQ(screen[static_cast<size_t>(79) * 800 + 139], 0x0AC81Eu);
    EXPECT_EQ(screen[static_cast<size_t>(80) * 800 + 140], 0u);
    // The screen DC reads the same picture.
    HDC screen_dc = GetDC(nullptr);
    canvas c(4, 4);
    BitBlt(c.dc, 0, 0, 4, 4, screen_dc, 98, 48, SRCCOPY);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(10, 200, 30));
    ReleaseDC(nullptr, screen_dc);
}

// The system colours' brushes paint their colours, as the edit field's selection band needs.
TEST_F(gdi, system_colour_brushes_paint_their_colours) {
    canvas c(4, 4);
    for (int index : {COLOR_HIGHLIGHT, COLOR_WINDOW, COLOR_BTNFACE}) {
        RECT r{0, 0, 4, 4};
        EXPECT_NE(FillRect(c.dc, &r, GetSysColorBrush(index)), 0) << index;
        EXPECT_EQ(GetPixel(c.dc, 2, 2), GetSysColor(index)) << index;
    }
}

// libm_setup.so calls the layer of the process that loads it (the shared platform core), so
// win_move moves a window of this program's window table.
TEST_F(gdi, win_move_of_the_setup_library_moves_a_window_of_the_layer) {
    HWND w = make_window("rec", 10, 20, 120, 90);
    void* library = ::dlopen((build_dir() + "/lib/libm_setup.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto win_move = reinterpret_cast<int (*)(HWND)>(::dlsym(library, "win_move"));
    ASSERT_NE(win_move, nullptr);
    EXPECT_NE(win_move(w), 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 180);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 90);
    EXPECT_EQ(win_move(reinterpret_cast<HWND>(&r)), 0); // not a window
    DestroyWindow(w);
    EXPECT_EQ(win_move(w), 0);
    ::dlclose(library);
}

} // namespace
