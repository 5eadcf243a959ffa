// The test window moxprobe drives while the program itself is not there: a full-screen window
// that shows what reaches it (dots where the left button went down or dragged, red dots for the
// right button, typed text) and remembers it for "dump". F2 opens a modal dialog with an edit
// field, F3 an open-file box, F4 pastes the clipboard's picture.
#include "platform/backends/backend.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/json_text.h"
#include "platform/window/win_clipboard.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_filedialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "tools/moxprobe/probe_target.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Draws a full-screen window from an off-screen canvas and records the input that reaches it. run
// points g_state at the target's own record before it creates the window, because WM_CREATE
// already writes there. The window procedure, the dialog procedure, the clipboard paste and the
// touch listener all update that one record, and dump turns it into JSON. Marks go onto the canvas
// and then invalidate the window, so a repaint only has to copy pixels; typed text is kept apart
// and drawn over the copy.
constexpr const char* window_class = "MOXPROBE_WINDOW";
constexpr UINT_PTR tick_timer = 1;

// Apart from the canvas pair, which run releases at its end, the fields keep their values after
// the window is gone, so dump can still report them.
struct test_state {
    HBITMAP canvas = nullptr; // what the window shows
    HDC canvas_dc = nullptr;
    int width = 0, height = 0;
    int clicks = 0, double_clicks = 0, right_clicks = 0, moves = 0, ticks = 0, wheel = 0, touches = 0;
    POINT last{0, 0};
    std::string text;
    std::vector<int> keys;
    std::vector<std::string> drops;
    // Stays -2 until an F2 dialog has returned; dialog_procedure ends it with 1 for OK or 0 for
    // cancel, so -2 cannot be mistaken for either answer.
    long dialog_result = -2;
    std::string dialog_text;
    std::string file;
    int clip_width = 0, clip_height = 0;
};

// Window procedures and the captureless touch listener get no object pointer, so they reach the
// state through this global, which run must set first.
test_state* g_state = nullptr;

// Marks a 5 by 5 square around the point: FillRect leaves out the right and bottom edges, so x =
// 10 gives the rectangle 8 to 13 and fills columns 8 to 12. The mark lasts because it goes onto
// the canvas; the invalidation only has it copied to the window.
void dot(HWND w, int x, int y, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    RECT r{x - 2, y - 2, x + 3, y + 3};
    FillRect(g_state->canvas_dc, &r, b);
    DeleteObject(b);
    InvalidateRect(w, &r, FALSE);
}

