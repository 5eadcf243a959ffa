// The splash: shown early in start-up as a top-level window of its own, with a thread that only
// waits for its stop signal, and taken down once the core objects exist, after at least 1.5 s
// on the screen.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_info.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/dib_strip.h"
#include "platform/backends/backend.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_library.h"
#include "platform/system/win_thread.h"
#include "platform/system/win_time.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/developer_log.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>

namespace {

// Composes a picture over the screen, shows it in a modeless dialog and keeps it up for a minimum
// time. start_splash creates the window on the calling thread and then starts a thread that does
// nothing but wait for an event; stop_splash waits out the remaining time, ends that thread and
// frees everything. The window procedures reach the picture through g_logo, so it has to be set
// before the window is created. A missing picture leaves g_window null, and start-up goes on
// without a window.
constexpr const char* logo_class = "ZEZUR_LOGO";
constexpr DWORD least_shown_ms = 1500;
constexpr DWORD wait_step_ms = 100;
// While start-up waits for the splash, the display is let to repaint it this often.
constexpr DWORD repaint_step_ms = 50;
constexpr RECT text_at{120, 125, 242, 151};
constexpr COLORREF text_shadow = 0x404040;
constexpr COLORREF text_colour = 0xFFFFFF;

// These globals are set by start_splash and cleared by stop_splash. g_thread doubles as the mark
// that a splash is under way, even when g_window is null.
HWND g_window = nullptr;
dlg_logo_class* g_logo = nullptr;
DWORD g_start = 0;
app_event* g_event = nullptr;
app_thread* g_thread = nullptr;

unsigned splash_wait(void* event) {
    // Each timeout simply starts another wait; only the signalled event ends the thread.
    while (WaitForSingleObject(static_cast<HANDLE>(event), wait_step_ms) != WAIT_OBJECT_0) {
    }
    return 0;
}

INT_PTR splash_dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM) {
    if (!g_logo) return 0;
    switch (message) {
    case WM_INITDIALOG:
        // The size comes from the loaded picture, so the dialog and its content window are fitted
        // here and not by the template.
        MoveWindow(window, g_logo->x, g_logo->y, g_logo->width, g_logo->height, FALSE);
        if (HWND content = GetDlgItem(window, DIALOG_CONTENT_ID_BASE + DIALOG_LOGO)) {
            MoveWindow(content, 0, 0, g_logo->width, g_logo->height, FALSE);
            InvalidateRect(content, nullptr, FALSE);
        }
        return TRUE;
    case WM_CTLCOLORDLG:
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        // For this message a dialog procedure returns the brush itself. The null brush leaves the
        // background unfilled, so no blank box flashes up before the picture is painted.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    default: return 0;
    }
}

LRESULT splash_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT && g_logo) {
        g_logo->paint(window);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void show_splash_window() {
    if (g_window) return;
    register_dialog_content_class(logo_class, splash_content_procedure);
    g_logo = new dlg_logo_class;
    // Preparation comes before the window exists, so that the screen is captured without the
    // splash on it.
    if (!g_logo->prepare()) {
        delete g_logo;
        g_logo = nullptr;
        unregister_dialog_content_class(logo_class);
        return;
    }
    register_dialog_template(DIALOG_LOGO, logo_class);
    g_window = CreateDialogParamA(g_env.instance, MAKEINTRESOURCEA(DIALOG_LOGO), nullptr, splash_dialog_procedure, 0);
    if (!g_window) {
        delete g_logo;
        g_logo = nullptr;
        unregister_dialog_content_class(logo_class);
        return;
    }
    ShowWindow(g_window, SW_SHOW);
    UpdateWindow(g_window);
    // The picture is the content window's: it paints now, as start-up runs no message loop yet.
    if (HWND content = GetDlgItem(g_window, DIALOG_CONTENT_ID_BASE + DIALOG_LOGO)) UpdateWindow(content);
    platform_flush_display();
}

} // namespace

dlg_logo_class::dlg_logo_class() = default;

dlg_logo_class::~dlg_logo_class() {
    if (back_buffer) DeleteObject(back_buffer);
    if (picture) DeleteObject(picture);
}

int dlg_logo_class::prepare() {
    dib* image = load_skin_picture("Rdlg\\logo\\back.jpg", 1);
    if (!image) return 0;
    dib_strip* mask = load_skin_mask("Rdlg\\logo\\backa.bmp", 1, 1, image);
    if (!mask) {
        dib_free(image);
        return 0;
    }
    width = dib_width(image);
    height = dib_height(image);
    // Centres the picture: one 400 pixels wide on a 1024 pixel screen starts at (1024 - 400) / 2 =
    // 312.
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    dib* composed = dib_capture_with_strip(mask, nullptr, image, x, y);
    picture = composed ? dib_to_hbitmap(composed) : nullptr;
    dib_free(composed);
    dib_free(image);
    dib_strip_free(mask);
    if (!picture) return 0;
    char pattern[128];
    dialog_text(pattern, sizeof pattern, "dlg_logo", "info");
    format_bounded(text, sizeof text, pattern, {g_env.version_text});
    font = get_font_by_role("title");
    // Set last, so that paint draws nothing until the picture, text and font are all in place.
    active = 1;
    return 1;
}

