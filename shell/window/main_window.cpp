// The root window: entering and leaving main mode, its timers, the hand-over and dropped files,
// the routing of input and timers (root_routing.cpp), the frame (frame_compose.cpp) and the
// notification drain after each input, timer and private message.
#include "adapters/device/mm_device.h"
#include "document/mox_file.h"
#include "framework/system/app_system.h"
#include "framework/system/app_touch.h"
#include "framework/windows/app_dlg.h"
#include "framework/windows/app_win.h"
#include "image/codecs/gif_read.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_library.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "shell/window/root_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the root window's life and turns its messages into routed calls. WM_CREATE enters main mode
// and sets this flag; the first paint clears it and posts MSG_START_MAIN_MODE, which resets the
// board and opens the path from the command line. Button, wheel and key messages go to a route
// function and then through after_input, which drains the notifications and updates the window.
// Handed-over and dropped paths pass the checks of open_outside_path and open_document_now before
// open_and_record loads them. WM_CLOSE must get through leave_main_mode before the window is
// destroyed.
bool g_first_paint_pending = false;
// Paths in the order they were tried; a path is added before its open, so failed ones are in the
// list too.
std::vector<std::string> g_outside_paths;

// Opens an outside path as the document and records both steps; a file that cannot be opened,
// or that left layers out, is told as File > Open tells it.
void open_and_record(const char* path, HWND window) {
    // The path is recorded before the attempt, while the document's summary is logged just for an
    // open that succeeded.
    g_outside_paths.push_back(path);
    developer_log("open", path);
    const int opened = open_document_object(g_core.document, path);
    if (opened) {
        char document_path[SHELL_PATH_SIZE];
        int width = 0, height = 0;
        if (document_summary(g_core.document, document_path, &width, &height))
            developer_log("document", document_path, width, height);
    }
    InvalidateRect(window, nullptr, FALSE);
    tell_open_result(window, opened);
}

void reset_board() {
    mox_board* board = get_board_panel();
    if (!board || !board->active) return;
    delete board->list;
    // compose_frame reaches the list through this pointer, so it is cleared right after the delete
    // and before open_tab(0) runs.
    board->list = nullptr;
    board->current_tab = -1;
    mox_paint::set_group_selection(0, 0);
    board->open_tab(0);
    board->update_tab_buttons();
}

} // namespace

// Re-binds every core object to the window (null detaches them).
void attach_to_window(HWND window, int relayout, int post) {
    if (!g_core.running) return;
    release_cursor_clip();
    // Makes the next paint() compose the whole client area, whatever update rectangle Windows
    // reports.
    g_core.full_repaint = 1;
    if (relayout && window) {
        RECT r{};
        DWORD style = root_window_rect(&r);
        if (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) != style)
            SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
        MoveWindow(window, r.left, r.top, r.right, r.bottom, TRUE);
    }
    tablet_attach(window);
    if (g_core.desktop) {
        g_core.desktop->window = window;
        // Detaching leaves the desktop at its size; it is measured again when a window is
        // attached.
        if (window) g_core.desktop->resize();
    }
    attach_document(window);
    if (g_core.hotspot) g_core.hotspot->hide();
    if (g_core.popup) g_core.popup->set_window(window);
    if (g_core.win_manager) g_core.win_manager->set_parent_window(window);
    // The test matters when detaching: InvalidateRect with a null window would invalidate every
    // window on the screen. UpdateWindow can paint at once, so the desktop, document and panels
    // are bound before it.
    if (window) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    if (g_core.dlg_manager) g_core.dlg_manager->set_parent(window);
    if (post) notify_post(NOTIFY_RELAYOUT, 0);
}

