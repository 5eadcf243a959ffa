/*
 * Wraps the desktop and the panels in plain functions of one type and installs them as a table.
 * Each wrapper looks its object up anew for every entry, so an object that does not exist at that
 * moment simply answers 0, and no pointer to a panel is kept between entries.
 */
#include "shell/core/notify_receivers.h"

#include "framework/windows/app_win.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/parameter_store.h"

namespace {

int desktop_receives(HWND window, DWORD key, DWORD value) {
    mox_desktop* desktop = g_core.desktop;
    if (!desktop || !desktop->live || !desktop->window || !(key & NOTIFY_BACKGROUND)) return 0;
    // Only the built-in backgrounds are skipped when unchanged; the user's own picture is loaded
    // again, as its content can differ under the same index.
    if (value < BACKGROUND_USER && static_cast<int32_t>(value) == g_params.background_index) return 0;
    g_params.background_index = value > BACKGROUND_USER ? BACKGROUND_USER : static_cast<int32_t>(value);
    desktop->load_background();
    InvalidateRect(window, nullptr, FALSE);
    return 1;
}

int board_receives(HWND window, DWORD key, DWORD value) {
    mox_board* board = get_board_panel();
    // The list is required but the colour part is optional: without a list the colour part is not
    // told either.
    if (!board || !board->active || !board->list) return 0;
    int changed = board->color ? board->color->on_notify(window, key) : 0;
    changed |= board->list->dispatch_notify(window, key, value);
    return changed;
}

int tool_strip_receives(HWND window, DWORD key, DWORD value) {
    mox_tool* tool = get_tool_panel();
    return tool ? tool->on_notify(window, key, value) : 0;
}

int layer_panel_receives(HWND window, DWORD key, DWORD value) {
    mox_layer* layer = get_layer_panel();
    return layer ? layer->on_notify(window, key, value) : 0;
}

int popup_receives(HWND, DWORD key, DWORD) { return g_core.popup ? g_core.popup->on_notify(key) : 0; }

} // namespace

void install_notify_receivers() {
    // Static storage keeps the table valid after this call returns, whether or not the queue
    // copies it.
    static constexpr notify_receiver receivers[] = {desktop_receives, board_receives, tool_strip_receives,
                                                    layer_panel_receives, popup_receives};
    notify_set_receivers(receivers, static_cast<int>(sizeof receivers / sizeof receivers[0]));
}
