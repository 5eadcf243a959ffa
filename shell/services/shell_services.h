/*
 * Declares the shell's service functions as free functions in one namespace, with no state of
 * their own here. They cover tool and cursor state, saving and exporting, access to the panels,
 * repainting, and the notices of failures. The namespace keeps them apart from global functions
 * declared with the same names and parameters, such as print_picture and tell_write_failure, so a
 * definition must carry the qualifier.
 */
#pragma once
#include "program/services.h"

// The shell's entries of the program's services (program/services.h, where each is described),
// defined in shell/services/, shell/menu/ and shell/core/; shell/startup/program_services.cpp
// installs them.
namespace shell_services {

int set_tool_mode(int mode);
void release_cursor_clip();
void clip_cursor_to_client();
void show_system_cursor();
void show_board_cursor(int row);
int image_cursor_live();
int ui_is_idle();
HBITMAP desktop_backdrop();
int menu_command_available(int command);
mox_info* get_info_line();
void set_status_text(const char* key);
mox_tool_recent* get_recent_strip();
void add_recent_tool(const char* caption_key, int kind, int group, int item);
int confirm_exit(HWND owner);
int save_document(HWND owner, int ask);
int save_document_checked(HWND owner, int ask);
int offer_to_save(HWND owner);
int undo_document();
int save_document_as(HWND owner);
int export_layer_image(HWND owner);
int export_movie(HWND owner);
int confirm_overwrite(const char* path, HWND owner);
int scanner_start(HWND window, int mode);
void scan_finished();
void reset_input_state();
void set_cursor_position(int x, int y);
void reposition_root_window();
void invalidate_canvas_rect(HWND window, const RECT* rect);
void invalidate_document();
int point_on_document(int x, int y, int exclude_panels);
void expand_handle_rect(RECT* rect, int n);
mox_tool* get_tool_panel();
mox_layer* get_layer_panel();
mox_macro* get_macro_panel();
mox_board* get_board_panel();
mox_ad* get_ad_panel();
void close_ad_popup(HWND window);
void tell_write_failure(HWND owner, const char* path);
// A null file is shown as an empty name; any non-zero at_quit picks the wording for lost changes.
void tell_settings_not_kept(HWND owner, const char* file, int error, int at_quit);
void tell_open_failure(HWND owner);
void tell_path_too_long(HWND owner);
// Shows the count as given, even 0; tell_open_result calls it only for a count above 0.
void tell_layers_left_out(HWND owner, int left_out);
// Zero in opened means failure; any other value leads only to the check for left-out layers.
void tell_open_result(HWND owner, int opened);
void tell_print_failure(HWND owner);
void tell_wallpaper_refused(HWND owner);
void tell_scan_unused(HWND owner);
void tell_help_unopened(HWND owner, const char* path);
int print_picture(const dib* picture, HWND owner);

} // namespace shell_services
