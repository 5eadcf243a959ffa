// Input routing and the state it leaves: confinement, capture, drops, the cursor's display
// count, minimising and maximising.
#include "platform/window/win_input.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class input : public headless_fixture {};

TEST_F(input, a_confined_pointer_stays_inside_and_moves_arrive_clamped) {
    HWND w = make_window("rec", 0, 0, 400, 300);
    pump();
    rec().log.clear();
    RECT clip{10, 20, 50, 60};
    ClipCursor(&clip);
    struct move_case {
        int x, y;
        LONG expect_x, expect_y;
    };
    for (const move_case& c : {move_case{100, 100, 49, 59}, move_case{0, 0, 10, 20}, move_case{30, 40, 30, 40}}) {
        platform_input_move(c.x, c.y);
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.expect_x);
        EXPECT_EQ(p.y, c.expect_y);
    }
    ClipCursor(nullptr);
    platform_input_move(300, 200);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 300);
    RECT now;
    GetClipCursor(&now);
    EXPECT_EQ(now.right, 800); // the whole screen again
    pump();
    ASSERT_FALSE(rec().only({WM_MOUSEMOVE}).empty());
    EXPECT_EQ(GET_X_LPARAM(rec().log.back().lparam), 300);
    (void)w;
}

TEST_F(input, a_press_keeps_the_pointer_until_the_release) {
    HWND a = make_window("rec", 0, 0, 100, 100);
    HWND b = make_window("rec", 200, 0, 100, 100);
    platform_input_move(50, 50);
    pump();
    rec().log.clear();
    platform_input_button(50, 50, 0, true);
    platform_input_move(250, 50); // over b, but a holds the pointer
    platform_input_button(250, 50, 0, false);
    platform_input_move(260, 50); // released: b again
    pump();
    std::vector<std::pair<HWND, UINT>> got;
    for (auto& m : rec().log) {
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP || m.message == WM_MOUSEMOVE)
            got.push_back({m.window, m.message});
    }
    std::vector<std::pair<HWND, UINT>> expected = {{a, WM_LBUTTONDOWN},
                                                   {a, WM_MOUSEMOVE},
                                                   {a, WM_LBUTTONUP},
                                                   {b, WM_MOUSEMOVE}};
    EXPECT_EQ(got, expected);
    for (auto& m : rec().log) {
        if (m.message == WM_LBUTTONUP) {
            EXPECT_EQ(GET_X_LPARAM(m.lparam), 250); // a's client coordinates, outside it
        }
    }
}

// When the window loses the keyboard, what was held is let go as its release would be (the
// window hears the releases); when the display is read again, keys it holds are held without a
// press, and what it no longer holds is let go.
TEST_F(input, keys_and_buttons_held_are_let_go_when_the_focus_goes_and_read_again_when_it_comes) {
    make_window("rec", 0, 0, 400, 300);
    platform_input_move(50, 50);
    platform_input_key(VK_CONTROL, true, "");
    platform_input_button(50, 50, 0, true);
    pump();
    ASSERT_LT(GetKeyState(VK_CONTROL), 0);
    ASSERT_LT(GetKeyState(VK_LBUTTON), 0);
    rec().log.clear();
    platform_input_focus_lost();
    pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(rec().only({WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_KEYUP, WM_LBUTTONUP}));
    // The next press is a press, not noise after a press never released.
    rec().log.clear();
    platform_input_button(60, 60, 0, true);
    platform_input_button(60, 60, 0, false);
    pump();
    EXPECT_EQ(rec().only({WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // Read again: Shift held now (no press heard), Alt believed held but up.
    platform_input_key(VK_MENU, true, "");
    pump();
    rec().log.clear();
    bool held[256] = {};
    held[VK_SHIFT] = true;
    platform_input_resync(held, 0);
    pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_EQ(rec().only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}), (std::vector<UINT>{WM_SYSKEYUP}));
}

TEST_F(input, dropped_files_reach_only_windows_that_accept_them) {
    HWND w = make_window("rec", 0, 0, 100, 100);
    pump();
    rec().log.clear();
    platform_input_drop(10, 10, {"/tmp/one.mox"});
    pump();
    EXPECT_TRUE(rec().only({WM_DROPFILES}).empty());
    DragAcceptFiles(w, TRUE);
    std::vector<std::string> names;
    UINT count = 0;
    POINT at{0, 0};
    rec().react = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m != WM_DROPFILES) return false;
        HDROP drop = reinterpret_cast<HDROP>(wp);
        count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char buffer[6]; // cut on a character boundary
            DragQueryFileA(drop, i, buffer, sizeof buffer);
            names.push_back(buffer);
        }
        DragQueryPoint(drop, &at);
        DragFinish(drop);
        return true;
    };
    platform_input_drop(30, 40, {"/a/b.mox", "/\xC3\xA9\xC3\xA9\xC3\xA9"});
    pump();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"/a/b.", "/\xC3\xA9\xC3\xA9"}));
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 40);
}

TEST_F(input, the_cursor_display_count_and_shape) {
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    HCURSOR old = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    SetCursor(old);
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<const char*>(1234)), nullptr);
}

TEST_F(input, minimised_windows_have_no_client_area_and_maximised_ones_cover_the_screen) {
    HWND w = make_window("rec", 100, 100, 200, 100);
    pump();
    ShowWindow(w, SW_MINIMIZE);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(IsIconic(w));
    ShowWindow(w, SW_SHOWMAXIMIZED);
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_FALSE(IsIconic(w));
}

} // namespace
