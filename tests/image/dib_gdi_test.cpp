/*
 * Checks how pictures pass between dibs and GDI surfaces: conversion to 24 bits and to bitmaps,
 * drawing into a device context, capture back out of it, strips laid over a captured background,
 * and pasting from a bitmap. The usual method is a round trip: a picture with known pixels goes
 * onto a surface, a capture reads it back, and the two are compared. The drawing test keeps one 20
 * x 20 memory surface for most of its steps, so each draws at a place of its own and the later
 * paste still finds the first picture untouched.
 */
#include "image/dib_gdi.h"

#include "image/dib_strip.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class dib_gdi : public ::testing::Test {
protected:
    // The device contexts and windows used below need a running platform; the headless one
    // provides a 640 x 480 screen without a display.
    void SetUp() override { platform_start_headless(640, 480); }
    void TearDown() override { platform_stop(); }
};

// Gives neighbouring pixels different colours, so a shift by one column or row shows up in a
// comparison. At the largest size used, 9 x 6, the bytes reach 160, 150 and 40, so none wraps. The
// caller frees the result.
dib* pattern(int w, int h) {
    dib* d = dib_create(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(d, x, y);
            p[0] = BYTE(x * 20), p[1] = BYTE(y * 30), p[2] = BYTE(x * y);
        }
    return d;
}

bool same_pixels(const dib* a, const dib* b) {
    // Sizes are compared first, so the loops never ask b for a pixel outside it.
    if (dib_width(a) != dib_width(b) || dib_height(a) != dib_height(b)) return false;
    for (int y = 0; y < dib_height(a); ++y)
        for (int x = 0; x < dib_width(a); ++x)
            if (dib_get_pixel(a, x, y) != dib_get_pixel(b, x, y)) return false;
    return true;
}

