#pragma once
#include "framework/windows/app_win.h"
#include "paint/pen/pen_type.h"
#include "platform/win_types.h"
#include "program/records/parameter_record.h"

// The services every room asks of the program: the shell's (tool modes, the pointer, the tool
// strip's lines, the document commands, the scanner, the canvas's invalidation, the standing
// panels), the boxes that tell the user why something did not happen, and the skinned dialogs
// and file boxes. The shell installs its table once at start (program_set_services), beside the
// toolkit's host, and fills the dialog entries from the dialogs' library. Until then (and in tools
// and tests that install none) the defaults answer as a program that does not run: nothing
// happens, 0 or null comes back, and every box answers as if the user had cancelled it. Each
// entry is asked whenever a room calls the function of its name at the end of this file.

struct dib;
struct movie_options;
class mox_board;
class mox_layer;
class mox_macro;
class mox_tool;
class mox_ad;
class mox_info;
class mox_tool_recent;
class app_download_job;

// The skinned dialogs. Buttons of the message box: 0 OK alone, 4 Yes and No. The answer is 1
// for OK or Yes and 0 for No (also for an empty text, which shows nothing); a box with a text
// that could not be put to the user answers MESSAGE_BOX_CANCEL, which is neither: the caller
// stops what it was about to do. Callers therefore test for 1, never for non-zero.
constexpr int MESSAGE_BOX_OK = 0;
constexpr int MESSAGE_BOX_YES_NO = 4;
constexpr int MESSAGE_BOX_CANCEL = -1;

// The canvas size dialog's record (show_new_dialog).
struct canvas_size_record {
    int32_t width;
    int32_t height;
    int32_t title_flag; // 0 new canvas, 1 canvas size
};

// The colour picker's record (show_color_dialog).
struct colour_dialog_record {
    int32_t which;
    app_anchor anchor_x;
    app_anchor anchor_y;
    colour_record colour;
};

class program_services {
public:
    virtual ~program_services() = default;

    // 0 when the mode changed; the argument itself when it is the current mode or the
    // application does not run. A change releases the cursor clip, clears the panel-pressed flag,
    // invalidates the root window and posts NOTIFY_TOOL_MODE.
    virtual int set_tool_mode(int mode) { return mode; }
    // Clears the clip flag and frees the pointer (whatever runs).
    virtual void release_cursor_clip() {}
    // Confines the pointer to the root window's client area.
    virtual void clip_cursor_to_client() {}
    virtual void show_system_cursor() {}
    // While the image cursor lives: hides it and shows the board's cursor of that row instead
    // (-1 none), as a leaf of the board opens (row) or lets the pointer go (-1).
    virtual void show_board_cursor(int) {}
    // 1 while the image cursor over the document lives; a leaf shows and lets go its cursor row
    // only then.
    virtual int image_cursor_live() { return 0; }
    // 1 when the application runs, the cursor is not clipped, no body holds the pointer and no
    // menu is open.
    virtual int ui_is_idle() { return 0; }
    // The desktop's screen bitmap that a dialog cuts its backdrop from, while the desktop lives;
    // null otherwise.
    virtual HBITMAP desktop_backdrop() { return nullptr; }

    // 1 when the tool strip's menu is built and, its items brought up to date, the command's item
    // exists and is enabled; 0 otherwise. Runners of dialogs and services that menu commands start
    // ask it before they show anything (the menu's is_command_available).
    virtual int menu_command_available(int) { return 0; }

    // The tool strip's info line, or null while it is missing.
    virtual mox_info* get_info_line() { return nullptr; }
    // A non-empty key pushes the text of that key of the language section "INFO" onto the info
    // line; null or "" pops the top message. The strip is repainted.
    virtual void set_status_text(const char*) {}
    // The tool strip's recent-tools strip, or null while it is missing.
    virtual mox_tool_recent* get_recent_strip() { return nullptr; }
    // A tool page was used: its caption key (section "board"), its tab (0 paint, 1 adjustments,
    // 2 library), group and item join the front of the recent-tools strip.
    virtual void add_recent_tool(const char*, int, int, int) {}

