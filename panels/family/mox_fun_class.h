#pragma once
#include "framework/windows/app_win.h"
#include "panels/family/canvas_slots.h"
#include "panels/family/panel_rows.h"
#include "panels/family/panel_slots.h"
#include "platform/win_types.h"

struct dib;
class mox_list_class;
class mox_enum_class;
class mox_fun_page;

// A group of a tab: the content of PANEL_FUN. It shows its items as a paged grid of buttons
// (none when it has a single item), opens one leaf at a time in PANEL_ENUM and remembers its
// last item in its tab's table. A group subclass gives its rows and makes its leaves; every
// other slot answers 0 (or does nothing) here: the canvas slots (canvas_slots.h), and the
// panel slots (panel_slots.h), which have its body's events after the item page.
class mox_fun_class : public app_win_class, public canvas_slots, public panel_slots {
public:
    // A cleared group of a tab's row.
    mox_fun_class(int index, mox_list_class* tab);
    // Closes the group (its leaf goes with it).
    ~mox_fun_class() override;

    // ---- the group's rows ----
    // 1 when window 5 opens for this group; 0 keeps it closed so that only the leaf shows.
    virtual int shows_window() { return 0; }
    virtual int item_count() { return 0; }
    virtual fun_item* item_table() { return nullptr; }
    // Called while the group is set up: non-zero to go on. The shared activation sets the
    // activated flag (create_panel makes nothing while it is 0).
    virtual int activate(int /*remembered_item*/, app_win_body* /*body*/) {
        activated = 1;
        return 1;
    }
    virtual int on_refresh(HWND) { return 0; }
    // 1 when the item ran as a one-shot action instead of opening a leaf.
    virtual int run_action(int /*item*/) { return 0; }
    // A new leaf for the item (attached to PANEL_ENUM), or null.
    virtual mox_enum_class* create_panel(int /*item*/) { return nullptr; }
    virtual int on_item_clicked(HWND, int /*item*/) { return 0; }
    virtual int on_page_scrolled(HWND) { return 0; }

    // ---- the panel window's slots (the item page, then the group's own) ----
    int is_enabled() final;
    int create(app_win* window, app_win_body* body) final;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win* window) final;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) final;
    int on_mouse_move(HWND hwnd, int px, int py, app_win* window) final;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) final;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) final;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) final;

    // ---- the group level of the chain ----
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
    void dispatch_screen_paint(HDC memory, HDC window_dc, const RECT* update);

    // ---- life cycle ----
    // The create slot: builds the item page from the remembered row and opens the remembered
    // leaf; 0 when the page cannot be built or activate refuses.
    int setup(app_win_body* body);
    // Detaches the leaf (closing PANEL_ENUM) and drops the page.
    void close();
    // Puts a leaf into PANEL_ENUM (null empties it, closing the window when asked).
    void attach_leaf(mox_enum_class* leaf, int close_window);
    // Opens the leaf of an item (the open one again only closes it); 1 when a leaf was opened
    // or an item ran.
    int select_item(int item);
    // Refreshes the page's buttons; closes the open leaf when its item became unusable.
    int refresh(HWND hwnd);
    // Writes the selected item and its page into the tab's table.
    void save_selection();
    // Offers the item to the tool strip's recent tools.
    void add_recent_tool(int item);
    // The caption key of an item (of the tab's row for a group without items); 128 bytes.
    void display_name(int item, char* out) const;
    // Back to a cleared group (the index and the tab stay).
    void reset_items();
    // 1 when the item cannot be chosen.
    int item_disabled(int item) const;
    // The tab's id (0 when the group is not created or has no tab).
    int owner_tab_id() const;
    int usable() const { return created && owner_tab ? 1 : 0; }

    int32_t created = 0;
    mox_list_class* owner_tab = nullptr;
    int32_t group_index = -1;
    remembered_selection* selections = nullptr;
    int32_t selected_item = -1;
    mox_enum_class* open_leaf = nullptr;
    mox_fun_page* page = nullptr;
    fun_item default_item{};
    int32_t activated = 0;
};
