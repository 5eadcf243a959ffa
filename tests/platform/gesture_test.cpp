// Two-finger gestures from touch points, through the "User32.DLL" provider: what the window is
// told when, the arguments it reads, the configuration it sets, and the handles it closes.
#include "platform/system/win_error.h"
#include "platform/system/win_library.h"
#include "platform/window/win_gesture.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The functions as the program binds them (the backend must have started first).
struct bound_user32 {
    void bind() {
        module = LoadLibraryA("User32.DLL");
        if (!module) return;
        get = reinterpret_cast<GetGestureInfo_fn>(GetProcAddress(module, "GetGestureInfo"));
        close = reinterpret_cast<CloseGestureInfoHandle_fn>(GetProcAddress(module, "CloseGestureInfoHandle"));
        config = reinterpret_cast<SetGestureConfig_fn>(GetProcAddress(module, "SetGestureConfig"));
    }
    ~bound_user32() {
        if (module) FreeLibrary(module);
    }
    HMODULE module = nullptr;
    GetGestureInfo_fn get = nullptr;
    CloseGestureInfoHandle_fn close = nullptr;
    SetGestureConfig_fn config = nullptr;
};

struct seen_gesture {
    DWORD id, flags;
    int x, y;
    uint64_t arguments;
};

class gestures : public headless_fixture {
protected:
    void SetUp() override {
        headless_fixture::SetUp();
        user32.bind();
        ASSERT_NE(user32.get, nullptr);
    }

    // A window at (100, 50) that records every gesture it reads; when notified it sets the
    // configuration given; with close_itself it closes the handles, else DefWindowProcA does.
    HWND listen(std::vector<GESTURECONFIG> config, bool close_itself) {
        HWND w = make_window("rec", 100, 50, 600, 400);
        pump();
        rec().react = [this, config, close_itself](HWND window, UINT m, WPARAM, LPARAM lp, LRESULT*) {
            if (m == WM_GESTURENOTIFY) {
                ++notified;
                auto* n = reinterpret_cast<GESTURENOTIFYSTRUCT*>(lp);
                EXPECT_EQ(n->hwndTarget, window);
                std::vector<GESTURECONFIG> c = config;
                if (!c.empty()) {
                    EXPECT_TRUE(user32.config(window, 0, static_cast<UINT>(c.size()), c.data(), sizeof c[0]));
                }
                return true;
            }
            if (m != WM_GESTURE) return false;
            GESTUREINFO g{};
            g.cbSize = sizeof g;
            EXPECT_TRUE(user32.get(reinterpret_cast<HGESTUREINFO>(lp), &g));
            seen.push_back({g.dwID, g.dwFlags, g.ptsLocation.x, g.ptsLocation.y, g.ullArguments});
            if (!close_itself) return false;
            EXPECT_TRUE(user32.close(reinterpret_cast<HGESTUREINFO>(lp)));
            return true;
        };
        return w;
    }
    std::vector<DWORD> ids() const {
        std::vector<DWORD> out;
        for (auto& s : seen) out.push_back(s.id);
        return out;
    }

    bound_user32 user32;
    int notified = 0;
    std::vector<seen_gesture> seen;
};

