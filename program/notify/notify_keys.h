#pragma once
#include "document/doc_notify_keys.h"
#include "platform/win_types.h"

// The keys of the notification queue: single-bit flags that say what changed, so that every
// panel showing it redraws. Posters and receivers share these values. The document's own
// (selection, layers, pixels, animations, its line, view, undo and history) are declared with it.

constexpr DWORD NOTIFY_RELAYOUT = 0x1;
constexpr DWORD NOTIFY_TOOL_MODE = 0x2;
constexpr DWORD NOTIFY_RESET_PANEL = 0x4;
constexpr DWORD NOTIFY_FORE_COLOUR = 0x10;
constexpr DWORD NOTIFY_BACK_COLOUR = 0x20;
constexpr DWORD NOTIFY_OPACITY = 0x40;
constexpr DWORD NOTIFY_PAGE_REDRAW = 0x10000;
constexpr DWORD NOTIFY_PAGES_REDRAW = 0x20000;
constexpr DWORD NOTIFY_LIBRARY = 0x40000;
constexpr DWORD NOTIFY_PASTE_END = 0x80000;
constexpr DWORD NOTIFY_TEXTURES = 0x100000;
constexpr DWORD NOTIFY_BACKGROUND = 0x200000;
constexpr DWORD NOTIFY_CANVAS_TOOL_OFF = 0x400000;
constexpr DWORD NOTIFY_FULL_REFRESH = 0x1000000;
