#pragma once
#include "platform/win_types.h"
#include "program/developer_log.h"

// The program's entry: the command line, the one running copy, the root window and the
// message loop, and the two ways a document path reaches a running copy from outside (the
// hand-over from a second copy and files dropped on the root window).

// The program: exit code 0 in every case but the presence check and a failed start.
int WinMain(HINSTANCE instance, HINSTANCE previous, char* command_line, int show);

// Acts on the command line. Switches are whole unquoted words, tried in this order:
// "-install", "-uninstall", "-check" (exit code 1 when a copy runs, else 0), "-close"; a
// quoted path that merely contains one is a path. Otherwise a quoted existing path is handed
// to a running copy, or remembered for this one. 1 to go on starting, 0 to end with *exit_code.
int parse_command_line(const char* command_line, int* exit_code, HINSTANCE instance, char* remembered_path);
// 1 when the quoted path went to a running copy; 0 otherwise (with the path remembered when no
// copy runs and it names an existing file or folder). An existing path of SHELL_PATH_SIZE
// bytes or more is not remembered: the copy that starts (or the running copy it goes to) tells
// the user it is too long.
int hand_over_document(const char* command_line, char* remembered_path);
// 1 once when the command line named an existing file by a path too long to open.
int take_command_path_too_long();

// "-install": the document and macro types in the settings store and on the desktop.
void register_document_types(HINSTANCE instance);
void unregister_document_types();

// The instance lock, the root window class, the environment, the core objects and the root
// window; 1 when the root window stage was reached. Failure exits non-zero (start_failed).
int start_instance(HINSTANCE instance, const char* remembered_path, int* start_failed);
int create_root_window();
// Style of the root window and its rectangle (x, y, width, height).
DWORD root_window_rect(RECT* out);

// Re-binds every core object to the root window (null detaches them); with relayout the window
// first takes the place the configuration wants, with post NOTIFY_RELAYOUT follows.
void attach_to_window(HWND window, int relayout, int post);

// The root window's procedure (what start-up and the hand-over need of it).
LRESULT main_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Receivers of outside paths.
void on_copy_data(HWND window, const void* data, DWORD size);
void on_drop_files(HDROP drop, HWND window);
void open_outside_path(const char* path, HWND window);
void open_document_now(HWND window, const char* path);

// Paths this copy was asked to open from outside, in order (the developer's record while no
// document library is part of the build, and for the state dump).
int outside_path_count();
const char* outside_path(int index);
