// The tooltip: finding the hint under the pointer, the delay, rendering the box and drawing it
// where it belongs.
#include "shell/chrome/mox_hotspot.h"

#include "framework/system/app_system.h"
#include "framework/windows/app_dlg.h"
#include "framework/windows/app_win.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_time.h"
#include "platform/window/win_window.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"

#include <cstring>

namespace {

// Finds the hint under the pointer, renders it into a bitmap and shows that bitmap after a delay.
// A pointer move fills a row of the source table and, if the hint is a new one, renders the box
// and restarts the clock; the timer later sets the shown flag and invalidates; paint then copies
// the box for the matching kind and owner. Nothing happens until init has set created. The bitmap
// belongs to the object and is replaced with each new hint.
constexpr COLORREF box_colour = 0xCFF1F6;
constexpr COLORREF shadow_colour = 0xC0C0C0;
constexpr COLORREF text_colour = 0x404040;
constexpr COLORREF greyed_colour = 0x808080;
constexpr int default_delay_ms = 500;

// Row 0: the panels, top-down through the window manager; the owner is the panel's id.
int panel_hint(int px, int py, int, hint_source* out) {
    if (!g_core.win_manager) return 0;
    int panel = 0, greyed = 0;
    if (!g_core.win_manager->hint_hit_test(px, py, &panel, &out->x, &out->y, out->text, &greyed)) return 0;
    out->owner = panel;
    // 10 and 11: the hint is its own text already (plain or greyed).
    out->flags = greyed >= 10 ? greyed : greyed ? 1 : 0;
    return 1;
}

// Row 1: the board's canvas tooltip, while the board takes canvas input.
int board_hint(int px, int py, int, hint_source* out) {
    mox_board* board = get_board_panel();
    if (!board || !board->active || !board->list || !g_core.running) return 0;
    if (g_core.tool_mode != TOOL_MODE_NORMAL && g_core.tool_mode != TOOL_MODE_LIBRARY_OP) return 0;
    int style = 0;
    if (!board->list->dispatch_canvas_tooltip(px, py, &out->x, &out->y, out->text, &style)) return 0;
    // The style is passed on unchanged, so the list must use the same coding as flags: the tens
    // choose between key and literal text, the last digit is the greyed state.
    out->flags = style;
    return 1;
}

// Row 2: the floating paste's buttons, while a paste is placed.
int paste_hint(int px, int py, int, hint_source* out) {
    mox_tool* tool = get_tool_panel();
    if (!tool || !tool->created || !tool->is_enabled() || g_core.tool_mode != TOOL_MODE_PASTE) return 0;
    return tool->paste_hint(px, py, &out->x, &out->y, out->text, &out->flags);
}

// Row 3: the dialog of that id.
int dialog_hint(int px, int py, int kind, hint_source* out) {
    if (!g_core.dlg_manager) return 0;
    int greyed = 0;
    if (!g_core.dlg_manager->hint_hit_test(kind, px, py, &out->x, &out->y, out->text, &greyed)) return 0;
    out->flags = greyed ? 1 : 0;
    return 1;
}

// The order is the priority, as the search stops at the first hit. The rows are writable because
// each search leaves its result in them, and they are shared by all hotspot objects.
hint_source g_sources[HINT_SOURCES] = {
    {1, 0, 0, 0, {}, 0, panel_hint},
    {1, 0, 0, 0, {}, 0, board_hint},
    {1, 0, 0, 0, {}, 0, paste_hint},
    {0, 0, 0, 0, {}, 0, dialog_hint},
};

// A delay of zero or less in the environment means the default of 500 ms.
int delay_ms() { return g_env.hint_delay > 0 ? g_env.hint_delay : default_delay_ms; }

} // namespace

mox_hotspot::mox_hotspot() { start = GetTickCount(); }

mox_hotspot::~mox_hotspot() { free_objects(); }