INT_PTR dialog_procedure(HWND d, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Sets the dialog's place and size in pixels, replacing what the template's dialog units
        // would give, so its position does not depend on the font.
        SetWindowPos(d, nullptr, 300, 200, 240, 80, SWP_NOZORDER);
        // TRUE lets the dialog manager give the focus to the first tab stop, here the edit field,
        // so typed characters land there at once.
        return TRUE;
    }
    // The template has no buttons. Return and Escape still arrive here, because the dialog manager
    // turns them into WM_COMMAND with IDOK and IDCANCEL and a zero high word, which equals
    // BN_CLICKED.
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        char text[256] = {};
        // The field is read while the dialog still exists, for cancel as well as OK; at most 255
        // characters fit beside the terminator.
        GetDlgItemTextA(d, 1, text, sizeof text);
        g_state->dialog_text = text;
        EndDialog(d, LOWORD(wparam) == IDOK ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

// Copies the clipboard's bitmap to the canvas at 200,200 and notes its size. The bitmap still
// belongs to the clipboard, so it is only selected and deselected here, not deleted, and the
// clipboard stays open until the copying is done. Without a bitmap the earlier size stays.
void paste_picture(HWND w) {
    if (!OpenClipboard(w)) return;
    if (HBITMAP b = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
        BITMAP bm{};
        GetObjectA(b, sizeof bm, &bm);
        g_state->clip_width = bm.bmWidth;
        g_state->clip_height = bm.bmHeight;
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(memory, b);
        BitBlt(g_state->canvas_dc, 200, 200, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        InvalidateRect(w, nullptr, FALSE);
    }
    CloseClipboard();
}

LRESULT procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    test_state* s = g_state;
    // Decoded for every message but meaningful only for the mouse cases that use them; the macros
    // keep the sign, so negative coordinates survive.
    int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
    case WM_CREATE: {
        RECT client;
        GetClientRect(w, &client);
        s->width = client.right;
        s->height = client.bottom;
        s->canvas_dc = CreateCompatibleDC(nullptr);
        s->canvas = CreateCompatibleBitmap(s->canvas_dc, s->width, s->height);
        SelectObject(s->canvas_dc, s->canvas);
        HBRUSH grey = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
        FillRect(s->canvas_dc, &client, grey);
        DeleteObject(grey);
        SetTimer(w, tick_timer, 100, nullptr);
        DragAcceptFiles(w, TRUE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        // Copies just the damaged rectangle, from the same coordinates on the canvas, so the small
        // areas invalidated by dot stay cheap.
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, s->canvas_dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        if (!s->text.empty()) {
            HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
            HGDIOBJ old = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            TextOutA(dc, 10, 10, s->text.data(), static_cast<int>(s->text.size()));
            SelectObject(dc, old);
            DeleteObject(font);
        }
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Since the class has CS_DBLCLKS, the second press of a double click comes as
        // WM_LBUTTONDBLCLK: one double click adds 1 to clicks and 1 to double_clicks.
        s->clicks++;
        s->last = POINT{x, y};
        dot(w, x, y, RGB(0, 0, 0));
        return 0;
    case WM_LBUTTONDBLCLK:
        s->double_clicks++;
        dot(w, x, y, RGB(0, 0, 0xFF));
        return 0;
    case WM_RBUTTONDOWN:
        s->right_clicks++;
        dot(w, x, y, RGB(0xFF, 0, 0));
        return 0;
    case WM_MOUSEMOVE:
        s->moves++;
        s->last = POINT{x, y};
        if (wparam & MK_LBUTTON) dot(w, x, y, RGB(0, 0, 0));
        return 0;
    // The high word is a signed distance: 0xFF88 must count as -120, not 65416, so that turns in
    // opposite directions cancel out.
    case WM_MOUSEWHEEL: s->wheel += static_cast<SHORT>(HIWORD(wparam)); return 0;
    case WM_CHAR:
        // Keys such as Return (0x0D) and Backspace (0x08) also produce WM_CHAR; they are kept out
        // of the text and show up only in the key list.
        if (wparam >= 0x20 || wparam == '\t') {
            s->text.push_back(static_cast<char>(wparam));
            // The text is not on the canvas, so the strip it is drawn in must be invalidated; 60
            // rows cover the 20-pixel font drawn at y = 10.
            RECT band{0, 0, s->width, 60};
            InvalidateRect(w, &band, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        // Recorded before the key is acted on, so F2 is already in the list while its modal dialog
        // is open.
        s->keys.push_back(static_cast<int>(wparam));
        if (wparam == VK_F2) {
            dialog_template t{WS_POPUP | WS_VISIBLE, 0, 0, 120, 40, "", {}};
            t.items.push_back({"edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 12, 1});
            // Does not return until dialog_procedure calls EndDialog. The dialog's own message
            // loop runs meanwhile, so this procedure is re-entered for paints and timer ticks.
            s->dialog_result = static_cast<long>(DialogBoxIndirectParamA(nullptr, &t, w, dialog_procedure, 0));
        } else if (wparam == VK_F3) {
            char path[512] = {};
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = w;
            // Pairs of label and pattern, each ended by a NUL; the literal's own terminator
            // supplies the second NUL that closes the list.
            ofn.lpstrFilter = "PNG(*.png)\0*.png\0All\0*.*\0";
            ofn.lpstrFile = path;
            ofn.nMaxFile = sizeof path;
            s->file = GetOpenFileNameA(&ofn) ? path : "(cancelled)";
        } else if (wparam == VK_F4) {
            paste_picture(w);
        }
        return 0;
    case WM_TIMER:
        if (wparam == tick_timer) s->ticks++;
        return 0;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wparam);
        // The index 0xFFFFFFFF asks for the number of files instead of a path.
        UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char path[512];
            DragQueryFileA(drop, i, path, sizeof path);
            s->drops.push_back(path);
        }
        // Releases the drop handle, so it has to come after the paths have been copied.
        DragFinish(drop);
        return 0;
    }
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_DESTROY:
        KillTimer(w, tick_timer);
        // Puts WM_QUIT in the queue, which ends the loop in run; its 0 becomes the exit code.
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(w, message, wparam, lparam);
    }
}

class test_window_target : public probe_target {
public:
    const char* root_class() const override { return window_class; }

    int run(int, char**) override {
        g_state = &state_;
        platform_set_touch_listener([](HWND, const platform_touch_point& p) {
            // Counts only points with phase 0, so other phases of the same touch add nothing.
            if (p.phase == 0 && g_state) g_state->touches++;
        });
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = procedure;
        wc.lpszClassName = window_class;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(0, window_class, "moxprobe", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, platform_instance(), nullptr);
        if (!w) return 1;
        UpdateWindow(w);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        platform_set_touch_listener(nullptr);
        // The DC goes first because a bitmap cannot be deleted while it is still selected into
        // one.
        if (state_.canvas_dc) DeleteDC(state_.canvas_dc);
        if (state_.canvas) DeleteObject(state_.canvas);
        state_.canvas_dc = nullptr;
        state_.canvas = nullptr;
        return static_cast<int>(msg.wParam);
    }

    bool dump(const std::string& path, std::string* error) override {
        const test_state& s = state_;
        std::string j = "{\n  \"program\": \"test window\",\n";
        // Appends one member of the JSON object. The value must already be JSON text, which is why
        // strings pass through json_text first; last leaves out the comma that may not follow the
        // final member.
        auto field = [&](const char* name, const std::string& value, bool last = false) {
            j += std::string("  \"") + name + "\": " + value + (last ? "\n" : ",\n");
        };
        field("clicks", std::to_string(s.clicks));
        field("double_clicks", std::to_string(s.double_clicks));
        field("right_clicks", std::to_string(s.right_clicks));
        field("moves", std::to_string(s.moves));
        field("last", "[" + std::to_string(s.last.x) + ", " + std::to_string(s.last.y) + "]");
        field("text", json_text(s.text.c_str()));
        std::string keys = "[";
        // The separator goes before each entry but the first: keys 65 and 66 give "[65, 66]", and
        // an empty list gives "[]".
        for (size_t i = 0; i < s.keys.size(); ++i) keys += (i ? ", " : "") + std::to_string(s.keys[i]);
        field("keys", keys + "]");
        field("ticks", std::to_string(s.ticks));
        field("wheel", std::to_string(s.wheel));
        std::string drops = "[";
        for (size_t i = 0; i < s.drops.size(); ++i) drops += (i ? ", " : "") + json_text(s.drops[i].c_str());
        field("drops", drops + "]");
        field("dialog", "{\"result\": " + std::to_string(s.dialog_result) +
                            ", \"text\": " + json_text(s.dialog_text.c_str()) + "}");
        field("file", json_text(s.file.c_str()));
        field("clipboard", "[" + std::to_string(s.clip_width) + ", " + std::to_string(s.clip_height) + "]");
        field("touches", std::to_string(s.touches));
        platform_pen_sample pen{};
        bool have_pen = platform_pen_latest(&pen);
        field("pen",
              have_pen ? "{\"pressure\": " + std::to_string(pen.pressure) +
                             ", \"eraser\": " + (pen.eraser ? "true" : "false") + "}"
                       : "null",
              true);
        j += "}\n";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            *error = "cannot write " + path;
            return false;
        }
        bool ok = std::fwrite(j.data(), 1, j.size(), f) == j.size();
        // fclose stands before the && so the file is closed even after a short write, and a
        // failure while flushing buffered data also counts.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) *error = "cannot write " + path;
        return ok;
    }

private:
    test_state state_;
};

} // namespace

std::unique_ptr<probe_target> make_test_window_target() { return std::make_unique<test_window_target>(); }