    // "Quit now?" with Yes and No; Yes first offers to save the document; 1 to close. Any other
    // answer, and a save that was cancelled or could not be written, keeps the program open with
    // its document.
    virtual int confirm_exit(HWND) { return 0; }
    // Saves a modified document (asking first when ask is set); an untitled document or one made
    // from a picture is named through the save dialog first. Menu command 13 must be enabled. 1
    // when saved.
    virtual int save_document(HWND, int) { return 0; }
    // The same, telling the outcomes apart: 1 saved; 0 nothing to save (unmodified, the save
    // command disabled, or the user answered No to saving); -1 the changes are still unsaved although the user did not let them
    // go: the question or the save dialog was cancelled, an overwrite was refused, or the write
    // failed (the user is told why, tell_write_failure below).
    virtual int save_document_checked(HWND, int) { return 0; }
    // What every command that replaces the document (quit, New, Open, a handed-over or dropped
    // document, a download or scan as a new document) asks first: offers to save a modified
    // document; 1 to go on, 0 to stop with the document as it is.
    virtual int offer_to_save(HWND) { return 0; }
    // Undoes the document's last step (menu command 21, Ctrl+Z, the tool strip's undo button), the
    // open tool page first finishing what it still plays into that step; 1 when a step was undone.
    virtual int undo_document() { return 0; }
    // The save-as dialog, then saves or exports by the chosen extension; 1 when written. Menu
    // command 14 must be enabled. This and the two exports below tell a failed write.
    virtual int save_document_as(HWND) { return 0; }
    // The export dialog, then writes the current layer alone; 1 when written. Menu command 38 must
    // be enabled.
    virtual int export_layer_image(HWND) { return 0; }
    // The movie save dialog and the movie options dialog (AVI and GIF), then exports the visible
    // layers as a movie by the chosen extension (".avi", ".gif", ".png"); 1 when written. Menu
    // command 20 must be enabled.
    virtual int export_movie(HWND) { return 0; }
    // 1 to go on: at once for an empty or missing path, else the answer to "overwrite?".
    virtual int confirm_overwrite(const char*, HWND) { return 0; }

    // Starts a scan: mode 1 places the picture into the current layer, 0 makes it a new document.
    // 0 when a scan runs already or the scanner cannot start.
    virtual int scanner_start(HWND, int) { return 0; }
    // The message loop calls it when the scanner adapter reports the end of a scan.
    virtual void scan_finished() {}

    // Main mode, the normal tool mode, the pointer free and the system cursor shown.
    virtual void reset_input_state() {}
    // Moves the pointer to a point of the root window's client area.
    virtual void set_cursor_position(int, int) {}
    // Places the root window where the configuration wants it (full screen or centred).
    virtual void reposition_root_window() {}

    // Invalidates a window rectangle, widened on a zoomed or rotated view so that every view pixel
    // a document change reaches is redrawn.
    virtual void invalidate_canvas_rect(HWND, const RECT*) {}
    // Invalidates the document's whole area on the screen.
    virtual void invalidate_document() {}
    // 1 when the point (client coordinates) lies on the document and, when asked, on no panel.
    virtual int point_on_document(int, int, int) { return 0; }
    // Grows a rectangle to hold n handles a side, kept within the desktop.
    virtual void expand_handle_rect(RECT*, int) {}

    // The content classes of the standing panels (null when missing or not created).
    virtual mox_tool* get_tool_panel() { return nullptr; }
    virtual mox_layer* get_layer_panel() { return nullptr; }
    virtual mox_macro* get_macro_panel() { return nullptr; }
    virtual mox_board* get_board_panel() { return nullptr; }
    virtual mox_ad* get_ad_panel() { return nullptr; }
    // The ad panel's own close button was released: the popup buttons play their closing
    // animation.
    virtual void close_ad_popup(HWND) {}

    // Message boxes that tell the user why something asked of the program did not happen, in the
    // words of the language file (section "msg"). Every command that writes, opens or prints a
    // file the user named tells its failure through these, so that nothing fails in silence.

