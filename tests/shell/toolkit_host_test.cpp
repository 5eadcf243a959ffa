// The program as the toolkit's host: the toolkit finds the environment's trees, language and
// instance, shares the pointer's state flags of the environment record, asks the core objects'
// managers, and keeps the root window modal as a depth over nested dialogs.
#include "framework/app_dlg.h"
#include "framework/app_host.h"
#include "framework/app_win.h"
#include "shell/core/app_core.h"
#include "shell/startup/app_environment.h"
#include "platform/window/win_window.h"
#include "shell/window/app_modal.h"
#include "tests/support/running_program.h"

#include <gtest/gtest.h>

namespace {

class toolkit_host : public running_shell_test {};

// An empty dialog the manager can list.
class listed_dialog : public app_dlg_class {
public:
    listed_dialog(int id, HWND parent_window) {
        set_placement(nullptr, nullptr, parent_window, id);
        active = 1;
    }
};

TEST_F(toolkit_host, the_toolkit_asks_the_environment_and_the_core_objects) {
    app_host& host = app_get_host();
    EXPECT_EQ(host.install_base(), g_env.install_path);
    EXPECT_EQ(host.stock_base(), g_env.cd_path);
    EXPECT_EQ(host.language(), g_env.language);
    EXPECT_EQ(host.instance(), g_env.instance);
    EXPECT_EQ(host.win_manager(), g_core.win_manager);
    EXPECT_EQ(host.dlg_manager(), g_core.dlg_manager);
    EXPECT_EQ(host.font("menu"), get_font_by_role("menu"));
    char text[128], expected[128];
    config_text(sizeof expected, expected, "board", "PAINT_BUT0");
    ASSERT_EQ(host.board_text(text, "PAINT_BUT0"), 1);
    EXPECT_STRNE(text, "");
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(host.board_text(text, "NO_SUCH_KEY"), 0);

    // Panels move only in the normal tool mode of a running program.
    EXPECT_EQ(host.normal_tool_mode(), 1);
    g_core.tool_mode = TOOL_MODE_NORMAL + 1;
    EXPECT_EQ(host.normal_tool_mode(), 0);
    g_core.tool_mode = TOOL_MODE_NORMAL;

    // The pointer's state is the environment's: what one sets, the other reads.
    struct flag {
        int32_t* in_environment;
        int (app_host::*read)();
    };
    for (const flag& f : {flag{&g_env.cursor_clipped, &app_host::cursor_clipped},
                          flag{&g_env.panel_pressed, &app_host::panel_pressed},
                          flag{&g_env.menu_open, &app_host::menu_open}}) {
        *f.in_environment = 1;
        EXPECT_EQ((host.*f.read)(), 1);
        *f.in_environment = 0;
        EXPECT_EQ((host.*f.read)(), 0);
    }
    host.set_menu_open(1);
    host.set_panel_pressed(1);
    EXPECT_EQ(g_env.menu_open, 1);
    EXPECT_EQ(g_env.panel_pressed, 1);
    host.set_menu_open(0);
    host.set_panel_pressed(0);
    EXPECT_EQ(g_env.menu_open + g_env.panel_pressed, 0);
    host.clip_cursor();
    EXPECT_EQ(g_env.cursor_clipped, 1);
    host.release_cursor();
    EXPECT_EQ(g_env.cursor_clipped, 0);
}

// Nested dialogs keep the root window modal until the last one closes, and the modal state never
// goes below none.
TEST_F(toolkit_host, the_modal_state_is_a_depth_over_nested_dialogs) {
    app_dlg_manager& m = *g_core.dlg_manager;
    ASSERT_EQ(g_env.modal_open, 0);
    ASSERT_EQ(m.add(new listed_dialog(7, window)), 1);
    EXPECT_EQ(g_env.modal_open, 1);
    ASSERT_EQ(m.add(new listed_dialog(8, window)), 1);
    EXPECT_EQ(g_env.modal_open, 2);
    EXPECT_EQ(m.remove(8), 1);
    EXPECT_EQ(g_env.modal_open, 1) << "the outer dialog still holds the root window";
    EXPECT_EQ(m.remove(7), 1);
    EXPECT_EQ(g_env.modal_open, 0);
    leave_modal(window);
    EXPECT_EQ(g_env.modal_open, 0) << "never below none";
}

// The keyboard stays with the dialog still open when one stacked over it closes, and goes back
// to the root window with the last one.
TEST_F(toolkit_host, closing_a_stacked_dialog_leaves_the_keyboard_with_the_one_below) {
    app_dlg_manager& m = *g_core.dlg_manager;
    // A window of its own stands for the lower dialog's window.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "lower_dialog";
    RegisterClassA(&wc);
    HWND lower = CreateWindowExA(0, "lower_dialog", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(m.add(new listed_dialog(7, window)), 1);
    ASSERT_EQ(m.add(new listed_dialog(8, window)), 1);
    SetFocus(lower);
    ASSERT_EQ(GetFocus(), lower);
    EXPECT_EQ(m.remove(8), 1);
    EXPECT_EQ(GetFocus(), lower) << "the dialog below lost the keyboard";
    EXPECT_EQ(m.remove(7), 1);
    EXPECT_EQ(GetFocus(), window);
    DestroyWindow(lower);
    UnregisterClassA("lower_dialog", nullptr);
}

} // namespace
