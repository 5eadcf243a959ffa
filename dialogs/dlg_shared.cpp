/*
 * Gives the dialogs their common parts: texts, a row of buttons, a cached skin and number fields.
 * A dialog adds buttons to its dialog_button_row and passes mouse, timer and paint events to it;
 * the row redraws what changed and, on release, returns the answer of the pressed button.
 * end_dialog_from_content then posts that answer to the dialog window. The skin cache outlives the
 * single dialogs, which only borrow its pictures, until free_dialog_skin_cache empties it.
 */
#include "dialogs/dlg_shared.h"

#include "dialogs/dialog_services.h"
#include "framework/system/app_system.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_core.h"
#include "image/dib_strip.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/utf8_text.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <cstring>
#include <vector>

// Dialog button frames: normal, hover, selected, disabled.
constexpr int dialog_button_frames = 4;

// Null means not loaded yet; load_cached_skin fills an entry when it is first needed.
dialog_skin_cache msg_skin_cache = {nullptr, nullptr, nullptr, nullptr};

HBITMAP dlg_desktop_backdrop() { return desktop_backdrop(); }

int dialog_menu_allows(int command) { return menu_command_available(command); }

void dialog_text(char* out, size_t size, const char* section, const char* key) {
    if (!out || size == 0) return;
    // The whole text is fetched into a zeroed buffer first, and the cut to the caller's size is
    // left to utf8_copy_bounded, since a plain byte cut could split a UTF-8 character.
    std::vector<char> full(DIALOG_TEXT_SIZE, 0);
    config_text(full.size(), full.data(), section, key);
    utf8_copy_bounded(out, full.data(), size);
}

// The caller owns the button returned; null means that its picture did not load.
app_common_button_move* load_dialog_button(const char* name, int with_language, int x, int y) {
    auto* button = new app_common_button_move;
    if (!button->load_bitmap(dialog_button_frames, name, with_language, x, y)) {
        delete button;
        return nullptr;
    }
    return button;
}

// dialog_button_row

dialog_button_row::~dialog_button_row() {
    for (int i = 0; i < count_; ++i) delete items_[i].button;
}

// The count grows only after the button has loaded, so the other methods can use every counted
// entry without a null check. A full row or a failed load returns 0 and leaves the row as it was.
int dialog_button_row::add(const char* name, int with_language, int x, int y, const char* hint_key, int answer) {
    if (count_ >= capacity) return 0;
    app_common_button_move* b = load_dialog_button(name, with_language, x, y);
    if (!b) return 0;
    items_[count_++] = entry{b, hint_key, answer};
    return 1;
}

app_common_button_move* dialog_button_row::button(int index) const {
    return index >= 0 && index < count_ ? items_[index].button : nullptr;
}

int dialog_button_row::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) const {
    for (int i = 0; i < count_; ++i) {
        RECT r;
        items_[i].button->get_rect(&r);
        if (!point_in_rect(&r, px, py)) continue;
        if (hint_x) *hint_x = (r.left + r.right) / 2;
        if (hint_y) *hint_y = r.bottom + 2;
        if (key) copy_bounded(key, DIALOG_HINT_KEY_SIZE, items_[i].hint_key);
        if (style) *style = HINT_STYLE_KEY;
        return 1;
    }
    return 0;
}

// Only presses: the first button that takes the click is redrawn and 1 means handled. The answer
// comes from mouse_up.
int dialog_button_row::mouse_down(HWND content, int px, int py) {
    for (int i = 0; i < count_; ++i) {
        app_common_button_move* b = items_[i].button;
        if (!common_button_click(px, py, b)) continue;
        RECT r;
        b->get_rect(&r);
        InvalidateRect(content, &r, FALSE);
        return 1;
    }
    return 0;
}

// Goes through the whole row without stopping, because one move can leave one button and enter
// another, and both must be redrawn.
int dialog_button_row::mouse_move(HWND content, int px, int py) {
    int changed = 0;
    for (int i = 0; i < count_; ++i) {
        app_common_button_move* b = items_[i].button;
        if (!common_button_track(px, py, b)) continue;
        RECT r;
        b->get_rect(&r);
        InvalidateRect(content, &r, FALSE);
        changed = 1;
    }
    return changed;
}

// Returns the answer of the button still selected, whatever the release position. As 0 means that
// no button was, an answer given to add must not be 0.
int dialog_button_row::mouse_up(HWND content, int, int) {
    for (int i = 0; i < count_; ++i) {
        app_common_button_move* b = items_[i].button;
        if (b->state != BUTTON_SELECTED) continue;
        b->set_normal();
        InvalidateRect(content, nullptr, FALSE);
        return items_[i].answer;
    }
    return 0;
}

int dialog_button_row::timer(HWND content) {
    int changed = 0;
    for (int i = 0; i < count_; ++i) {
        app_common_button_move* b = items_[i].button;
        if (!b->tick()) continue;
        RECT r;
        b->get_rect(&r);
        InvalidateRect(content, &r, FALSE);
        changed = 1;
    }
    return changed;
}

