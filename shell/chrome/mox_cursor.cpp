// The image cursors: loading, following the pointer, hiding and showing the system cursor in
// balance, and drawing into the frame.
#include "shell/chrome/mox_cursor.h"

#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/dib_gdi.h"
#include "image/dib_strip.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"

#include <new>

// Draws the program's own mouse pointer as masked pictures in place of the system one. A row of
// this table, addressed by its position, is loaded into the board or the tool part; pointer moves
// then decide whether the current part shows, and invalidate the place it leaves and the place it
// takes. Painting happens later and only blends the frame that fits the button and Ctrl state.
// Loading and clearing reset the shown flag, so the old rectangle has to be invalidated before
// either.
const cursor_table_row cursor_table[CURSOR_ROWS] = {
    {"normal", 1, 2, 0},  {"trans", 15, 20, 0}, {"scale", 12, 12, 1}, {"color", 1, 28, 0},   {"pen0", 1, 28, 0},
    {"pen1", 1, 28, 0},   {"pen2", 1, 28, 0},   {"pen3", 1, 28, 0},   {"pen4", 1, 28, 0},    {"pen5", 1, 28, 0},
    {"pen6", 1, 28, 0},   {"pen7", 1, 28, 0},   {"pen8", 1, 28, 0},   {"pen9", 8, 29, 0},    {"pen10", 12, 17, 0},
    {"pen11", 1, 28, 0},  {"pen12", 13, 27, 0}, {"fill", 3, 15, 0},   {"girl", 6, 28, 0},    {"effect0", 3, 26, 0},
    {"effect1", 1, 2, 0}, {"effect2", 1, 2, 0}, {"effect2", 1, 2, 0}, {"effect4", 4, 26, 0}, {"effect5", 4, 26, 0},
};

namespace {

// ShowCursor works on a counter, not a switch. The flag lets one FALSE through however many moves
// follow, so a single show brings the system cursor back.
void hide_system_cursor() {
    if (!g_env.system_cursor_shown) return;
    ShowCursor(FALSE);
    g_env.system_cursor_shown = 0;
}

void invalidate(HWND window, const RECT& r) {
    // InvalidateRect with a null window would repaint every window on the desktop, hence the test.
    if (window && !IsRectEmpty(&r)) InvalidateRect(window, &r, FALSE);
}

// The modes in which an image cursor may show at all.
bool cursor_mode() {
    const int mode = g_core.tool_mode;
    return mode == TOOL_MODE_NORMAL || mode == TOOL_MODE_VIEW || mode == TOOL_MODE_PICK_COLOUR;
}

} // namespace

// mox_cursor_part

mox_cursor_part::~mox_cursor_part() { clear(); }

// Does not invalidate anything: once shown is 0 the old rectangle can no longer be computed, so
// callers that need it repainted invalidate first.
void mox_cursor_part::clear() {
    dib_free(picture);
    dib_strip_free(mask);
    picture = nullptr;
    mask = nullptr;
    loaded = kind = frame_width = height = hot_x = hot_y = ctrl_offset = frames = shown = x = y = 0;
}

// The old picture is dropped even when the name is empty or loading fails. A part therefore holds
// both picture and mask, or neither.
int mox_cursor_part::load_frames(const char* name, int hx, int hy, int frame_count) {
    clear();
    if (!name || !name[0]) return 0;
    char picture_name[128], mask_name[128];
    text_format(picture_name, sizeof picture_name, "Rcursor\\%s.jpg", {name});
    text_format(mask_name, sizeof mask_name, "Rcursor\\%sa.bmp", {name});
    picture = load_skin_picture(picture_name, 0);
    mask = picture ? load_skin_mask(mask_name, 0, frame_count, picture) : nullptr;
    if (!picture || !mask) {
        clear();
        return 0;
    }
    frames = frame_count;
    // Frames lie side by side: a picture 128 wide with 4 frames gives 32 per frame.
    frame_width = dib_width(picture) / frame_count;
    height = dib_height(picture);
    hot_x = hx;
    hot_y = hy;
    loaded = 1;
    return 1;
}

int mox_cursor_part::frame() const {
    // With four frames, Ctrl held and the pointer clipped this is 1 + 2 = 3, the last frame. An
    // index past the loaded frames falls back to 0.
    const int f = (g_env.cursor_clipped ? 1 : 0) + ctrl_offset;
    return f < frames ? f : 0;
}

