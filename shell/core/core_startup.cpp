/*
 * Builds the core objects in dependency order, keeps them in g_core and takes them down again in
 * reverse. app_startup makes one object after another and hands any failure to startup_failed,
 * which deletes what exists and leaves g_core zeroed. app_shutdown first stops the ad thread, then
 * uses the same deletion routine. The panels go through create_panel, which joins a window, a body
 * and an optional content class; the typed getters later find that class by panel id through the
 * window manager.
 */
#include "shell/core/core_startup.h"

#include "dialogs/ads/mox_ad.h"
#include "dialogs/dialog_services.h"
#include "framework/system/app_system.h"
#include "framework/system/app_touch.h"
#include "framework/windows/app_dlg.h"
#include "framework/windows/app_win.h"
#include "image/regions/rgn_border.h"
#include "platform/system/win_inet.h"
#include "platform/system/win_sync.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/services/services_library.h"
#include "shell/services/services_panels.h"
#include "shell/services/shell_services.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/window/mox_winbody.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Names the step that is to fail; empty means that none does. It is kept outside g_core, so the
// memset in app_startup does not clear it.
std::string g_fail_at;

bool failing(const char* step) { return !g_fail_at.empty() && g_fail_at == step; }

// One panel window: a body with the row's id and flags, the content class when the row has
// one, appended on top of the z-order and opened at its open place.
int create_panel(int id, uint16_t flags, app_win_class* content) {
    // The function owns content from the call on, so an early failure has to delete it here.
    if (!g_core.win_manager) {
        delete content;
        return 0;
    }
    auto* window = new (std::nothrow) app_win;
    (void)flags; // each panel's body knows its own flags
    app_win_body* body = new_panel_body(id);
    if (!window || !body || !body->create()) {
        delete body;
        delete window;
        delete content;
        return 0;
    }
    window->set_body(body);
    if (content && !app_win_class::attach(window, content)) {
        // The class stays installed (inactive); shutdown deletes it with the others.
        if (!g_core.win_manager->add(window)) {
            delete content;
            delete window;
        }
        return 0;
    }
    if (!g_core.win_manager->add(window)) {
        delete content;
        delete window;
        return 0;
    }
    window->reopen();
    return 1;
}

// The cast is unchecked: T must be the class that the matching create function installed for this
// id. Null when the manager, the window or its class is missing.
template <class T> T* panel_class(int id) {
    if (!g_core.win_manager) return nullptr;
    app_win* window = g_core.win_manager->find(id);
    return window && window->cls ? static_cast<T*>(window->cls) : nullptr;
}

// Deletes only the content; the window stays with the manager. Clearing cls keeps the window from
// pointing at a deleted object and makes a second call harmless.
template <class T> void delete_panel_class(int id) {
    if (!g_core.win_manager) return;
    app_win* window = g_core.win_manager->find(id);
    if (window && window->cls) {
        delete static_cast<T*>(window->cls);
        window->cls = nullptr;
    }
}

} // namespace

void app_startup_fail_at(const char* step) { g_fail_at = step ? step : ""; }

mox_tool* shell_services::get_tool_panel() { return panel_class<mox_tool>(PANEL_TOOL); }
mox_layer* shell_services::get_layer_panel() { return panel_class<mox_layer>(PANEL_LAYER); }
mox_macro* shell_services::get_macro_panel() { return panel_class<mox_macro>(PANEL_MACRO); }
mox_board* shell_services::get_board_panel() { return panel_class<mox_board>(PANEL_BOARD); }
mox_ad* shell_services::get_ad_panel() { return panel_class<mox_ad>(PANEL_AD); }

// Lets the ad panel start the closing animation without knowing the popup class.
void shell_services::close_ad_popup(HWND window) {
    if (g_core.popup) g_core.popup->close_panel(window);
}

int create_tool_panel() { return create_panel(PANEL_TOOL, 0xB, new (std::nothrow) mox_tool); }
int create_layer_panel() { return create_panel(PANEL_LAYER, 0xB, new (std::nothrow) mox_layer); }
int create_macro_panel() { return create_panel(PANEL_MACRO, 0xB, new (std::nothrow) mox_macro); }
int create_board_panel() { return create_panel(PANEL_BOARD, 0x1, new (std::nothrow) mox_board); }
// This panel and the next have no content class, so their windows are created with a body only.
int create_fun_panel() { return create_panel(PANEL_FUN, 0x1, nullptr); }
int create_enum_panel() { return create_panel(PANEL_ENUM, 0x1, nullptr); }

// Safe to repeat: the popup's timer calls it on every ready signal, and an existing panel counts
// as success.
int create_ad_panel() {
    if (!g_params.ads_enabled) return 1;
    if (!g_core.win_manager || g_core.win_manager->find(PANEL_AD)) return 1;
    if (!create_panel(PANEL_AD, 0, new (std::nothrow) mox_ad)) return 0;
    // It takes no input and is not painted until the ad panel enables it.
    g_core.win_manager->set_enabled(PANEL_AD, 0);
    return 1;
}

