// The edit field: UTF-8 text with a caret, a selection and the clipboard; one line, or several
// separated by "\r\n" with ES_MULTILINE.
#include "platform/backends/backend.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/utf8_text.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR blink_timer = 1;
constexpr UINT blink_ms = 530;
constexpr size_t default_limit = 30000;
constexpr int margin = 2;

// Offsets are bytes into text. The selection lies between caret and anchor in either order and is
// empty when they are equal; both must sit on character boundaries, not inside a UTF-8 sequence or
// a "\r\n".
struct edit_state {
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;
    size_t limit = default_limit;
    // Borrowed from the sender of WM_SETFONT and not deleted here.
    HFONT font = nullptr;
    int scroll = 0;  // pixels of text hidden at the left
    int vscroll = 0; // pixels of text hidden at the top (several lines)
    bool focused = false;
    bool caret_on = true;
    bool selecting = false;
    std::string pending; // bytes of a character still arriving through WM_CHAR
};

edit_state* state_of(HWND w) { return static_cast<edit_state*>(w->extra); }

// Length of a UTF-8 sequence from its first byte, so 0xE2 gives 3; a continuation byte or a byte
// from 0xF8 up gives 0, as neither can start a character.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Character boundaries; a line break "\r\n" counts as one character.
size_t previous_boundary(const std::string& t, size_t i) {
    if (i == 0) return 0;
    if (i >= 2 && t[i - 2] == '\r' && t[i - 1] == '\n') return i - 2;
    --i;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

size_t next_boundary(const std::string& t, size_t i) {
    if (i >= t.size()) return t.size();
    // For "a\r\nb" the boundary after 1 is 3, so the caret cannot stop inside the break.
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') return i + 2;
    ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Brings an offset from outside into range and down to a boundary: in "a\r\nb", 2 becomes 1.
size_t snap(const std::string& t, size_t i) {
    i = std::min(i, t.size());
    while (i > 0 && i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    if (i > 0 && i < t.size() && t[i - 1] == '\r' && t[i] == '\n') --i;
    return i;
}

bool is_multiline(HWND w) { return (w->style & ES_MULTILINE) != 0; }

// Byte offsets where the lines start (one line without ES_MULTILINE).
std::vector<size_t> line_starts(HWND w, const std::string& t) {
    // Holds at least the 0, so an empty text still has one line. "ab\r\ncd" gives 0 and 4; a break
    // at the very end adds an empty last line.
    std::vector<size_t> starts{0};
    if (!is_multiline(w)) return starts;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == '\r' && t[i + 1] == '\n') starts.push_back(i + 2);
    }
    return starts;
}

size_t line_end(const std::string& t, const std::vector<size_t>& starts, size_t line) {
    return line + 1 < starts.size() ? starts[line + 1] - 2 : t.size();
}

size_t line_of(const std::vector<size_t>& starts, size_t pos) {
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= pos) ++line;
    return line;
}

// Sent, not posted: the parent's handler runs before this returns and may change or destroy the
// field. Code that goes on to use the field or its state must check IsWindow first.
void notify(HWND w, UINT code) {
    HWND parent = GetParent(w);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), static_cast<int>(code)),
                     reinterpret_cast<LPARAM>(w));
}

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
    // The bytes that fit beside the text that stays: with a limit of 10, 9 bytes of text and 3
    // selected, 10 - 6 = 4. Comparing first avoids an unsigned wrap when WM_SETTEXT has stored
    // more than the limit.
    size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
    size_t take = utf8_fit_length(text.data(), text.size(), room);
    if (take < text.size()) {
        MessageBeep(0);
        notify(w, EN_MAXTEXT);
        if (!IsWindow(w)) return false;
        // With nothing to insert and nothing to remove there is no change to report; a selection
        // is still deleted even if none of the new text fits.
        if (take == 0 && a == b) return false;
    }
    s->text.replace(a, b - a, text, 0, take);
    s->caret = s->anchor = a + take;
    s->caret_on = true;
    // Comes last, because the parent may destroy the field, and s with it, while handling the
    // notifications.
    changed(w);
    return true;
}

std::string selected_text(const edit_state* s) {
    size_t a = std::min(s->caret, s->anchor), b = std::max(s->caret, s->anchor);
    return s->text.substr(a, b - a);
}


int width_between(HDC dc, const std::string& t, size_t from, size_t to) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, t.data() + from, static_cast<int>(to - from), &size);
    return size.cx;
}

