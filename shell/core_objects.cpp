#include "shell/core_objects.h"
#include "shell/app_core.h"
#include "shell/app_parameters.h"

#include <cstring>

mox_cursor::mox_cursor() = default;
mox_cursor::~mox_cursor() = default;
int mox_cursor::create() {
    live = 1;
    current = -1;
    return 1;
}

int mox_cursor::invalidate_current(HWND) { return 0; }
int mox_cursor::is_on_free_area() { return 0; }
int mox_cursor::on_mouse_move(HWND, int, int) { return 0; }
void mox_cursor::paint_to_buffer(dib*, const RECT&) {}
void mox_cursor::paint(HDC, const RECT&) {}

mox_hotspot::mox_hotspot() = default;
mox_hotspot::~mox_hotspot() = default;
int mox_hotspot::init() {
    live = 1;
    shown = 0;
    return 1;
}
int mox_hotspot::hide() {
    int was = shown;
    shown = 0;
    return was ? 1 : 0;
}
int mox_hotspot::on_mouse_move(int, int, int, HWND) { return 0; }
void mox_hotspot::paint(HDC, HDC, int, int, const RECT*) {}
int mox_hotspot::on_timer(HWND) { return 0; }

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

int printer_probe() { return 0; }
