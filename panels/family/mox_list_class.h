#pragma once
#include "framework/windows/app_win.h"
#include "panels/family/canvas_slots.h"
#include "panels/family/panel_rows.h"
#include "panels/family/panel_slots.h"
#include "platform/win_types.h"

struct dib;
class mox_board;
class mox_fun_class;
class mox_list_page;

// A tab of the board (0 paint, 1 dark, 2 lib): the head of the canvas event chain. The board
// holds the open tab and forwards to it; the tab shows a paged column of group buttons on the
// board body, opens one group at a time in PANEL_FUN and remembers its last group.
//
// The canvas events (canvas_slots.h) start here and run down to the open group and its leaf;
// the tab's own part of the board body (panel_slots.h) has the board's events after the list
// page. A tab subclass overrides the slots it needs; each answers 0 (or does nothing) here.
class mox_list_class : public canvas_slots, public panel_slots {
public:
    // A cleared tab of the board: not alive, no group, no page.
    mox_list_class(mox_board* owner_board, int id);
    // Closes the tab (saving its selection), then clears it.
    ~mox_list_class() override;
    mox_list_class(const mox_list_class&) = delete;
    mox_list_class& operator=(const mox_list_class&) = delete;

    // ---- the tab's rows ----
    // Number of group rows.
    virtual int item_count() { return 0; }
    // The remembered item of each group (one row per group).
    virtual remembered_selection* group_selections() { return nullptr; }
    // The group rows.
    virtual list_item* item_table() { return nullptr; }
    // Called while opening, after the list page was built: non-zero to go on. A subclass sets
    // its activated flag here (create_panel makes nothing while it is 0).
    virtual int activate(int /*remembered_group*/, app_win_body* /*body*/) { return 1; }
    // After the page's buttons were refreshed: 1 when a repaint is needed (hwnd may be null).
    virtual int on_refresh(HWND) { return 0; }
    // 1 when the group row ran as a one-shot action instead of opening a group.
    virtual int run_action(int /*group*/) { return 0; }
    // A new group for the row (the board attaches it to PANEL_FUN), or null.
    virtual mox_fun_class* create_panel(int /*group*/) { return nullptr; }
    // After a group button was clicked, and after the list page was scrolled.
    virtual int on_item_clicked(HWND, int /*group*/) { return 0; }
    virtual int on_page_scrolled(HWND) { return 0; }

    // ---- entries of the chain (each 1 when taken, or when a repaint is needed) ----
    int dispatch_canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style);
    int dispatch_canvas_lbutton_down(HWND window, int x, int y);
    int dispatch_canvas_mouse_move(HWND window, int x, int y);
    int dispatch_canvas_lbutton_up(HWND window, int x, int y);
    int dispatch_canvas_lbutton_dblclk(HWND window, int x, int y);
    int dispatch_canvas_rbutton_down(HWND window, int x, int y);
    int dispatch_canvas_rbutton_up(HWND window, int x, int y);
    int dispatch_canvas_key_down(HWND window, int key);
    int dispatch_canvas_key_up(HWND window, int key);
    int dispatch_canvas_char(HWND window, int key);
    int dispatch_canvas_timer(HWND window, UINT_PTR timer_id);
    int dispatch_notify(HWND window, DWORD key, DWORD value);
    void dispatch_canvas_paint(dib* back_buffer, const RECT* update);
    // The frame's screen pass of the tab (the group's follows through the group).
    void dispatch_screen_paint(HDC memory, HDC window_dc, const RECT* update);
    // The board's hooks: the list page first, then the tab's own slot.
    int dispatch_board_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window);
    int dispatch_board_mouse_up(HWND hwnd, int x, int y, app_win* window);

    // ---- life cycle ----
    // Builds the list page on the board body from the tab's remembered row and opens the
    // remembered group; 0 (closed) when the page cannot be built or activate refuses.
    int open(app_win_body* body);
    // Saves the remembered row and closes the open group and the page.
    void close();
    // Puts a group into PANEL_FUN (null empties it); the group before it saves its selection
    // and is deleted.
    void attach_group(mox_fun_class* group);
    // Opens the group of a row (selecting the open one again only closes it); 1 when a group
    // was opened or a row ran.
    int select_item(int index);
    // A click on the open group's own button: the group's list comes back when it was hidden
    // (by the hide button at its top), and goes away when it shows, as that button does; the
    // group and its open tool stay. 1 when the list started to move.
    int show_or_hide_group_list();
    // Refreshes the page's buttons; closes the open group when its row became unusable.
    int refresh(HWND hwnd);
    // 1 when the row cannot be chosen (no usable page, out of range, no button, disabled).
    int row_disabled(int index) const;
    // 1 while the tab takes events (alive and on a board).
    int usable() const { return alive && board ? 1 : 0; }

    int32_t alive = 0;
    mox_board* board = nullptr;
    int32_t tab_id = -1;
    int32_t selected_group = -1;
    mox_fun_class* open_group = nullptr;
    mox_list_page* page = nullptr;
    int32_t activated = 0;
};

// The chain's guard against panels deleted while an event runs: every tab, group and leaf
// that is destroyed advances the count, so a dispatcher (or a page, around anything that can
// run a nested message loop such as a dialog) compares the count before and after a call and
// touches nothing of the chain when it moved.
uint32_t panel_chain_epoch();
void panel_chain_advance();
