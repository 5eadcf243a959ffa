#pragma once
#include "platform/win_types.h"
#include "platform/window/win_message.h"

// Constants of the shell: panel ids, tool modes, the root window's timers and private
// messages, and the fixed names by which copies of the program find each other.

// Panel windows, by the id of their body.
constexpr int PANEL_TOOL = 1;
constexpr int PANEL_LAYER = 2;
constexpr int PANEL_MACRO = 3;
constexpr int PANEL_BOARD = 4;
constexpr int PANEL_FUN = 5;
constexpr int PANEL_ENUM = 6;
constexpr int PANEL_AD = 7;

// Who receives canvas input.
constexpr int TOOL_MODE_NORMAL = 0;
constexpr int TOOL_MODE_LIBRARY_OP = 1;
constexpr int TOOL_MODE_VIEW = 2;
constexpr int TOOL_MODE_PASTE = 3;
constexpr int TOOL_MODE_PICK_COLOUR = 4;
constexpr int TOOL_MODE_MACRO_PLAY = 5;

// The root window's timers.
constexpr UINT_PTR TIMER_UI = 1;              // 50 ms
constexpr UINT_PTR TIMER_PANEL_ANIMATION = 2; // 50 ms
constexpr UINT_PTR TIMER_SELECTION = 3;       // 1000 ms
constexpr UINT_PTR TIMER_MACRO = 4;           // 10 ms
constexpr UINT TIMER_UI_MS = 50;
constexpr UINT TIMER_PANEL_ANIMATION_MS = 50;
constexpr UINT TIMER_SELECTION_MS = 1000;
constexpr UINT TIMER_MACRO_MS = 10;

// The root window's private messages.
constexpr UINT MSG_START_MAIN_MODE = WM_USER + 101;
constexpr UINT MSG_RELAYOUT = WM_USER + 102;
// The tablet driver's information-change message.
constexpr UINT MSG_TABLET_INFO_CHANGE = 0x7FF6;

// One running copy: the instance lock and the root window's class.
constexpr const char* INSTANCE_MUTEX_NAME = "{ZEZUR2011_MUTEX_SHAREMAIN}";
constexpr const char* ROOT_WINDOW_CLASS = "ZEZUR2011_SHARE_MAIN";

// Text buffers the shell keeps paths and texts in.
constexpr size_t SHELL_PATH_SIZE = 512;
constexpr size_t HAND_OVER_SIZE = 1024;
