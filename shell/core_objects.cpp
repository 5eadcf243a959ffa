#include "shell/core_objects.h"
#include "shell/app_core.h"
#include "shell/app_parameters.h"

#include <cstring>

mox_cursor::mox_cursor() = default;
mox_cursor::~mox_cursor() = default;
int mox_cursor::create() {
    live = 1;
    current = -1;
    return 1;
}

mox_hotspot::mox_hotspot() = default;
mox_hotspot::~mox_hotspot() = default;
int mox_hotspot::init() {
    live = 1;
    shown = 0;
    return 1;
}
int mox_hotspot::hide() {
    int was = shown;
    shown = 0;
    return was ? 1 : 0;
}
int mox_hotspot::on_mouse_move(int, int, int, HWND) { return 0; }
void mox_hotspot::paint(HDC, HDC, int, int, const RECT*) {}

mox_popup::mox_popup() = default;
mox_popup::~mox_popup() = default;
int mox_popup::create() {
    live = 1;
    return 1;
}
int mox_popup::on_notify(DWORD) { return 0; }
void mox_popup::set_window(HWND w) { window = w; }

mox_tool::mox_tool() = default;
mox_tool::~mox_tool() = default;
int mox_tool::is_enabled() {
    int mode = g_core.tool_mode;
    return g_core.running && mode != TOOL_MODE_LIBRARY_OP && mode != TOOL_MODE_MACRO_PLAY ? 1 : 0;
}
int mox_tool::on_notify(HWND, DWORD, DWORD) { return 0; }

int start_ad_thread() { return 1; }
int ad_thread_running() { return 0; }
int ad_thread_wait(DWORD) { return 1; }
void ad_cleanup() {}

int printer_probe() { return 0; }
