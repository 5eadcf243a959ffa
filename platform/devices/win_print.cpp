// Printing: the print dialog and default printer through the backend, and printer DCs that keep
// the pictures of each page until the document is sent.
#include "platform/devices/win_print.h"

#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi_internal.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Runs the print dialog through the current backend and buffers a document as lists of pictures,
// one list per page, in an object tied to a printer DC. StartDocA opens the document, StartPage
// appends an empty page, printer_add_picture fills the last page, and EndDoc passes settings,
// title and pages to the backend in one call. The in_document and in_page flags hold this order,
// so starting or ending a page or document out of turn gives SP_ERROR. The abort procedure can
// stop the job at the end of a page or at sending.
struct platform_printer {
    platform_print_setup setup;
    ABORTPROC abort = nullptr;
    HDC dc = nullptr;
    bool in_document = false;
    bool in_page = false;
    std::string title;
    std::vector<platform_print_page> pages;
};

namespace {

// Points are 1/72 inch, and the cast drops the fraction: 595 points at 300 dpi is 2479.17, giving
// 2479.
int dots(double points, int dpi) { return static_cast<int>(points * dpi / 72.0); }

// Asks the program's abort procedure whether to go on.
bool keep_going(void* context) {
    // The context is untyped because EndDoc also hands this function to the backend as a callback.
    // With no procedure set, the job goes on.
    auto* p = static_cast<platform_printer*>(context);
    return !p->abort || p->abort(p->dc, 0) != FALSE;
}

// The handle is checked before it is dereferenced; callers turn a null result into SP_ERROR.
platform_printer* printer_of(HDC dc) { return platform_gdi::is_dc(dc) ? dc->printer : nullptr; }

void fill_device_mode(HGLOBAL* handle, const platform_print_setup& setup) {
    // A block is allocated only when the caller gave none, and GHND zeroes it, so members not set
    // below read 0. A caller's block too small for a DEVMODEA is left unchanged.
    if (!*handle) *handle = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto* mode = *handle && GlobalSize(*handle) >= sizeof(DEVMODEA) ? static_cast<DEVMODEA*>(GlobalLock(*handle))
                                                                    : nullptr;
    if (!mode) return;
    utf8_copy_bounded(mode->dmDeviceName, setup.printer.c_str(), sizeof mode->dmDeviceName);
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_ORIENTATION | DM_COPIES;
    mode->dmOrientation = setup.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // Clamped before narrowing, so the count always fits a short.
    mode->dmCopies = static_cast<short>(std::clamp(setup.copies, 1, 999));
    GlobalUnlock(*handle);
}

void fill_device_names(HGLOBAL* handle, const platform_print_setup& setup) {
    // The block is replaced, not resized in place, so any copy the caller kept of the old handle
    // is invalid afterwards.
    if (*handle) GlobalFree(*handle);
    *handle = GlobalAlloc(GHND, setup.printer.size() + 1);
    if (void* names = *handle ? GlobalLock(*handle) : nullptr) {
        std::memcpy(names, setup.printer.c_str(), setup.printer.size() + 1);
        GlobalUnlock(*handle);
    }
}

} // namespace

BOOL PrintDlgA(PRINTDLGA* request) {
    platform_backend* b = platform_current_backend();
    if (!request || !b) return FALSE;
    platform_print_setup setup;
    if (request->Flags & PD_RETURNDEFAULT) {
        if (!b->print_default(&setup)) return FALSE;
        fill_device_mode(&request->hDevMode, setup);
        fill_device_names(&request->hDevNames, setup);
        request->nCopies = 1;
        return TRUE;
    }
    if (request->hDevMode && GlobalSize(request->hDevMode) >= sizeof(DEVMODEA)) {
        if (const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(request->hDevMode))) {
            // The dialog starts from the caller's device mode, but a member counts only if its
            // dmFields bit is set.
            if (mode->dmFields & DM_ORIENTATION) setup.landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
            if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 0) setup.copies = mode->dmCopies;
            GlobalUnlock(request->hDevMode);
        }
    }
    // A nonzero nCopies wins over the device mode: dmCopies 3 with nCopies 2 starts the dialog at
    // 2.
    if (request->nCopies > 0) setup.copies = request->nCopies;
    // Cancelling returns before any member of the request is written, so the caller's handles stay
    // as they were.
    if (!b->print_dialog(request->hwndOwner, &setup)) return FALSE;
    setup.copies = std::clamp(setup.copies, 1, 999);
    fill_device_mode(&request->hDevMode, setup);
    fill_device_names(&request->hDevNames, setup);
    request->nCopies = static_cast<WORD>(setup.copies);
    request->hDC = nullptr;
    if (request->Flags & PD_RETURNDC) {
        auto* printer = new platform_printer;
        printer->setup = setup;
        // The printer and its DC refer to each other: calls find the printer through the DC, and
        // the abort procedure is given the DC.
        printer->dc = platform_gdi::new_printer_dc(printer);
        request->hDC = printer->dc;
    }
    return TRUE;
}