void mox_cursor_part::rect(RECT* out) const {
    *out = RECT{0, 0, 0, 0};
    if (!shown) return;
    // The mask's right and bottom are inclusive while a RECT's are exclusive, so coverage from 3
    // to 10 becomes 3 to 11. The frame index plays no part, so one rectangle serves all frames.
    if (mask)
        *out = RECT{mask->box_left, mask->box_top, mask->box_right + 1, mask->box_bottom + 1};
    else
        *out = RECT{0, 0, frame_width, height};
    OffsetRect(out, x, y);
}

int mox_cursor_part::invalidate(HWND window) {
    if (!shown) return 0;
    RECT r;
    rect(&r);
    ::invalidate(window, r);
    return 1;
}

int mox_cursor_part::on_mouse_move(HWND window, int px, int py) {
    int changed = 0;
    // The old place is invalidated while x and y still describe it; otherwise the picture would
    // leave a trail.
    if (loaded && shown) changed = invalidate(window);
    if (!g_core.running || !cursor_mode() || !may_show(px, py)) {
        shown = 0;
        x = y = 0;
        show_system_cursor();
        return changed;
    }
    hide_system_cursor();
    // x and y are the picture's top left, not the pointer: a pointer at (100, 80) with hot spot
    // (15, 20) gives (85, 60).
    const int nx = px - hot_x, ny = py - hot_y;
    if (!shown || nx != x || ny != y) {
        shown = 1;
        x = nx;
        y = ny;
        // invalidate stands first so that it runs even when changed is already 1; the other way
        // round the || would skip the new place.
        changed = invalidate(window) || changed;
    }
    return changed;
}

void mox_cursor_part::paint_to_buffer(dib* back_buffer, const RECT& clip) const {
    if (!shown || !picture || !mask || !back_buffer) return;
    draw_masked_to_dib(clip, back_buffer, picture, mask, frame(), x, y);
}

// The blend needs the pixels already on the target, so the visible part is captured, drawn into
// and written back. Only the overlap of cursor and clip is copied.
void mox_cursor_part::paint(HDC target, const RECT& clip, HDC reference) const {
    if (!shown || !picture || !mask || !target) return;
    RECT whole, r;
    rect(&whole);
    if (!IntersectRect(&r, &whole, &clip)) return;
    dib* copy = dib_capture_dc(reference ? reference : target, target, r.left, r.top, r.right - r.left,
                               r.bottom - r.top);
    if (!copy) return;
    const RECT local{0, 0, r.right - r.left, r.bottom - r.top};
    // The copy starts at r's corner, so the position is shifted by it: x 85 with r.left 100 gives
    // -15, which cuts off the part left of the clip.
    draw_masked_to_dib(local, copy, picture, mask, frame(), x - r.left, y - r.top);
    dib_draw(copy, target, r.left, r.top);
    dib_free(copy);
}

// mox_cursor_board

int mox_cursor_board::load(const char* name, int hx, int hy) { return load_frames(name, hx, hy, 2); }

bool mox_cursor_board::may_show(int px, int py) const {
    return loaded && !g_env.panel_pressed && !g_env.menu_open && g_core.running && point_on_document(px, py, 1);
}

// mox_cursor_tool

int mox_cursor_tool::load(int cursor_kind, const char* name, int hx, int hy) {
    const int ok = load_frames(name, hx, hy, cursor_kind == 1 ? 4 : 2);
    // Set after loading because load_frames clears kind along with the rest. Any kind other than 1
    // is stored as 0.
    if (ok) kind = cursor_kind == 1 ? 1 : 0;
    return ok;
}

bool mox_cursor_tool::may_show(int px, int py) const {
    // While a button is held the pointer may pass over a panel without losing the tool's cursor.
    return loaded && !g_env.panel_pressed && !g_env.menu_open && point_on_document(px, py, g_env.cursor_clipped ? 0 : 1);
}

int mox_cursor_tool::on_ctrl_down(HWND window) {
    // GetKeyState is negative while the key is down. The test for offset 2 makes auto-repeated key
    // messages end here without another repaint.
    if (!loaded || !shown || kind != 1 || GetKeyState(VK_CONTROL) >= 0 || ctrl_offset == 2) return 0;
    ctrl_offset = 2;
    return invalidate(window);
}

