// Helper of the GTK test, run under Xvfb: shows a window, puts the pointer into it and reads the
// X server's cursor image (XFixes) while the program shows the cursor, hides it (ShowCursor
// false: a blank cursor), and shows it again. Prints one line per step: "shown N", "hidden N",
// "shown N", N being the number of cursor pixels that are not fully transparent. Exits 3 when
// the backend does not start, 5 when XFixes is missing.
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

constexpr int left = 100, top = 120, width = 320, height = 240;
Display* g_display = nullptr;
int g_step = 0;

// Pixels of the current cursor that are not fully transparent.
int visible_cursor_pixels() {
    XFixesCursorImage* image = XFixesGetCursorImage(g_display);
    if (!image) return -1;
    int visible = 0;
    for (int i = 0; i < image->width * image->height; ++i) visible += (image->pixels[i] >> 24) & 0xFF ? 1 : 0;
    XFree(image);
    return visible;
}

LRESULT procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        // Each step waits one tick for the server to take the cursor the step before set.
        if (wparam == 1) {
            switch (g_step++) {
            case 0: SetCursorPos(left + 100, top + 100); break;
            case 1:
                std::printf("shown %d\n", visible_cursor_pixels());
                ShowCursor(FALSE);
                break;
            case 2:
                std::printf("hidden %d\n", visible_cursor_pixels());
                ShowCursor(TRUE);
                break;
            default:
                std::printf("shown %d\n", visible_cursor_pixels());
                PostQuitMessage(0);
                break;
            }
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(w, message, wparam, lparam);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!platform_start(&argc, &argv)) return 3;
    g_display = XOpenDisplay(nullptr);
    int event_base = 0, error_base = 0;
    if (!g_display || !XFixesQueryExtension(g_display, &event_base, &error_base)) return 5;
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = "cursor_probe";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "cursor_probe", "cursor", WS_POPUP | WS_VISIBLE, left, top, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    UpdateWindow(w);
    SetTimer(w, 1, 400, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::fflush(stdout);
    XCloseDisplay(g_display);
    platform_stop();
    return static_cast<int>(msg.wParam);
}
