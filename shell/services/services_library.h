#pragma once
#include "framework/app_win.h"
#include "platform/win_types.h"

// What the shell needs of the macro panel and the stock libraries. The macro panel (the content
// of PANEL_MACRO, library mox_macro, always linked) gives its created flag, its store,
// stop_on_input for every press and key and on_play_timer for every timer tick. The library
// scans belong to the library tab's pages (library/pages/lib_scans.cpp).
#include "macro/mox_macro.h"

#include <string>

// The macro panel for moxprobe's dump: its state (0 idle, 1 playing, 2 recording), the store's
// position, count, recording flag, name and last action, and each button's state; "null" while
// the panel is not set up.
std::string macro_panel_state_json();

// Which numbered library folders exist; run at the end of loading the parameters.
void scan_back_library();
void scan_role_library();
void scan_anim_library();