// The byte position of a line nearest to x (text coordinates, 0 at the line's start).
size_t nearest_in_line(HDC dc, const std::string& t, size_t start, size_t end, int x) {
    // The line's start is the first candidate, and only a strictly smaller distance replaces it,
    // so ties go to the earlier position. With boundaries at 0, 8 and 16 pixels, x = 11 gives
    // distances 11, 3 and 5 and picks the middle one.
    size_t best = start;
    int best_distance = std::abs(x);
    // On an empty line the next boundary is either the same offset (end of the text) or past end
    // (over the break), and both stop the loop at once.
    for (size_t i = next_boundary(t, start); i <= end && i > start; i = next_boundary(t, i)) {
        int d = std::abs(width_between(dc, t, start, i) - x);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
        // At the end of the text next_boundary returns its argument, so without this the loop
        // would never finish.
        if (i == end) break;
    }
    return best;
}

int line_height(HDC dc) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // At least 1, since callers divide by it.
    return std::max<LONG>(1, tm.tmHeight);
}

// The byte position nearest to a client point.
size_t position_at(HWND w, edit_state* s, int x, int y) {
    HDC dc = GetDC(w);
    if (s->font) SelectObject(dc, s->font);
    auto starts = line_starts(w, s->text);
    size_t line = 0;
    if (is_multiline(w)) {
        // Undoes the offset that paint draws with. With a line height of 16 and no scrolling, y =
        // 37 gives (37 - 2) / 16 = row 2.
        int row = (y - margin + s->vscroll) / line_height(dc);
        line = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(starts.size()) - 1));
    }
    size_t best = nearest_in_line(dc, s->text, starts[line], line_end(s->text, starts, line), x - margin + s->scroll);
    ReleaseDC(w, dc);
    return best;
}

// The caret moved a line up (-1) or down (+1), keeping its x.
size_t vertical_move(HWND w, edit_state* s, int direction) {
    auto starts = line_starts(w, s->text);
    size_t line = line_of(starts, s->caret);
    // Staying put on the first or last line also keeps the target line below in range.
    if ((direction < 0 && line == 0) || (direction > 0 && line + 1 >= starts.size())) return s->caret;
    HDC dc = GetDC(w);
    if (s->font) SelectObject(dc, s->font);
    // Measured afresh on each move, so passing through a short line pulls the caret's column in
    // for the moves after it.
    int x = width_between(dc, s->text, starts[line], s->caret);
    size_t target = line + direction;
    size_t pos = nearest_in_line(dc, s->text, starts[target], line_end(s->text, starts, target), x);
    ReleaseDC(w, dc);
    return pos;
}

void copy_selection(edit_state* s) {
    if (!has_selection(s)) return;
    if (platform_backend* b = platform_current_backend()) b->set_clipboard_text(selected_text(s));
}

void paste(HWND w, edit_state* s) {
    platform_backend* b = platform_current_backend();
    std::string text;
    // Text that is not valid UTF-8 is refused whole, which keeps the field's own text valid.
    if (!b || !b->clipboard_text(&text) || !utf8_is_valid(text.data(), text.size())) return;
    std::string clean;
    if (is_multiline(w)) {
        // Every kind of line break becomes "\r\n"; other control characters go.
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                clean += "\r\n";
                // Skips the second half of a "\r\n" pair, which would otherwise become a second
                // break.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                clean += c;
            }
        }
    } else {
        // One line: the text up to the first line break, without control characters.
        for (char c : text.substr(0, text.find_first_of("\r\n"))) {
            if (static_cast<unsigned char>(c) >= 0x20) clean += c;
        }
    }
    if (!clean.empty()) replace_selection(w, s, clean);
}

