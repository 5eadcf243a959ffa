// The program as the toolkit's host: the toolkit finds the environment's trees, language and
// instance, shares the pointer's state flags of the environment record, asks the core objects'
// managers, and keeps the root window modal as a depth over nested dialogs; the program's
// services answer with their defaults until the shell installs its own.
#include "framework/host/app_host.h"
#include "framework/windows/app_dlg.h"
#include "framework/windows/app_win.h"
#include "platform/window/win_window.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/window/app_modal.h"
#include "tests/support/running_program.h"

#include <gtest/gtest.h>

#include <functional>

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
    for (const flag& f :
         {flag{&g_env.cursor_clipped, &app_host::cursor_clipped}, flag{&g_env.panel_pressed, &app_host::panel_pressed},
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
    HWND lower = CreateWindowExA(0, "lower_dialog", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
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

// The program's services before the shell installs its table (and in tools and tests that
// install none): every entry answers as a program that does not run, and every box as if the
// user had cancelled it.
TEST(program_services_defaults, answer_as_a_program_that_does_not_run) {
    program_services defaults;
    char path[512] = "kept";
    canvas_size_record size{640, 480, 0};
    colour_dialog_record colour{};
    struct answer {
        const char* entry;
        std::function<int()> ask;
        int expected;
    };
    const answer answers[] = {
        {"set_tool_mode", [&] { return defaults.set_tool_mode(TOOL_MODE_VIEW); }, TOOL_MODE_VIEW},
        {"ui_is_idle", [&] { return defaults.ui_is_idle(); }, 0},
        {"menu_command_available", [&] { return defaults.menu_command_available(13); }, 0},
        {"confirm_exit", [&] { return defaults.confirm_exit(nullptr); }, 0},
        {"save_document", [&] { return defaults.save_document(nullptr, 1); }, 0},
        {"save_document_checked", [&] { return defaults.save_document_checked(nullptr, 1); }, 0},
        {"offer_to_save", [&] { return defaults.offer_to_save(nullptr); }, 0},
        {"undo_document", [&] { return defaults.undo_document(); }, 0},
        {"save_document_as", [&] { return defaults.save_document_as(nullptr); }, 0},
        {"export_layer_image", [&] { return defaults.export_layer_image(nullptr); }, 0},
        {"export_movie", [&] { return defaults.export_movie(nullptr); }, 0},
        {"confirm_overwrite", [&] { return defaults.confirm_overwrite(path, nullptr); }, 0},
        {"scanner_start", [&] { return defaults.scanner_start(nullptr, 0); }, 0},
        {"point_on_document", [&] { return defaults.point_on_document(10, 10, 0); }, 0},
        {"show_message_box", [&] { return defaults.show_message_box("text", nullptr, MESSAGE_BOX_YES_NO); },
         MESSAGE_BOX_CANCEL},
        {"show_save_question", [&] { return defaults.show_save_question("text", nullptr); }, MESSAGE_BOX_CANCEL},
        {"show_new_dialog", [&] { return defaults.show_new_dialog(&size, nullptr); }, 0},
        {"show_internet_dialog", [&] { return defaults.show_internet_dialog(nullptr, path); }, 0},
        {"show_download_dialog", [&] { return defaults.show_download_dialog(nullptr, nullptr); }, 0},
        {"show_mail_dialog", [&] { return defaults.show_mail_dialog(nullptr, path); }, 0},
        {"show_about_dialog", [&] { return defaults.show_about_dialog(nullptr); }, 0},
        {"show_audiorec_dialog", [&] { return defaults.show_audiorec_dialog(nullptr); }, 0},
        {"show_movie_dialog", [&] { return defaults.show_movie_dialog(nullptr, nullptr); }, 0},
        {"show_color_dialog", [&] { return defaults.show_color_dialog(&colour, nullptr); }, 0},
        {"show_layername_dialog", [&] { return defaults.show_layername_dialog(path, nullptr); }, 0},
        {"show_pentype_dialog", [&] { return defaults.show_pentype_dialog(nullptr, nullptr); }, 0},
        {"print_window_continue", [&] { return defaults.print_window_continue(); }, 1},
        {"print_picture", [&] { return defaults.print_picture(nullptr, nullptr); }, 0},
        {"choose_document_to_open", [&] { return defaults.choose_document_to_open(path, nullptr); }, 0},
        {"choose_save_as", [&] { return defaults.choose_save_as(path, nullptr); }, 0},
        {"choose_document_to_save", [&] { return defaults.choose_document_to_save(path, nullptr); }, 0},
        {"choose_movie_to_save", [&] { return defaults.choose_movie_to_save(path, nullptr); }, 0},
        {"choose_image_to_export", [&] { return defaults.choose_image_to_export(path, nullptr); }, 0},
        {"choose_macro_to_open", [&] { return defaults.choose_macro_to_open(path, nullptr); }, 0},
        {"choose_macro_to_save", [&] { return defaults.choose_macro_to_save(path, nullptr); }, 0},
    };
    for (const answer& a : answers) EXPECT_EQ(a.ask(), a.expected) << a.entry;
    EXPECT_STREQ(path, "kept") << "no box changed the caller's path";
    EXPECT_EQ(size.width, 640);

    EXPECT_EQ(defaults.get_info_line(), nullptr);
    EXPECT_EQ(defaults.get_recent_strip(), nullptr);
    EXPECT_EQ(defaults.get_tool_panel(), nullptr);
    EXPECT_EQ(defaults.get_layer_panel(), nullptr);
    EXPECT_EQ(defaults.get_macro_panel(), nullptr);
    EXPECT_EQ(defaults.get_board_panel(), nullptr);
    EXPECT_EQ(defaults.get_ad_panel(), nullptr);
    EXPECT_EQ(defaults.image_cursor_live(), 0);
    EXPECT_EQ(defaults.desktop_backdrop(), nullptr);
    EXPECT_EQ(defaults.open_print_window(nullptr), nullptr);
    dib* alpha = reinterpret_cast<dib*>(&size);
    EXPECT_EQ(defaults.pick_image(nullptr, &alpha), nullptr);
    EXPECT_EQ(alpha, nullptr) << "no alpha picture either";

    RECT rect{1, 2, 3, 4};
    defaults.expand_handle_rect(&rect, 3);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.right, 3);
}

// The shell installs its table as the program starts; taking it away brings the defaults back.
TEST_F(toolkit_host, the_shell_installs_the_program_services) {
    program_services& installed = program_get_services();
    EXPECT_NE(installed.get_board_panel(), nullptr) << "the running program answers with its board";
    EXPECT_EQ(get_board_panel(), installed.get_board_panel());
    program_set_services(nullptr);
    EXPECT_EQ(get_board_panel(), nullptr);
    EXPECT_EQ(show_message_box("text", nullptr, MESSAGE_BOX_OK), MESSAGE_BOX_CANCEL);
    program_set_services(&installed);
    EXPECT_EQ(&program_get_services(), &installed);
}

} // namespace
