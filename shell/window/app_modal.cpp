#include "shell/window/app_modal.h"

#include "platform/window/win_window.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"
#include "shell/window/root_window.h"

#include <cstdio>

namespace {

// The developer's record of the depth, so that a test can wait for a box to open or close.
void log_depth() {
    char depth[16];
    std::snprintf(depth, sizeof depth, "%d", static_cast<int>(g_env.modal_open));
    developer_log_detail("modal", depth);
}

HWND routing_window(HWND window) { return window ? window : g_env.main_hwnd; }

} // namespace

void enter_modal(HWND window) {
    // The box takes the button's release: a stroke or a drag ends here, as it stands.
    end_held_press(routing_window(window));
    ++g_env.modal_open;
    log_depth();
    release_cursor_clip();
    show_system_cursor();
    if (g_core.hotspot) g_core.hotspot->hide();
    if (window) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}

void leave_modal(HWND window) {
    if (g_env.modal_open > 0) --g_env.modal_open;
    log_depth();
    release_cursor_clip();
    if (window) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        // A box still modal over the window keeps the keyboard.
        if (!g_env.modal_open) SetFocus(window);
    }
    // The keys let go in the box are let go for those that saw them pressed.
    if (!g_env.modal_open) release_keys_let_go(routing_window(window));
}
