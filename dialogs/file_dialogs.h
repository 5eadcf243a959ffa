#pragma once
#include "platform/win_types.h"
#include "platform/window/win_filedialog.h"
#include "program/services.h"

#include <cstddef>

struct dib;

// The standard open and save boxes, one remembered record per purpose (the chosen filter and
// the last file stay as the user left them). The shell's purposes (opening and saving
// documents, save-as, movies, the layer export, picking a picture to place) and the macro
// panel's are entries of program/services.h; the libraries' are here. Paths are buffers of
// FILE_DIALOG_PATH_SIZE bytes; every operation returns 1 when the user chose a file and 0 when
// the box was cancelled, leaving the caller's buffer unchanged then.

constexpr size_t FILE_DIALOG_PATH_SIZE = 512;

// kind "img", "midi", "wav" or "anim" (any case); another kind returns 0 without a box. With
// modal set the owner is in the modal state while the box is up.
int choose_file_to_add(const char* kind, HWND owner, char* path, int modal);

// A filter list: pairs of zero-ended description and pattern texts, ended by an empty text.
// The extension of a pair is its description from the first '.' up to the ')'.
// 1 when the path ends (ignoring case) with the extension of any pair of the list.
int path_has_filter_extension(const char* path, const char* filters);
// Gives a chosen path the extension of the chosen filter (1-based index) unless it ends with
// one of the list's extensions already; a trailing dot is dropped first. 1 when the path ends
// with an extension of the list afterwards; 0 when the index names no pair with an extension
// (the path is left); -1 when the extension does not fit into size bytes (the path is left
// without it).
int append_filter_extension(char* path, size_t size, const char* filters, int filter_index);

// The remembered record of each purpose, for tests: its filter index and file buffer.
enum class file_purpose {
    open_document,
    save_document,
    save_as,
    save_movie,
    export_image,
    open_macro,
    save_macro,
    add
};
int file_dialog_filter_index(file_purpose purpose);
const char* file_dialog_remembered_file(file_purpose purpose);