void dialog_button_row::paint(HDC back_dc, HDC window_dc, const RECT& clip) const {
    for (int i = 0; i < count_; ++i) items_[i].button->draw(window_dc, clip, back_dc, items_[i].button->frame);
}

void end_dialog_from_content(HWND content, int answer) {
    HWND dialog = GetParent(content);
    // Posted and not sent, so the mouse or key handler that calls this finishes before the dialog
    // starts to close. Any answer other than IDOK goes out as IDCANCEL.
    if (dialog) PostMessageA(dialog, WM_COMMAND, answer == IDOK ? IDOK : IDCANCEL, 1);
}

// Loads only the half that is missing, so a later call after a failure tries just that one again.
// On success the caller's pointers are filled, but the pictures remain the cache's.
int load_cached_skin(dib** back, dib_strip** mask, const char* picture_name, const char* mask_name) {
    if (!*mask) *mask = load_skin_mask(mask_name, 0, 1, nullptr);
    if (!*back) *back = load_skin_picture(picture_name, 0);
    if (!*back || !*mask) return 0;
    // A mask of another size than its picture would cut the wrong pixels: neither is used.
    if ((*mask)->frame_width != dib_width(*back) || (*mask)->height != dib_height(*back)) {
        // Both are freed and cleared, so the next call loads them afresh instead of finding
        // pointers to freed pictures.
        dib_free(*back);
        dib_strip_free(*mask);
        *back = nullptr;
        *mask = nullptr;
        return 0;
    }
    return 1;
}

// No dialog that borrows these pictures may still be open. The entries are set back to null, so a
// later load_cached_skin can fill them again.
void free_dialog_skin_cache() {
    dib_free(msg_skin_cache.msg_back);
    dib_strip_free(msg_skin_cache.msg_mask);
    dib_free(msg_skin_cache.color_back);
    dib_strip_free(msg_skin_cache.color_mask);
    msg_skin_cache = dialog_skin_cache{nullptr, nullptr, nullptr, nullptr};
}

void draw_dialog_text(HDC dc, const char* text, const RECT& rect, const char* font_role, UINT format) {
    if (!dc || !text || !text[0]) return;
    // Font, colour and background mode are put back at the end, so the caller's later drawing on
    // the same DC is not affected.
    HGDIOBJ old_font = SelectObject(dc, get_font_by_role(font_role));
    const COLORREF old_colour = SetTextColor(dc, DIALOG_TEXT_COLOUR);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    // DrawTextA takes a rectangle it may change, hence the copy.
    RECT r = rect;
    DrawTextA(dc, text, -1, &r, format);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    if (old_font) SelectObject(dc, old_font);
}

// For a child window the menu argument carries the control id, which returns in the low word of
// WM_COMMAND. The first text is set before the handle is returned, so the parent can get EN_UPDATE
// for a field it has not stored yet.
HWND create_dialog_edit(HWND content, int id, int x, int y, int width, int height, DWORD style, int limit,
                        const char* font_role, const char* text) {
    HWND edit = CreateWindowExA(0, "edit", "", style | WS_CHILD | WS_VISIBLE, x, y, width, height, content,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), g_env.instance, nullptr);
    if (!edit) return nullptr;
    SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(get_font_by_role(font_role)), 0);
    if (text) SetWindowTextA(edit, text);
    return edit;
}

// Strips everything but digits from the field and returns its number: "12a4" becomes "124" and
// gives 124. Rewriting the text sends EN_UPDATE to the parent, so a caller that filters on that
// message must guard against being entered again.
long keep_edit_digits(HWND edit) {
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    char digits[64] = {};
    size_t n = 0;
    bool dropped = false;
    for (const char* c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            digits[n++] = *c;
        } else {
            dropped = true;
        }
    }
    if (n == 0) {
        // Selected, so that the next digit typed replaces it.
        SetWindowTextA(edit, "0");
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return 0;
    }
    // A clean text is not written back, which would move the caret while the user types. After a
    // rewrite the caret goes to the end.
    if (dropped) {
        SetWindowTextA(edit, digits);
        SendMessageA(edit, EM_SETSEL, n, n);
    }
    long value = 0;
    // Stops adding digits once the value reaches 100000000, so the largest result is 999999999,
    // which fits a 32-bit long.
    for (size_t i = 0; i < n && value < 100000000L; ++i) value = value * 10 + (digits[i] - '0');
    return value;
}

void focus_edit_all(HWND edit) {
    if (!edit) return;
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

void focus_next_edit(HWND* edits, int count, int32_t* next) {
    if (!edits || count <= 0 || !next) return;
    // An index out of range starts again at the first field. With two fields the calls go 0, 1, 0,
    // and next already points at the one to follow.
    if (*next < 0 || *next >= count) *next = 0;
    focus_edit_all(edits[*next]);
    *next = (*next + 1) % count;
}

void destroy_dialog_edits(HWND* edits, int count) {
    for (int i = 0; edits && i < count; ++i) {
        if (edits[i]) DestroyWindow(edits[i]);
        // Cleared so that a second call skips the field and no one uses a dead handle.
        edits[i] = nullptr;
    }
}