// With extend the anchor stays, which grows or shrinks the selection; otherwise the selection
// collapses at the new position. The caller passes an offset that is already a boundary.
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
    // Defaults, set before the parent is asked so that its WM_CTLCOLOREDIT handler can override
    // them.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(w)) {
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
    }
    if (!IsWindow(w)) return;
    if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &client, brush);
    if (s->font) SelectObject(dc, s->font);
    int h = line_height(dc);
    auto starts = line_starts(w, s->text);
    size_t caret_line = line_of(starts, s->caret);
    // Scroll so that the caret shows.
    int caret_x = width_between(dc, s->text, starts[caret_line], s->caret);
    int visible = client.right - 2 * margin;
    // Scrolls just far enough: with 100 visible pixels, no scrolling yet and the caret at 130,
    // scroll becomes 30.
    if (caret_x - s->scroll > visible) s->scroll = caret_x - visible;
    if (caret_x - s->scroll < 0) s->scroll = caret_x;
    int top0;
    if (is_multiline(w)) {
        int caret_y = static_cast<int>(caret_line) * h;
        int rows = std::max(1, static_cast<int>((client.bottom - 2 * margin) / h));
        if (caret_y - s->vscroll > (rows - 1) * h) s->vscroll = caret_y - (rows - 1) * h;
        if (caret_y < s->vscroll) s->vscroll = caret_y;
        top0 = margin - s->vscroll;
    } else {
        int full = width_between(dc, s->text, 0, s->text.size());
        // Takes back scrolling that deleted text has made needless: 130 pixels of text in 100
        // visible with scroll at 50 would leave a gap, so scroll drops to 30.
        if (full - s->scroll < visible) s->scroll = std::max(0, full - visible);
        top0 = std::max(0, static_cast<int>(client.bottom - h) / 2);
    }
    int x0 = margin - s->scroll;
    // Read back after the parent's handler, since it may have chosen another colour; it is also
    // restored after selected text and used for the caret.
    COLORREF text_colour = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);
    size_t a = std::min(s->caret, s->anchor), b = std::max(s->caret, s->anchor);
    for (size_t line = 0; line < starts.size(); ++line) {
        int y = top0 + static_cast<int>(line) * h;
        if (y + h <= 0 || y >= client.bottom) continue;
        size_t start = starts[line], end = line_end(s->text, starts, line);
        TextOutA(dc, x0, y, s->text.data() + start, static_cast<int>(end - start));
        size_t sa = std::max(a, start), sb = std::min(b, end);
        if (s->focused && a != b && sa < sb) {
            int xa = x0 + width_between(dc, s->text, start, sa), xb = x0 + width_between(dc, s->text, start, sb);
            RECT band{xa, y, xb, y + h};
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutA(dc, xa, y, s->text.data() + sa, static_cast<int>(sb - sa));
            SetTextColor(dc, text_colour);
        }
    }
    if (s->focused) {
        int cy = top0 + static_cast<int>(caret_line) * h;
        SetCaretPos(x0 + caret_x, cy);
        if (s->caret_on) {
            HBRUSH caret = CreateSolidBrush(text_colour);
            RECT line{x0 + caret_x, cy, x0 + caret_x + 1, cy + h};
            FillRect(dc, &line, caret);
            DeleteObject(caret);
        }
    }
    EndPaint(w, &ps);
}

void free_state(void* p) { delete static_cast<edit_state*>(p); }

