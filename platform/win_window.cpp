#include "platform/win_window.h"

// The window table arrives with the platform layer's window manager; until then no handle is a
// window, which is what a setup program without windows sees.

BOOL IsWindow(HWND window) {
    (void)window;
    return FALSE;
}

BOOL SetWindowPos(HWND window, HWND, int, int, int, int, UINT) { return IsWindow(window); }
