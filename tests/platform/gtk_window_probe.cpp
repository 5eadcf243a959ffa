// Helper of the GTK test, run under Xvfb: shows a window with a known picture at (100, 120) of
// the screen, reads the screen back with ImageMagick's import, clicks into the window with
// xdotool and reports the click the window received ("down X Y"). Exits 3 when the backend
// does not start, 4 when no click arrived in time.
#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int left = 100, top = 120, width = 320, height = 240;
std::string g_shot;
int g_nested_ticks = 0;
int g_nested_posted = 0;

// A GLib loop that is not ours (as the file chooser runs one): the layer's queue must keep
// being served while it runs.
void run_foreign_loop(HWND w) {
    PostMessageA(w, WM_USER + 5, 0, 0);
    SetTimer(w, 3, 50, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(
        600,
        [](gpointer p) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(p));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    KillTimer(w, 3);
    std::printf("nested timers %d posted %d\n", g_nested_ticks, g_nested_posted);
}

int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Four quadrants: red, green / blue, white, drawn through a DIB section and one BitBlt.
void paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool right = x >= width / 2, bottom = y >= height / 2;
            uint32_t c = !bottom ? (right ? 0x00FF00u : 0xFF0000u) : (right ? 0xFFFFFFu : 0x0000FFu);
            pixels[y * width + x] = c;
        }
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
    EndPaint(w, &ps);
}

LRESULT procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint(w); return 0;
    case WM_TIMER:
        if (wparam == 3) {
            g_nested_ticks++;
        } else if (wparam == 1) {
            KillTimer(w, 1);
            run_foreign_loop(w);
            run({"import", "-window", "root", g_shot});
            run({"xdotool", "mousemove", "--sync", std::to_string(left + 37), std::to_string(top + 53), "click", "1"});
        } else {
            std::printf("timeout\n");
            PostQuitMessage(4);
        }
        return 0;
    case WM_USER + 5: g_nested_posted++; return 0;
    case WM_LBUTTONDOWN:
        std::printf("down %d %d\n", GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, message, wparam, lparam);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!platform_start(&argc, &argv)) return 3;
    g_shot = argc > 1 ? argv[1] : "/dev/null";
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = "probe";
    RegisterClassA(&wc);
    std::printf("screen %d %d\n", GetSystemMetrics(0), GetSystemMetrics(1));
    HWND w = CreateWindowExA(0, "probe", "probe", WS_POPUP | WS_VISIBLE, left, top, width, height, nullptr, nullptr,
                             nullptr, nullptr);
    UpdateWindow(w);
    SetTimer(w, 1, 1500, nullptr);
    SetTimer(w, 2, 20000, nullptr);
    MSG msg;
    int code = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    code = static_cast<int>(msg.wParam);
    std::fflush(stdout);
    platform_stop();
    return code;
}
