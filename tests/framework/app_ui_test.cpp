/*
 * Checks the helpers that place, label and drive the interface: anchored positions, full-screen
 * and key queries, font choice, text measuring and drawing, keyboard layouts, and the binding of
 * the touch functions. The fixture starts a headless 1920 x 1080 platform before each test and
 * stops it afterwards, so the expected numbers follow from that screen or from the size of a popup
 * the test creates. The tests that change the layout count or the touch provider put them back as
 * their last step.
 */
#include "framework/app_ui.h"

#include "framework/system/app_font.h"
#include "framework/system/app_ime.h"
#include "framework/system/app_touch.h"
#include "platform/backends/backend.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_library.h"
#include "platform/window/win_gesture.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class app_ui : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(1920, 1080);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "APP_UI_TEST";
        RegisterClassA(&wc);
    }
    void TearDown() override { platform_stop(); }
    // WS_POPUP alone adds no border or caption, so the client area has exactly the size asked for
    // and the expected anchors can be computed from it. The window starts hidden.
    HWND window(int width, int height) {
        return CreateWindowExA(0, "APP_UI_TEST", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(app_ui, anchors_resolve_against_a_window_or_the_screen) {
    HWND w = window(1023, 700);
    struct row {
        app_anchor anchor;
        bool use_window;
        int32_t x, y;
    };
    // Mode 0 counts from the left or top edge, 1 from the far edge, 2 from the middle, and an
    // unknown mode such as 5 acts like 0. Halving truncates: 1023 / 2 = 511, and 511 - 50 = 461.
    // Without a window the 1920 x 1080 screen is the reference.
    const row rows[] = {
        {{2, -50}, true, 461, 300}, {{1, -10}, true, 1013, 690},  {{0, 7}, true, 7, 7},
        {{2, 0}, false, 960, 540},  {{1, -1}, false, 1919, 1079}, {{5, 3}, true, 3, 3},
    };
    for (const row& r : rows) {
        HWND reference = r.use_window ? w : nullptr;
        EXPECT_EQ(anchor_x(r.anchor, reference), r.x) << r.anchor.mode << " " << r.anchor.offset;
        EXPECT_EQ(anchor_y(r.anchor, reference), r.y) << r.anchor.mode << " " << r.anchor.offset;
        int32_t x = 0, y = 0;
        anchor_point(r.anchor, r.anchor, reference, &x, &y);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
    }
    // The order is x, y, x, y, and here the first corner (1013, 680) lies right of and below the
    // second (100, 50). The result must still have left < right and top < bottom.
    app_anchor corners[4] = {{1, -10}, {1, -20}, {0, 100}, {0, 50}};
    RECT r{};
    anchor_rect(corners, w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 1013);
    EXPECT_EQ(r.bottom, 680);
}

TEST_F(app_ui, full_screen_and_keys) {
    EXPECT_EQ(is_full_screen(window(1920, 1080)), 1);
    EXPECT_EQ(is_full_screen(window(1920, 1079)), 0);
    EXPECT_EQ(is_full_screen(nullptr), 0);
    HWND w = window(100, 100);
    // Key messages go to the window with the focus, so the hidden popup is shown and focused
    // before any key is sent.
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    MSG msg;
    platform_input_key(VK_SHIFT, true, "");
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(is_key_down(VK_SHIFT), 1);
    platform_input_key(VK_SHIFT, false, "");
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(is_key_down(VK_SHIFT), 0);
}

// The first installed face of a comma list, compared ignoring case with the whole name; only
// ten names are tried.
TEST_F(app_ui, font_faces_from_a_comma_list) {
    struct row {
        std::string list;
        int found;
        const char* face;
    };
    std::string eleven;
    // Ten missing names, each with its comma, push the installed face appended later to eleventh
    // place.
    for (int i = 0; i < 10; ++i) eleven += "No Face " + std::to_string(i) + ",";
    const row rows[] = {
        {"No Such Face,DejaVu Sans", 1, "DejaVu Sans"},
        {"dejavu sans", 1, "DejaVu Sans"},
        {",,DejaVu Sans,,", 1, "DejaVu Sans"},
        {"DejaVu", 0, ""},
        {"", 0, ""},
        {eleven + "DejaVu Sans", 0, ""},
    };
    for (const row& r : rows) {
        LOGFONTA font;
        // Filling the font and the face buffer with junk proves that a failed search writes empty
        // names instead of leaving them untouched.
        std::memset(&font, 0x55, sizeof font);
        char face[64] = "junk";
        EXPECT_EQ(find_first_font_face(&font, r.list.c_str(), face, sizeof face), r.found) << r.list;
        EXPECT_STREQ(face, r.face) << r.list;
        EXPECT_STREQ(font.lfFaceName, r.face) << r.list;
    }
    EXPECT_EQ(find_font_face(nullptr, nullptr), 0);
}

// Text extents grow with the text; text in a rectangle is drawn in 0x404040, centred, one
// line per line break.
TEST_F(app_ui, text_extent_and_drawing) {
    HFONT font = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    ASSERT_TRUE(font);
    EXPECT_GT(ui_text_width("WWWW", font, nullptr), ui_text_width("ii", font, nullptr));
    EXPECT_GT(ui_text_height("W", font, nullptr), 10);
    EXPECT_EQ(ui_text_width(nullptr, font, nullptr), 0);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 200;
    // A negative height makes the bitmap top-down, so row y starts at pixels[y * 200].
    info.bmiHeader.biHeight = -100;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 200 * 100; ++i) pixels[i] = 0xFFFFFF;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, 200, 100};
    draw_text_in_rect(dc, "Hi\nthere", &r, font);
    // The bounds start inverted. With nothing drawn the middle would be (200 - 1) / 2 = 99.5,
    // which passes for centred, so the count of dark pixels is needed to show that there is ink.
    int left = 200, right = -1, top = 100, bottom = -1, dark = 0;
    std::vector<int> rows_with_ink(100, 0);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            uint32_t p = pixels[y * 200 + x] & 0xFFFFFF;
            if (p == 0xFFFFFF) continue;
            if (p == 0x404040) ++dark;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            rows_with_ink[y] = 1;
        }
    }
    EXPECT_GT(dark, 10) << "text colour 0x404040";
    EXPECT_NEAR((left + right) / 2.0, 100.0, 3.0) << "centred";
    // One line of the 20-pixel font cannot span more than 25 rows.
    EXPECT_GT(bottom - top, 25) << "two lines";
    EXPECT_EQ(GetTextColor(dc), 0u) << "the DC's text colour is restored";
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
}

