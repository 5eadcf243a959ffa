// The main menu's commands: each id runs the service that does it. A command runs only while
// the menu is built and its item is enabled; commands that replace the document first offer to
// save it (offer_to_save) and go on only when the user answered No, or Yes and the save
// succeeded.
#include "program/menu_commands.h"

#include "adapters/device/mm_device.h"
#include "document/file/mox_file_recent.h"
#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "framework/windows/app_win.h"
#include "image/codecs/dib_jpeg.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/private_temp.h"
#include "platform/system/win_file.h"
#include "platform/system/win_shell.h"
#include "platform/text_format.h"
#include "platform/window/win_clipboard.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/menu/mox_menu.h"
#include "shell/menu/open_address.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/window/mox_desktop.h"

#include <cstring>

namespace {

constexpr int max_layers = 20;
constexpr size_t text_size = 512;

void repaint(HWND window) {
    if (window) InvalidateRect(window, nullptr, FALSE);
}

mox_file* document_with_layers() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

void message(const char* key, HWND window) {
    char text[text_size];
    config_text(sizeof text, text, "msg", key);
    show_message_box(text, window, MESSAGE_BOX_OK);
}

// A message whose text takes values.
void message(const char* key, std::initializer_list<text_arg> values, HWND window) {
    char pattern[text_size], text[text_size];
    config_text(sizeof pattern, pattern, "msg", key);
    text_format(text, sizeof text, pattern, values);
    show_message_box(text, window, MESSAGE_BOX_OK);
}

int ask(const char* key, HWND window) {
    char text[text_size];
    config_text(sizeof text, text, "msg", key);
    return show_message_box(text, window, MESSAGE_BOX_YES_NO) == 1 ? 1 : 0;
}

void new_canvas(HWND window) {
    mox_file* doc = g_core.document;
    if (!doc || !offer_to_save(window)) return;
    canvas_size_record size{doc->width(), doc->height(), 0};
    if (!show_new_dialog(&size, window)) return;
    doc->new_document(size.width, size.height);
    repaint(window);
}

void open_document(HWND window) {
    mox_file* doc = g_core.document;
    if (!doc || !offer_to_save(window)) return;
    char path[text_size];
    doc->display_name(path, sizeof path);
    if (!choose_document_to_open(path, window)) return;
    const int opened = doc->open(path);
    repaint(window);
    tell_open_result(window, opened);
}

// How a download from an address ended, told as the user needs to hear it: a stopped download
// is the user's own doing and says nothing.
void tell_address_outcome(HWND window, const address_outcome& outcome) {
    switch (outcome.result) {
    case address_result::opened: tell_open_result(window, 1); break;
    case address_result::not_fetched: message("internet", window); break;
    case address_result::too_big_file: {
        const unsigned long long megabytes = (outcome.max_bytes + (1ull << 20) - 1) >> 20;
        message("internet_toobig", {static_cast<long long>(megabytes)}, window);
        break;
    }
    case address_result::not_a_picture: message("internet_nopicture", window); break;
    case address_result::too_large:
        if (outcome.layers > 1)
            message("internet_toolayered", {outcome.width, outcome.height, outcome.layers}, window);
        else
            message("internet_toolarge", {outcome.width, outcome.height}, window);
        break;
    case address_result::no_memory: message("noopen_memory", window); break;
    case address_result::not_opened: message("noopen", window); break;
    case address_result::cancelled: break;
    }
}

// The download runs on its worker while the download box keeps the window live; the box's
// close button, quitting and moxmain -close stop it.
void open_address(HWND window) {
    if (!g_core.document || !offer_to_save(window)) return;
    char address[text_size];
    copy_bounded(address, sizeof address, g_params.last_address);
    if (!show_internet_dialog(window, address) || !is_http_url(address)) return;
    copy_bounded(g_params.last_address, sizeof g_params.last_address, address);
    address_download download;
    address_outcome outcome;
    if (download.start(address)) {
        const int ended = show_download_dialog(window, &download.job());
        // A window closed meanwhile is the program quitting: nothing more is opened.
        if (ended == 1 && IsWindow(window) && download.job().finished()) {
            outcome = download.finish();
        } else {
            download.cancel();
            if (ended == 0) outcome.result = address_result::cancelled;
        }
    }
    if (!IsWindow(window)) return;
    repaint(window);
    tell_address_outcome(window, outcome);
}

// Shift+V: the system clipboard's picture into the current layer. Its size is checked against
// the picture limits before the picture is copied.
void paste_clipboard(HWND window) {
    mox_file* doc = document_with_layers();
    if (!doc || !OpenClipboard(window)) return;
    if (IsClipboardFormatAvailable(CF_BITMAP)) {
        HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        BITMAP info{};
        if (bitmap && GetObjectA(bitmap, sizeof info, &info) && dib_size_allowed(info.bmWidth, info.bmHeight, 24)) {
            if (dib* picture = dib_from_hbitmap(bitmap)) {
                doc->push_undo(UNDO_LAYER_AND_SELECTION);
                doc->place_image(picture, nullptr);
                repaint(window);
                dib_free(picture);
            }
        }
    }
    CloseClipboard();
}

void canvas_size(HWND window) {
    mox_file* doc = document_with_layers();
    if (!doc) return;
    if ((doc->data->animation_count() > 0 || doc->selection()) && !ask("changesize", window)) return;
    canvas_size_record size{doc->width(), doc->height(), 1};
    if (!show_new_dialog(&size, window)) return;
    if (size.width != doc->width() || size.height != doc->height()) {
        doc->push_undo(UNDO_CANVAS_SIZE);
        doc->resize_canvas(size.width, size.height);
    }
    repaint(window);
}

// A command of the layer panel: runs only while the panel is ready and ends with the panel
// refreshed and the document and the panel repainted.
void layer_command(HWND window, int id) {
    mox_layer* panel = get_layer_panel();
    mox_file* doc = document_with_layers();
    if (!panel || !panel->created || !doc) return;
    int scroll = 1;
    switch (id) {
    case MENU_LAYER_NEW:
        doc->push_undo(UNDO_ALL_LAYERS);
        if (doc->data->count < max_layers) doc->data->add_layer(false);
        break;
    case MENU_LAYER_DELETE:
        doc->push_undo(UNDO_ALL_LAYERS);
        doc->data->delete_current_layer();
        break;
    case MENU_LAYER_UP:
        doc->push_undo(UNDO_ALL_LAYERS);
        doc->data->move_layer_up();
        break;
    case MENU_LAYER_DOWN:
        doc->push_undo(UNDO_ALL_LAYERS);
        doc->data->move_layer_down();
        break;
    case MENU_LAYER_DUPLICATE:
        doc->push_undo(UNDO_ALL_LAYERS);
        doc->data->clone_layer();
        break;
    case MENU_LAYER_MERGE_DOWN:
        doc->push_undo(UNDO_ALL_LAYERS);
        doc->data->merge_down();
        break;
    case MENU_LAYER_PLACE_PICTURE: {
        scroll = 0;
        dib* alpha = nullptr;
        if (dib* picture = pick_image(window, &alpha)) {
            doc->push_undo(UNDO_LAYER_AND_SELECTION);
            doc->place_image(picture, alpha);
            dib_free(picture);
        }
        dib_free(alpha);
        break;
    }
    case MENU_LAYER_SAVE_PICTURE:
        scroll = 0;
        export_layer_image(window);
        break;
    default: // MENU_LAYER_SCAN
        scroll = 0;
        scanner_start(window, 1);
        break;
    }
    panel->sync(scroll);
    invalidate_document();
    if (app_win* w = g_core.win_manager ? g_core.win_manager->find(PANEL_LAYER) : nullptr; w && w->body)
        w->body->invalidate();
}

// F1: the help of the interface language, opened by the desktop's default handler; where no
// program opens web pages the user is told where the page lies.
void open_help(HWND window) {
    char path[text_size];
    copy_bounded(path, sizeof path, resource_path("Rhelp\\help.html", 1));
    const auto opened = reinterpret_cast<intptr_t>(
        ShellExecuteA(window, "open", path, nullptr, nullptr, SW_SHOW_DEFAULT));
    if (opened <= 32) tell_help_unopened(window, path);
}

void mail_picture(HWND window) {
    mox_file* doc = document_with_layers();
    if (!doc) return;
    char name[text_size];
    doc->display_name(name, sizeof name);
    app_filename parts(name);
    char code[text_size], path[text_size], folder[text_size];
    text_format(code, sizeof code, "HT{mail}%s", {parts.name_ext});
    build_resource_path(g_env.cd_path, path, g_env.install_path, nullptr, code);
    build_resource_path(g_env.cd_path, folder, g_env.install_path, nullptr, "HT");
    // The copy keeps the picture's name for the recipient, so it goes only into the user's
    // private temporary folder, where no other user can read it or put anything in its place.
    // A copy that cannot be written there (a full disk, a folder that is not the user's own)
    // is told, and nothing is mailed.
    if (path[0] && make_folder_private(folder)) {
        delete_file_if_exists(path);
        if (doc->export_document(path, false) && file_exists(path)) {
            show_mail_dialog(window, path);
            return;
        }
    }
    message("mail_nocopy", window);
}

void choose_background(int id) {
    char path[text_size];
    custom_background_path(path);
    if (id < MENU_BACKGROUND_OWN) {
        delete_file_if_exists(path);
        notify_post(NOTIFY_BACKGROUND, static_cast<DWORD>(id - MENU_BACKGROUND_FIRST));
        return;
    }
    dib* alpha = nullptr;
    dib* picture = pick_image(g_env.main_hwnd, &alpha);
    dib_free(alpha);
    if (!picture) return;
    // The user's picture lives in a folder of the temporary tree that may not be there yet.
    app_filename parts(path);
    CreateDirectoryA(parts.folder, nullptr);
    const int saved = dib_save_jpeg(path, picture);
    dib_free(picture);
    if (saved) notify_post(NOTIFY_BACKGROUND, BACKGROUND_USER);
}

void recent_document(HWND window, int slot) {
    mox_file* doc = g_core.document;
    if (!doc || !offer_to_save(window)) return;
    // An entry whose file is gone does nothing; one that cannot be read is told.
    const char* entry = doc->recent ? doc->recent->path(slot) : "";
    const bool exists = entry && entry[0] && file_exists(entry);
    const int opened = doc->recent ? doc->recent->open_entry(slot) : 0;
    repaint(window);
    if (exists) tell_open_result(window, opened);
}

void select_tool(HWND window, int id) {
    for (const tool_id_row& row : tool_id_table) {
        if (row.command_id <= 0 || row.command_id != id) continue;
        if (mox_board* board = get_board_panel()) board->select_tab(row.tab, row.group, row.item);
        repaint(window);
        return;
    }
}

} // namespace

