#pragma once
#include "platform/win_types.h"

// The open skinned dialogs and the root window they are drawn over. Start-up creates the
// manager empty; dialogs add themselves while they run.
class app_dlg_manager {
public:
    app_dlg_manager();
    virtual ~app_dlg_manager();
    app_dlg_manager(const app_dlg_manager&) = delete;
    app_dlg_manager& operator=(const app_dlg_manager&) = delete;

    // The root window the dialogs belong to (null while detached).
    void set_parent(HWND window);

    HWND parent = nullptr;
    int32_t count = 0;
};
