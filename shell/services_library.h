#pragma once
#include "framework/app_win.h"
#include "platform/win_types.h"

// What the shell needs of the macro panel and the stock libraries. Their libraries fill these
// declarations; until they announce the services "macro" and "library_scans" (see
// shell/CMakeLists.txt), shell/absent_macro.cpp and shell/absent_library.cpp stand in with a
// macro panel that never plays and library scans that find nothing.

class mox_macro_data;

// The macro panel: content of PANEL_MACRO.
class mox_macro : public app_win_class {
public:
    mox_macro();
    ~mox_macro() override;
    int is_enabled() override;

    // 1 when a macro was playing and input stopped it.
    int stop_on_input(HWND window);
    // 1 when a record was played (timer 4 only, while a macro plays).
    int on_play_timer(UINT_PTR timer_id, HWND window);
    mox_macro_data* get_macro_data();

    int32_t created = 0;
};

// Which numbered library folders exist; run at the end of loading the parameters.
void scan_back_library();
void scan_role_library();
void scan_anim_library();