TEST_F(app_ui, keyboard_layouts) {
    platform_headless_set_keyboard_layouts(3);
    // The constructor takes the snapshot of layouts, so the count must be set before this object
    // exists.
    app_ime ime;
    ASSERT_EQ(ime.layout_count, 3);
    const HKL first = GetKeyboardLayout(0);
    EXPECT_EQ(ime.layouts[0], first);
    // Indices outside the snapshot change nothing.
    for (int index : {-1, ime.layout_count, 1000}) {
        ime.activate(index);
        EXPECT_EQ(GetKeyboardLayout(0), first) << index;
    }
    // Each layout of the snapshot becomes the active one, and back.
    for (int index : {2, 1, 1, 0}) {
        // The repeated 1 covers activating the layout that is already active.
        ime.activate(index);
        EXPECT_EQ(GetKeyboardLayout(0), ime.layouts[index]) << index;
    }
    EXPECT_NE(ime.layouts[1], ime.layouts[2]);
    platform_headless_set_keyboard_layouts(1);
}

// Only its address is used: the one table holding it is registered incomplete, so nothing is bound
// to it.
void touch_stub() {}

// The touch functions are bound only when all seven exist: the layer's provider has them, a
// provider lacking one, or none at all, binds nothing.
TEST_F(app_ui, touch_functions) {
    free_touch_api();
    EXPECT_EQ(load_touch_api(), 1);
    EXPECT_EQ(load_touch_api(), 1);
    app_touch_event touch;
    EXPECT_EQ(touch.enable(), 1);
    EXPECT_EQ(touch.enabled, 1);
    free_touch_api();
    EXPECT_EQ(touch_api_bound(), 0);

    const char* names[] = {"RegisterTouchWindow",   "UnregisterTouchWindow", "GetTouchInputInfo",
                           "CloseTouchInputHandle", "GetGestureInfo",        "CloseGestureInfoHandle",
                           "SetGestureConfig"};
    platform_library_entry entries[7];
    for (int i = 0; i < 7; ++i) entries[i] = {names[i], 0, touch_stub};
    // A count of 6 leaves out the last entry, SetGestureConfig.
    ASSERT_TRUE(platform_library_register("User32.DLL", entries, 6));
    EXPECT_EQ(load_touch_api(), 0) << "SetGestureConfig missing";
    EXPECT_EQ(touch_api_bound(), 0);
    platform_library_unregister("User32.DLL");
    EXPECT_EQ(load_touch_api(), 0) << "no provider";
    // Enabling reports 1 even with nothing bound; the enabled field, still 1 from the earlier
    // call, is what drops to 0.
    EXPECT_EQ(touch.enable(), 1);
    EXPECT_EQ(touch.enabled, 0);
    // The layer's own provider is gone by now, and later loads of the touch functions depend on
    // it.
    platform_install_touch_provider();
}

} // namespace
