#pragma once
#include "platform/win_types.h"

// Services of the shell for panels, tools and dialogs that do not belong to one panel. Each
// does nothing (0) while the application does not run unless said otherwise.

// 0 when the mode changed; the argument itself when it is the current mode or the
// application does not run. A change releases the cursor clip, clears the panel-pressed flag,
// invalidates the root window and posts NOTIFY_TOOL_MODE.
int set_tool_mode(int mode);
// Clears the clip flag and frees the pointer (whatever runs).
void release_cursor_clip();
// Confines the pointer to the root window's client area.
void clip_cursor_to_client();
void show_system_cursor();
// 1 when the application runs, the cursor is not clipped, no body holds the pointer and no
// menu is open.
int ui_is_idle();

// "Quit now?" with Yes and No; Yes first offers to save the document; 1 to close.
int confirm_exit(HWND owner);
// Saves a modified document (asking first when ask is set); 1 when saved.
int save_document(HWND owner, int ask);
// The message loop calls it when the scanner adapter reports the end of a scan.
void scan_finished();
