// The edit field: one line of UTF-8 text with a caret, a selection and the clipboard.
#include "platform/backend.h"
#include "platform/utf8_text.h"
#include "platform/win_dialog.h"
#include "platform/win_font.h"
#include "platform/win_gdi.h"
#include "platform/win_input.h"
#include "platform/win_internal.h"
#include "platform/win_window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Identifies the blink timer, so WM_TIMER can tell it from a timer with another id and ignore that
// one.
constexpr UINT_PTR blink_timer = 1;
constexpr UINT blink_ms = 530;
constexpr size_t default_limit = 30000;
constexpr int margin = 2;

// State of one field, created in WM_NCCREATE and kept in w->extra. caret and anchor are byte
// offsets into text, not character counts; they must stay within its size and on character
// boundaries, or an edit would split a character.
struct edit_state {
    std::string text;
    size_t caret = 0;
    // The end of the selection that stays put while caret moves. It may lie before or after caret,
    // so code that needs a range takes the minimum and maximum; equal offsets mean no selection.
    size_t anchor = 0;
    // Counted in bytes, so a three-byte character uses up three. It is enforced in
    // replace_selection; WM_SETTEXT and the initial window name do not consult it.
    size_t limit = default_limit;
    HFONT font = nullptr;
    int scroll = 0;  // pixels of text hidden at the left
    bool focused = false;
    bool caret_on = true;
    // True from button press to release, so that a mouse move extends the selection only for a
    // drag that began in this field.
    bool selecting = false;
    std::string pending;  // bytes of a character still arriving through WM_CHAR
};

edit_state* state_of(HWND w) { return static_cast<edit_state*>(w->extra); }

// Judges by the high bits of the first byte: 0xE4 gives 3. A continuation byte such as 0x80 gives
// 0, as does 0xF8 or above. A lead like 0xC0 still gives 2; the finished sequence is checked with
// utf8_is_valid later.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Steps back one byte, then over continuation bytes (binary 10xxxxxx). For the bytes 61 E4 B8 AD,
// offset 4 goes to 1, and 1 goes to 0.
size_t previous_boundary(const std::string& t, size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Mirror of previous_boundary: with the bytes 61 E4 B8 AD, offset 1 goes to 4. At or past the end
// it returns the size, so loops over it need their own stop.
size_t next_boundary(const std::string& t, size_t i) {
    if (i >= t.size()) return t.size();
    ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Makes an offset from outside usable: clamps it to the text, then moves it back to the start of
// the character it falls in. With 61 E4 B8 AD, 3 becomes 1 and 9 becomes 4.
size_t snap(const std::string& t, size_t i) {
    i = std::min(i, t.size());
    while (i > 0 && i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word. The parent
// runs its handler before this returns and may destroy the field there, so callers that go on must
// test IsWindow before touching the state again.
void notify(HWND w, UINT code) {
    HWND parent = GetParent(w);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), static_cast<int>(code)), reinterpret_cast<LPARAM>(w));
}

// Called after the state is fully updated, because the parent may read the text back from either
// notification. The EN_UPDATE handler may destroy the window, hence the test before EN_CHANGE;
// callers do not use the state afterwards.
void changed(HWND w) {
    InvalidateRect(w, nullptr, FALSE);
    notify(w, EN_UPDATE);
    if (IsWindow(w)) notify(w, EN_CHANGE);
}

bool has_selection(const edit_state* s) { return s->caret != s->anchor; }

// Replaces the selection by text (cut on a character boundary to the limit); false when
// nothing fitted.
bool replace_selection(HWND w, edit_state* s, const std::string& text) {
    size_t a = std::min(s->caret, s->anchor), b = std::max(s->caret, s->anchor);
    // The selected bytes are about to go, so they count as free: limit 10, text 8 and selection 3
    // leave room for 5. The comparison comes first because the text can already exceed the limit,
    // and the unsigned subtraction would then wrap.
    size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
    size_t take = utf8_fit_length(text.data(), text.size(), room);
    if (take < text.size()) {
        MessageBeep(0);
        notify(w, EN_MAXTEXT);
        if (!IsWindow(w)) return false;
        // With a selection the work goes on even if none of the new text fits; the selection is
        // then simply removed.
        if (take == 0 && a == b) return false;
    }
    // Empty text with a selection is a plain deletion, which is how Backspace, Delete, Cut and
    // Clear use this function.
    s->text.replace(a, b - a, text, 0, take);
    s->caret = s->anchor = a + take;
    s->caret_on = true;
    changed(w);
    return true;
}

std::string selected_text(const edit_state* s) {
    size_t a = std::min(s->caret, s->anchor), b = std::max(s->caret, s->anchor);
    return s->text.substr(a, b - a);
}

// Measures the first length bytes in the font selected into dc, so callers select the field's font
// first.
int width_of(HDC dc, const std::string& t, size_t length) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, t.data(), static_cast<int>(length), &size);
    return size.cx;
}

