/*
 * Provides the popup buttons and ad download in minimal form: create marks the popup live, its
 * event methods change nothing, and waiting for the thread succeeds at once because none runs.
 */
#include "shell/core_objects.h"
#include "shell/app_core.h"
#include "shell/app_parameters.h"

#include <cstring>

mox_popup::mox_popup() = default;
mox_popup::~mox_popup() = default;
int mox_popup::create() {
    live = 1;
    return 1;
}
int mox_popup::on_notify(DWORD) { return 0; }
void mox_popup::set_window(HWND w) { window = w; }
int mox_popup::on_timer(UINT_PTR, HWND) { return 0; }
void mox_popup::paint(HDC, HDC, const RECT&) {}

int start_ad_thread() { return 1; }
int ad_thread_running() { return 0; }
int ad_thread_wait(DWORD) { return 1; }
void ad_cleanup() {}