namespace {

void enter_main_mode(HWND window) {
    // With the null brush Windows erases nothing before WM_PAINT, so no plain background shows
    // between two composed frames.
    SetClassLongPtrA(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    g_env.main_hwnd = window;
    SetTimer(window, TIMER_PANEL_ANIMATION, TIMER_PANEL_ANIMATION_MS, nullptr);
    SetTimer(window, TIMER_SELECTION, TIMER_SELECTION_MS, nullptr);
    SetTimer(window, TIMER_MACRO, TIMER_MACRO_MS, nullptr);
    // Neither moves the window nor posts a relayout; the timers and main_hwnd are already set when
    // the objects are bound.
    attach_to_window(window, 0, 0);
    if (mox_board* board = get_board_panel()) {
        const board_selection_record& s = g_params.board_selection;
        board->select_tab(s.tab, s.item, s.sub_item);
    }
    g_first_paint_pending = true;
}

void start_main_mode(HWND window) {
    config_text(sizeof g_env.title, g_env.title, "app", "appname");
    SetWindowTextA(window, g_env.title);
    reset_board();
    notify_post(NOTIFY_FULL_REFRESH, 0);
    InvalidateRect(window, nullptr, FALSE);
    tell_settings_store_problems(window);
    if (g_env.command_path[0]) {
        char path[SHELL_PATH_SIZE];
        copy_bounded(path, sizeof path, g_env.command_path);
        // Cleared before the open, so a second start message would find no path and not load the
        // file again.
        g_env.command_path[0] = 0;
        open_and_record(path, window);
    } else if (take_command_path_too_long()) {
        tell_path_too_long(window);
    }
}

int leave_main_mode(HWND window, WPARAM skip) {
    // skip is the wparam of WM_CLOSE: zero asks the user first, and a refusal returns 0 with
    // nothing yet taken down. A nonzero value leaves out the question and is handed on to
    // keep_settings_at_quit as 1.
    if (!skip && !confirm_exit(window)) {
        developer_log("close", "refused");
        return 0;
    }
    // The settings are kept while the board still has its list and the objects their window; the
    // steps below take both away.
    keep_settings_at_quit(window, skip ? 1 : 0);
    reset_board();
    play_sound(nullptr);
    KillTimer(window, TIMER_PANEL_ANIMATION);
    KillTimer(window, TIMER_SELECTION);
    KillTimer(window, TIMER_MACRO);
    attach_to_window(nullptr, 0, 0);
    g_env.main_hwnd = nullptr;
    return 1;
}

void relayout(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // A minimised window has an empty client area, and laying out to it is skipped.
    if (r.right <= r.left || r.bottom <= r.top) return;
    attach_to_window(window, 1, 1);
    // Handles the NOTIFY_RELAYOUT that attach_to_window has just posted, so the paint below shows
    // the new layout.
    notify_dispatch(window);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void paint(HWND window) {
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run outside main mode too: they validate the update region, without
    // which Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    if (dc && g_core.main_mode) {
        RECT area = ps.rcPaint;
        if (g_core.full_repaint) {
            GetClientRect(window, &area);
            g_core.full_repaint = 0;
        }
        compose_frame(window, dc, area);
    }
    EndPaint(window, &ps);
    if (g_first_paint_pending) {
        g_first_paint_pending = false;
        // Posted and not called, so that start-up, which can show message boxes, runs after this
        // paint has ended.
        PostMessageA(window, MSG_START_MAIN_MODE, 0, 0);
    }
}

int mouse_x(LPARAM lparam) { return LOWORD(static_cast<uintptr_t>(lparam)); }
int mouse_y(LPARAM lparam) { return HIWORD(static_cast<uintptr_t>(lparam)); }

// The developer's record of each key the root window receives, by its virtual-key code.
void log_key(WPARAM key) {
    char code[16];
    std::snprintf(code, sizeof code, "%u", static_cast<unsigned>(key & 0xFF));
    developer_log("key", code);
}

void after_input(HWND window, int changed) {
    // notify_dispatch stands on the left of the || so that it runs even when changed is already
    // set; swapped, a changed input would leave its notifications waiting.
    if (notify_dispatch(window) || changed) UpdateWindow(window);
    // A change too large to keep its undo step went on without one: the user is told once per
    // document, after the pointer is let go (never in the middle of a stroke).
    if (g_core.document && ui_is_idle() && g_core.document->take_dropped_undo_notice()) {
        char text[512];
        config_text(sizeof text, text, "msg", "noundo");
        show_message_box(text, window, MESSAGE_BOX_OK);
    }
}

} // namespace

int outside_path_count() { return static_cast<int>(g_outside_paths.size()); }
const char* outside_path(int index) {
    // An index out of range gives null. The pointer belongs to the stored string and may become
    // invalid when another path is added.
    return index >= 0 && index < outside_path_count() ? g_outside_paths[static_cast<size_t>(index)].c_str() : nullptr;
}

void open_document_now(HWND window, const char* path) {
    if (!g_core.running) return;
    // In the paste and colour-pick modes the request is dropped, as it is below while a dialog or
    // a scan is open.
    if (g_core.tool_mode != TOOL_MODE_NORMAL && g_core.tool_mode != TOOL_MODE_VIEW) return;
    if (g_env.modal_open || g_env.scanning) return;
    // Changes that were neither saved nor let go are not replaced.
    if (!offer_to_save(window)) {
        developer_log("kept", path);
        return;
    }
    open_and_record(path, window);
}

void open_outside_path(const char* path, HWND window) {
    if (!path || !path[0]) return;
    // A path the program's buffers cannot hold is not cut into another path: it is told (the
    // copy that handed it over found it; a hand-over may have cut it to its own size).
    if (std::strlen(path) >= SHELL_PATH_SIZE) {
        if (g_core.running && !g_env.modal_open) tell_path_too_long(window);
        return;
    }
    // A path that names no existing file is passed over without a message.
    if (!file_exists(path)) return;
    open_document_now(window, path);
    // Runs whether or not the document was replaced, since asking about unsaved changes can also
    // leave notifications behind.
    if (notify_dispatch(window)) UpdateWindow(window);
}

void on_copy_data(HWND window, const void* data, DWORD size) {
    if (!data || size == 0) return;
    // Only what was sent is read: at most 1023 bytes, and no further than its first zero.
    char text[HAND_OVER_SIZE] = {};
    // One byte is held back, so the zero-filled buffer stays terminated even when the data fills
    // it.
    size_t length = size < HAND_OVER_SIZE - 1 ? size : HAND_OVER_SIZE - 1;
    const char* bytes = static_cast<const char*>(data);
    const void* end = std::memchr(bytes, 0, length);
    if (end) length = static_cast<size_t>(static_cast<const char*>(end) - bytes);
    std::memcpy(text, bytes, length);
    const char* tag = std::strstr(text, ".mox");
    // The path follows the first ".mox" and an equals sign: in "a.mox=C:\b.png" the tag starts at
    // index 1, tag[4] is the '=' at index 5, and the path starts at index 6. If ".mox" ends the
    // text, tag[4] is the terminating zero and the message is ignored.
    if (!tag || tag[4] != '=') return;
    open_outside_path(tag + 5, window);
}

void on_drop_files(HDROP drop, HWND window) {
    if (!drop) return;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    // Of several dropped files just the first is opened. The length leaves out the terminating
    // zero, hence the extra byte in the buffer and in the call that reads the path.
    UINT length = count ? DragQueryFileA(drop, 0, nullptr, 0) : 0;
    // The whole path is read, also one too long to open, so that it is told rather than cut.
    std::string path(count ? length + 1 : 0, '\0');
    const bool read = count && DragQueryFileA(drop, 0, path.data(), length + 1) == length;
    // The path is already copied, so the drop handle is freed here whether or not the read
    // succeeded.
    DragFinish(drop);
    if (read) open_outside_path(path.c_str(), window);
}

// A case that returns has dealt with the message fully; one that breaks passes it on to
// DefWindowProcA as well.
LRESULT main_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        SetTimer(window, TIMER_UI, TIMER_UI_MS, nullptr);
        enter_main_mode(window);
        notify_dispatch(window);
        DragAcceptFiles(window, TRUE);
        return 0;
    case WM_DESTROY:
        DragAcceptFiles(window, FALSE);
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        g_env.window_active = static_cast<int32_t>(wparam);
        show_system_cursor();
        break;
    case WM_PAINT: paint(window); return 0;
    case WM_CLOSE:
        // When leaving is refused, returning 0 without DestroyWindow keeps the window open.
        // TIMER_UI is stopped here because WM_CREATE started it outside enter_main_mode.
        if (leave_main_mode(window, wparam)) {
            KillTimer(window, TIMER_UI);
            DestroyWindow(window);
        }
        return 0;
    case WM_ACTIVATEAPP:
        g_env.app_active = static_cast<int32_t>(wparam);
        release_cursor_clip();
        play_sound(nullptr);
        if (!wparam) show_system_cursor();
        break;
    case WM_COPYDATA:
        if (auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam))
            on_copy_data(window, data->lpData, data->cbData);
        break;
    case WM_DISPLAYCHANGE: {
        RECT r{};
        GetClientRect(window, &r);
        // relayout() gives up on an empty client area, so a minimised window is maximised before
        // the relayout is posted.
        if (r.right <= r.left || r.bottom <= r.top) ShowWindow(window, SW_SHOWMAXIMIZED);
        PostMessageA(window, MSG_RELAYOUT, 0, 0);
        break;
    }
    case WM_TIMER:
        if (g_env.app_active) {
            // Routed timers need the window itself to be active, while the tooltip's timer and the
            // notifications need just the application to be.
            if (g_env.window_active) route_timer(window, wparam);
            if (wparam == TIMER_UI && g_core.hotspot && g_core.hotspot->live) g_core.hotspot->on_timer(window);
            notify_dispatch(window);
        }
        return 0;
    case WM_MOUSEMOVE:
        g_env.mouse_x = LOWORD(static_cast<uintptr_t>(lparam));
        g_env.mouse_y = HIWORD(static_cast<uintptr_t>(lparam));
        if (g_core.main_mode) route_mouse_move(window, g_env.mouse_x, g_env.mouse_y);
        notify_dispatch(window);
        return 0;
    case WM_LBUTTONDOWN:
        // The cursor is confined before the press is routed and freed again at WM_LBUTTONUP, so a
        // drag cannot leave the client area.
        clip_cursor_to_client();
        after_input(window, g_core.main_mode ? route_lbutton_down(window, mouse_x(lparam), mouse_y(lparam)) : 0);
        return 0;
    case WM_LBUTTONUP:
        release_cursor_clip();
        after_input(window, g_core.main_mode ? route_lbutton_up(window, mouse_x(lparam), mouse_y(lparam)) : 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click is a press: it confines the cursor as the first did.
        clip_cursor_to_client();
        after_input(window, g_core.main_mode ? route_lbutton_dblclk(window, mouse_x(lparam), mouse_y(lparam)) : 0);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        after_input(window, g_core.main_mode ? route_rbutton_down(window, mouse_x(lparam), mouse_y(lparam)) : 0);
        return 0;
    case WM_RBUTTONUP:
        after_input(window, g_core.main_mode ? route_rbutton_up(window, mouse_x(lparam), mouse_y(lparam)) : 0);
        return 0;
    case WM_MOUSEWHEEL: {
        // The high word is signed and must go through int16_t: one notch backwards arrives as
        // 65416 and becomes -120.
        const int delta = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(wparam)));
        after_input(window, g_core.main_mode ? route_wheel(window, delta) : 0);
        return 0;
    }
    case WM_KEYDOWN:
        log_key(wparam);
        after_input(window, g_core.main_mode ? route_key_down(window, static_cast<int>(wparam)) : 0);
        return 0;
    case WM_KEYUP: after_input(window, g_core.main_mode ? route_key_up(window, static_cast<int>(wparam)) : 0); return 0;
    case WM_CHAR: after_input(window, g_core.main_mode ? route_char(window, static_cast<int>(wparam)) : 0); return 0;
    case WM_SYSKEYDOWN:
        log_key(wparam);
        // F10 also arrives as a system key without Alt and is not routed then. The break lets
        // DefWindowProcA carry out system keys such as Alt+F4.
        if (GetKeyState(VK_MENU) < 0)
            after_input(window, g_core.main_mode ? route_key_down(window, static_cast<int>(wparam)) : 0);
        break;
    case WM_SYSKEYUP:
        // When Alt itself is let go its state is already up, so its key code is tested as well;
        // otherwise its release would not be routed.
        if (wparam == VK_MENU || GetKeyState(VK_MENU) < 0)
            after_input(window, g_core.main_mode ? route_key_up(window, static_cast<int>(wparam)) : 0);
        break;
    case WM_GESTURE: {
        app_gesture_result gesture{};
        if (decode_gesture(window, g_core.gesture, &gesture, reinterpret_cast<HGESTUREINFO>(lparam)))
            route_gesture(gesture, window);
        notify_dispatch(window);
        // The decoder closed the handle it read; DefWindowProcA closes one it could not.
        break;
    }
    case WM_GESTURENOTIFY:
        if (touch_api_bound()) {
            // Windows does not report rotation unless it is asked for, so the gesture is enabled
            // here, before the gesture starts.
            GESTURECONFIG rotate{GID_ROTATE, 1, 0};
            touch_set_gesture_config(window, 1, &rotate);
        }
        break;
    case WM_DROPFILES: on_drop_files(reinterpret_cast<HDROP>(wparam), window); break;
    case MSG_START_MAIN_MODE:
        start_main_mode(window);
        if (notify_dispatch(window)) UpdateWindow(window);
        break;
    case MSG_RELAYOUT: relayout(window); break;
    case MSG_TABLET_INFO_CHANGE:
        if (g_env.tablet_attached) WacomTabletInfoChanged(&g_env.tablet);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
