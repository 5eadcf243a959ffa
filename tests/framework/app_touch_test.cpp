// Gestures decoded from real touch sequences (through the layer's "User32.DLL" provider): the
// kind fixed by the first message, zoom scales with their clamps, rotation in degrees, pans that
// leave the window, and gestures without a kind.
#include "framework/system/app_touch.h"

#include "platform/backends/backend.h"
#include "platform/window/win_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

app_gesture_event* g_state = nullptr;
std::vector<app_gesture_result> g_results;
bool g_want_rotate = false;
bool g_block_zoom = false;

LRESULT gesture_window(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_GESTURENOTIFY) {
        // Rotation alone (zoom and pan blocked), or zoom blocked, when the test asks.
        GESTURECONFIG rotate_only[] = {{GID_ROTATE, GC_ROTATE, 0}, {GID_ZOOM, 0, GC_ZOOM}, {GID_PAN, 0, GC_PAN}};
        GESTURECONFIG no_zoom[] = {{GID_ZOOM, 0, GC_ZOOM}};
        if (g_want_rotate) touch_set_gesture_config(w, 3, rotate_only);
        if (g_block_zoom) touch_set_gesture_config(w, 1, no_zoom);
        return 0;
    }
    if (m == WM_GESTURE) {
        app_gesture_result r;
        if (decode_gesture(w, g_state, &r, reinterpret_cast<HGESTUREINFO>(lp))) g_results.push_back(r);
    }
    return DefWindowProcA(w, m, wp, lp);
}

class gestures : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(800, 600);
        ASSERT_EQ(load_touch_api(), 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = gesture_window;
        wc.lpszClassName = "GESTURE_TEST";
        RegisterClassA(&wc);
        // The window's client area is (100, 50) to (500, 350) on the screen.
        window_ = CreateWindowExA(0, "GESTURE_TEST", "", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        g_state = &state_;
        g_results.clear();
        g_want_rotate = false;
        g_block_zoom = false;
    }
    void TearDown() override {
        g_state = nullptr;
        platform_stop();
        UnregisterClassA("GESTURE_TEST", nullptr);
        free_touch_api();
    }
    void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    // Two fingers at (x1, y) and (x2, y) go down, finger 2 moves to x2_to, then finger 1 to
    // x1_to, and both lift.
    void spread(int x1, int x2, int x1_to, int x2_to, int y) {
        platform_input_touch(1, x1, y, 0);
        platform_input_touch(2, x2, y, 0);
        platform_input_touch(2, x2_to, y, 1);
        platform_input_touch(1, x1_to, y, 1);
        platform_input_touch(2, x2_to, y, 2);
        platform_input_touch(1, x1_to, y, 2);
        pump();
    }

    app_gesture_event state_;
    HWND window_ = nullptr;
};

TEST_F(gestures, zoom_scales_are_square_roots_of_the_spread_and_clamped) {
    struct zoom_case {
        int x1, x2, x1_to, x2_to;
        float scale;
    };
    // Fingers 100 apart spread to 400 (scale 2), to 3000 (clamped to 5: on the way the centre
    // leaves the window, which changes nothing until it comes back) or close to 1 (0.2).
    for (const zoom_case& c : {zoom_case{250, 350, 250, 650, 2.0f}, zoom_case{350, 450, -1150, 1850, 5.0f},
                               zoom_case{250, 350, 250, 251, 0.2f}}) {
        SCOPED_TRACE(c.x2_to);
        g_results.clear();
        spread(c.x1, c.x2, c.x1_to, c.x2_to, 200);
        ASSERT_GE(g_results.size(), 3u);
        const app_gesture_result& first = g_results.front();
        EXPECT_EQ(first.kind, GESTURE_ZOOM);
        EXPECT_EQ(first.began, 1);
        EXPECT_FLOAT_EQ(first.scale, 1.0f);
        EXPECT_EQ(first.start_y, 150); // client coordinates of where the fingers went down
        EXPECT_EQ(first.start_x, (c.x1 + c.x2) / 2 - 100);
        EXPECT_FLOAT_EQ(g_results[g_results.size() - 2].scale, c.scale);
        const app_gesture_result& last = g_results.back();
        EXPECT_EQ(last.ended, 1);
        EXPECT_EQ(last.kind, GESTURE_ZOOM); // the pan the moving centre also made keeps the kind
    }
    EXPECT_EQ(platform_open_gesture_handles(), 0u);
}