// The byte position nearest to x (client coordinates).
size_t position_at(HWND w, edit_state* s, int x) {
    HDC dc = GetDC(w);
    if (s->font) SelectObject(dc, s->font);
    // Undoes the shift that paint applies (margin - scroll): a click at x 50 with 30 pixels
    // scrolled away is 78 pixels into the text.
    int target = x - margin + s->scroll;
    size_t best = 0;
    int best_distance = std::abs(target);
    // Measures the prefix up to each character boundary and keeps the nearest edge. With edges at
    // 0, 10 and 20 and a target of 14 the distances are 14, 4 and 6, so the edge at 10 wins; a tie
    // keeps the earlier one.
    for (size_t i = next_boundary(s->text, 0); i <= s->text.size(); i = next_boundary(s->text, i)) {
        int d = std::abs(width_of(dc, s->text, i) - target);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
        // next_boundary keeps returning the size at the end of the text, so without this the loop
        // would not finish.
        if (i == s->text.size()) break;
    }
    ReleaseDC(w, dc);
    return best;
}

void copy_selection(edit_state* s) {
    // An empty selection leaves the clipboard as it was instead of clearing it.
    if (!has_selection(s)) return;
    if (platform_backend* b = platform_current_backend()) b->set_clipboard_text(selected_text(s));
}

void paste(HWND w, edit_state* s) {
    platform_backend* b = platform_current_backend();
    std::string text;
    if (!b || !b->clipboard_text(&text)) return;
    // One line: the text up to the first line break, as valid UTF-8 without control characters.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (!utf8_is_valid(text.data(), text.size())) return;
    // Bytes of multi-byte characters are 0x80 or above, so dropping those below 0x20 (tabs
    // included) cannot break a sequence.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), text.end());
    // Replacing with empty text would delete the selection, so a clipboard that starts with a line
    // break changes nothing.
    if (!text.empty()) replace_selection(w, s, text);
}

// The offset must already be a character boundary, as it is not snapped here. With extend the
// anchor stays and the selection grows or shrinks; without it the selection collapses onto the
// caret.
void move_caret(HWND w, edit_state* s, size_t to, bool extend) {
    s->caret = to;
    if (!extend) s->anchor = to;
    s->caret_on = true;
    InvalidateRect(w, nullptr, FALSE);
}

void paint(HWND w, edit_state* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(w, &client);
    // The colours are set before WM_CTLCOLOREDIT so that the parent's handler can replace them on
    // this DC.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(w)) {
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
    }
    if (!IsWindow(w)) return;
    if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &client, brush);
    if (s->font) SelectObject(dc, s->font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    int top = std::max(0, (client.bottom - tm.tmHeight) / 2);
    int caret_x = width_of(dc, s->text, s->caret);
    int visible = client.right - 2 * margin;
    // The first two tests scroll just far enough to show the caret; the third pulls the text back
    // when it has become shorter. With 100 visible pixels and the caret at 150, scroll becomes 50;
    // if the text then shrinks to 120, it becomes 20.
    if (caret_x - s->scroll > visible) s->scroll = caret_x - visible;
    if (caret_x - s->scroll < 0) s->scroll = caret_x;
    int full = width_of(dc, s->text, s->text.size());
    if (full - s->scroll < visible) s->scroll = std::max(0, full - visible);
    int x0 = margin - s->scroll;
    // Read back because the parent may have changed it in WM_CTLCOLOREDIT; the text and the caret
    // bar both use it.
    COLORREF text_colour = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x0, top, s->text.data(), static_cast<int>(s->text.size()));
    if (s->focused && has_selection(s)) {
        size_t a = std::min(s->caret, s->anchor), b = std::max(s->caret, s->anchor);
        int xa = x0 + width_of(dc, s->text, a), xb = x0 + width_of(dc, s->text, b);
        RECT band{xa, top, xb, top + tm.tmHeight};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutA(dc, xa, top, s->text.data() + a, static_cast<int>(b - a));
        SetTextColor(dc, text_colour);
    }
    if (s->focused) {
        SetCaretPos(x0 + caret_x, top);
        // The caret that blinks is this one-pixel bar, switched by WM_TIMER; the caret position is
        // set above even while the bar is off.
        if (s->caret_on) {
            HBRUSH caret = CreateSolidBrush(text_colour);
            RECT line{x0 + caret_x, top, x0 + caret_x + 1, top + tm.tmHeight};
            FillRect(dc, &line, caret);
            DeleteObject(caret);
        }
    }
    EndPaint(w, &ps);
}

