#pragma once
#include <cstddef>

// The user's private temporary folder: 1 when folder (native or program spelling, a trailing
// separator allowed) is a real folder (not a link) owned by the user, narrowed to 0700 when it
// was wider, so that no other user can read, replace or plant a file in it; 0 otherwise.
int make_folder_private(const char* folder);

// Temporary files that no other user can read, replace or race: a new, empty file (mode 0600)
// with a unique name made from stem, six random characters and the extension, inside folder,
// which must pass make_folder_private. The full path goes into out (native spelling); 0 when
// the folder is not the user's own, the path does not fit or the file cannot be made.
int create_private_temp_file(const char* folder, const char* stem, const char* extension, char* out, size_t size);
