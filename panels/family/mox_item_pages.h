#pragma once
#include "framework/widgets/app_common.h"
#include "panels/family/panel_rows.h"
#include "platform/win_types.h"

class mox_list_class;
class mox_fun_class;
class app_win_body;
class app_win;

// The pages of buttons of a tab and of a group. Each is built from its owner's static rows,
// makes one button per row once, shows one page of them at a time with two scroll buttons,
// greys the rows the current layer does not allow, names the hovered row in the board's hint
// line, and opens the row that is clicked through its owner's select_item.

// The column of group buttons of a tab, on the board body. The buttons rest on an arc and
// glide along it when the page changes.
class mox_list_page {
public:
    explicit mox_list_page(mox_list_class* tab);
    virtual ~mox_list_page();
    mox_list_page(const mox_list_page&) = delete;
    mox_list_page& operator=(const mox_list_page&) = delete;

    // 0 when a scroll button's picture is missing.
    int build(int remembered_group, int remembered_page, app_win_body* body);
    // Selected, normal and disabled states from the tab and the layer: 1 when a button changed.
    int refresh(HWND hwnd);
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text);
    int on_mouse_down(HWND hwnd, int x, int y);
    int on_mouse_move(HWND hwnd, int x, int y);
    int on_mouse_up(HWND hwnd);
    int tick(HWND hwnd);
    void paint(HDC target, HDC reference, const RECT& clip);
    // Shows page p (limited to the pages there are): the old page's buttons glide out and the
    // new one's in; direction 1 slides them down the arc.
    void set_page(int p, int direction);
    void release();
    int has_rows() const { return alive && row_count > 0 ? 1 : 0; }

    mox_list_class* owner = nullptr;
    int32_t alive = 0;
    app_common_button_move up;
    app_common_button_move down;
    int32_t row_count = 0;
    list_item* rows = nullptr;
    int32_t current_page = -1;
    int32_t page_count = 0;

private:
    void update_scroll_buttons();
    app_win_body* body_ = nullptr;
};

// The grid of item buttons of a group, in its body (PANEL_FUN). A group with a single item
// shows no buttons and takes nothing here.
class mox_fun_page {
public:
    static constexpr COLORREF frame_colour = 0x0C62D2;

    explicit mox_fun_page(mox_fun_class* group);
    virtual ~mox_fun_page();
    mox_fun_page(const mox_fun_page&) = delete;
    mox_fun_page& operator=(const mox_fun_page&) = delete;

    int build(int remembered_item, int remembered_page, app_win_body* body);
    int refresh(HWND hwnd);
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text);
    int on_mouse_down(HWND hwnd, int x, int y);
    int on_mouse_move(HWND hwnd, int x, int y);
    int on_mouse_up(HWND hwnd);
    int tick(HWND hwnd);
    void paint(HDC target, HDC reference, const RECT& clip);
    void set_page(int p);
    void release();
    int has_rows() const { return alive && row_count > 0 ? 1 : 0; }
    // More than one row: the page shows and takes input.
    int shows_buttons() const { return alive && row_count > 1 ? 1 : 0; }

    mox_fun_class* owner = nullptr;
    int32_t alive = 0;
    app_common_button_simple up;
    app_common_button_simple down;
    HBRUSH frame_brush = nullptr;
    int32_t row_count = 0;
    fun_item* rows = nullptr;
    int32_t current_page = -1;
    int32_t page_count = 0;

private:
    void make_buttons();
    void update_scroll_buttons();
    app_win_body* body_ = nullptr;
};

// The page a remembered selection starts on: the remembered page, or the remembered item's
// page when that is below 0, limited to 0..largest page (0 without rows).
template <class Row> int start_page_of(const Row* rows, int row_count, int page_count, int item, int page) {
    if (row_count <= 0) return 0;
    int p = page;
    if (p < 0 && item >= 0 && item < row_count) p = rows[item].page;
    if (p < 0) p = 0;
    if (p > page_count - 1) p = page_count - 1;
    return p < 0 ? 0 : p;
}