void free_state(void* p) { delete static_cast<edit_state*>(p); }

LRESULT edit_procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    edit_state* s = state_of(w);
    // Messages can arrive before WM_NCCREATE has attached the state. Sending them to the default
    // procedure lets the cases below, other than the two creation messages, use s without a null
    // test.
    if (!s && message != WM_NCCREATE && message != WM_CREATE) return DefWindowProcA(w, message, wparam, lparam);
    switch (message) {
    case WM_NCCREATE: {
        auto* fresh = new edit_state;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
        if (cs && cs->lpszName) {
            fresh->text = cs->lpszName;
            if (!utf8_is_valid(fresh->text.data(), fresh->text.size())) fresh->text.clear();
        }
        w->extra = fresh;
        w->extra_free = &free_state;
        return TRUE;
    }
    case WM_CREATE:
        return 0;
    case WM_SETTEXT: {
        const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        s->text.assign(text);
        if (!utf8_is_valid(s->text.data(), s->text.size())) s->text.clear();
        // The old offsets may lie beyond the new text or inside one of its characters, so they are
        // reset before the parent is notified.
        s->caret = s->anchor = 0;
        s->scroll = 0;
        s->pending.clear();
        changed(w);
        return TRUE;
    }
    case WM_GETTEXT:
        if (wparam == 0 || !lparam) return 0;
        // wparam is the buffer size with the terminator. Asking for 4 bytes of 61 E4 B8 AD leaves
        // room for 3, which would split the second character, so one byte is copied and 1
        // returned.
        return static_cast<LRESULT>(utf8_copy_bounded(reinterpret_cast<char*>(lparam), s->text.c_str(), wparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s->text.size());
    case WM_SETFONT:
        // The handle is borrowed: freeing the state does not delete the font, so whoever created
        // it must keep it alive while the field uses it.
        s->font = reinterpret_cast<HFONT>(wparam);
        if (lparam) InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case EM_LIMITTEXT:
        s->limit = wparam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wparam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_SETSEL: {
        long start = static_cast<long>(static_cast<intptr_t>(wparam)), end = static_cast<long>(lparam);
        // A start of -1 drops the selection at the caret, and a negative end means the end of the
        // text, so 0 and -1 select everything.
        if (start == -1) {
            s->anchor = s->caret;
        } else {
            size_t a = start < 0 ? 0 : snap(s->text, static_cast<size_t>(start));
            size_t b = end < 0 ? s->text.size() : snap(s->text, static_cast<size_t>(end));
            s->anchor = a;
            s->caret = b;
        }
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    }
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(std::min(s->caret, s->anchor)), b = static_cast<DWORD>(std::max(s->caret, s->anchor));
        if (wparam) *reinterpret_cast<DWORD*>(wparam) = a;
        if (lparam) *reinterpret_cast<DWORD*>(lparam) = b;
        // The result packs each offset into 16 bits; the two optional pointers receive the full
        // values, which matters for texts beyond 65535 bytes.
        return static_cast<LRESULT>(MAKELPARAM(static_cast<int>(a), static_cast<int>(b)) & 0xFFFFFFFF);
    }
    case EM_REPLACESEL: {
        const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        std::string t(text);
        // ES_READONLY is not consulted: it holds back the user's edits, not this message from the
        // program.
        if (utf8_is_valid(t.data(), t.size())) replace_selection(w, s, t);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETFOCUS:
        s->focused = true;
        s->caret_on = true;
        CreateCaret(w, nullptr, 1, 12);
        SetTimer(w, blink_timer, blink_ms, nullptr);
        InvalidateRect(w, nullptr, FALSE);
        notify(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        s->selecting = false;
        KillTimer(w, blink_timer);
        DestroyCaret();
        InvalidateRect(w, nullptr, FALSE);
        // Sent last, since the parent's handler may destroy the field.
        notify(w, EN_KILLFOCUS);
        return 0;
    case WM_TIMER:
        if (wparam == blink_timer && s->focused) {
            s->caret_on = !s->caret_on;
            InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
    case WM_CHAR: {
        unsigned char c = static_cast<unsigned char>(wparam & 0xFF);
        if (w->style & ES_READONLY) return 0;
        if (c == 8) {
            // An unfinished character is not in the text yet, so it is discarded before the
            // deletion.
            s->pending.clear();
            if (has_selection(s)) {
                replace_selection(w, s, "");
            } else if (s->caret > 0) {
                // Selects the character before the caret so that the shared replacement code
                // removes all of its bytes.
                s->anchor = previous_boundary(s->text, s->caret);
                replace_selection(w, s, "");
            }
            return 0;
        }
        if (c < 0x20 || c == 0x7F) return 0;
        if (s->pending.empty()) {
            if (sequence_length(c) == 0) return 0;  // a stray continuation byte
        } else if ((c & 0xC0) != 0x80) {
            s->pending.clear();  // the sequence broke off; start again with this byte
            if (sequence_length(c) == 0) return 0;
        }
        s->pending.push_back(static_cast<char>(c));
        // One byte arrives per message: E4 and B8 are stored and return here, and AD completes the
        // three bytes announced by E4.
        if (s->pending.size() < sequence_length(static_cast<unsigned char>(s->pending[0]))) return 0;
        std::string character;
        // Empties pending before the checks below, so a rejected character leaves nothing behind
        // for the next one.
        character.swap(s->pending);
        if (!utf8_is_valid(character.data(), character.size())) return 0;
        if ((w->style & ES_NUMBER) && (character.size() != 1 || character[0] < '0' || character[0] > '9')) {
            MessageBeep(0);
            return 0;
        }
        replace_selection(w, s, character);
        return 0;
    }
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        switch (wparam) {
        case VK_LEFT:
            if (!shift && has_selection(s)) {
                // Without Shift, an arrow key first collapses the selection to its edge on that
                // side and does not step a character further.
                move_caret(w, s, std::min(s->caret, s->anchor), false);
            } else {
                move_caret(w, s, previous_boundary(s->text, s->caret), shift);
            }
            return 0;
        case VK_RIGHT:
            if (!shift && has_selection(s)) {
                move_caret(w, s, std::max(s->caret, s->anchor), false);
            } else {
                move_caret(w, s, next_boundary(s->text, s->caret), shift);
            }
            return 0;
        case VK_HOME:
            move_caret(w, s, 0, shift);
            return 0;
        case VK_END:
            move_caret(w, s, s->text.size(), shift);
            return 0;
        case VK_DELETE:
            if (w->style & ES_READONLY) return 0;
            if (shift) {
                SendMessageA(w, WM_CUT, 0, 0);
            } else if (has_selection(s)) {
                replace_selection(w, s, "");
            } else if (s->caret < s->text.size()) {
                s->anchor = next_boundary(s->text, s->caret);
                replace_selection(w, s, "");
            }
            return 0;
        case VK_INSERT:
            if (shift) SendMessageA(w, WM_PASTE, 0, 0);
            if (ctrl) SendMessageA(w, WM_COPY, 0, 0);
            return 0;
        case 'A':
            if (ctrl) {
                move_caret(w, s, s->text.size(), false);
                // Set after move_caret, which has just put the anchor at the end along with the
                // caret.
                s->anchor = 0;
            }
            return 0;
        case 'C':
            if (ctrl) SendMessageA(w, WM_COPY, 0, 0);
            return 0;
        case 'X':
            if (ctrl) SendMessageA(w, WM_CUT, 0, 0);
            return 0;
        case 'V':
            if (ctrl) SendMessageA(w, WM_PASTE, 0, 0);
            return 0;
        default:
            return 0;
        }
    }
    case WM_COPY:
        copy_selection(s);
        return 0;
    case WM_CUT:
        // Copies even from a read-only field; only the deletion is held back by the style.
        copy_selection(s);
        if (!(w->style & ES_READONLY) && has_selection(s)) replace_selection(w, s, "");
        return 0;
    case WM_CLEAR:
        if (!(w->style & ES_READONLY) && has_selection(s)) replace_selection(w, s, "");
        return 0;
    case WM_PASTE:
        if (!(w->style & ES_READONLY)) paste(w, s);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(w);
        // The focus change notifies the parent, whose handler may destroy the field and its state.
        if (!IsWindow(w)) return 0;
        bool shift = (wparam & MK_SHIFT) != 0;
        move_caret(w, s, position_at(w, s, GET_X_LPARAM(lparam)), shift);
        s->selecting = true;
        // Keeps mouse moves coming here when the pointer leaves the field during a drag.
        SetCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->selecting && (wparam & MK_LBUTTON)) move_caret(w, s, position_at(w, s, GET_X_LPARAM(lparam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (s->selecting) {
            s->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // A double click selects the whole text, not a word.
        s->anchor = 0;
        move_caret(w, s, s->text.size(), true);
        return 0;
    case WM_PAINT:
        paint(w, s);
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
        return TRUE;
    default:
        return DefWindowProcA(w, message, wparam, lparam);
    }
}

}  // namespace

void platform_register_edit_class() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    WNDCLASSA wc{};
    // Without this style a second click would arrive as WM_LBUTTONDOWN and the double-click case
    // would not run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = edit_procedure;
    wc.lpszClassName = "edit";
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
}
