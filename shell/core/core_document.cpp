// The document as a core object: made with the shell's services handed to the document library,
// opened, summarised, rendered into the desktop and bound to the root window.
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "framework/system/app_system.h"
#include "library_formats/library_paths.h"
#include "paint/pen/pen_resources.h"
#include "paint/pen/pen_sample.h"
#include "platform/window/win_input.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/paths.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/window/mox_desktop.h"

namespace {
int shell_running() { return g_core.running; }
void shell_build_path(char* out, const char* code) {
    build_resource_path(g_env.cd_path, out, g_env.install_path, nullptr, code);
}
// The canvas area is the desktop while it is attached to the root window.
int shell_desktop_rect(RECT* out) {
    const mox_desktop* d = g_core.desktop;
    if (!d || !d->window || !d->back_buffer) return 0;
    *out = RECT{d->x, d->y, d->x + d->width, d->y + d->height};
    return 1;
}
dib* shell_desktop_back_buffer() {
    return g_core.desktop && g_core.desktop->window ? g_core.desktop->back_buffer : nullptr;
}
void shell_desktop_fill_area(const RECT* rect) {
    if (g_core.desktop && rect) g_core.desktop->fill_area(*rect);
}
// The recent documents are the parameters' own list, so they are saved and loaded with them.
static_assert(RECENT_DOCUMENTS == DOC_RECENT_ENTRIES && RECENT_PATH_SIZE == DOC_RECENT_ENTRY &&
              RECENT_PATH_LENGTH == DOC_RECENT_PATH);
doc_recent_list shell_recent_list() { return doc_recent_list{&g_params.recent_count, g_params.recent_paths}; }
// The pens' data (brush pack, tips, paper, pen-type lists and icons): the user's tree first,
// then the stock tree.
void shell_pen_resource(char* out, const char* short_name) {
    resolve_resource_path(g_env.install_path, nullptr, out, short_name, g_env.cd_path);
}
void shell_wait_cursor() {
    if (g_env.system_cursor_shown) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}
// The pens' samples map pointer points into the open document.
bool shell_pen_mapper(int screen_x, int screen_y, int* doc_x, int* doc_y) {
    const mox_file* doc = g_core.document;
    if (!doc || !doc->is_open || !doc->has_layers()) return false;
    *doc_x = doc->screen_to_doc_x(screen_x, screen_y);
    *doc_y = doc->screen_to_doc_y(screen_x, screen_y);
    return true;
}
} // namespace

mox_file* create_document_object() {
    pen_set_document_mapper(shell_pen_mapper);
    g_document_shell.running = shell_running;
    g_document_shell.notify_post = notify_post;
    g_document_shell.config_text = config_text;
    g_document_shell.build_path = shell_build_path;
    g_document_shell.play_sound = play_sound;
    g_document_shell.desktop_rect = shell_desktop_rect;
    g_document_shell.desktop_back_buffer = shell_desktop_back_buffer;
    g_document_shell.desktop_fill_area = shell_desktop_fill_area;
    g_document_shell.wait_cursor = shell_wait_cursor;
    g_document_shell.pointer_free = ui_is_idle;
    g_document_shell.recent_list = shell_recent_list;
    pen_set_resource_resolver(shell_pen_resource);
    // The libraries' files: the user's tree first, then the stock tree; new files in the user's.
    library_set_paths(shell_pen_resource, shell_build_path);
    g_document_shell.default_width = g_env.default_doc_width;
    g_document_shell.default_height = g_env.default_doc_height;
    g_document_shell.max_width = g_env.max_doc_width;
    g_document_shell.max_height = g_env.max_doc_height;
    auto* document = new mox_file;
    if (!document->init()) {
        delete document;
        return nullptr;
    }
    return document;
}

void delete_document_object(mox_file* document) { delete document; }

int open_document_object(mox_file* document, const char* path) { return document ? document->open(path) : 0; }

int document_summary(const mox_file* document, char* path, int* width, int* height) {
    if (path) path[0] = 0;
    if (width) *width = 0;
    if (height) *height = 0;
    if (!document || !document->is_open) return 0;
    if (path) copy_bounded(path, 512, document->path);
    if (width) *width = document->width();
    if (height) *height = document->height();
    return 1;
}

int document_view_summary(const mox_file* document, document_view_state* out) {
    *out = document_view_state{0, 0, 0, 0};
    if (!document || !document->is_open || !document->view || !document->view->usable()) return 0;
    const mox_file_canvas* v = document->view;
    *out = document_view_state{int(v->zoom), int(v->scroll_x), int(v->scroll_y), int(v->rotation_degrees)};
    return 1;
}

// The document through its view into the desktop's back buffer; 0 (the caller fills the
// background) while there is no usable view.
int render_document(const RECT* update) {
    mox_file* doc = g_core.document;
    if (!doc || !doc->is_open || !doc->has_layers() || !doc->view || !doc->view->usable()) return 0;
    doc->render(update);
    return 1;
}

// Timer 1 ticks the placed animations, timer 3 the marching ants.
int document_timer(HWND window, UINT_PTR timer_id) {
    if (!g_core.document || (timer_id != TIMER_UI && timer_id != TIMER_SELECTION)) return 0;
    return g_core.document->on_timer(window, int(timer_id));
}

// The view takes the root window (null detaches it) and fits the document into the area.
void attach_document(HWND window) {
    mox_file* doc = g_core.document;
    if (!doc || !doc->view) return;
    doc->view->window = window;
    if (window) {
        doc->view->fit_to_view();
        if (doc->data) doc->data->mark_dirty_layer(-1, false);
    }
}
