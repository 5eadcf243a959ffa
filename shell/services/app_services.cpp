/*
 * Small services through which panels and tools change or query the shell's shared state in g_core
 * and g_env. Changing the tool mode also undoes what the previous mode left behind, the cursor
 * clip and the panel press, and ui_is_idle reads those same flags. The tool strip's parts are
 * looked up anew on each call, because they exist only while the strip is created. Leaving the
 * program is decided by a question followed by the offer to save.
 */
#include "adapters/device/mm_device.h"
#include "platform/system/win_system.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/chrome/mox_info.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/shell_services.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"
#include "shell/strip/tool_recent.h"

#include <cstdio>

int shell_services::set_tool_mode(int mode) {
    if (!g_core.running || g_core.tool_mode == mode) return mode;
    // Stored first, so that code reached by the calls below already finds the new mode.
    g_core.tool_mode = mode;
    char logged[16];
    std::snprintf(logged, sizeof logged, "%d", mode);
    developer_log_detail("tool-mode", logged);
    release_cursor_clip();
    g_env.panel_pressed = 0;
    if (g_env.main_hwnd) InvalidateRect(g_env.main_hwnd, nullptr, FALSE);
    notify_post(NOTIFY_TOOL_MODE, static_cast<DWORD>(mode));
    return 0;
}

void shell_services::release_cursor_clip() {
    g_env.cursor_clipped = 0;
    if (g_core.hotspot) g_core.hotspot->hide();
    if (g_env.main_hwnd) {
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        ClipCursor(&screen);
    }
}

// The flag is set even without a main window, so ui_is_idle reports busy until release_cursor_clip
// runs.
void shell_services::clip_cursor_to_client() {
    g_env.cursor_clipped = 1;
    if (!g_env.main_hwnd) return;
    RECT r{};
    GetClientRect(g_env.main_hwnd, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ClientToScreen(g_env.main_hwnd, &corners[0]);
    ClientToScreen(g_env.main_hwnd, &corners[1]);
    // ClipCursor takes screen coordinates: an 800 x 600 client area at (100, 50) gives {100, 50,
    // 900, 650}.
    RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ClipCursor(&screen);
}

void shell_services::show_system_cursor() {
    // ShowCursor counts its calls, so the flag keeps repeated requests from raising the count
    // again.
    if (g_env.system_cursor_shown) return;
    ShowCursor(TRUE);
    g_env.system_cursor_shown = 1;
}

int shell_services::image_cursor_live() { return g_core.cursor && g_core.cursor->live ? 1 : 0; }

HBITMAP shell_services::desktop_backdrop() {
    const mox_desktop* desktop = g_core.desktop;
    return desktop && desktop->live ? desktop->screen_bitmap : nullptr;
}

void shell_services::show_board_cursor(int row) {
    mox_cursor* cursor = g_core.cursor;
    if (!cursor || !cursor->live) return;
    cursor->hide(g_env.main_hwnd);
    cursor->select_board_cursor(g_env.main_hwnd, row);
}

mox_info* shell_services::get_info_line() {
    mox_tool* tool = get_tool_panel();
    return tool && tool->created ? tool->info : nullptr;
}

// Each push needs a matching pop: scanner_start pushes its message and scan_finished removes it
// with a null key.
void shell_services::set_status_text(const char* key) {
    mox_info* info = get_info_line();
    if (!g_core.running || !info) return;
    if (key && key[0])
        info->push(key);
    else
        info->pop();
    RECT r;
    info->rect(&r);
    if (g_env.main_hwnd && r.right > r.left) InvalidateRect(g_env.main_hwnd, &r, FALSE);
}

mox_tool_recent* shell_services::get_recent_strip() {
    mox_tool* tool = get_tool_panel();
    return tool && tool->created ? tool->recent : nullptr;
}

void shell_services::add_recent_tool(const char* caption_key, int kind, int group, int item) {
    mox_tool_recent* strip = get_recent_strip();
    if (!g_core.running || !strip) return;
    strip->add(kind, group, item, caption_key);
    RECT r;
    strip->get_rect(&r);
    if (g_env.main_hwnd) InvalidateRect(g_env.main_hwnd, &r, FALSE);
}

int shell_services::ui_is_idle() {
    return g_core.running && !g_env.cursor_clipped && !g_env.panel_pressed && !g_env.menu_open ? 1 : 0;
}

// Any answer but Yes returns before the offer to save, so declining to quit never raises the save
// question.
int shell_services::confirm_exit(HWND owner) {
    char text[512];
    config_text(sizeof text, text, "msg", "exit");
    // Without the question's text there is nothing to ask, and the program must still close.
    if (text[0] && show_message_box(text, owner, MESSAGE_BOX_YES_NO) != 1) return 0;
    // Changes that were not let go but not written either keep the program open.
    return shell_services::offer_to_save(owner);
}