int StartDocA(HDC dc, const DOCINFOA* info) {
    platform_printer* p = printer_of(dc);
    if (!p || p->in_document) return SP_ERROR;
    p->in_document = true;
    p->in_page = false;
    p->pages.clear();
    // A null info or document name becomes an empty title, since a std::string must not be built
    // from a null pointer.
    p->title = info && info->lpszDocName ? info->lpszDocName : "";
    return 1;
}

int StartPage(HDC dc) {
    platform_printer* p = printer_of(dc);
    if (!p || !p->in_document || p->in_page) return SP_ERROR;
    p->pages.emplace_back();
    p->in_page = true;
    return 1;
}

int EndPage(HDC dc) {
    platform_printer* p = printer_of(dc);
    if (!p || !p->in_page) return SP_ERROR;
    p->in_page = false;
    // SP_ERROR here means the abort procedure said stop. The page is still kept and the document
    // stays open until EndDoc or AbortDoc.
    return keep_going(p) ? 1 : SP_ERROR;
}

int EndDoc(HDC dc) {
    platform_printer* p = printer_of(dc);
    platform_backend* b = platform_current_backend();
    if (!p || !p->in_document) return SP_ERROR;
    // Cleared before the abort procedure and backend run, so a picture drawn from inside those
    // calls finds no open page. A page never ended is still sent with the rest.
    p->in_page = false;
    p->in_document = false;
    // The tests run in order, so a document without pages fails before the abort procedure is
    // asked. Pages are dropped whether or not sending worked.
    const bool sent = b && !p->pages.empty() && keep_going(p) &&
                      b->print_document(p->setup, p->title, p->pages, keep_going, p);
    p->pages.clear();
    return sent ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
    platform_printer* p = printer_of(dc);
    if (!p) return SP_ERROR;
    // Needs no open document: on an idle printer DC this changes nothing and still returns 1.
    p->pages.clear();
    p->in_page = false;
    p->in_document = false;
    return 1;
}

int SetAbortProc(HDC dc, ABORTPROC procedure) {
    platform_printer* p = printer_of(dc);
    if (!p) return SP_ERROR;
    // Kept across documents, as StartDocA does not reset it; null removes the check.
    p->abort = procedure;
    return 1;
}

namespace platform_gdi {

void free_printer(platform_printer* printer) { delete printer; }

int printer_caps(const platform_printer* printer, int index) {
    const platform_print_setup& s = printer->setup;
    switch (index) {
    // Width and height are held in points, so 612 by 792 at 300 dpi reports 2550 by 3300 dots.
    case HORZRES: return dots(s.width, s.dpi);
    case VERTRES: return dots(s.height, s.dpi);
    case LOGPIXELSX:
    case LOGPIXELSY: return s.dpi;
    case BITSPIXEL: return 24;
    default: return 0;
    }
}

bool printer_add_picture(platform_printer* printer, platform_print_picture&& picture) {
    // On refusal the picture has not been moved from, so the caller still holds its contents.
    if (!printer->in_page || printer->pages.empty()) return false;
    printer->pages.back().push_back(std::move(picture));
    return true;
}

} // namespace platform_gdi
