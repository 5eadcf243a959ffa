#pragma once
#include "platform/win_types.h"

// The image cursors. Over the document the program hides the system cursor and draws a picture
// of the current tool itself, into the main window's frame: a picture with an alpha mask, a hot
// spot, and a second frame shown while a button is held on the canvas. The board cursor belongs
// to the open leaf page of the board; the tool cursor to the canvas view tools and the colour
// picker, and may have two more frames shown while Ctrl is held. At most one is current.
// Whenever an image cursor is visible the system cursor is hidden, and it is shown again as soon
// as none is, through one flag (g_env.system_cursor_shown) so that its display count never
// drifts.

struct dib;
struct dib_strip;

// One cursor picture: "Rcursor\<name>.jpg" with the mask "Rcursor\<name>a.bmp", frames side by
// side; kind 0 has two frames, kind 1 four.
struct cursor_table_row {
    char name[64];
    int32_t hot_x;
    int32_t hot_y;
    int32_t kind;
};
constexpr int CURSOR_ROWS = 25;
constexpr int CURSOR_ROW_COLOUR = 3;
extern const cursor_table_row cursor_table[CURSOR_ROWS];

// What both image cursors share: the picture, where it is and whether it shows.
class mox_cursor_part {
public:
    virtual ~mox_cursor_part();

    // Frees picture and mask and zeroes every field.
    void clear();
    // The pointer moved; 1 when a rectangle was invalidated.
    int on_mouse_move(HWND window, int x, int y);
    // Invalidates the rectangle when shown; 1 when it did.
    int invalidate(HWND window);
    // The bounding box of the mask's coverage at the cursor's place; empty when not shown.
    void rect(RECT* out) const;
    // The frame shown now: 0, 1 while a button is held on the canvas, plus the Ctrl offset.
    int frame() const;
    // Blends the frame into the back buffer inside the clip, or onto the finished frame (the
    // rectangle copied out of the target, drawn into and put back).
    void paint_to_buffer(dib* back_buffer, const RECT& clip) const;
    void paint(HDC target, const RECT& clip, HDC reference) const;

    int32_t loaded = 0;
    int32_t kind = 0;
    dib* picture = nullptr;
    dib_strip* mask = nullptr;
    int32_t frame_width = 0;
    int32_t height = 0;
    int32_t hot_x = 0, hot_y = 0;
    int32_t ctrl_offset = 0;
    int32_t frames = 0;
    int32_t shown = 0;
    int32_t x = 0, y = 0;

protected:
    int load_frames(const char* name, int hx, int hy, int frame_count);
    // Whether the cursor may show at the pointer (the tool modes are tested by the caller).
    virtual bool may_show(int px, int py) const = 0;
};

// The cursor of the board's open leaf page.
class mox_cursor_board : public mox_cursor_part {
public:
    // Loads the picture and its 2-frame mask (after unloading the old ones); 1 when both loaded.
    int load(const char* name, int hx, int hy);

protected:
    bool may_show(int px, int py) const override;
};

// The cursor of the canvas view tools and the colour picker.
class mox_cursor_tool : public mox_cursor_part {
public:
    // kind 0: 2 frames, kind 1: 4 frames (the last two while Ctrl is held).
    int load(int cursor_kind, const char* name, int hx, int hy);
    // Ctrl went down or up; 1 when the frames changed.
    int on_ctrl_down(HWND window);
    int on_ctrl_up(HWND window);

protected:
    bool may_show(int px, int py) const override;
};

class mox_cursor {
public:
    mox_cursor();
    virtual ~mox_cursor();
    // Makes an empty board cursor and an empty tool cursor; none is current.
    int create();

    // The board's open leaf chose a row of the cursor table (-1: none, the system cursor).
    void select_board_cursor(HWND window, int row);
    // The colour picker's cursor becomes current, shown at once at the last known pointer
    // position.
    void select_color_tool(HWND window);
    // The view tool's cursor: the row of the table (kind from the row).
    void select_tool(HWND window, int row);
    // Unloads the tool cursor and makes the board cursor current again.
    void clear_tool(HWND window);
    // Hides both; 1 when a rectangle was invalidated.
    int hide(HWND window);
    // 1 when the current cursor is shown and no panel covers any of it.
    int is_on_free_area();
    // Invalidates the current cursor's rectangle when it is shown; 1 when it did.
    int invalidate_current(HWND window);
    void current_rect(RECT* out) const;
    // The current cursor follows the pointer; 1 when something must be repainted.
    int on_mouse_move(HWND window, int px, int py);
    // The current cursor into the back buffer, or over the finished frame.
    void paint_to_buffer(dib* back_buffer, const RECT& clip);
    void paint(HDC target, const RECT& clip, HDC reference);
    mox_cursor_part* current_part() const;

    int32_t live = 0;
    int32_t current = -1; // -1 none, 0 the board cursor, 1 the tool cursor
    mox_cursor_board* board = nullptr;
    mox_cursor_tool* tool = nullptr;
};