TEST_F(gestures, rotation_arrives_in_truncated_degrees) {
    struct degrees_case {
        uint64_t argument;
        int degrees;
    };
    for (const degrees_case& c : {degrees_case{32768, 0}, degrees_case{16384, 181}, degrees_case{0, 0},
                                  degrees_case{65535, 0}, degrees_case{40959, 89}}) {
        EXPECT_EQ(rotate_argument_to_degrees(c.argument), c.degrees) << c.argument;
    }
    struct radians_case {
        float radians;
        int degrees;
    };
    for (const radians_case& c :
         {radians_case{-0.01f, 0}, radians_case{-1.0f, 303}, radians_case{3.1415925f, 180}, radians_case{7.0f, 41}}) {
        EXPECT_EQ(angle_to_degrees(c.radians), c.degrees) << c.radians;
    }
    // A quarter turn of the fingers, counter-clockwise on the screen, reads as 89 degrees (the
    // argument's 16 bits and the truncation lose the last one).
    g_want_rotate = true;
    platform_input_touch(1, 250, 200, 0);
    platform_input_touch(2, 350, 200, 0);
    platform_input_touch(1, 300, 250, 1);
    platform_input_touch(2, 300, 150, 1);
    platform_input_touch(1, 300, 250, 2);
    platform_input_touch(2, 300, 150, 2);
    pump();
    ASSERT_FALSE(g_results.empty());
    EXPECT_EQ(g_results.front().kind, GESTURE_ROTATE);
    EXPECT_EQ(g_results.front().angle, 0);
    EXPECT_EQ(state_.start_angle, 0);
    EXPECT_EQ(g_results.back().ended, 1);
    EXPECT_EQ(g_results.back().angle, 89);
}

TEST_F(gestures, pans_outside_the_window_and_gestures_without_a_kind_give_nothing) {
    platform_input_touch(1, 200, 200, 0);
    platform_input_touch(2, 260, 200, 0);
    platform_input_touch(1, 200, 200, 2); // lifted before anything moved: no kind, no result
    platform_input_touch(2, 260, 200, 2);
    pump();
    EXPECT_TRUE(g_results.empty());

    g_block_zoom = true; // the fingers part far below; only the pan is of interest
    platform_input_touch(1, 200, 200, 0);
    platform_input_touch(2, 260, 200, 0);
    platform_input_touch(1, 210, 220, 1);  // centre (235, 210): a pan begins
    platform_input_touch(2, 270, 220, 1);  // centre (240, 220)
    platform_input_touch(1, 1200, 220, 1); // centre (735, 220): beyond the window
    platform_input_touch(2, 1260, 220, 1); // centre (1230, 220): still beyond it
    pump();
    ASSERT_EQ(g_results.size(), 3u); // begin, the first move, the second move
    EXPECT_EQ(g_results[0].kind, GESTURE_PAN);
    EXPECT_EQ(g_results[0].x, 130);
    EXPECT_EQ(g_results[2].x, 140);
    EXPECT_EQ(g_results[2].y, 170);
    platform_input_touch(1, 1200, 220, 2);
    platform_input_touch(2, 1260, 220, 2);
    pump();
    EXPECT_EQ(g_results.back().ended, 1);

    // A disabled state, or unbound functions, decode nothing (the handles are still closed).
    g_results.clear();
    state_.enabled = 0;
    spread(250, 350, 250, 650, 200);
    EXPECT_TRUE(g_results.empty());
    state_.enabled = 1;
    free_touch_api();
    spread(250, 350, 250, 650, 200);
    EXPECT_TRUE(g_results.empty());
    EXPECT_EQ(platform_open_gesture_handles(), 0u);
}

} // namespace
