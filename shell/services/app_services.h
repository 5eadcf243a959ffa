#pragma once
#include "platform/win_types.h"

// Services of the shell for panels, tools and dialogs that do not belong to one panel. Each
// does nothing (0) while the application does not run unless said otherwise.

// 0 when the mode changed; the argument itself when it is the current mode or the
// application does not run. A change releases the cursor clip, clears the panel-pressed flag,
// invalidates the root window and posts NOTIFY_TOOL_MODE.
int set_tool_mode(int mode);
// Clears the clip flag and frees the pointer (whatever runs).
void release_cursor_clip();
// Confines the pointer to the root window's client area.
void clip_cursor_to_client();
void show_system_cursor();
// 1 when the application runs, the cursor is not clipped, no body holds the pointer and no
// menu is open.
int ui_is_idle();

// 1 when the tool strip's menu is built and, its items brought up to date, the command's item
// exists and is enabled; 0 otherwise. Runners of dialogs and services that menu commands start
// ask it before they show anything (the menu's is_command_available).
int menu_command_available(int command);

// The tool strip's info line, or null while it is missing.
class mox_info;
mox_info* get_info_line();
// A non-empty key pushes the text of that key of the language section "INFO" onto the info
// line; null or "" pops the top message. The strip is repainted.
void set_status_text(const char* key);
// The tool strip's recent-tools strip, or null while it is missing.
class mox_tool_recent;
mox_tool_recent* get_recent_strip();
// A tool page was used: its caption key (section "board"), its tab (0 paint, 1 adjustments,
// 2 library), group and item join the front of the recent-tools strip.
void add_recent_tool(const char* caption_key, int kind, int group, int item);

// "Quit now?" with Yes and No; Yes first offers to save the document; 1 to close. Any other
// answer, and a save that was cancelled or could not be written, keeps the program open with
// its document.
int confirm_exit(HWND owner);
// Saves a modified document (asking first when ask is set); an untitled document or one made
// from a picture is named through the save dialog first. Menu command 13 must be enabled. 1
// when saved.
int save_document(HWND owner, int ask);
// The same, telling the outcomes apart: 1 saved; 0 nothing to save (unmodified, the save
// command disabled, or the user answered No to saving); -1 the changes are still unsaved although the user did not let them
// go: the question or the save dialog was cancelled, an overwrite was refused, or the write
// failed (the user is told why, failure_notices.h).
int save_document_checked(HWND owner, int ask);
// What every command that replaces the document (quit, New, Open, a handed-over or dropped
// document, a download or scan as a new document) asks first: offers to save a modified
// document; 1 to go on, 0 to stop with the document as it is.
int offer_to_save(HWND owner);
// Undoes the document's last step (menu command 21, Ctrl+Z, the tool strip's undo button), the
// open tool page first finishing what it still plays into that step; 1 when a step was undone.
int undo_document();
// The save-as dialog, then saves or exports by the chosen extension; 1 when written. Menu
// command 14 must be enabled. This and the two exports below tell a failed write.
int save_document_as(HWND owner);
// The export dialog, then writes the current layer alone; 1 when written. Menu command 38 must
// be enabled.
int export_layer_image(HWND owner);
// The movie save dialog and the movie options dialog (AVI and GIF), then exports the visible
// layers as a movie by the chosen extension (".avi", ".gif", ".png"); 1 when written. Menu
// command 20 must be enabled.
int export_movie(HWND owner);
// 1 to go on: at once for an empty or missing path, else the answer to "overwrite?".
int confirm_overwrite(const char* path, HWND owner);

// Starts a scan: mode 1 places the picture into the current layer, 0 makes it a new document.
// 0 when a scan runs already or the scanner cannot start.
int scanner_start(HWND window, int mode);
// The message loop calls it when the scanner adapter reports the end of a scan.
void scan_finished();

// Main mode, the normal tool mode, the pointer free and the system cursor shown.
void reset_input_state();
// Moves the pointer to a point of the root window's client area.
void set_cursor_position(int x, int y);
// Places the root window where the configuration wants it (full screen or centred).
void reposition_root_window();

// Invalidates a window rectangle, widened on a zoomed or rotated view so that every view pixel
// a document change reaches is redrawn.
void invalidate_canvas_rect(HWND window, const RECT* rect);
// Invalidates the document's whole area on the screen.
void invalidate_document();
// 1 when the point (client coordinates) lies on the document and, when asked, on no panel.
int point_on_document(int x, int y, int exclude_panels);
// Grows a rectangle to hold n handles a side, kept within the desktop.
void expand_handle_rect(RECT* rect, int n);
