#pragma once
#include "platform/win_types.h"
#include "program/records/core_record.h"
#include "program/services.h"

// The two operations that fill and empty the record of the core objects
// (program/records/core_record.h): start-up, after the environment is set up and before the root
// window exists, and shutdown, after the message loop has received the quit message.

// 1 when every core object exists and running is 1; 0 with g_core all zero otherwise.
int app_startup();
// Sets the quit event, waits for the ad thread (at most 5000 ms), deletes the objects in
// reverse order and saves the parameters. Nothing while running is 0.
void app_shutdown();

// The panel windows.
int create_panels();
int create_tool_panel();
int create_layer_panel();
int create_macro_panel();
int create_board_panel();
int create_fun_panel();
int create_enum_panel();
// Once the ad list is ready; nothing (1) while ads are disabled.
int create_ad_panel();
void destroy_panel_classes();

// The document's creation and release (core_document.cpp): null when the document cannot be
// initialised.
mox_file* create_document_object();
void delete_document_object(mox_file* document);
// Opens a path as the document; 0 when it cannot (or no document exists).
int open_document_object(mox_file* document, const char* path);
// The open document's path (512 bytes, "" when untitled) and size; 0 when there is none.
int document_summary(const mox_file* document, char* path, int* width, int* height);
// The view's zoom, scroll offsets and rotation; 0 (all zero) while the view is not usable.
struct document_view_state {
    int zoom, scroll_x, scroll_y, rotation;
};
int document_view_summary(const mox_file* document, document_view_state* out);

// The document's part of the frame, the timers and the attachment (core_document.cpp): the
// dirty part of the document rendered through the view into the desktop's back buffer, the
// placed animations (timer 1) and the marching ants (timer 3) ticked, and the view re-bound to
// the root window and fitted to it. Nothing while the document offers none of it; the render
// returns 0 when it drew nothing (the frame then shows the desktop background there).
int render_document(const RECT* update);
int document_timer(HWND window, UINT_PTR timer_id);
void attach_document(HWND window);

// Failure injection for tests: start-up fails at the named step ("cursor", "document",
// "panels", "tooltip", "popup", "touch"); null or "" for none.
void app_startup_fail_at(const char* step);
