#include "shell/window/app_modal.h"

#include "platform/window/win_window.h"
#include "shell/startup/app_environment.h"
#include "shell/services/app_services.h"
#include "shell/core/core_objects.h"
#include "shell/core/app_core.h"

void enter_modal(HWND window) {
    ++g_env.modal_open;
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
    release_cursor_clip();
    if (window) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        SetFocus(window);
    }
}
