/*
 * Runs modal dialogs whose surface is a single content window, driven by one dialog object.
 * Running a dialog stores the object in the manager, registers its window class and template, and
 * waits until the dialog ends. Meanwhile the two window procedures find the object by its id and
 * pass messages on to it. Painting copies a cached background into a back buffer, lets the dialog
 * draw there, and then copies the result to the window. The object has to be in the manager before
 * its window exists, and it stays there until its results have been read.
 */
#include "framework/windows/app_dlg.h"

#include "framework/app_list.h"
#include "framework/host/app_host.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "image/dib_gdi.h"
#include "image/dib_strip.h"
#include "image/drawing/dib_text.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <new>

// The dialog base: placement on the root window, the background cut from the root window's
// frame with the skin and title drawn over it, double-buffered painting, and the dialog
// manager with the modal state.

namespace {

constexpr COLORREF k_title_colour = 0x000000;
constexpr COLORREF k_title_shadow = 0x606060;
constexpr COLORREF k_edit_text = 0x404040;

app_dlg_manager* manager() { return app_get_host().dlg_manager(); }

// Returns null when there is no manager or no dialog of this id, and the window procedures then
// fall back to default handling.
app_dlg_class* find_dialog(int id) { return manager() ? manager()->find(id, nullptr) : nullptr; }

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// app_dlg_class

app_dlg_class::app_dlg_class() { reset_fields(); }
app_dlg_class::~app_dlg_class() { release(); }

HBITMAP app_dlg_class::get_backdrop() { return nullptr; }
int app_dlg_class::hint_hit_test(int, int, int*, int*, char*, int*) { return 0; }
// A nonzero result from these handlers leads to UpdateWindow(), which paints only what has been
// invalidated. An override therefore has to invalidate the area it changed as well.
int app_dlg_class::on_mouse_down(HWND, int, int) { return 0; }
int app_dlg_class::on_mouse_move(HWND, int, int) { return 0; }
int app_dlg_class::on_mouse_up(HWND, int, int) { return 0; }
int app_dlg_class::on_timer(HWND) { return 0; }
void app_dlg_class::paint(HDC, HDC, const RECT&) {}

// Clears the fields without freeing anything, so owned images and bitmaps have to be released
// first, as release() does.
void app_dlg_class::reset_fields() {
    active = 0;
    parent = dialog = nullptr;
    content_id = dialog_id = 0;
    skinned = 0;
    back = nullptr;
    back_mask = nullptr;
    anchor_x = anchor_y = app_anchor{0, 0};
    width = height = 0;
    centre_x = centre_y = 0;
    std::memset(title, 0, sizeof title);
    title_rect = RECT{0, 0, 0, 0};
    background = back_buffer = nullptr;
    background_dirty = 0;
    timer_period = 0;
    content_decides = 0;
}

void app_dlg_class::release() {
    // The skinned flag marks the picture and mask as owned; while it is 0 they are dropped without
    // being freed.
    if (skinned) {
        dib_free(back);
        dib_strip_free(back_mask);
    }
    if (background) DeleteObject(background);
    if (back_buffer) DeleteObject(back_buffer);
    reset_fields();
}

// The old skin goes before the new one is tried, so a failed load leaves the dialog without one.
// Success sets the size from the picture but does not make the dialog active.
int app_dlg_class::load_skin(const char* picture_name, const char* mask_name, int with_language) {
    if (skinned) {
        dib_free(back);
        dib_strip_free(back_mask);
    }
    back = nullptr;
    back_mask = nullptr;
    skinned = 0;
    dib* p = load_skin_picture(picture_name, with_language);
    dib_strip* m = p ? load_skin_mask(mask_name, with_language, 1, p) : nullptr;
    if (!p || !m) {
        dib_free(p);
        return 0;
    }
    back = p;
    back_mask = m;
    skinned = 1;
    width = dib_width(p);
    height = dib_height(p);
    return 1;
}

// Takes the size from the skin picture, so the skin has to be loaded first; without one the size
// becomes 0 by 0. A null anchor centres the dialog on that axis.
void app_dlg_class::set_placement(const app_anchor* ax, const app_anchor* ay, HWND parent_window, int id) {
    width = back ? dib_width(back) : 0;
    height = back ? dib_height(back) : 0;
    parent = parent_window;
    dialog_id = id;
    centre_x = ax ? 0 : 1;
    centre_y = ay ? 0 : 1;
    if (ax) anchor_x = *ax;
    if (ay) anchor_y = *ay;
}

void app_dlg_class::set_title(const char* text, int left, int top, int right, int bottom) {
    copy_bounded(title, sizeof title, text);
    title_rect = RECT{left, top, right, bottom};
}

void app_dlg_class::on_init_dialog(HWND dialog_window, int content) {
    app_get_host().release_cursor();
    dialog = dialog_window;
    content_id = content;
    if (!active) return;
    // The background is cut from the place where the dialog stands, so it is only marked here and
    // built by the next paint.
    background_dirty = 1;
    place();
}

// The result is relative to the parent's client area, or to the screen when there is no parent. A
// dialog 300 wide centred in a parent 800 wide gets left = 250. An inactive or unopened dialog
// gives an empty rectangle.
void app_dlg_class::get_rect(RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (!active || !dialog) return;
    int ref_w = 0, ref_h = 0;
    if (parent) {
        RECT client{0, 0, 0, 0};
        GetClientRect(parent, &client);
        ref_w = client.right - client.left;
        ref_h = client.bottom - client.top;
    } else {
        ref_w = GetSystemMetrics(SM_CXSCREEN);
        ref_h = GetSystemMetrics(SM_CYSCREEN);
    }
    // The leading colons pick the free function, since the member of the same name would hide it.
    const int left = centre_x ? (ref_w - width) / 2 : ::anchor_x(anchor_x, parent);
    const int top = centre_y ? (ref_h - height) / 2 : ::anchor_y(anchor_y, parent);
    *out = RECT{left, top, left + width, top + height};
}

void app_dlg_class::place() {
    if (!dialog) return;
    RECT r;
    get_rect(&r);
    POINT origin{0, 0};
    // The dialog is a popup window, which is placed in screen coordinates, while get_rect()
    // answers in the parent's client coordinates.
    if (parent) ClientToScreen(parent, &origin);
    MoveWindow(dialog, r.left + origin.x, r.top + origin.y, width, height, FALSE);
    // The content window fills the dialog completely, so its client coordinates are the dialog's
    // own.
    if (HWND content = GetDlgItem(dialog, content_id)) {
        MoveWindow(content, 0, 0, width, height, FALSE);
        InvalidateRect(content, nullptr, FALSE);
    }
}

int app_dlg_class::handle_mouse_down(HWND hwnd, int px, int py) {
    if (!active || !dialog) return 0;
    // The pointer stays confined from here until handle_mouse_up() or release_dialog_pointer()
    // lets it go.
    app_get_host().clip_cursor();
    int changed = on_mouse_down(hwnd, px, py);
    // Asked separately so that the hint is hidden even when the handler has already reported a
    // change.
    if (app_get_host().hide_hint()) changed = 1;
    return changed;
}

int app_dlg_class::handle_mouse_move(HWND hwnd, int px, int py) {
    if (!active || !dialog) return 0;
    int changed = app_get_host().track_hint(dialog_id, px, py, hwnd);
    if (on_mouse_move(hwnd, px, py)) changed = 1;
    return changed;
}

int app_dlg_class::handle_mouse_up(HWND hwnd, int px, int py) {
    if (!active || !dialog) return 0;
    // Released before the handler runs, so the pointer is already free if the handler ends the
    // dialog.
    app_get_host().release_cursor();
    return on_mouse_up(hwnd, px, py);
}

int app_dlg_class::handle_timer(HWND hwnd) {
    if (!active || !dialog) return 0;
    return on_timer(hwnd);
}

// Composes the cached background: with a parent, a cut from the backdrop with the skin drawn over
// it, otherwise a copy of the skin alone. The title goes on last.
void app_dlg_class::rebuild_background() {
    // Cleared before anything can fail, so a failed attempt is not repeated on each paint. It
    // waits until on_init_dialog(), set_parent() or other code marks the background again.
    background_dirty = 0;
    if (background) DeleteObject(background);
    // The back buffer was made for the old size, so it goes too, and handle_paint() creates a new
    // one.
    if (back_buffer) DeleteObject(back_buffer);
    background = back_buffer = nullptr;
    RECT r;
    get_rect(&r);
    dib* picture = nullptr;
    if (parent) {
        HBITMAP backdrop = get_backdrop();
        // The rectangle is in the parent's client coordinates, so the backdrop has to be laid out
        // in the same way for the cut to line up with the window behind.
        picture = backdrop ? dib_capture_hbitmap(backdrop, r.left, r.top, width, height) : nullptr;
        if (!picture) return; // no backdrop yet: the next rebuild tries again
        if (back && back_mask) dib_strip_draw(back, picture, 0, 0, back_mask, 0, nullptr);
    } else {
        picture = back ? dib_clone(back) : nullptr;
        if (!picture) return;
    }
    if (title[0]) {
        HFONT font = app_get_host().font("title");
        HDC screen = GetDC(nullptr);
        const int text_h = screen ? text_height(title, font, screen) : 0;
        // The title stands on the bottom of its rectangle: with a bottom of 40 and text 16 high,
        // the box starts at 22. The box is kept at least one pixel wide even if the rectangle is
        // not.
        RECT at{title_rect.left, title_rect.bottom - text_h - 2, std::max(title_rect.right, title_rect.left + 1),
                title_rect.bottom};
        if (screen) {
            dib_draw_text_box(screen, font, picture, title, at, false, k_title_colour, 1.0f, k_title_shadow, 1, 0);
            ReleaseDC(nullptr, screen);
        }
    }
    background = dib_to_hbitmap(picture);
    dib_free(picture);
}

void app_dlg_class::handle_paint(const RECT& paint_rect, HDC window_dc) {
    if (!active || !dialog || !window_dc) return;
    if (background_dirty && !empty(paint_rect)) rebuild_background();
    // The bitmap is made from the window's context because a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with that would have no colours. The size is kept at 1 or
    // more because GDI answers a zero size with a monochrome bitmap too.
    if (!back_buffer) back_buffer = CreateCompatibleBitmap(window_dc, std::max(width, 1), std::max(height, 1));
    if (!back_buffer) return;
    HDC back_dc = CreateCompatibleDC(window_dc);
    HDC source_dc = CreateCompatibleDC(window_dc);
    if (!back_dc || !source_dc) {
        if (back_dc) DeleteDC(back_dc);
        if (source_dc) DeleteDC(source_dc);
        return;
    }
    const int w = paint_rect.right - paint_rect.left, h = paint_rect.bottom - paint_rect.top;
    HGDIOBJ old_back = SelectObject(back_dc, back_buffer);
    if (background) {
        HGDIOBJ old_source = SelectObject(source_dc, background);
        BitBlt(back_dc, paint_rect.left, paint_rect.top, w, h, source_dc, paint_rect.left, paint_rect.top, SRCCOPY);
        // A bitmap that is still selected cannot be deleted, and rebuild_background() has to be
        // able to delete this one later.
        SelectObject(source_dc, old_source);
    }
    // These are the text settings that paint() starts from; an override that needs others sets
    // them itself.
    SetBkMode(back_dc, TRANSPARENT);
    SetTextColor(back_dc, 0xFFFFFF);
    paint(back_dc, window_dc, paint_rect);
    // The hint is drawn after the dialog's own content so that it lies on top. The window is then
    // updated in a single copy, so half-drawn steps do not show.
    app_get_host().paint_hint(window_dc, back_dc, dialog_id, 0, &paint_rect);
    BitBlt(window_dc, paint_rect.left, paint_rect.top, w, h, back_dc, paint_rect.left, paint_rect.top, SRCCOPY);
    SelectObject(back_dc, old_back);
    DeleteDC(back_dc);
    DeleteDC(source_dc);
}

// app_dlg_manager

app_dlg_manager::app_dlg_manager() : dialogs(new (std::nothrow) app_queue(static_cast<int>(sizeof(void*)))) {}

// The manager owns the dialogs it holds, so any that are still listed are deleted with it.
app_dlg_manager::~app_dlg_manager() {
    if (dialogs) {
        // The queue stores pointers, so get_at() gives the address of a slot, and the loop ends
        // when it gives null.
        for (int i = 0; auto* slot = static_cast<app_dlg_class**>(dialogs->get_at(i)); ++i) delete *slot;
    }
    delete dialogs;
}

// The index is written only when the dialog is found and may be null if the caller does not need
// it.
app_dlg_class* app_dlg_manager::find(int id, int* index) const {
    if (!dialogs) return nullptr;
    for (int i = 0; auto* slot = static_cast<app_dlg_class**>(dialogs->get_at(i)); ++i) {
        if (*slot && (*slot)->dialog_id == id) {
            if (index) *index = i;
            return *slot;
        }
    }
    return nullptr;
}

int app_dlg_manager::add(app_dlg_class* dialog_object) {
    // An id can be listed only once, because the window procedures know their dialog by nothing
    // else. When the call is refused, the object still belongs to the caller.
    if (!dialog_object || !dialogs || find(dialog_object->dialog_id, nullptr)) return 0;
    if (!dialogs->append_copy(&dialog_object)) return 0;
    // Entered only once the dialog is listed, so that it pairs with the leave_modal() call in
    // remove().
    app_get_host().enter_modal(dialog_object->parent);
    return 1;
}

int app_dlg_manager::remove(int id) {
    int index = -1;
    app_dlg_class* d = find(id, &index);
    if (!d) return 0;
    // The parent is read before the object is deleted, because leave_modal() needs it afterwards.
    HWND owner = d->parent;
    dialogs->remove_at(index);
    delete d;
    app_get_host().leave_modal(owner);
    return 1;
}

// Moves the open dialogs over to another root window. Their backgrounds were cut from the old one,
// so they are marked for a rebuild before being placed again; dialogs without a window yet are
// skipped.
void app_dlg_manager::set_parent(HWND window) {
    parent = window;
    if (!dialogs) return;
    for (int i = 0; auto* slot = static_cast<app_dlg_class**>(dialogs->get_at(i)); ++i) {
        app_dlg_class* d = *slot;
        if (!d || !d->active || !d->dialog) continue;
        d->parent = window;
        d->background_dirty = 1;
        d->place();
    }
}

int app_dlg_manager::hint_hit_test(int id, int px, int py, int* hint_x, int* hint_y, char* key, int* greyed) const {
    app_dlg_class* d = find(id, nullptr);
    if (!d || !d->active) return 0;
    return d->hint_hit_test(px, py, hint_x, hint_y, key, greyed);
}

int app_dlg_manager::count() const { return dialogs ? dialogs->count() : 0; }

// Running a dialog.

void register_dialog_template(int dialog_id, const char* content_class) {
    // The size of 1 by 1 is only a start: place() sets the real one when WM_INITDIALOG arrives.
    dialog_template t{WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, "", {}};
    // The content window's control id is the base plus the dialog id, and
    // dialog_content_procedure() subtracts the base again to find its dialog.
    t.items.push_back(dialog_item_template{content_class ? content_class : "", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                           DIALOG_CONTENT_ID_BASE + dialog_id});
    platform_register_dialog_template(dialog_id, t);
}

int register_dialog_content_class(const char* content_class, WNDPROC content_procedure) {
    if (!content_class) return 0;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = content_procedure ? content_procedure : dialog_content_procedure;
    wc.hInstance = app_get_host().instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The null brush keeps Windows from erasing the content before a paint, which would flicker,
    // as handle_paint() covers the area itself.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = content_class;
    // Also 0 when a class of this name is already registered.
    return RegisterClassA(&wc) != 0 ? 1 : 0;
}

void unregister_dialog_content_class(const char* content_class) {
    if (content_class) UnregisterClassA(content_class, app_get_host().instance());
}

// Takes over the dialog object whatever happens, so the caller must not use it after the call.
// Results have to be fetched through before_remove, which runs while the object still exists.
INT_PTR run_modal_dialog(app_dlg_class* dialog_object, const char* content_class, WNDPROC content_procedure,
                         dialog_results_copier before_remove, void* context, DLGPROC window_procedure) {
    if (!dialog_object) return 0;
    if (!dialog_object->active || !content_class || !manager() || !manager()->add(dialog_object)) {
        // Refused (a dialog of this id is open, or this one failed to load): it never runs and
        // the open one is left as it is.
        delete dialog_object;
        return 0;
    }
    const int id = dialog_object->dialog_id;
    // If the class was already there, this is false: the dialog uses the existing class, and the
    // call leaves it registered at the end.
    const bool registered = register_dialog_content_class(content_class, content_procedure) != 0;
    register_dialog_template(id, content_class);
    // Returns only after the dialog has ended. A failure to create it comes back as the result
    // too, and the cleanup below runs either way.
    INT_PTR result = DialogBoxParamA(app_get_host().instance(), MAKEINTRESOURCEA(id), dialog_object->parent,
                                     window_procedure ? window_procedure : dialog_window_procedure,
                                     static_cast<LPARAM>(id));
    if (registered) unregister_dialog_content_class(content_class);
    // The window is gone by now but the object is still listed; remove() deletes it, so the
    // results have to be copied first.
    if (before_remove) before_remove(dialog_object, context);
    manager()->remove(id);
    return result;
}

INT_PTR dialog_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        const int id = static_cast<int>(lparam);
        // Later messages carry no dialog id, so it is kept with the window. Messages that arrive
        // before this point read 0 from there.
        SetWindowLongPtrA(window, DWLP_USER, lparam);
        app_dlg_class* d = find_dialog(id);
        if (!d) return 0;
        d->on_init_dialog(window, DIALOG_CONTENT_ID_BASE + id);
        return 1;
    }
    app_dlg_class* d = find_dialog(static_cast<int>(GetWindowLongPtrA(window, DWLP_USER)));
    if (!d) return 0;
    switch (message) {
    case WM_CTLCOLORDLG:
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_COMMAND: {
        const int command = LOWORD(wparam);
        // The value 1 marks a command from the content window. Commands from the system or from
        // real controls carry 0 or a window handle, so Enter and Escape go on to the part below.
        if (lparam == 1) {
            // Sent by the dialog's own content window when one of its buttons ends it.
            if (command == IDOK) EndDialog(window, 1);
            if (command == IDCANCEL) EndDialog(window, 0);
            return 1;
        }
        if (command != IDOK && command != IDCANCEL) return 0;
        if (d->content_decides) {
            // The content is asked first, with 1 for OK and 0 for cancel. It agrees by sending the
            // command back with an lparam of 1, which ends the dialog above; without that answer
            // the dialog stays open.
            PostMessageA(GetDlgItem(window, d->content_id), MSG_DIALOG_CLOSE, command == IDOK ? 1 : 0, 0);
        } else {
            EndDialog(window, command == IDOK ? 1 : 0);
        }
        return 1;
    }
    default: return 0;
    }
}

