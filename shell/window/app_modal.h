#pragma once
#include "platform/win_types.h"

// The root window's modal state, which the dialog manager enters for every dialog it lists and
// leaves for every one it unlists (and the file boxes for theirs). It is a depth
// (g_env.modal_open counts the open dialogs), so closing an inner dialog keeps the root window
// modal while an outer one is still open. While it is modal the routing gives the receivers
// nothing, so the input the box takes is ended for them here, for every box alike.

// One more modal dialog: a left press the receivers still hold gets its release first, at the
// last point they were given (a stroke or a slider drag ends as it stood); then releases the
// cursor clip, shows the system cursor, hides the tooltip's hint, invalidates and updates the
// window.
void enter_modal(HWND window);
// One fewer (never below none): releases the cursor clip, invalidates and updates the window.
// When no dialog is left, the window gets the focus back (a dialog still open keeps it) and
// every key the receivers were told went down and that is up now gets its key-up.
void leave_modal(HWND window);
