#pragma once
#include "platform/win_types.h"

// The keys of the notification queue: single-bit flags that say what changed, so that every
// panel showing it redraws. Posters and receivers share these values.

constexpr DWORD NOTIFY_RELAYOUT = 0x1;
constexpr DWORD NOTIFY_TOOL_MODE = 0x2;
constexpr DWORD NOTIFY_RESET_PANEL = 0x4;
constexpr DWORD NOTIFY_FORE_COLOUR = 0x10;
constexpr DWORD NOTIFY_BACK_COLOUR = 0x20;
constexpr DWORD NOTIFY_OPACITY = 0x40;
constexpr DWORD NOTIFY_SELECTION = 0x80;
constexpr DWORD NOTIFY_DOCUMENT = 0x100;
constexpr DWORD NOTIFY_LAYERS = 0x200;
constexpr DWORD NOTIFY_LAYER_PIXELS = 0x400;
constexpr DWORD NOTIFY_ANIMATIONS = 0x800;
constexpr DWORD NOTIFY_DOC_INFO = 0x1000;
constexpr DWORD NOTIFY_VIEW = 0x2000;
constexpr DWORD NOTIFY_UNDO = 0x4000;
constexpr DWORD NOTIFY_HISTORY = 0x8000;
constexpr DWORD NOTIFY_PAGE_REDRAW = 0x10000;
constexpr DWORD NOTIFY_PAGES_REDRAW = 0x20000;
constexpr DWORD NOTIFY_LIBRARY = 0x40000;
constexpr DWORD NOTIFY_PASTE_END = 0x80000;
constexpr DWORD NOTIFY_TEXTURES = 0x100000;
constexpr DWORD NOTIFY_BACKGROUND = 0x200000;
constexpr DWORD NOTIFY_CANVAS_TOOL_OFF = 0x400000;
constexpr DWORD NOTIFY_FULL_REFRESH = 0x1000000;
