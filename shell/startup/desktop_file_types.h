#pragma once
#include <string>

// The program's file types on the Linux desktop: a shared-mime-info package naming
// "image/x-mox" (*.mox) and "application/x-mox-macro" (*.mxm) with their icons, a desktop entry
// that opens documents with the program under its own icon, and the icons themselves in the
// user's hicolor theme (48 x 48, and scalable where the stock tree has one), all in the user's
// data folder ($XDG_DATA_HOME, else ~/.local/share). The desktop databases are refreshed when
// their tools are installed.

// 1 when the package, the entry and every icon the stock tree (stock_tree, with its trailing
// separator) holds were written (program_path must be absolute).
int install_desktop_file_types(const char* program_path, const char* stock_tree);
// Removes them all.
void uninstall_desktop_file_types();

// Where they go ("" when there is no data folder).
std::string user_data_folder();
std::string mime_package_path();
std::string desktop_entry_path();
// The user's hicolor icon theme.
std::string user_icon_theme_folder();