LRESULT dialog_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    app_dlg_class* d = find_dialog(GetDlgCtrlID(window) - DIALOG_CONTENT_ID_BASE);
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    // The macros keep the sign, so points left of or above the window come out negative. The
    // values mean something only for the mouse messages.
    const int px = GET_X_LPARAM(lparam), py = GET_Y_LPARAM(lparam);
    int changed = 0;
    switch (message) {
    case WM_CREATE:
        // The content window is created before its dialog receives WM_INITDIALOG, so the period
        // has to be set before the dialog is run. A period of 0 means no timer.
        if (d->timer_period) SetTimer(window, 1, d->timer_period, nullptr);
        return 0;
    case WM_DESTROY:
        KillTimer(window, 1);
        // The dialog can close while a mouse button is still held, and then no button-up message
        // would come to free the pointer.
        release_dialog_pointer();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) d->handle_paint(ps.rcPaint, dc);
        // Called even when there was nothing to draw with, since each BeginPaint() needs its
        // EndPaint().
        EndPaint(window, &ps);
        return 0;
    }
    case WM_TIMER: changed = d->handle_timer(window); break;
    case WM_MOUSEMOVE: changed = d->handle_mouse_move(window, px, py); break;
    case WM_LBUTTONDOWN: changed = d->handle_mouse_down(window, px, py); break;
    case WM_LBUTTONUP: changed = d->handle_mouse_up(window, px, py); break;
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkMode(dc, TRANSPARENT);
        SetBkColor(dc, 0xFFFFFF);
        SetTextColor(dc, k_edit_text);
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case MSG_DIALOG_CLOSE:
        // A content that has nothing to check agrees at once.
        PostMessageA(GetParent(window), WM_COMMAND, wparam ? IDOK : IDCANCEL, 1);
        return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
    // Paints the invalidated area at once, without waiting for the message queue to run empty.
    if (changed) UpdateWindow(window);
    return 0;
}

// Uses only the host and no dialog object, so it also works when none is listed any more.
void release_dialog_pointer() {
    app_get_host().release_cursor();
    app_get_host().hide_hint();
}
