#pragma once
#include "program/services.h"

#include <string>

// What the shell needs of the dialogs' library besides the dialogs themselves
// (program/services.h): the splash, the start-up helpers and the developer tools' view of the
// open dialogs.

// Splash and start-up helpers.
int start_splash();
void stop_splash();
// Empties the temporary folder (through delete_temporary_files, program/records/env_record.h) and sets
// the file dialogs' first folders.
void init_file_dialog_folders();
void free_dialog_skin_cache();
int find_wavein_device();

// For the developer tools (moxprobe's "open-dialog"): runs one dialog by name, with its caller's
// record made from the words after the name, and describes the answer and the record it
// handed back in report. 0 with the reason in report for an unknown name or bad words.
int open_dialog_by_name(const char* request, HWND parent, std::string* report);
// The open skinned dialogs for the state dump: their ids, places, titles and edit fields.
std::string dialogs_state_json();

// The dialogs' entries of the program's services (program/services.h, where each is described):
// the shell installs them (shell/startup/program_services.cpp).
namespace dialog_boxes {

int show_message_box(const char* text, HWND parent, int buttons);
int show_save_question(const char* text, HWND parent);
int show_new_dialog(canvas_size_record* size, HWND parent);
int show_internet_dialog(HWND parent, char* address);
int show_download_dialog(HWND parent, const app_download_job* job);
int show_mail_dialog(HWND parent, const char* attachment);
int show_about_dialog(HWND parent);
int show_audiorec_dialog(HWND parent);
int show_movie_dialog(movie_options* options, HWND owner);
int show_color_dialog(colour_dialog_record* record, HWND parent);
int show_layername_dialog(char* name, HWND parent);
int show_pentype_dialog(pen_type_choice* choice, HWND parent);
HWND open_print_window(HWND owner);
void close_print_window(HWND window);
int print_window_continue();
int choose_document_to_open(char* path, HWND owner);
int choose_save_as(char* path, HWND owner);
int choose_document_to_save(char* path, HWND owner);
int choose_movie_to_save(char* path, HWND owner);
int choose_image_to_export(char* path, HWND owner);
int choose_macro_to_open(char* path, HWND owner);
int choose_macro_to_save(char* path, HWND owner);
dib* pick_image(HWND owner, dib** alpha);

} // namespace dialog_boxes