TEST_F(gestures, the_provider_binds_all_seven_functions_and_checks_its_arguments) {
    ASSERT_NE(user32.module, nullptr);
    for (const char* name : {"RegisterTouchWindow", "UnregisterTouchWindow", "GetTouchInputInfo",
                             "CloseTouchInputHandle", "GetGestureInfo", "CloseGestureInfoHandle", "SetGestureConfig"}) {
        EXPECT_NE(GetProcAddress(user32.module, name), nullptr) << name;
    }
    GESTUREINFO g{};
    g.cbSize = sizeof g;
    auto* bogus = reinterpret_cast<HGESTUREINFO>(&g);
    EXPECT_FALSE(user32.get(bogus, &g));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(user32.close(bogus));
    HWND w = make_window("rec", 0, 0, 10, 10);
    GESTURECONFIG c{GID_ROTATE, GC_ROTATE, 0};
    EXPECT_FALSE(user32.config(w, 0, 1, &c, sizeof c - 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(user32.config(nullptr, 0, 1, &c, sizeof c));
}

TEST_F(gestures, spreading_two_fingers_zooms_from_their_first_distance) {
    listen({}, true);
    platform_input_touch(1, 200, 200, 0);
    EXPECT_EQ(notified, 1); // told before anything else, when the first finger lands
    platform_input_touch(2, 300, 200, 0);
    platform_input_touch(2, 304, 200, 1); // inside the dead zone: nothing
    // The fingers part in turns, so the centre never strays 8 pixels from (250, 200): no pan.
    for (int x2 : {314, 328}) {
        platform_input_touch(2, x2, 200, 1);
        platform_input_touch(1, 500 - x2, 200, 1);
    }
    platform_input_touch(2, 328, 200, 2);
    platform_input_touch(1, 172, 200, 2);
    pump();
    std::vector<DWORD> expected = {GID_BEGIN, GID_ZOOM, GID_ZOOM, GID_ZOOM, GID_ZOOM, GID_ZOOM, GID_END};
    ASSERT_EQ(ids(), expected);
    EXPECT_EQ(seen[0].flags, GF_BEGIN);
    EXPECT_EQ(seen[0].x, 250);
    EXPECT_EQ(seen[0].y, 200);
    EXPECT_EQ(seen[1].flags, GF_BEGIN);
    std::vector<uint64_t> distances;
    for (size_t i = 1; i < 6; ++i) distances.push_back(seen[i].arguments);
    EXPECT_EQ(distances, (std::vector<uint64_t>{100, 114, 128, 142, 156}));
    EXPECT_EQ(seen[6].flags, GF_END);
    EXPECT_EQ(platform_open_gesture_handles(), 0u);
}

TEST_F(gestures, rotation_comes_only_to_windows_that_ask_for_it) {
    for (bool want : {false, true}) {
        SCOPED_TRACE(want);
        seen.clear();
        // Zoom and pan blocked, so that only the turn can show.
        std::vector<GESTURECONFIG> config = {{GID_ZOOM, 0, GC_ZOOM}, {GID_PAN, 0, GC_PAN}};
        if (want) config.push_back({GID_ROTATE, GC_ROTATE, 0});
        HWND w = listen(config, false); // DefWindowProcA closes the handles
        // The line between the fingers turns counter-clockwise by an eighth, then a quarter.
        platform_input_touch(1, 250, 300, 0);
        platform_input_touch(2, 350, 300, 0);
        platform_input_touch(1, 300, 350, 1);
        platform_input_touch(2, 300, 250, 1);
        platform_input_touch(1, 300, 350, 2);
        platform_input_touch(2, 300, 250, 2);
        pump();
        std::vector<DWORD> expected = want ? std::vector<DWORD>{GID_BEGIN, GID_ROTATE, GID_ROTATE, GID_ROTATE, GID_END}
                                           : std::vector<DWORD>{GID_BEGIN, GID_END};
        ASSERT_EQ(ids(), expected);
        if (want) {
            EXPECT_EQ(seen[1].flags, GF_BEGIN);
            EXPECT_NEAR(GID_ROTATE_ANGLE_FROM_ARGUMENT(seen[1].arguments), 0.0, 1e-3); // the line started level
            EXPECT_NEAR(GID_ROTATE_ANGLE_FROM_ARGUMENT(seen[2].arguments), 3.14159265 / 4, 1e-3);
            EXPECT_NEAR(GID_ROTATE_ANGLE_FROM_ARGUMENT(seen[3].arguments), 3.14159265 / 2, 1e-3);
        }
        EXPECT_EQ(platform_open_gesture_handles(), 0u);
        DestroyWindow(w);
    }
}

TEST_F(gestures, moving_both_fingers_pans_and_a_third_finger_changes_nothing) {
    listen({}, true);
    platform_input_touch(1, 200, 200, 0);
    platform_input_touch(2, 260, 200, 0);
    platform_input_touch(3, 500, 300, 0); // not one of the pair
    platform_input_touch(3, 520, 330, 1);
    // The fingers step down-right in turns, keeping their distance within 6 of 60: no zoom.
    platform_input_touch(1, 206, 210, 1); // centre (233, 205): inside the dead zone
    platform_input_touch(2, 266, 210, 1); // centre (236, 210)
    platform_input_touch(1, 212, 220, 1); // centre (239, 215)
    platform_input_touch(2, 272, 220, 1); // centre (242, 220)
    platform_input_touch(3, 520, 330, 2);
    platform_input_touch(1, 212, 220, 2);
    platform_input_touch(2, 272, 220, 2);
    pump();
    std::vector<DWORD> expected = {GID_BEGIN, GID_PAN, GID_PAN, GID_PAN, GID_PAN, GID_END};
    ASSERT_EQ(ids(), expected);
    EXPECT_EQ(notified, 1);
    std::vector<std::pair<int, int>> path;
    for (size_t i = 1; i < 5; ++i) path.push_back({seen[i].x, seen[i].y});
    // It starts where the fingers went down.
    EXPECT_EQ(path, (std::vector<std::pair<int, int>>{{230, 200}, {236, 210}, {239, 215}, {242, 220}}));
    EXPECT_EQ(seen[4].arguments, 60u); // the finger distance rides along
}

} // namespace
