/*
 * Stores the parent window handle without taking ownership of it; destruction leaves the window
 * alone.
 */
#include "framework/app_dlg.h"

app_dlg_manager::app_dlg_manager() = default;
app_dlg_manager::~app_dlg_manager() = default;
void app_dlg_manager::set_parent(HWND window) { parent = window; }
