#pragma once
#include "platform/win_types.h"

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
