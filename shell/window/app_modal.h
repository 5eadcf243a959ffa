#pragma once
#include "platform/win_types.h"

// The root window's modal state, which the dialog manager enters for every dialog it lists and
// leaves for every one it unlists. It is a depth (g_env.modal_open counts the open dialogs), so
// closing an inner dialog keeps the root window modal while an outer one is still open.

// One more modal dialog: releases the cursor clip, shows the system cursor, hides the tooltip's
// hint, invalidates and updates the window.
void enter_modal(HWND window);
// One fewer (never below none): releases the cursor clip, invalidates and updates the window
// and gives it the focus.
void leave_modal(HWND window);
