/*
 * Prints a 24-bit picture by drawing it, scaled, straight onto the printer's device context.
 * print_picture asks the menu first and hands over to print_picture_job, which takes the default
 * printer's settings, shows the print dialog with them, opens the progress window and then sends
 * one document per copy. While GDI works, it calls print_abort_proc, which keeps messages flowing
 * and passes a cancellation on. Both sides find the progress window through g_progress, so it must
 * be set before the abort procedure is installed and cleared once the window is closed.
 */
#include "shell/menu/printing.h"

#include "image/dib_core.h"
#include "platform/devices/win_print.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/menu_commands.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/services/shell_services.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* document_name = "~MOX2011";

// The printer DC and the progress window of the job that runs; both null outside one.
HDC g_printer = nullptr;
HWND g_progress = nullptr;

// PrintDlgA leaves both global handles to its caller. Nulling them makes a second call on the same
// record harmless.
void free_globals(PRINTDLGA* request) {
    if (request->hDevMode) GlobalFree(request->hDevMode);
    if (request->hDevNames) GlobalFree(request->hDevNames);
    request->hDevMode = request->hDevNames = nullptr;
}

// The abort procedure: while the progress window is up, the program's waiting messages are
// handled, so that its windows keep painting while the job is made and sent.
BOOL print_abort_proc(HDC, int) {
    if (!g_progress) return TRUE;
    MSG msg;
    // A nonzero print_window_continue means stop, so the loop ends as soon as a dispatched message
    // cancels the job or destroys the window.
    while (IsWindow(g_progress) && !print_window_continue() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message is posted again because PeekMessageA has removed it and the
            // program's main loop still has to see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Keyboard input for the progress window is handled here; a message it consumed must not
        // be dispatched a second time.
        if (!IsDialogMessageA(g_progress, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return IsWindow(g_progress) && !print_window_continue() ? TRUE : FALSE;
}

} // namespace

int printer_probe() {
    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    // With this flag PrintDlgA shows no dialog and only fills in the default printer's handles.
    request.Flags = PD_RETURNDEFAULT;
    const int found = PrintDlgA(&request) && request.hDevMode ? 1 : 0;
    free_globals(&request);
    return found;
}

int print_cancelled() { return print_window_continue(); }

// The result's right and bottom hold width and height, not edges. On a 3000 x 2000 page a 400 x
// 400 picture gives {500, 0, 2000, 2000}, limited by height; a 1600 x 400 one gives {0, 625, 3000,
// 750}, limited by width. A size of zero or less gives an empty rectangle.
RECT fit_picture_on_page(int page_width, int page_height, int picture_width, int picture_height) {
    if (page_width <= 0 || page_height <= 0 || picture_width <= 0 || picture_height <= 0) return RECT{0, 0, 0, 0};
    const double ratio = static_cast<double>(picture_width) / picture_height;
    if (static_cast<double>(page_width) / page_height > ratio) {
        const int w = static_cast<int>(std::lround(ratio * page_height));
        return RECT{(page_width - w) / 2, 0, w, page_height};
    }
    const int h = static_cast<int>(std::lround(static_cast<double>(page_width) * picture_height / picture_width));
    return RECT{0, (page_height - h) / 2, page_width, h};
}

int shell_services::print_picture(const dib* picture, HWND owner) {
    if (!shell_services::menu_command_available(MENU_PRINT) || !picture) return 0;
    return print_picture_job(picture, owner);
}

int print_picture_job(const dib* picture, HWND owner) {
    if (!picture || !dib_is_24bit(picture)) return 0;
    g_progress = nullptr;
    PRINTDLGA defaults{};
    defaults.lStructSize = sizeof defaults;
    defaults.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgA(&defaults) || !defaults.hDevMode) {
        free_globals(&defaults);
        return 0;
    }
    if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(defaults.hDevMode))) {
        mode->dmOrientation = DMORIENT_LANDSCAPE;
        mode->dmFields |= DM_ORIENTATION;
        GlobalUnlock(defaults.hDevMode);
    }
    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    // The handles pass to request, and the dialog may replace them, so from here on only request
    // is freed.
    request.hDevMode = defaults.hDevMode;
    request.hDevNames = defaults.hDevNames;
    request.Flags = PD_RETURNDC;
    request.nCopies = 1;
    if (!PrintDlgA(&request) || !request.hDC) {
        free_globals(&request);
        return 0;
    }
    const int page_w = GetDeviceCaps(request.hDC, HORZRES), page_h = GetDeviceCaps(request.hDC, VERTRES);
    // Only a bitmap with the 40-byte header is printed at its size.
    const dib_header* header = reinterpret_cast<const dib_header*>(picture);
    const bool plain = header->biSize == 40;
    const int W = plain ? dib_width(picture) : 0, H = plain ? dib_height(picture) : 0;
    const RECT fitted = fit_picture_on_page(page_w, page_h, W, H);
    g_printer = request.hDC;
    g_progress = open_print_window(owner);
    if (!g_progress) {
        DeleteDC(g_printer);
        g_printer = nullptr;
        free_globals(&request);
        return 0;
    }
    SetAbortProc(g_printer, print_abort_proc);
    if (owner) EnableWindow(owner, FALSE);
    // The picture's own resolution does not count: it is fitted to the page.
    BITMAPINFO info{};
    // The header is copied because the picture is const and the resolution fields are about to
    // change.
    std::memcpy(&info.bmiHeader, header, sizeof info.bmiHeader);
    info.bmiHeader.biXPelsPerMeter = 0;
    info.bmiHeader.biYPelsPerMeter = 0;
    // A copy the printer refused ends the job as failed; one the user cancelled ends it too, but
    // as the user asked.
    bool failed = false;
    for (int copy = 0; copy < request.nCopies && !failed; ++copy) {
        if (print_cancelled()) break;
        DOCINFOA document{};
        document.cbSize = sizeof document;
        document.lpszDocName = document_name;
        if (StartDocA(g_printer, &document) <= 0) {
            failed = true;
            break;
        }
        StartPage(g_printer);
        StretchDIBits(g_printer, fitted.left, fitted.top, fitted.right, fitted.bottom, 0, 0, W, H, dib_bits(picture),
                      &info, DIB_RGB_COLORS, SRCCOPY);
        // The answer is kept so that the choice between AbortDoc and EndPage agrees with the check
        // after EndDoc.
        const bool cancelled = print_cancelled();
        if (cancelled)
            AbortDoc(g_printer);
        else
            EndPage(g_printer);
        // The user may also cancel while EndDoc runs, so the state is asked once more before a bad
        // result counts as a failure.
        if (EndDoc(g_printer) <= 0 && !cancelled && !print_cancelled()) failed = true;
    }
    DeleteDC(g_printer);
    g_printer = nullptr;
    // The owner is enabled before the progress window closes; otherwise Windows could activate
    // another program's window.
    if (owner) EnableWindow(owner, TRUE);
    close_print_window(g_progress);
    g_progress = nullptr;
    free_globals(&request);
    return failed ? -1 : 1;
}
