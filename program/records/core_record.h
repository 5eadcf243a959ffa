#pragma once
#include "platform/win_types.h"
#include "program/constants.h"

// The record of the running program's core objects. The shell fills it at start-up and empties
// it at shutdown (shell/core/core_startup.h); everything else reads it. Every entry point of the
// program returns at once while g_core.running is 0.

class app_event;
class app_win_manager;
class app_dlg_manager;
class app_touch_event;
class app_gesture_event;
class mox_desktop;
class mox_cursor;
class mox_file;
class mox_hotspot;
class mox_popup;

struct app_core {
    int32_t running;
    app_event* quit_event; // manual reset; set at shutdown, polled by worker threads
    int32_t main_mode;
    int32_t tool_mode; // TOOL_MODE_*
    int32_t full_repaint;
    mox_desktop* desktop;
    mox_cursor* cursor;
    mox_file* document; // null before start-up and after shut-down
    app_win_manager* win_manager;
    app_dlg_manager* dlg_manager;
    mox_hotspot* hotspot;
    mox_popup* popup;
    app_touch_event* touch;
    app_gesture_event* gesture;
};

extern app_core g_core;