TEST_F(dib_gdi, conversions_to_24_bits) {
    dib* colour = pattern(7, 5);
    dib* copy = dib_to_24bit(colour);
    ASSERT_NE(copy, nullptr);
    // A picture that already has 24 bits comes back as a separate block, byte for byte equal over
    // its total size; both are freed at the end.
    EXPECT_EQ(std::memcmp(copy, colour, dib_total_size(colour)), 0);

    const BYTE rgb[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // The nine bytes are three palette entries: 0 red, 1 green, 2 blue. Pixels left unset are
    // expected to hold index 0 and so read as red.
    dib* paletted = dib_create_paletted(3, 4, 2, rgb);
    *dib_pixel_ptr(paletted, 1, 0) = 2;
    *dib_pixel_ptr(paletted, 2, 0) = 200; // past the palette: black
    dib* wide = dib_to_24bit(paletted);
    EXPECT_EQ(dib_get_pixel(wide, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dib_get_pixel(wide, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(dib_get_pixel(wide, 2, 0), 0u);
    // Through the surfaces the palette colours arrive too.
    HBITMAP bitmap = dib_to_hbitmap(paletted);
    ASSERT_NE(bitmap, nullptr);
    dib* back = dib_from_hbitmap(bitmap);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dib_get_pixel(back, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(dib_get_pixel(back, 0, 1), RGB(255, 0, 0));
    DeleteObject(bitmap);
    // A null input gives a null result in the three conversions, not a crash.
    EXPECT_EQ(dib_to_hbitmap(nullptr), nullptr);
    EXPECT_EQ(dib_from_hbitmap(nullptr), nullptr);
    EXPECT_EQ(dib_to_24bit(nullptr), nullptr);
    for (dib* d : {colour, copy, paletted, wide, back}) dib_free(d);
}

TEST_F(dib_gdi, drawing_and_capture) {
    dib* picture = pattern(9, 6);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 20, 20);
    SelectObject(memory, surface);
    EXPECT_EQ(dib_draw(picture, memory, 2, 3), 1);
    dib* whole = dib_capture_dc(screen, memory, 2, 3, 9, 6);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(same_pixels(whole, picture));
    // The part covering everything draws exactly what dib_draw draws; a smaller part lands right.
    EXPECT_EQ(dib_draw_part(picture, memory, 10, 10, 9, 6, 0, 0, 9, 6), 1);
    dib* part_whole = dib_capture_dc(screen, memory, 10, 10, 9, 6);
    EXPECT_TRUE(same_pixels(part_whole, picture));
    // The destination rectangle comes first, then the source one: source (3, 1) lands at (0, 0),
    // so captured (1, 1) must equal picture (4, 2).
    EXPECT_EQ(dib_draw_part(picture, memory, 0, 0, 2, 2, 3, 1, 2, 2), 1);
    dib* part = dib_capture_dc(screen, memory, 0, 0, 2, 2);
    EXPECT_EQ(dib_get_pixel(part, 1, 1), dib_get_pixel(picture, 4, 2));
    EXPECT_EQ(dib_draw(nullptr, memory, 0, 0), 0);

    // A strip drawn onto the surface through a capture.
    dib* mask = dib_create(4, 2, false, 255);
    dib_strip* strip = dib_strip_build(mask, 1);
    dib* white = dib_create(4, 2, true, RGB(255, 255, 255));
    EXPECT_EQ(dib_strip_draw_dc(12, 0, memory, screen, 4, 2, white, strip, 0), 1);
    dib* drawn = dib_capture_dc(screen, memory, 12, 0, 4, 2);
    EXPECT_EQ(dib_get_pixel(drawn, 3, 1), RGB(255, 255, 255));
    dib* captured = dib_capture_with_strip(strip, nullptr, white, -1, -1);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(dib_width(captured), 4);
    EXPECT_EQ(dib_get_pixel(captured, 0, 0), RGB(255, 255, 255));
    { // Without a place the capture is centred in the window: a picture drawn there shows
        // through where the strip's mask is clear, and the colour where it is set.
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DIB_GDI_TEST";
        RegisterClassA(&wc);
        HWND window = CreateWindowExA(0, "DIB_GDI_TEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 101, 60, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The size differences are even, so the centre is exact: (101 - 9) / 2 = 46 and (60 - 6) /
        // 2 = 27.
        const int w = 9, h = 6, cx = (101 - w) / 2, cy = (60 - h) / 2;
        HDC window_dc = GetDC(window);
        ASSERT_EQ(dib_draw(picture, window_dc, cx, cy), 1);
        ReleaseDC(window, window_dc);
        dib* left_half = dib_create(w, h, false, 0);
        // Columns 0 to 3 are set and 4 to 8 stay clear, which makes one capture show both the
        // colour and the background.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 4; ++x) *dib_pixel_ptr(left_half, x, y) = 255;
        dib_strip* half_strip = dib_strip_build(left_half, 1);
        dib* white_part = dib_create(w, h, true, RGB(255, 255, 255));
        dib* centred = dib_capture_with_strip(half_strip, window, white_part, -1, -1);
        ASSERT_NE(centred, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF want = x < 4 ? RGB(255, 255, 255) : dib_get_pixel(picture, x, y);
                EXPECT_EQ(dib_get_pixel(centred, x, y), want) << x << "," << y;
            }
        DestroyWindow(window);
        for (dib* d : {left_half, white_part, centred}) dib_free(d);
        dib_strip_free(half_strip);
    }
    HBITMAP as_bitmap = hbitmap_capture_with_strip(strip, nullptr, white, 0, 0);
    EXPECT_NE(as_bitmap, nullptr);
    DeleteObject(as_bitmap);

    DeleteDC(memory); // a bitmap is selected into one context at a time

    // Pasting from a bitmap with the destination partly outside copies the overlap only.
    dib* target = dib_create(5, 5, true, RGB(1, 2, 3));
    // Source row 0 would land at target row -1 and is dropped, so target (2, 0) holds picture (0,
    // 1). Columns 0 and 1 lie left of the paste and keep their fill.
    EXPECT_EQ(dib_paste_from_hbitmap(surface, 2, 3, 9, 6, target, 2, -1), 1);
    EXPECT_EQ(dib_get_pixel(target, 2, 0), dib_get_pixel(picture, 0, 1));
    EXPECT_EQ(dib_get_pixel(target, 1, 0), RGB(1, 2, 3));
    EXPECT_EQ(dib_paste_from_hbitmap(nullptr, 0, 0, 1, 1, target, 0, 0), 0);

    // GDI does not delete a bitmap that is still selected, so this has to follow DeleteDC, and
    // also the paste that reads the surface.
    DeleteObject(surface);
    ReleaseDC(nullptr, screen);
    dib_strip_free(strip);
    for (dib* d : {picture, whole, part_whole, part, target, mask, white, drawn, captured}) dib_free(d);
}

} // namespace
