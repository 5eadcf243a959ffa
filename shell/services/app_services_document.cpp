// Services of the shell that reach the document: invalidating document areas through the view,
// the hit test on the document, the handle box of objects, the questions before saving and
// overwriting, the save, save-as, layer and movie export commands, and the scanner's start and
// end.
#include "adapters/device/mm_device.h"
#include "document/file/movie_options.h"
#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "framework/windows/app_win.h"
#include "image/dib_gdi.h"
#include "platform/system/win_system.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/menu_commands.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/services/shell_services.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "shell/window/mox_desktop.h"

#include <cstring>

namespace {

constexpr size_t text_size = 512;

mox_file* open_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

// The open tool page, or null.
mox_enum_class* open_tool_page() {
    mox_board* board = get_board_panel();
    mox_list_class* list = board && board->active ? board->list : nullptr;
    mox_fun_class* group = list ? list->open_group : nullptr;
    mox_enum_class* leaf = group ? group->open_leaf : nullptr;
    return leaf && leaf->usable() ? leaf : nullptr;
}

// Work the open tool page still holds (a pending text) goes into the document before the
// document is saved or the user is asked whether to save it, so that nothing typed is lost.
void commit_tool_work() {
    if (mox_enum_class* leaf = open_tool_page()) leaf->commit_pending();
}

// The result of a command that wrote the file at path: a failure is told, with the file the
// document could not write (a PNG sequence's frame, the path with its extension added).
int told_write(const mox_file* doc, int ok, HWND owner, const char* path) {
    if (!ok) tell_write_failure(owner, doc->failed_file()[0] ? doc->failed_file() : path);
    return ok;
}

} // namespace

void shell_services::reset_input_state() {
    g_core.main_mode = 1;
    g_core.tool_mode = TOOL_MODE_NORMAL;
    release_cursor_clip();
    g_env.panel_pressed = 0;
    show_system_cursor();
}

void shell_services::set_cursor_position(int x, int y) {
    if (!g_env.main_hwnd) return;
    POINT p{x, y};
    ClientToScreen(g_env.main_hwnd, &p);
    SetCursorPos(p.x, p.y);
}

void shell_services::reposition_root_window() {
    HWND window = g_env.main_hwnd;
    if (!window) return;
    RECT r{};
    const DWORD style = root_window_rect(&r);
    if (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) != style) SetWindowLongA(window, GWL_STYLE, LONG(style));
    MoveWindow(window, r.left, r.top, r.right, r.bottom, TRUE);
}

void shell_services::invalidate_canvas_rect(HWND window, const RECT* rect) {
    if (!g_core.running || !window) return;
    if (g_core.document && g_core.document->view) {
        g_core.document->view->invalidate_canvas_rect(window, rect);
        return;
    }
    InvalidateRect(window, rect, FALSE);
}

void shell_services::invalidate_document() {
    if (!g_core.running || !g_env.main_hwnd) return;
    RECT r{0, 0, 0, 0};
    if (mox_file* doc = open_document()) {
        r = RECT{0, 0, doc->width(), doc->height()};
        doc->doc_rect_to_screen(&r);
    }
    shell_services::invalidate_canvas_rect(g_env.main_hwnd, &r);
}

int shell_services::point_on_document(int x, int y, int exclude_panels) {
    if (!g_core.running) return 0;
    mox_file* doc = open_document();
    if (!doc || !doc->view || !doc->view->hit_test(x, y)) return 0;
    if (exclude_panels && g_core.win_manager && g_core.win_manager->hit_test(x, y)) return 0;
    return 1;
}

void shell_services::expand_handle_rect(RECT* rect, int n) {
    if (!rect || !g_core.desktop || !g_core.desktop->window) return;
    const LONG W = g_core.desktop->width, H = g_core.desktop->height;
    if (W == 0 || H == 0) return;
    const LONG w = g_env.handle_width, h = g_env.handle_height;
    auto expand = [n](LONG* low, LONG* high, LONG size, LONG limit) {
        const LONG span = LONG(n) * size, half = size / 2;
        if (*high - *low < span) {
            *low = (*low + *high) / 2 - span / 2;
            *high = *low + span;
        }
        if (*high < span) {
            if (*low < half) *low = half;
            *high = *low + span;
        } else {
            if (*high > limit - half) *high = limit - half;
            const LONG smaller = *low < *high - span ? *low : *high - span;
            *low = smaller <= half ? half : smaller;
        }
    };
    expand(&rect->left, &rect->right, w, W);
    expand(&rect->top, &rect->bottom, h, H);
}

int shell_services::confirm_overwrite(const char* path, HWND owner) {
    if (!path || !path[0] || !file_exists(path)) return 1;
    char text[text_size];
    config_text(sizeof text, text, "msg", "ifexist");
    return show_message_box(text, owner, MESSAGE_BOX_YES_NO) == 1 ? 1 : 0;
}

int shell_services::undo_document() {
    mox_file* doc = g_core.document;
    if (!doc) return 0;
    if (g_core.running)
        if (mox_enum_class* leaf = open_tool_page()) leaf->finish_before_undo();
    return doc->undo();
}

int shell_services::save_document(HWND owner, int ask) {
    return shell_services::save_document_checked(owner, ask) > 0 ? 1 : 0;
}

int shell_services::offer_to_save(HWND owner) { return shell_services::save_document_checked(owner, 1) < 0 ? 0 : 1; }