LRESULT edit_procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    edit_state* s = state_of(w);
    // Messages that arrive before the state exists must not reach the cases below, which use s
    // unchecked.
    if (!s && message != WM_NCCREATE && message != WM_CREATE) return DefWindowProcA(w, message, wparam, lparam);
    switch (message) {
    case WM_NCCREATE: {
        auto* fresh = new edit_state;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
        if (cs && cs->lpszName) {
            fresh->text = cs->lpszName;
            // Invalid text becomes empty, since the stepping between characters relies on valid
            // UTF-8.
            if (!utf8_is_valid(fresh->text.data(), fresh->text.size())) fresh->text.clear();
        }
        w->extra = fresh;
        w->extra_free = &free_state;
        return TRUE;
    }
    case WM_CREATE: return 0;
    case WM_SETTEXT: {
        const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        // The limit is not applied here; it binds typing, pasting and EM_REPLACESEL.
        s->text.assign(text);
        if (!utf8_is_valid(s->text.data(), s->text.size())) s->text.clear();
        s->caret = s->anchor = 0;
        s->scroll = 0;
        s->vscroll = 0;
        s->pending.clear();
        changed(w);
        return TRUE;
    }
    case WM_GETTEXT:
        if (wparam == 0 || !lparam) return 0;
        return static_cast<LRESULT>(utf8_copy_bounded(reinterpret_cast<char*>(lparam), s->text.c_str(), wparam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.size());
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wparam);
        if (lparam) InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Text already longer than the new limit is kept. Zero stands for a limit of 0x7FFFFFFE bytes.
    case EM_LIMITTEXT: s->limit = wparam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wparam); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETSEL: {
        long start = static_cast<long>(static_cast<intptr_t>(wparam)), end = static_cast<long>(lparam);
        // A start of -1 drops the selection at the caret; 0 with an end of -1 selects everything.
        // Otherwise the end gets the caret, so a start beyond it puts the caret in front.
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
        DWORD a = static_cast<DWORD>(std::min(s->caret, s->anchor)),
              b = static_cast<DWORD>(std::max(s->caret, s->anchor));
        if (wparam) *reinterpret_cast<DWORD*>(wparam) = a;
        if (lparam) *reinterpret_cast<DWORD*>(lparam) = b;
        // Packs 16 bits of each offset, so offsets above 65535 need the pointers.
        return static_cast<LRESULT>(MAKELPARAM(static_cast<int>(a), static_cast<int>(b)) & 0xFFFFFFFF);
    }
    case EM_REPLACESEL: {
        const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        std::string t(text);
        // ES_READONLY holds back typing, cutting, clearing and pasting, but not this message.
        if (utf8_is_valid(t.data(), t.size())) replace_selection(w, s, t);
        return 0;
    }
    case WM_GETDLGCODE:
        // Several lines with ES_WANTRETURN keep Enter for themselves.
        if (is_multiline(w) && (w->style & ES_WANTRETURN) && wparam == VK_RETURN)
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        // DLGC_WANTTAB is left out, so IsDialogMessageA keeps Tab for moving the focus.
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
        // Losing the focus ends a mouse selection, though the selected range itself is kept.
        s->selecting = false;
        KillTimer(w, blink_timer);
        DestroyCaret();
        InvalidateRect(w, nullptr, FALSE);
        notify(w, EN_KILLFOCUS);
        return 0;
    case WM_TIMER:
        if (wparam == blink_timer && s->focused) {
            s->caret_on = !s->caret_on;
            InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
    case WM_CHAR: {
        // Each message brings one byte of UTF-8. For 0xC3 0xA9 the first byte waits in pending,
        // and the second completes the two-byte character, which is then inserted whole.
        unsigned char c = static_cast<unsigned char>(wparam & 0xFF);
        if (w->style & ES_READONLY) return 0;
        if (c == 8) {
            s->pending.clear();
            if (has_selection(s)) {
                replace_selection(w, s, "");
            } else if (s->caret > 0) {
                // Selects the character before the caret, so that replace_selection deletes it; a
                // line break goes as one.
                s->anchor = previous_boundary(s->text, s->caret);
                replace_selection(w, s, "");
            }
            return 0;
        }
        if (c == '\r' && is_multiline(w)) {
            s->pending.clear();
            replace_selection(w, s, "\r\n");
            return 0;
        }
        // Enter in a single-line field is dropped here with the other control characters.
        if (c < 0x20 || c == 0x7F) return 0;
        if (s->pending.empty()) {
            if (sequence_length(c) == 0) return 0; // a stray continuation byte
        } else if ((c & 0xC0) != 0x80) {
            s->pending.clear(); // the sequence broke off; start again with this byte
            if (sequence_length(c) == 0) return 0;
        }
        s->pending.push_back(static_cast<char>(c));
        if (s->pending.size() < sequence_length(static_cast<unsigned char>(s->pending[0]))) return 0;
        std::string character;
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
        // Ctrl with Alt is AltGr, which types: its keys are no Ctrl shortcuts.
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
        switch (wparam) {
        case VK_LEFT:
            // Without Shift the arrow only collapses the selection to its edge, and does not step
            // further.
            if (!shift && has_selection(s)) {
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
        case VK_UP:
        case VK_DOWN:
            if (is_multiline(w)) move_caret(w, s, vertical_move(w, s, wparam == VK_UP ? -1 : 1), shift);
            return 0;
        case VK_HOME:
        case VK_END: {
            auto starts = line_starts(w, s->text);
            size_t line = line_of(starts, s->caret);
            if (ctrl) {
                move_caret(w, s, wparam == VK_HOME ? 0 : s->text.size(), shift);
            } else {
                move_caret(w, s, wparam == VK_HOME ? starts[line] : line_end(s->text, starts, line), shift);
            }
            return 0;
        }
        case VK_DELETE:
            if (w->style & ES_READONLY) return 0;
            if (shift) {
                // Shortcuts send the clipboard messages, so they share the ES_READONLY checks made
                // there.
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
                // Must follow move_caret, which has just set the anchor to the end.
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
        default: return 0;
        }
    }
    case WM_COPY: copy_selection(s); return 0;
    case WM_CUT:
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
        // The focus change notifies parents, whose handlers may have destroyed the field.
        if (!IsWindow(w)) return 0;
        bool shift = (wparam & MK_SHIFT) != 0;
        move_caret(w, s, position_at(w, s, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)), shift);
        s->selecting = true;
        // Keeps the drag's moves coming when the mouse leaves the field.
        SetCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->selecting && (wparam & MK_LBUTTON))
            move_caret(w, s, position_at(w, s, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (s->selecting) {
            s->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // Set first, as move_caret with extend leaves it alone; a double click selects the whole
        // text.
        s->anchor = 0;
        move_caret(w, s, s->text.size(), true);
        return 0;
    case WM_PAINT: paint(w, s); return 0;
    case WM_SETCURSOR: SetCursor(LoadCursorA(nullptr, IDC_IBEAM)); return TRUE;
    default: return DefWindowProcA(w, message, wparam, lparam);
    }
}

} // namespace

void platform_register_edit_class() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would not receive WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = edit_procedure;
    wc.lpszClassName = "edit";
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
}