// The handles are nulled, so init can run again and the destructor can follow without deleting
// anything twice.
void mox_hotspot::free_objects() {
    if (brush) DeleteObject(brush);
    if (light_pen) DeleteObject(light_pen);
    if (dark_pen) DeleteObject(dark_pen);
    if (box) DeleteObject(box);
    brush = nullptr;
    light_pen = dark_pen = nullptr;
    box = nullptr;
}

int mox_hotspot::init() {
    free_objects();
    // A COLORREF is stored as blue, green, red from the high byte down, so the box colour is red
    // F6, green F1, blue CF.
    brush = CreateSolidBrush(box_colour);
    light_pen = CreatePen(PS_SOLID, 2, 0xFFFFFF);
    dark_pen = CreatePen(PS_SOLID, 2, 0x000000);
    created = 1;
    live = 1;
    return 1;
}

void mox_hotspot::box_rect(RECT* out) const {
    *out = created && box ? RECT{x, y, x + width, y + height} : RECT{0, 0, 0, 0};
}

// Leaves source and start alone; the callers set those. Afterwards box_rect is empty, so a caller
// that must repaint takes the rectangle and the window beforehand.
void mox_hotspot::clear_hint() {
    std::memset(text, 0, sizeof text);
    greyed = 0;
    window = nullptr;
    kind = owner = shown = 0;
    x = y = width = height = 0;
    if (box) DeleteObject(box);
    box = nullptr;
}

int mox_hotspot::hide() {
    // Text without a box also counts as a hint, as when the bitmap could not be made.
    if (!box && !text[0] && source < 0) return 0;
    RECT r;
    box_rect(&r);
    if (window && !IsRectEmpty(&r)) InvalidateRect(window, &r, FALSE);
    clear_hint();
    source = -1;
    return 1;
}

int mox_hotspot::on_mouse_move(int hint_kind, int px, int py, HWND hint_window) {
    if (!created || g_env.cursor_clipped || g_env.panel_pressed || g_env.menu_open) return 0;
    int found = -1;
    hint_source* row = nullptr;
    for (int i = 0; i < HINT_SOURCES && found < 0; ++i) {
        hint_source& s = g_sources[i];
        // Kind 0 asks the first three rows, any other kind only the dialog row.
        if ((s.main_window != 0) != (hint_kind == 0)) continue;
        // The row still holds the result of the last search, and a source need not write every
        // field.
        s.owner = s.flags = s.x = s.y = 0;
        std::memset(s.text, 0, sizeof s.text);
        if (s.hint(px, py, hint_kind, &s)) {
            found = i;
            row = &s;
        }
    }
    if (found < 0 && source < 0) return 0;
    RECT old;
    box_rect(&old);
    // Saved now because clear_hint nulls window, and the old box may lie in a different window
    // from the new one.
    HWND old_window = window;
    source = found;
    if (found < 0) {
        clear_hint();
        if (old_window && !IsRectEmpty(&old)) InvalidateRect(old_window, &old, FALSE);
        return 1;
    }
    char shown_text[HOTSPOT_TEXT_SIZE];
    if (row->flags < 10)
        config_text(sizeof shown_text, shown_text, "hotspot", row->text);
    else
        copy_bounded(shown_text, sizeof shown_text, row->text);
    // Flags 11 mean literal text, greyed; 10 literal text, plain; 1 a key, greyed.
    const int new_greyed = row->flags % 10;
    // The same hint keeps its clock, so small moves over one control do not postpone the box. The
    // position is not compared, because render has moved x and y away from the anchor.
    if (row->owner == owner && new_greyed == greyed && hint_kind == kind && hint_window == window &&
        std::strcmp(shown_text, text) == 0)
        return 0;
    clear_hint();
    copy_bounded(text, sizeof text, shown_text);
    window = hint_window;
    kind = hint_kind;
    owner = row->owner;
    greyed = new_greyed;
    x = row->x;
    y = row->y;
    start = GetTickCount();
    shown = 0;
    // Rendered ahead of time; it stays invisible until on_timer sets shown.
    render();
    if (old_window && !IsRectEmpty(&old)) InvalidateRect(old_window, &old, FALSE);
    return 1;
}

