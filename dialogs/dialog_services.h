#pragma once
#include "program/services.h"

#include <string>

// What the shell needs of the dialogs' library besides the dialogs themselves
// (program/services.h): the splash, the start-up helpers and the developer tools' view of the
// open dialogs.

// Splash and start-up helpers.
int start_splash();
void stop_splash();
// Empties the temporary folder (through delete_temporary_files, program/records/app_environment.h) and sets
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