    // The file at path (a program path) could not be written: its name and the cause read from its
    // folder (write_failure.h), and that nothing was lost (the picture keeps its changes, a file
    // already there is as it was). For every writer of a file the user asked for.
    virtual void tell_write_failure(HWND, const char*) {}
    // The settings file could not be written (error: the failing call's errno value): at start
    // (at_quit 0) the settings the program starts with will not be kept; at quit the changes made
    // since the start are lost.
    virtual void tell_settings_not_kept(HWND, const char*, int, int) {}
    // A file could not be opened: the box File > Open shows.
    virtual void tell_open_failure(HWND) {}
    // A path of SHELL_PATH_SIZE bytes or more was given to open: the program does not take it.
    virtual void tell_path_too_long(HWND) {}
    // Layers of the file just opened were left out (a document holds at most 20): how many, and
    // that a plain save will not replace the original file.
    virtual void tell_layers_left_out(HWND, int) {}
    // After an open of the document (opened: its result): the open failure (by its cause: a file
    // that wants more memory than there is, or any other), or the layers it left out; nothing
    // when it opened whole.
    virtual void tell_open_result(HWND, int) {}
    // A print job was started but the printer (or the file it prints into) refused it.
    virtual void tell_print_failure(HWND) {}
    // The desktop did not take the picture as its wallpaper (its picture file was written).
    virtual void tell_wallpaper_refused(HWND) {}
    // A scanned picture could not become a document or be placed (no picture in the bytes, too
    // large, no memory); nothing was changed.
    virtual void tell_scan_unused(HWND) {}
    // The help page could not be handed to a program that opens web pages (the desktop has none,
    // or the page is missing): that, and where the page lies (path, a program path), so that the
    // user can open it another way.
    virtual void tell_help_unopened(HWND, const char*) {}

    // The skinned dialogs (the message box's buttons and answers above).
    virtual int show_message_box(const char*, HWND, int) { return MESSAGE_BOX_CANCEL; }
    // The question whether to save the picture first: a Yes/No box whose buttons' hints say what
    // they do ("dlg_msg_save", "dlg_msg_nosave"); it answers as show_message_box does.
    virtual int show_save_question(const char*, HWND) { return MESSAGE_BOX_CANCEL; }
    // The canvas size box (New and Canvas Size), the address box, the download box, the mail box,
    // About, the recorder and the movie options; 1 when the user confirmed.
    virtual int show_new_dialog(canvas_size_record*, HWND) { return 0; }
    virtual int show_internet_dialog(HWND, char*) { return 0; } // 512 bytes in and out
    // The download box over a download running on its worker: the bytes received so far, and a
    // close button that stops it. 1 once the download has ended by itself; 0 when the user closed
    // the box (or the program closed it, quitting), and the caller then cancels the download; -1
    // when the box could not be shown.
    virtual int show_download_dialog(HWND, const app_download_job*) { return 0; }
    virtual int show_mail_dialog(HWND, const char*) { return 0; }
    virtual int show_about_dialog(HWND) { return 0; }
    virtual int show_audiorec_dialog(HWND) { return 0; }
    virtual int show_movie_dialog(movie_options*, HWND) { return 0; }
    // The colour picker beside the board's swatches: which (0 foreground, else background), where
    // its top-left corner goes, and the colour in and out. 1 when the user confirmed.
    virtual int show_color_dialog(colour_dialog_record*, HWND) { return 0; }
    // A layer's name (65 bytes in and out); 1 on OK.
    virtual int show_layername_dialog(char*, HWND) { return 0; }
    // The pen-type chooser of a pen page's picker: a popup of the list's icons at the anchors.
    // chosen comes back as the entry clicked, or the list's own chosen entry when the user clicked
    // elsewhere. 1 when an entry was clicked. The pen pages' pickers ask it through
    // pen_set_type_chooser (paint/pen/pen_type.h), where pen_type_choice is declared.
    virtual int show_pentype_dialog(pen_type_choice*, HWND) { return 0; }
    // The modeless print progress window around one print job (the owner is modal meanwhile);
    // closing it leaves the modal state. print_window_continue is 0 while the window is open and
    // 1 once it is gone: the printing loop stops at 1.
    virtual HWND open_print_window(HWND) { return nullptr; }
    virtual void close_print_window(HWND) {}
    virtual int print_window_continue() { return 1; }

    // Prints the picture (24-bit, the caller's) on one page of the printer the user chooses; 1
    // when the job ran (also when cancelled), 0 when nothing was printed, -1 when the printer
    // refused the job. Menu command 103.
    virtual int print_picture(const dib*, HWND) { return 0; }