int shell_services::save_document_checked(HWND owner, int ask) {
    if (g_core.running) commit_tool_work();
    mox_file* doc = g_core.running ? open_document() : nullptr;
    if (!doc || !doc->modified || !shell_services::menu_command_available(MENU_SAVE)) return 0;
    char path[text_size];
    doc->display_name(path, sizeof path);
    if (ask) {
        char pattern[text_size], question[text_size];
        config_text(sizeof pattern, pattern, "msg", "save");
        app_filename parts(path);
        text_format(question, sizeof question, pattern, {parts.name_ext});
        const int answer = show_save_question(question, owner);
        if (answer == 0) return 0;
        if (answer != 1) return -1;
    }
    if (!doc->path[0] || !doc->path_is_document) {
        // An untitled document, or one made from a picture: the user names the file. Without a
        // name the changes stay unsaved, so whatever asked for the save must not go on.
        if (!choose_document_to_save(path, owner) || !shell_services::confirm_overwrite(path, owner)) return -1;
    }
    return told_write(doc, doc->save(path), owner, path) ? 1 : -1;
}

int shell_services::save_document_as(HWND owner) {
    if (g_core.running) commit_tool_work();
    mox_file* doc = g_core.running ? open_document() : nullptr;
    if (!doc || !shell_services::menu_command_available(MENU_SAVE_AS)) return 0;
    char path[text_size];
    doc->display_name(path, sizeof path);
    if (!choose_save_as(path, owner) || !shell_services::confirm_overwrite(path, owner)) return 0;
    return told_write(doc, doc->export_document(path, true), owner, path);
}

int shell_services::export_movie(HWND owner) {
    mox_file* doc = g_core.running ? open_document() : nullptr;
    if (!doc || !shell_services::menu_command_available(MENU_EXPORT_MOVIE)) return 0;
    char path[text_size];
    doc->display_name(path, sizeof path);
    if (!choose_movie_to_save(path, owner) || !shell_services::confirm_overwrite(path, owner)) return 0;
    movie_options options{-1, -1, -1};
    if (ends_with_nocase(".AVI", path)) {
        options.kind = MOVIE_KIND_AVI;
        options.speed = g_params.movie_speed;
    } else if (ends_with_nocase(".GIF", path)) {
        options.kind = MOVIE_KIND_GIF;
        options.speed = g_params.movie_speed;
        options.loop = g_params.gif_loop;
    } else if (ends_with_nocase(".PNG", path)) {
        options.kind = MOVIE_KIND_PNG;
    } else {
        return 0;
    }
    if (options.kind != MOVIE_KIND_PNG && options.speed >= 0) {
        if (!show_movie_dialog(&options, owner)) return 0;
        g_params.movie_speed = options.speed;
        if (options.loop >= 0) g_params.gif_loop = options.loop;
    }
    return told_write(doc, doc->export_movie(&options, path), owner, path);
}

int shell_services::export_layer_image(HWND owner) {
    mox_file* doc = g_core.running ? open_document() : nullptr;
    if (!doc || !shell_services::menu_command_available(MENU_LAYER_SAVE_PICTURE)) return 0;
    char path[text_size] = {};
    if (!choose_image_to_export(path, owner) || !shell_services::confirm_overwrite(path, owner)) return 0;
    return told_write(doc, doc->export_layer(path), owner, path);
}

int shell_services::scanner_start(HWND window, int mode) {
    if (!g_core.running) return 0;
    release_cursor_clip();
    if (g_env.scanning || !TWScannerStart(&g_env.scanner, window, 1)) return 0;
    set_status_text("scanner");
    g_env.scanning = 1;
    g_env.scan_mode = mode;
    if (window) EnableWindow(window, FALSE);
    return 1;
}

void shell_services::scan_finished() {
    if (g_env.main_hwnd) EnableWindow(g_env.main_hwnd, TRUE);
    set_status_text(nullptr);
    const int mode = g_env.scan_mode;
    HANDLE image = g_env.scanner.image;
    g_env.scanner.image = nullptr;
    g_env.scanning = 0;
    g_env.scan_mode = 0;
    TWScannerEnd(&g_env.scanner);
    if (image) {
        // The scanner's packed bitmap is checked whole before it is used: a copy of a valid
        // block, made 24-bit when it is not.
        dib* picture = nullptr;
        if (const void* bytes = GlobalLock(image)) {
            dib* copy = dib_from_memory(bytes, size_t(GlobalSize(image)));
            picture = copy && !dib_is_24bit(copy) ? dib_to_24bit(copy) : copy;
            if (picture != copy) dib_free(copy);
            GlobalUnlock(image);
        }
        mox_file* doc = g_core.document;
        bool used = false;
        if (picture && doc && doc->is_open) {
            if (mode == 1) {
                // One scan, one undo step (the scan commands push none of their own).
                doc->push_undo(UNDO_LAYER_AND_SELECTION);
                used = doc->place_image(picture, nullptr) != 0;
            } else if (doc->data->load_image(picture)) {
                // A new document that exists only in memory, as a picture opened as new: quitting
                // asks before it goes.
                doc->reset_history();
                doc->modified = 1;
                used = true;
            }
        }
        dib_free(picture);
        GlobalFree(image);
        if (!used) shell_services::tell_scan_unused(g_env.main_hwnd);
    }
    if (g_env.main_hwnd) {
        InvalidateRect(g_env.main_hwnd, nullptr, FALSE);
        UpdateWindow(g_env.main_hwnd);
        SetFocus(g_env.main_hwnd);
    }
}
