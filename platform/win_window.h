#pragma once
#include "platform/win_types.h"

// Windows of the platform layer.

BOOL IsWindow(HWND window);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// Moves and sizes a window (screen coordinates for top-level windows); insert_after is accepted
// for the calls the program makes and ignored.
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