    // The standard file boxes; paths of 512 bytes.
    virtual int choose_document_to_open(char*, HWND) { return 0; }
    virtual int choose_save_as(char*, HWND) { return 0; }
    virtual int choose_document_to_save(char*, HWND) { return 0; }
    virtual int choose_movie_to_save(char*, HWND) { return 0; }
    virtual int choose_image_to_export(char*, HWND) { return 0; }
    // The macro panel's boxes: the path (512 bytes) proposes a name and receives the choice; 1 when
    // the user chose a file.
    virtual int choose_macro_to_open(char*, HWND) { return 0; }
    virtual int choose_macro_to_save(char*, HWND) { return 0; }
    virtual dib* pick_image(HWND, dib** alpha) {
        if (alpha) *alpha = nullptr;
        return nullptr;
    }
};

// Installs the program's table; null puts the defaults back.
void program_set_services(program_services* services);
// The table installed, or the defaults.
program_services& program_get_services();

// The services by their names.
inline int set_tool_mode(int mode) { return program_get_services().set_tool_mode(mode); }
inline void release_cursor_clip() { program_get_services().release_cursor_clip(); }
inline void clip_cursor_to_client() { program_get_services().clip_cursor_to_client(); }
inline void show_system_cursor() { program_get_services().show_system_cursor(); }
inline void show_board_cursor(int row) { program_get_services().show_board_cursor(row); }
inline int image_cursor_live() { return program_get_services().image_cursor_live(); }
inline int ui_is_idle() { return program_get_services().ui_is_idle(); }
inline HBITMAP desktop_backdrop() { return program_get_services().desktop_backdrop(); }
inline int menu_command_available(int command) { return program_get_services().menu_command_available(command); }
inline mox_info* get_info_line() { return program_get_services().get_info_line(); }
inline void set_status_text(const char* key) { program_get_services().set_status_text(key); }
inline mox_tool_recent* get_recent_strip() { return program_get_services().get_recent_strip(); }
inline void add_recent_tool(const char* caption_key, int kind, int group, int item) {
    program_get_services().add_recent_tool(caption_key, kind, group, item);
}
inline int confirm_exit(HWND owner) { return program_get_services().confirm_exit(owner); }
inline int save_document(HWND owner, int ask) { return program_get_services().save_document(owner, ask); }
inline int save_document_checked(HWND owner, int ask) {
    return program_get_services().save_document_checked(owner, ask);
}
inline int offer_to_save(HWND owner) { return program_get_services().offer_to_save(owner); }
inline int undo_document() { return program_get_services().undo_document(); }
inline int save_document_as(HWND owner) { return program_get_services().save_document_as(owner); }
inline int export_layer_image(HWND owner) { return program_get_services().export_layer_image(owner); }
inline int export_movie(HWND owner) { return program_get_services().export_movie(owner); }
inline int confirm_overwrite(const char* path, HWND owner) {
    return program_get_services().confirm_overwrite(path, owner);
}
inline int scanner_start(HWND window, int mode) { return program_get_services().scanner_start(window, mode); }
inline void scan_finished() { program_get_services().scan_finished(); }
inline void reset_input_state() { program_get_services().reset_input_state(); }
inline void set_cursor_position(int x, int y) { program_get_services().set_cursor_position(x, y); }
inline void reposition_root_window() { program_get_services().reposition_root_window(); }
inline void invalidate_canvas_rect(HWND window, const RECT* rect) {
    program_get_services().invalidate_canvas_rect(window, rect);
}
inline void invalidate_document() { program_get_services().invalidate_document(); }
inline int point_on_document(int x, int y, int exclude_panels) {
    return program_get_services().point_on_document(x, y, exclude_panels);
}
inline void expand_handle_rect(RECT* rect, int n) { program_get_services().expand_handle_rect(rect, n); }
inline mox_tool* get_tool_panel() { return program_get_services().get_tool_panel(); }
inline mox_layer* get_layer_panel() { return program_get_services().get_layer_panel(); }
inline mox_macro* get_macro_panel() { return program_get_services().get_macro_panel(); }
inline mox_board* get_board_panel() { return program_get_services().get_board_panel(); }
inline mox_ad* get_ad_panel() { return program_get_services().get_ad_panel(); }
inline void close_ad_popup(HWND window) { program_get_services().close_ad_popup(window); }
inline void tell_write_failure(HWND owner, const char* path) { program_get_services().tell_write_failure(owner, path); }
inline void tell_settings_not_kept(HWND owner, const char* file, int error, int at_quit) {
    program_get_services().tell_settings_not_kept(owner, file, error, at_quit);
}
inline void tell_open_failure(HWND owner) { program_get_services().tell_open_failure(owner); }
inline void tell_path_too_long(HWND owner) { program_get_services().tell_path_too_long(owner); }
inline void tell_layers_left_out(HWND owner, int left_out) {
    program_get_services().tell_layers_left_out(owner, left_out);
}
inline void tell_open_result(HWND owner, int opened) { program_get_services().tell_open_result(owner, opened); }
inline void tell_print_failure(HWND owner) { program_get_services().tell_print_failure(owner); }
inline void tell_wallpaper_refused(HWND owner) { program_get_services().tell_wallpaper_refused(owner); }
inline void tell_scan_unused(HWND owner) { program_get_services().tell_scan_unused(owner); }
inline void tell_help_unopened(HWND owner, const char* path) { program_get_services().tell_help_unopened(owner, path); }
inline int show_message_box(const char* text, HWND parent, int buttons) {
    return program_get_services().show_message_box(text, parent, buttons);
}
inline int show_save_question(const char* text, HWND parent) {
    return program_get_services().show_save_question(text, parent);
}
inline int show_new_dialog(canvas_size_record* size, HWND parent) {
    return program_get_services().show_new_dialog(size, parent);
}
inline int show_internet_dialog(HWND parent, char* address) {
    return program_get_services().show_internet_dialog(parent, address);
}
inline int show_download_dialog(HWND parent, const app_download_job* job) {
    return program_get_services().show_download_dialog(parent, job);
}
inline int show_mail_dialog(HWND parent, const char* attachment) {
    return program_get_services().show_mail_dialog(parent, attachment);
}
inline int show_about_dialog(HWND parent) { return program_get_services().show_about_dialog(parent); }
inline int show_audiorec_dialog(HWND parent) { return program_get_services().show_audiorec_dialog(parent); }
inline int show_movie_dialog(movie_options* options, HWND owner) {
    return program_get_services().show_movie_dialog(options, owner);
}
inline int show_color_dialog(colour_dialog_record* record, HWND parent) {
    return program_get_services().show_color_dialog(record, parent);
}
inline int show_layername_dialog(char* name, HWND parent) {
    return program_get_services().show_layername_dialog(name, parent);
}
inline int show_pentype_dialog(pen_type_choice* choice, HWND parent) {
    return program_get_services().show_pentype_dialog(choice, parent);
}
inline HWND open_print_window(HWND owner) { return program_get_services().open_print_window(owner); }
inline void close_print_window(HWND window) { program_get_services().close_print_window(window); }
inline int print_window_continue() { return program_get_services().print_window_continue(); }
inline int print_picture(const dib* picture, HWND owner) {
    return program_get_services().print_picture(picture, owner);
}
inline int choose_document_to_open(char* path, HWND owner) {
    return program_get_services().choose_document_to_open(path, owner);
}
inline int choose_save_as(char* path, HWND owner) { return program_get_services().choose_save_as(path, owner); }
inline int choose_document_to_save(char* path, HWND owner) {
    return program_get_services().choose_document_to_save(path, owner);
}
inline int choose_movie_to_save(char* path, HWND owner) {
    return program_get_services().choose_movie_to_save(path, owner);
}
inline int choose_image_to_export(char* path, HWND owner) {
    return program_get_services().choose_image_to_export(path, owner);
}
inline int choose_macro_to_open(char* path, HWND owner) {
    return program_get_services().choose_macro_to_open(path, owner);
}
inline int choose_macro_to_save(char* path, HWND owner) {
    return program_get_services().choose_macro_to_save(path, owner);
}
inline dib* pick_image(HWND owner, dib** alpha) { return program_get_services().pick_image(owner, alpha); }