// The box: the text's size plus a margin, filled, with a raised frame, the text drawn twice
// (shadow, then text), then placed centred under the anchor and moved inside the client area.
void mox_hotspot::render() {
    if (!text[0] || !window) return;
    HDC screen = GetDC(window);
    if (!screen) return;
    HFONT font = g_env.fonts[1];
    SIZE extent{0, 0};
    HGDIOBJ old_font = font ? SelectObject(screen, font) : nullptr;
    const int length = static_cast<int>(std::strlen(text));
    GetTextExtentPoint32A(screen, text, length, &extent);
    if (old_font) SelectObject(screen, old_font);
    // Text of 90 by 14 gives a box of 100 by 22.
    width = extent.cx + 10;
    height = extent.cy + 8;
    // Made from the window's DC, since a fresh memory DC holds a monochrome bitmap and would yield
    // a monochrome box.
    box = CreateCompatibleBitmap(screen, width, height);
    HDC memory = box ? CreateCompatibleDC(screen) : nullptr;
    if (memory) {
        HGDIOBJ old_bitmap = SelectObject(memory, box);
        HGDIOBJ old_brush = SelectObject(memory, brush);
        HGDIOBJ old_pen = SelectObject(memory, light_pen);
        Rectangle(memory, 0, 0, width, height);
        // The four lines form one path from the bottom left corner clockwise. Each LineTo starts
        // where the last one ended, so the pen may change halfway but the order may not.
        MoveToEx(memory, 0, height - 1, nullptr);
        LineTo(memory, 0, 0);
        LineTo(memory, width - 1, 0);
        SelectObject(memory, dark_pen);
        LineTo(memory, width - 1, height - 1);
        LineTo(memory, 0, height - 1);
        HGDIOBJ previous_font = font ? SelectObject(memory, font) : nullptr;
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, shadow_colour);
        TextOutA(memory, 5, 4, text, length);
        SetTextColor(memory, greyed ? greyed_colour : text_colour);
        TextOutA(memory, 4, 3, text, length);
        if (previous_font) SelectObject(memory, previous_font);
        SelectObject(memory, old_pen);
        SelectObject(memory, old_brush);
        // A bitmap can be selected into only one DC at a time, so the box has to be released here
        // before paint can select it.
        SelectObject(memory, old_bitmap);
        DeleteDC(memory);
    }
    ReleaseDC(window, screen);
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // Anchor 300 and width 100 give x 250; in a client area 320 wide the box would end at 350 and
    // is moved to 220.
    x -= width / 2;
    if (x + width > client.right) x = client.right - width;
    if (y + height > client.bottom) y = client.bottom - height;
    // Tested last, so a box larger than the window keeps its left and top edges in view.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
}

int mox_hotspot::on_timer(HWND) {
    if (!created || !box || shown) return 0;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 is
    // 512 ms.
    if (GetTickCount() - start < static_cast<DWORD>(delay_ms())) return 0;
    shown = 1;
    RECT r;
    box_rect(&r);
    if (window) InvalidateRect(window, &r, FALSE);
    return 1;
}

void mox_hotspot::paint(HDC reference, HDC target, int paint_kind, int paint_owner, const RECT* clip) {
    // The show_hints setting is tested only here, so hints are still tracked and timed while it is
    // off.
    if (!created || !g_params.show_hints || !box || !shown || paint_kind != kind || paint_owner != owner || !target)
        return;
    RECT r;
    box_rect(&r);
    RECT common;
    // The clip only decides whether to draw; the box is then copied whole.
    if (clip && !IntersectRect(&common, &r, clip)) return;
    HDC memory = CreateCompatibleDC(reference ? reference : target);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, box);
    BitBlt(target, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}
