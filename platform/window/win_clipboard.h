#pragma once
#include "platform/win_types.h"

// Reading the clipboard. The program reads pictures only; the edit field also reads and
// writes text through the backend.

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// CF_BITMAP: a 32-bit bitmap of the clipboard's picture, owned by the clipboard until it is
// closed (use it, copy it, do not delete it). Pictures beyond 32767 pixels a side or 1 GiB of
// pixels are refused. Other formats give null.
HANDLE GetClipboardData(UINT format);