int mox_menu::run_command(HWND window, int id) {
    if (!built || id < 0 || !is_item_enabled(id)) return 0;
    mox_file* doc = document_with_layers();
    switch (id) {
    case MENU_NEW: new_canvas(window); break;
    case MENU_OPEN: open_document(window); break;
    case MENU_SAVE: save_document(window, 0); break;
    case MENU_SAVE_AS: save_document_as(window); break;
    case MENU_QUIT: PostMessageA(window, WM_CLOSE, 0, 0); break;
    case MENU_EXPORT_MOVIE: export_movie(window); break;
    case MENU_UNDO:
        undo_document();
        repaint(window);
        break;
    case MENU_REDO:
        if (g_core.document) g_core.document->redo();
        repaint(window);
        break;
    case MENU_CUT:
        if (!doc) break;
        doc->push_undo(UNDO_CURRENT_LAYER);
        doc->cut(g_params.back_colour.colour);
        repaint(window);
        break;
    case MENU_COPY:
        if (doc) doc->copy();
        break;
    case MENU_PASTE:
        if (mox_tool* tool = get_tool_panel()) tool->start_paste();
        break;
    case MENU_PASTE_CLIPBOARD: paste_clipboard(window); break;
    case MENU_SELECT_ALL:
    case MENU_INVERT_SELECTION:
    case MENU_DESELECT:
        if (!doc) break;
        doc->push_undo(UNDO_SELECTION);
        if (id == MENU_SELECT_ALL) doc->select_layer_content();
        if (id == MENU_INVERT_SELECTION) doc->invert_selection();
        if (id == MENU_DESELECT) doc->clear_selection();
        repaint(window);
        break;
    case MENU_FILL_BACKGROUND:
        if (!doc) break;
        doc->push_undo(UNDO_CURRENT_LAYER);
        doc->fill_selection(g_params.back_colour.colour, g_params.opacity);
        repaint(window);
        break;
    case MENU_CANVAS_SIZE: canvas_size(window); break;
    case MENU_LAYER_NEW:
    case MENU_LAYER_DELETE:
    case MENU_LAYER_UP:
    case MENU_LAYER_DOWN:
    case MENU_LAYER_DUPLICATE:
    case MENU_LAYER_MERGE_DOWN:
    case MENU_LAYER_PLACE_PICTURE:
    case MENU_LAYER_SAVE_PICTURE:
    case MENU_LAYER_SCAN: layer_command(window, id); break;
    case MENU_ABOUT: show_about_dialog(window); break;
    case MENU_HELP: open_help(window); break;
    case MENU_RESET_TOOL: notify_post(NOTIFY_RESET_PANEL, 0); break;
    case MENU_OPEN_ADDRESS: open_address(window); break;
    case MENU_SCAN:
        if (offer_to_save(window)) scanner_start(window, 0);
        break;
    case MENU_PRINT:
        if (doc && print_picture(doc->composite_dib(), window) < 0) tell_print_failure(window);
        break;
    case MENU_MAIL: mail_picture(window); break;
    case MENU_WALLPAPER:
        if (doc && ask("wallinfo", window) && !doc->set_as_wallpaper()) {
            if (doc->failed_file()[0])
                tell_write_failure(window, doc->failed_file());
            else
                tell_wallpaper_refused(window);
        }
        break;
    case MENU_SOUND: show_audiorec_dialog(window); break;
    default:
        if (id >= MENU_RECENT_FIRST && id <= MENU_RECENT_LAST)
            recent_document(window, id - MENU_RECENT_FIRST);
        else if (id >= MENU_BACKGROUND_FIRST && id <= MENU_BACKGROUND_OWN)
            choose_background(id);
        else
            select_tool(window, id);
        break;
    }
    return 1;
}