int mox_cursor_tool::on_ctrl_up(HWND window) {
    if (ctrl_offset == 0 || GetKeyState(VK_CONTROL) < 0) return 0;
    // Reset even while the cursor is hidden, so it does not come back with the Ctrl frames.
    ctrl_offset = 0;
    invalidate(window);
    return 1;
}

// mox_cursor

mox_cursor::mox_cursor() = default;

mox_cursor::~mox_cursor() {
    delete board;
    delete tool;
}

int mox_cursor::create() {
    delete board;
    delete tool;
    board = new (std::nothrow) mox_cursor_board;
    tool = new (std::nothrow) mox_cursor_tool;
    // Both pointers were reassigned before this test, so after a failure each is a new object or
    // null, never a deleted one.
    if (!board || !tool) return 0;
    live = 1;
    current = -1;
    return 1;
}

mox_cursor_part* mox_cursor::current_part() const {
    if (current == 0) return board;
    if (current == 1) return tool;
    return nullptr;
}

// While the tool cursor is current, the board's picture is only exchanged in the background;
// clear_tool brings it forward later.
void mox_cursor::select_board_cursor(HWND window, int row) {
    if (!board) return;
    board->invalidate(window);
    if (row >= 0 && row < CURSOR_ROWS) {
        const cursor_table_row& r = cursor_table[row];
        board->load(r.name, r.hot_x, r.hot_y);
    } else {
        board->clear();
    }
    if (current != 1) current = 0;
    // Loading has just reset shown, so the system cursor stands in until the next pointer move.
    if (current == 0 && !board->shown) show_system_cursor();
}

void mox_cursor::select_tool(HWND window, int row) {
    if (!tool || !board || row < 0 || row >= CURSOR_ROWS) return;
    // Either part may be the one on screen, so both are invalidated before current changes. If the
    // load then fails, the closing on_mouse_move finds nothing loaded and shows the system cursor.
    board->invalidate(window);
    tool->invalidate(window);
    const cursor_table_row& r = cursor_table[row];
    tool->load(r.kind, r.name, r.hot_x, r.hot_y);
    current = 1;
    // Shown at once where the pointer is, without moving the pointer (a warp could race the
    // user's own motion).
    on_mouse_move(window, g_env.mouse_x, g_env.mouse_y);
}

void mox_cursor::select_color_tool(HWND window) { select_tool(window, CURSOR_ROW_COLOUR); }

void mox_cursor::clear_tool(HWND window) {
    if (!tool || !board) return;
    board->invalidate(window);
    tool->invalidate(window);
    tool->clear();
    current = 0;
    // Gives a clean start with the system cursor; the move below hides it again if the board's
    // picture may show here.
    if (!board->shown) hide(window);
    on_mouse_move(window, g_env.mouse_x, g_env.mouse_y);
}

int mox_cursor::hide(HWND window) {
    int changed = 0;
    for (mox_cursor_part* part : {static_cast<mox_cursor_part*>(board), static_cast<mox_cursor_part*>(tool)}) {
        if (!part) continue;
        // Must come before shown is cleared, since a hidden part has an empty rectangle. The
        // pictures stay loaded, so the next move can show them again.
        if (part->invalidate(window)) changed = 1;
        part->shown = 0;
        part->x = part->y = 0;
    }
    show_system_cursor();
    return changed;
}

void mox_cursor::current_rect(RECT* out) const {
    *out = RECT{0, 0, 0, 0};
    if (const mox_cursor_part* part = current_part()) part->rect(out);
}

int mox_cursor::is_on_free_area() {
    const mox_cursor_part* part = current_part();
    if (!part || !part->shown) return 0;
    RECT r;
    part->rect(&r);
    // Without a window manager nothing can cover the cursor, and the answer is 1.
    return g_core.win_manager && g_core.win_manager->intersects_any(r) ? 0 : 1;
}

int mox_cursor::invalidate_current(HWND window) {
    mox_cursor_part* part = current_part();
    return part ? part->invalidate(window) : 0;
}

int mox_cursor::on_mouse_move(HWND window, int px, int py) {
    mox_cursor_part* part = current_part();
    return part ? part->on_mouse_move(window, px, py) : 0;
}

void mox_cursor::paint_to_buffer(dib* back_buffer, const RECT& clip) {
    if (const mox_cursor_part* part = current_part()) part->paint_to_buffer(back_buffer, clip);
}

void mox_cursor::paint(HDC target, const RECT& clip, HDC reference) {
    if (const mox_cursor_part* part = current_part()) part->paint(target, clip, reference);
}
