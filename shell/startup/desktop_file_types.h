#pragma once
#include <string>

// The program's file types on the Linux desktop: a shared-mime-info package naming
// "image/x-mox" (*.mox) and "application/x-mox-macro" (*.mxm), and a desktop entry that opens
// documents with the program, both in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). The desktop databases are refreshed when their tools are installed.

// 1 when both files were written (program_path must be absolute).
int install_desktop_file_types(const char* program_path);
// Removes both files.
void uninstall_desktop_file_types();

// Where they go ("" when there is no data folder).
std::string user_data_folder();
std::string mime_package_path();
std::string desktop_entry_path();
