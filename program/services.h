#pragma once
#include "framework/app_win.h"
#include "paint/pen/pen_type.h"
#include "platform/win_types.h"
#include "program/records/app_parameters.h"

// The services every room asks of the program: the shell's (tool modes, the pointer, the tool
// strip's lines, the document commands, the scanner, the canvas's invalidation), the boxes that
// tell the user why something did not happen, and the skinned dialogs and file boxes (which the
// dialogs' library fills). Each does nothing (0) while the application does not run unless said
// otherwise.

struct dib;
struct movie_options;
class mox_board;
class mox_layer;
class mox_macro;
class mox_tool;
class mox_ad;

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
// failed (the user is told why, tell_write_failure below).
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

// The content classes of the standing panels (null when missing or not created).
mox_tool* get_tool_panel();
mox_layer* get_layer_panel();
mox_macro* get_macro_panel();
mox_board* get_board_panel();
mox_ad* get_ad_panel();

// Message boxes that tell the user why something asked of the program did not happen, in the
// words of the language file (section "msg"). Every command that writes, opens or prints a
// file the user named tells its failure through these, so that nothing fails in silence.

// The file at path (a program path) could not be written: its name and the cause read from its
// folder (write_failure.h), and that nothing was lost (the picture keeps its changes, a file
// already there is as it was). For every writer of a file the user asked for.
void tell_write_failure(HWND owner, const char* path);
// The settings file could not be written (error: the failing call's errno value): at start
// (at_quit 0) the settings the program starts with will not be kept; at quit the changes made
// since the start are lost.
void tell_settings_not_kept(HWND owner, const char* file, int error, int at_quit);
// A file could not be opened: the box File > Open shows.
void tell_open_failure(HWND owner);
// A path of SHELL_PATH_SIZE bytes or more was given to open: the program does not take it.
void tell_path_too_long(HWND owner);
// Layers of the file just opened were left out (a document holds at most 20): how many, and
// that a plain save will not replace the original file.
void tell_layers_left_out(HWND owner, int left_out);
// After an open of the document (opened: its result): the open failure, or the layers it left
// out; nothing when it opened whole.
void tell_open_result(HWND owner, int opened);
// A print job was started but the printer (or the file it prints into) refused it.
void tell_print_failure(HWND owner);
// The desktop did not take the picture as its wallpaper (its picture file was written).
void tell_wallpaper_refused(HWND owner);
// A scanned picture could not become a document or be placed (no picture in the bytes, too
// large, no memory); nothing was changed.
void tell_scan_unused(HWND owner);
// The help page could not be handed to a program that opens web pages (the desktop has none,
// or the page is missing): that, and where the page lies (path, a program path), so that the
// user can open it another way.
void tell_help_unopened(HWND owner, const char* path);

// The skinned dialogs. Buttons of the message box: 0 OK alone, 4 Yes and No. The answer is 1
// for OK or Yes and 0 for No (also for an empty text, which shows nothing); a box with a text
// that could not be put to the user answers MESSAGE_BOX_CANCEL, which is neither: the caller
// stops what it was about to do. Callers therefore test for 1, never for non-zero.
constexpr int MESSAGE_BOX_OK = 0;
constexpr int MESSAGE_BOX_YES_NO = 4;
constexpr int MESSAGE_BOX_CANCEL = -1;
int show_message_box(const char* text, HWND parent, int buttons);
// The question whether to save the picture first: a Yes/No box whose buttons' hints say what
// they do ("dlg_msg_save", "dlg_msg_nosave"); it answers as show_message_box does.
int show_save_question(const char* text, HWND parent);

struct canvas_size_record {
    int32_t width;
    int32_t height;
    int32_t title_flag; // 0 new canvas, 1 canvas size
};
int show_new_dialog(canvas_size_record* size, HWND parent);
int show_internet_dialog(HWND parent, char* address); // 512 bytes in and out
// The download box over a download running on its worker: the bytes received so far, and a
// close button that stops it. 1 once the download has ended by itself; 0 when the user closed
// the box (or the program closed it, quitting), and the caller then cancels the download; -1
// when the box could not be shown.
class app_download_job;
int show_download_dialog(HWND parent, const app_download_job* job);
int show_mail_dialog(HWND parent, const char* attachment);
int show_about_dialog(HWND parent);
int show_audiorec_dialog(HWND parent);
int show_movie_dialog(movie_options* options, HWND owner);
// The colour picker beside the board's swatches: which (0 foreground, else background), where
// its top-left corner goes, and the colour in and out. 1 when the user confirmed.
struct colour_dialog_record {
    int32_t which;
    app_anchor anchor_x;
    app_anchor anchor_y;
    colour_record colour;
};
int show_color_dialog(colour_dialog_record* record, HWND parent);
// A layer's name (65 bytes in and out); 1 on OK.
int show_layername_dialog(char* name, HWND parent);
// The pen-type chooser of a pen page's picker: a popup of the list's icons at the anchors.
// chosen comes back as the entry clicked, or the list's own chosen entry when the user clicked
// elsewhere. 1 when an entry was clicked. The pen pages' pickers ask it through
// pen_set_type_chooser (paint/pen/pen_type.h), where pen_type_choice is declared.
int show_pentype_dialog(pen_type_choice* choice, HWND parent);
// The modeless print progress window around one print job (the owner is modal meanwhile);
// closing it leaves the modal state. print_window_continue is 0 while the window is open and
// 1 once it is gone: the printing loop stops at 1.
HWND open_print_window(HWND owner);
void close_print_window(HWND window);
int print_window_continue();

// Prints the picture (24-bit, the caller's) on one page of the printer the user chooses; 1
// when the job ran (also when cancelled), 0 when nothing was printed, -1 when the printer
// refused the job. Menu command 103.
int print_picture(const dib* picture, HWND owner);

// The standard file boxes; paths of 512 bytes.
int choose_document_to_open(char* path, HWND owner);
int choose_save_as(char* path, HWND owner);
int choose_document_to_save(char* path, HWND owner);
int choose_movie_to_save(char* path, HWND owner);
int choose_image_to_export(char* path, HWND owner);
// The macro panel's boxes: the path (512 bytes) proposes a name and receives the choice; 1 when
// the user chose a file.
int choose_macro_to_open(char* path, HWND owner);
int choose_macro_to_save(char* path, HWND owner);
dib* pick_image(HWND owner, dib** alpha);