// Builds the whole frame in back_buffer and copies it to the window in one step, so the text does
// not flicker. BeginPaint and EndPaint are paired even when there is nothing to draw, as otherwise
// the area would stay invalid and WM_PAINT would keep coming.
void dlg_logo_class::paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc || !active) {
        EndPaint(window, &ps);
        return;
    }
    lock.lock(INFINITE);
    // Made at the first paint and kept until the destructor; each paint overwrites it completely
    // with the picture.
    if (!back_buffer) back_buffer = CreateCompatibleBitmap(dc, width, height);
    HDC buffer_dc = back_buffer ? CreateCompatibleDC(dc) : nullptr;
    HDC picture_dc = buffer_dc ? CreateCompatibleDC(dc) : nullptr;
    if (buffer_dc && picture_dc) {
        HGDIOBJ old_buffer = SelectObject(buffer_dc, back_buffer);
        HGDIOBJ old_picture = SelectObject(picture_dc, picture);
        BitBlt(buffer_dc, 0, 0, width, height, picture_dc, 0, 0, SRCCOPY);
        SelectObject(picture_dc, old_picture);
        SetBkMode(buffer_dc, TRANSPARENT);
        HGDIOBJ old_font = SelectObject(buffer_dc, font);
        RECT shadow = text_at;
        SetTextColor(buffer_dc, text_shadow);
        DrawTextA(buffer_dc, text, -1, &shadow, 0);
        RECT front = text_at;
        // The light text lies two pixels up and left of the dark one: its rectangle starts at
        // (118, 123) against (120, 125).
        OffsetRect(&front, -2, -2);
        SetTextColor(buffer_dc, text_colour);
        DrawTextA(buffer_dc, text, -1, &front, 0);
        if (old_font) SelectObject(buffer_dc, old_font);
        BitBlt(dc, 0, 0, width, height, buffer_dc, 0, 0, SRCCOPY);
        // The bitmap is taken out of the DC before the DC goes, so that it is free to be selected
        // again at the next paint.
        SelectObject(buffer_dc, old_buffer);
    }
    if (picture_dc) DeleteDC(picture_dc);
    if (buffer_dc) DeleteDC(buffer_dc);
    lock.unlock();
    EndPaint(window, &ps);
}

// Gives 1 at once when already started, and also when only the picture is missing. It gives 0 when
// the event or thread cannot be made, after stop_splash has cleared up.
int start_splash() {
    if (g_thread) return 1;
    // Taken before the window is built, so loading the picture counts towards the least time
    // shown.
    g_start = GetTickCount();
    show_splash_window();
    g_event = new app_event(false, false);
    g_thread = new app_thread;
    unsigned id = 0;
    const uintptr_t handle = g_event->handle ? _beginthreadex(nullptr, 0, splash_wait, g_event->handle, 0, &id) : 0;
    g_thread->handle = reinterpret_cast<HANDLE>(handle);
    if (!g_thread->handle) {
        stop_splash();
        return 0;
    }
    g_thread->id = id;
    copy_bounded(g_thread->thread_name, sizeof g_thread->thread_name, "thread_logo");
    return 1;
}

void stop_splash() {
    if (!g_thread) return;
    // Start-up holds the splash up for a while only when there is a splash to see.
    const bool held = g_window != nullptr;
    if (held) developer_log("splash", "wait");
    while (g_window) {
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps round
        // to zero in between.
        const DWORD shown = GetTickCount() - g_start;
        if (shown >= least_shown_ms) break;
        if (HWND content = GetDlgItem(g_window, DIALOG_CONTENT_ID_BASE + DIALOG_LOGO)) UpdateWindow(content);
        platform_flush_display();
        // The last sleep is cut to what is left: after 1480 ms it lasts 20 ms, not 50.
        Sleep(std::min(least_shown_ms - shown, repaint_step_ms));
    }
    if (g_thread->handle) {
        if (g_event && g_event->handle) SetEvent(g_event->handle);
        // The thread must have ended before its event is deleted below, because it waits on that
        // handle. Without a thread handle, as after a failed start, there is nothing to wait for.
        WaitForSingleObject(g_thread->handle, INFINITE);
        CloseHandle(g_thread->handle);
    }
    delete g_thread;
    g_thread = nullptr;
    delete g_event;
    g_event = nullptr;
    g_start = 0;
    // The window goes before g_logo and the class: its painting uses the one, and a window class
    // cannot be unregistered while a window of it exists.
    if (g_window) DestroyWindow(g_window);
    g_window = nullptr;
    if (held) developer_log("splash", "done");
    delete g_logo;
    g_logo = nullptr;
    unregister_dialog_content_class(logo_class);
}

HWND splash_window() { return g_window; }
