#pragma once
#include <cstddef>

// Where the libraries find their files. Short resource names ("Glib\anim0\003.pam",
// "Ggirl\0\01.gir") resolve against the user's tree first, then the stock tree; codes with a
// base letter ("HGlib\animme\004.pam") name a file of the user's tree to write. The shell
// installs both at start-up; tools and tests install their own. Without them nothing is found.
constexpr size_t LIBRARY_PATH_SIZE = 512;
using library_path_function = void (*)(char* out, const char* name);

void library_set_paths(library_path_function resolve, library_path_function build);
// The path of a short name into out (LIBRARY_PATH_SIZE bytes); empty without a resolver.
void library_resolve_path(char* out, const char* short_name);
// The path of a based code into out (LIBRARY_PATH_SIZE bytes); empty without a builder.
void library_build_path(char* out, const char* code);
// True when the path names an existing regular file.
bool library_file_exists(const char* path);
