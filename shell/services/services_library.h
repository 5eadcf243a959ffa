#pragma once
#include "framework/windows/app_win.h"
#include "platform/win_types.h"

// What the shell needs of the macro panel and the stock libraries. The macro panel (the content
// of PANEL_MACRO, library mox_macro, always linked) gives its created flag, its store,
// stop_on_input for every press and key and on_play_timer for every timer tick. The library
// scans belong to the library tab's pages (library/pages/lib_scans.cpp).
#include "library/pages/lib_scans.h"
#include "macro/mox_macro.h"