int create_panels() {
    if (failing("panels")) return 0;
    // Stops at the first failure; panels already added are left for startup_failed to remove. The
    // order matters as well, because each new window goes on top: the tool panel ends up above the
    // other five.
    return create_fun_panel() && create_enum_panel() && create_board_panel() && create_layer_panel() &&
           create_macro_panel() && create_tool_panel();
}

void destroy_panel_classes() {
    delete_panel_class<mox_board>(PANEL_BOARD);
    delete_panel_class<mox_layer>(PANEL_LAYER);
    delete_panel_class<mox_macro>(PANEL_MACRO);
    delete_panel_class<mox_tool>(PANEL_TOOL);
    delete_panel_class<mox_ad>(PANEL_AD);
}

namespace {

// Deletes whatever start-up made so far, in reverse order.
void delete_core_objects() {
    // Deleting null does nothing, so this works after a start-up that stopped at any step,
    // provided that g_core was zeroed first.
    delete g_core.gesture;
    g_core.gesture = nullptr;
    delete g_core.touch;
    g_core.touch = nullptr;
    delete g_core.popup;
    g_core.popup = nullptr;
    delete g_core.hotspot;
    g_core.hotspot = nullptr;
    delete g_core.dlg_manager;
    g_core.dlg_manager = nullptr;
    // Has to run while the window manager still exists, because the classes are found through it.
    destroy_panel_classes();
    delete g_core.win_manager;
    g_core.win_manager = nullptr;
    delete_document_object(g_core.document);
    g_core.document = nullptr;
    delete g_core.cursor;
    g_core.cursor = nullptr;
    delete g_core.desktop;
    g_core.desktop = nullptr;
    // The download code was given this event's handle, so it is detached before the event is
    // deleted.
    platform_inet_set_cancel_event(nullptr);
    delete g_core.quit_event;
    g_core.quit_event = nullptr;
}

// Returns 0 so that app_startup can return its result directly. As running was never set, a later
// app_shutdown does nothing.
int startup_failed() {
    stop_splash();
    delete_core_objects();
    std::memset(&g_core, 0, sizeof g_core);
    return 0;
}

} // namespace

int app_startup() {
    // Null pointers from the start are what allow startup_failed to delete a half-built record.
    std::memset(&g_core, 0, sizeof g_core);
    opacity_table_init();
    g_core.quit_event = new app_event(true, false);
    // Setting the quit event cancels every download in progress.
    platform_inet_set_cancel_event(g_core.quit_event->handle);
    load_touch_api();
    start_splash();

    config_text(sizeof g_env.title, g_env.title, "app", "appname");
    if (g_env.main_hwnd) SetWindowTextA(g_env.main_hwnd, g_env.title);

    // Must come before the panels and the popup, since the popup's create() reads ads_enabled.
    load_parameters();
    free_dialog_skin_cache();
    notify_clear();

    g_core.main_mode = 1;
    g_core.tool_mode = TOOL_MODE_NORMAL;
    g_core.full_repaint = 0;

    g_core.desktop = new mox_desktop;
    g_core.desktop->clear();
    g_core.desktop->live = 1;
    config_text(sizeof g_core.desktop->caption, g_core.desktop->caption, "win", "return");

    g_core.cursor = new mox_cursor;
    if (failing("cursor") || !g_core.cursor->create()) return startup_failed();

    // An injected failure skips the creation altogether, so there is no document to delete.
    g_core.document = failing("document") ? nullptr : create_document_object();
    if (!g_core.document) return startup_failed();

    // create_panel fails without a manager, so this comes before the panels.
    g_core.win_manager = new app_win_manager;
    if (!create_panels()) return startup_failed();

    g_core.dlg_manager = new app_dlg_manager;

    g_core.hotspot = new mox_hotspot;
    if (failing("tooltip") || !g_core.hotspot->init()) return startup_failed();

    g_core.popup = new mox_popup;
    if (failing("popup") || !g_core.popup->create()) return startup_failed();

    g_core.touch = new app_touch_event;
    if (failing("touch") || !g_core.touch->enable()) return startup_failed();

    g_core.gesture = new app_gesture_event;

    // Drops whatever was posted while the objects were being built, so the queue starts empty.
    notify_clear();
    g_core.running = 1;
    stop_splash();
    // Started last, when no step can fail any more; startup_failed therefore never has to wait for
    // the thread.
    start_ad_thread();
    return 1;
}

void app_shutdown() {
    // Makes a second call, or one after a failed start-up, do nothing.
    if (!g_core.running) return;
    g_core.running = 0;
    // Cancels downloads in progress before the wait below, so the thread can end early instead of
    // using up the 5000 ms.
    if (g_core.quit_event && g_core.quit_event->handle) SetEvent(g_core.quit_event->handle);
    if (ad_thread_running()) ad_thread_wait(5000);

    // Comes after the wait, because it deletes the quit event that the thread may still be using.
    delete_core_objects();
    std::memset(&g_core, 0, sizeof g_core);
    notify_clear();

    ad_cleanup();
    free_dialog_skin_cache();
    // Saving this late still keeps the recent documents, because their list lives in g_params and
    // not in the deleted document.
    save_parameters();
    free_touch_api();
    opacity_table_free();
}
