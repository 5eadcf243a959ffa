/*
 * Fixtures in three layers, each calling the one below: the first redirects the environment
 * variables and starts the headless platform, the second registers the window class and brings up
 * environment, core and root window, the third picks the locale. Each TearDown undoes its own
 * layer before calling the one below.
 */
#include "tests/support/running_program.h"

#include "platform/backends/backend.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"

#include <cstdlib>

#include <sys/stat.h>

void shell_test::SetUp() {
    const char* names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "MOX_DEVELOPER_LOG"};
    const std::string values[] = {folder_.file("data"), folder_.file("config"), folder_.file("run"), folder_.path(), ""};
    for (int i = 0; i < 5; ++i) {
        const char* old = std::getenv(names[i]);
        // Whether the variable existed is kept apart from its value, so that TearDown restores a
        // variable set to empty as empty and an unset one as unset.
        saved_[i] = {names[i], old ? old : "", old != nullptr};
        if (values[i].empty())
            ::unsetenv(names[i]);
        else
            ::setenv(names[i], values[i].c_str(), 1);
    }
    ::mkdir(folder_.file("run").c_str(), 0700);
    env_set_stock_tree(nullptr);
    platform_start_headless(1024, 768);
}

void shell_test::TearDown() {
    platform_stop();
    env_set_stock_tree(nullptr);
    for (const saved_variable& s : saved_) {
        if (s.present)
            ::setenv(s.name, s.value.c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}

void running_shell_test::SetUp() {
    shell_test::SetUp();
    platform_headless_set_screen(1280, 800);
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = main_wnd_proc;
    wc.lpszClassName = ROOT_WINDOW_CLASS;
    UnregisterClassA(ROOT_WINDOW_CLASS, nullptr);
    ASSERT_TRUE(RegisterClassA(&wc));
    ASSERT_EQ(env_init(nullptr, ""), 1);
    ASSERT_EQ(app_startup(), 1);
    ASSERT_EQ(create_root_window(), 1);
    pump();
    window = g_env.main_hwnd;
    ASSERT_NE(window, nullptr);
}

void running_shell_test::TearDown() {
    // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so there may be no root window
    // yet.
    if (g_env.main_hwnd) DestroyWindow(g_env.main_hwnd);
    pump();
    app_shutdown();
    env_free();
    UnregisterClassA(ROOT_WINDOW_CLASS, nullptr);
    shell_test::TearDown();
}

void running_shell_test::pump() {
    MSG m{};
    // Runs until the queue is empty, including messages that handlers post meanwhile; a handler
    // that posts a new one each time would keep it from returning.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void running_shell_language_test::SetUp() {
    const char* old = std::getenv("LC_ALL");
    had_locale_ = old != nullptr;
    saved_locale_ = old ? old : "";
    ::setenv("LC_ALL", std::string(GetParam()) == "chs" ? "zh_CN.UTF-8" : "en_GB.UTF-8", 1);
    // LC_ALL must be set before this call, which starts the program.
    running_shell_test::SetUp();
}

void running_shell_language_test::TearDown() {
    running_shell_test::TearDown();
    if (had_locale_)
        ::setenv("LC_ALL", saved_locale_.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}
