#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"
#include "tests/support/running_program.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_received;

LRESULT recording_root(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        g_received.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
        return 1;
    }
    if (message == WM_CLOSE) {
        g_received.push_back("close " + std::to_string(wparam));
        return 0;
    }
    return DefWindowProcA(w, message, wparam, lparam);
}

// A path in double quotes, as the program's main hands a path argument over.
std::string in_quotes(const std::string& path) { return std::string(1, '"').append(path).append(1, '"'); }

class entry : public shell_test {
protected:
    void TearDown() override {
        app_shutdown();
        env_free();
        // The stand-in root window class must not outlive the test: a later program start in
        // this process registers the real one.
        UnregisterClassA(ROOT_WINDOW_CLASS, nullptr);
        shell_test::TearDown();
    }
    HWND running_copy() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_root;
        wc.lpszClassName = ROOT_WINDOW_CLASS;
        RegisterClassA(&wc);
        return CreateWindowExA(0, ROOT_WINDOW_CLASS, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
};

// Switches are whole words; a quoted path holding one is a path. With no copy running an
// existing path is remembered for this copy; anything else starts it without one.
TEST_F(entry, command_line_without_a_running_copy) {
    std::string odd = folder_.file("x -close b.mox");
    write_file(odd, "x");
    write_file(folder_.file("-install"), "x");
    // A name holding a quote is taken whole, never cut into the name of another file.
    std::string quoted_name = folder_.file("a\"b.mox");
    write_file(quoted_name, "x");
    write_file(folder_.file("a"), "x");
    std::string long_path = in_quotes(folder_.path() + "/" + std::string(600, 'a'));
    struct row {
        std::string line;
        int go_on;
        int exit_code;
        std::string remembered;
    };
    const row rows[] = {
        {"", 1, 0, ""},
        {"-check", 0, 0, ""},
        {"-close", 0, 0, ""},
        {"-close -check", 0, 0, ""},
        {in_quotes(odd), 1, 0, odd},
        {in_quotes(folder_.file("-install")), 1, 0, folder_.file("-install")},
        {in_quotes(folder_.file("missing.mox")), 1, 0, ""},
        {std::string(1, '"').append(odd), 1, 0, ""},
        {long_path, 1, 0, ""},
        {"\"\"", 1, 0, ""},
        {"-checkx", 1, 0, ""},
        {in_quotes(quoted_name), 1, 0, quoted_name},
        {in_quotes(quoted_name) + " " + in_quotes(odd), 1, 0, quoted_name},
        {in_quotes(folder_.file("a")) + "b.mox", 1, 0, ""},
    };
    for (const row& r : rows) {
        int code = -1;
        char remembered[512] = "junk";
        EXPECT_EQ(parse_command_line(r.line.c_str(), &code, nullptr, remembered), r.go_on) << r.line;
        EXPECT_EQ(code, r.exit_code) << r.line;
        EXPECT_EQ(std::string(remembered), r.remembered) << r.line;
    }
    EXPECT_FALSE(file_exists(folder_.file("data/mime/packages/mox.xml"))) << "nothing was installed";
}

// With a copy running: "-check" reports it, "-close" closes it without the question, and a
// quoted path goes to it as ".mox=<path>" with its terminator; no path, nothing is sent.
TEST_F(entry, command_line_with_a_running_copy) {
    ASSERT_TRUE(running_copy());
    std::string doc = folder_.file("x -close b.mox");
    write_file(doc, "x");
    g_received.clear();
    int code = -1;
    char remembered[512];
    EXPECT_EQ(parse_command_line("-check", &code, nullptr, remembered), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(parse_command_line(in_quotes(doc).c_str(), &code, nullptr, remembered), 0);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(remembered, "");
    EXPECT_EQ(parse_command_line("\"/no/such/file.mox\"", &code, nullptr, remembered), 1);
    EXPECT_EQ(parse_command_line("-close", &code, nullptr, remembered), 0);
    std::vector<std::string> expected = {".mox=" + doc + std::string(1, '\0'), "close 1"};
    EXPECT_EQ(g_received, expected);
}

// The receiving copy reads no more than was sent, needs ".mox=" and an existing path, and
// opens what arrives only while it runs in the normal or view tool mode.
TEST_F(entry, the_hand_over_receiver) {
    ASSERT_EQ(env_init(nullptr, ""), 1);
    ASSERT_EQ(app_startup(), 1);
    std::string doc = folder_.file("doc.mox");
    write_file(doc, "x");
    int before = outside_path_count();
    struct row {
        std::string bytes; // exactly what was sent, no terminator added
        bool opened;
    };
    const row rows[] = {
        {".mox=" + doc, true},
        {".mox=" + doc + std::string(1, '\0') + "junk", true},
        {"x.mox" + doc, false},
        {".mox=" + doc.substr(0, doc.size() - 1), false},
        {".mox", false},
        {"", false},
        {std::string(2000, 'a') + ".mox=" + doc, false},
    };
    for (const row& r : rows) {
        std::vector<char> sent(r.bytes.begin(), r.bytes.end()); // a heap block of exactly that size
        int count = outside_path_count();
        on_copy_data(nullptr, sent.empty() ? nullptr : sent.data(), static_cast<DWORD>(sent.size()));
        EXPECT_EQ(outside_path_count() - count, r.opened ? 1 : 0) << r.bytes.substr(0, 40);
        if (r.opened) {
            EXPECT_EQ(std::string(outside_path(outside_path_count() - 1)), doc);
        }
    }
    g_core.tool_mode = TOOL_MODE_PASTE;
    std::string text = ".mox=" + doc;
    on_copy_data(nullptr, text.c_str(), static_cast<DWORD>(text.size() + 1));
    g_core.tool_mode = TOOL_MODE_VIEW;
    on_copy_data(nullptr, text.c_str(), static_cast<DWORD>(text.size() + 1));
    EXPECT_EQ(outside_path_count() - before, 3);
}

// Files dropped on the root window: only the first of a drop is opened, a missing one is
// ignored, and nothing is opened while a modal dialog is open.
TEST_F(entry, dropped_files_open_only_the_first) {
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = main_wnd_proc;
    wc.lpszClassName = ROOT_WINDOW_CLASS;
    UnregisterClassA(ROOT_WINDOW_CLASS, nullptr); // the stand-in copy of the tests above
    ASSERT_TRUE(RegisterClassA(&wc));
    ASSERT_EQ(env_init(nullptr, ""), 1);
    ASSERT_EQ(app_startup(), 1);
    ASSERT_EQ(create_root_window(), 1);
    auto pump = [] {
        MSG m{};
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    };
    pump();
    ASSERT_NE(g_env.main_hwnd, nullptr);
    std::vector<std::string> files = {folder_.file("a.mox"), folder_.file("b.mox"), folder_.file("c.mox")};
    for (const std::string& f : files) write_file(f, "x");
    int before = outside_path_count();
    platform_input_drop(500, 400, files);
    pump();
    ASSERT_EQ(outside_path_count() - before, 1);
    EXPECT_EQ(std::string(outside_path(outside_path_count() - 1)), files[0]);
    platform_input_drop(500, 400, {folder_.file("missing.mox"), files[1]});
    pump();
    EXPECT_EQ(outside_path_count() - before, 1);
    g_env.modal_open = 1;
    platform_input_drop(500, 400, {files[2]});
    pump();
    EXPECT_EQ(outside_path_count() - before, 1);
    g_env.modal_open = 0;
    platform_input_drop(500, 400, {files[2]});
    pump();
    ASSERT_EQ(outside_path_count() - before, 2);
    EXPECT_EQ(std::string(outside_path(outside_path_count() - 1)), files[2]);
    DestroyWindow(g_env.main_hwnd);
    pump();
    UnregisterClassA(ROOT_WINDOW_CLASS, nullptr);
}

TEST_F(entry, root_window_rectangle) {
    platform_headless_set_screen(1920, 1080);
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    struct row {
        int full_screen, width, height;
        DWORD style;
        RECT rect;
    };
    const row rows[] = {
        {1, 1024, 768, WS_POPUP | WS_VISIBLE, {0, 0, 1920, 1080}},
        {0, 1024, 768, WS_POPUP | WS_VISIBLE | WS_BORDER, {448 - bx, 156 - by, 1024 + 2 * bx, 768 + 2 * by}},
        {0, 4000, 3000, WS_POPUP | WS_VISIBLE, {0, 0, 1920, 1080}},
    };
    for (const row& r : rows) {
        g_env.full_screen = r.full_screen;
        g_env.window_width = r.width;
        g_env.window_height = r.height;
        RECT out{};
        EXPECT_EQ(root_window_rect(&out), r.style) << r.width;
        EXPECT_EQ(std::memcmp(&out, &r.rect, sizeof out), 0)
            << r.width << " " << out.left << " " << out.top << " " << out.right << " " << out.bottom;
    }
}

} // namespace
