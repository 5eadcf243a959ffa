/*
 * Logs the messages that test windows receive on a headless screen. SetUp starts the screen and
 * registers two window classes that share one procedure; tests then create windows and pump
 * messages. The procedure appends to a single static recording, which both SetUp and TearDown
 * replace with an empty one.
 */
#include "tests/platform/window_test_support.h"

#include "platform/gdi/win_gdi.h"

recording& current_recording() {
    static recording r;
    return r;
}

LRESULT recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    recording& r = current_recording();
    logged_message m{window, message, wparam, lparam, RECT{0, 0, 0, 0}};
    if (message == WM_PAINT) {
        // BeginPaint runs before the logging because it supplies the rectangle, and the reaction
        // runs before EndPaint. For WM_PAINT the reaction's return value and result are ignored.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        m.paint = ps.rcPaint;
        r.log.push_back(m);
        LRESULT out = 0;
        if (r.react) r.react(window, message, wparam, lparam, &out);
        EndPaint(window, &ps);
        return 0;
    }
    r.log.push_back(m);
    LRESULT out = 0;
    if (r.react && r.react(window, message, wparam, lparam, &out)) return out;
    return DefWindowProcA(window, message, wparam, lparam);
}

void headless_fixture::SetUp() {
    platform_start_headless(800, 600);
    current_recording() = recording{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = recording_procedure;
    wc.lpszClassName = "rec";
    RegisterClassA(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "rec_dbl";
    RegisterClassA(&wc);
}

void headless_fixture::TearDown() {
    current_recording().react = nullptr; // it may capture the finished test's locals
    platform_stop();
    UnregisterClassA("rec", nullptr);
    UnregisterClassA("rec_dbl", nullptr);
    current_recording() = recording{};
}

HWND headless_fixture::make_window(const char* cls, int x, int y, int w, int h, DWORD style, HWND parent) {
    return CreateWindowExA(0, cls, "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

void headless_fixture::pump() {
    MSG msg;
    // The guard stops after 100000 messages, so a window that keeps posting to itself cannot hang
    // a test.
    for (int guard = 0; guard < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
