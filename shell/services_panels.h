#pragma once
#include "framework/app_win.h"
#include "platform/win_types.h"

// What the shell needs of the panel family: the board with its tabs, groups and leaves, and
// the layer panel. The panels' library fills these declarations (adding what each class holds
// besides); until it announces the service "panels" (see shell/CMakeLists.txt),
// shell/absent_panels.cpp stands in with a board that has no tab open and a layer panel that
// shows nothing, so every call below finds nothing to do.
//
// Every canvas event the shell receives runs down one chain: the open tab (mox_list_class),
// its open group (mox_fun_class, the content of PANEL_FUN) and that group's open leaf
// (mox_enum_class, the content of PANEL_ENUM). Presses, releases, keys, characters and hints go
// to the first level that takes them; moves, timer ticks, notifications and the two paint
// passes reach every level. Mouse coordinates are client coordinates of the root window.

struct dib;
class mox_board;
class mox_fun_class;
class mox_enum_class;
class mox_list_page;
class mox_fun_page;
class mox_enum_canvas;
class g_common_button_function;
class g_common_button_enum;

// One row of a tab's group table (a static table of the tab).
struct list_item {
    int32_t page;                      // list page holding the button
    char caption_key[512];             // key of the language section "board"
    g_common_button_function* button;  // made by the list page; null in the table
    int32_t localized_path;            // the image comes from the language folder
    char image[64];
    char mask[64];
    int32_t position;                  // resting angle of the button on the board's arc
    int32_t frames;
};

// One row of a group's item table.
struct fun_item {
    int32_t page;                      // item page holding the button
    int32_t state;                     // -1 hidden, 0 shown, 1 shown with the caption drawn on it
    char caption_key[512];             // key of the language section "board"
    g_common_button_enum* button;      // made by the item page; null in the table
    int32_t localized_path;
    char image[64];
    char mask[64];                     // empty: a plain strip without mask
    int32_t x;
    int32_t y;
    int32_t frames;
};

// The remembered selection of a tab or group: the item (-1 none) and its page (-1: the page
// that holds the item).
struct remembered_selection {
    int32_t item;
    int32_t page;
};

// The tools of all three tabs: command id (1000 x (tab + 1) + 100 x group + item for a tool,
// below 1000 for a group whose single leaf opens at once), tab, group, item, and the layer rule
// (0 always available, 1 not while the current layer has an alpha plane, 2 only while it has
// one). The menu maps command ids to tools through it.
struct tool_id_row {
    int32_t command_id;
    int32_t tab;
    int32_t group;
    int32_t item;
    int32_t layer_rule;
};
constexpr int TOOL_ID_ROWS = 109;
extern const tool_id_row tool_id_table[TOOL_ID_ROWS];

// 1 when the board item is unavailable on the current layer (item -1 asks for a group).
int toollist_item_disabled(int tab, int group, int item);

// Options a leaf sets while it is open (cleared when it is released): Ctrl with the arrow keys
// reaches the board chain instead of moving the selection; Alt switches to the colour picker;
// the tool strip's window-size button does nothing.
extern int32_t leaf_ctrl_arrows;
extern int32_t leaf_alt_picks_colour;
extern int32_t leaf_lock_window_size;

// A tab of the board (0 paint, 1 dark, 2 lib): the head of the canvas event chain. The slots
// are a tab's to override; each answers 0 (or does nothing) here.
class mox_list_class {
public:
    virtual ~mox_list_class();

    // Number of group rows, the remembered selection of each group, the group rows.
    virtual int item_count() { return 0; }
    virtual remembered_selection* group_selections() { return nullptr; }
    virtual list_item* item_table() { return nullptr; }
    // Non-zero to go on opening the tab.
    virtual int activate(int /*remembered_group*/, app_win_body* /*body*/) { return 1; }
    // 1 when a repaint is needed (hwnd may be null).
    virtual int on_refresh(HWND) { return 0; }
    // 1 when the group row ran as a one-shot action instead of opening a group.
    virtual int run_action(int /*group*/) { return 0; }
    // A new group for the row, or null.
    virtual mox_fun_class* create_panel(int /*group*/) { return nullptr; }
    virtual int on_item_clicked(HWND, int /*group*/) { return 0; }
    virtual int on_page_scrolled(HWND) { return 0; }

    // The canvas protocol. Hints: the box goes to (hint_x, hint_y); the text is a key of the
    // language section "hotspot" for a style below 10, shown as it is from 10 on.
    virtual int canvas_tooltip(int /*x*/, int /*y*/, int* /*hint_x*/, int* /*hint_y*/, char* /*text*/, int* /*style*/) {
        return 0;
    }
    virtual int canvas_reserved(int, int, int, int, int) { return 0; }
    virtual int canvas_lbutton_down(HWND, int, int) { return 0; }
    // 1 when a repaint is needed.
    virtual int canvas_mouse_move(HWND, int, int) { return 0; }
    virtual int canvas_lbutton_up(HWND, int, int) { return 0; }
    virtual int canvas_lbutton_dblclk(HWND, int, int) { return 0; }
    virtual int canvas_rbutton_down(HWND, int, int) { return 0; }
    virtual int canvas_rbutton_up(HWND, int, int) { return 0; }
    virtual int canvas_key_down(HWND, int /*virtual_key*/) { return 0; }
    virtual int canvas_key_up(HWND, int /*virtual_key*/) { return 0; }
    virtual int canvas_char(HWND, int /*character*/) { return 0; }
    // 1 when something changed.
    virtual int canvas_timer(HWND, UINT_PTR /*timer_id*/) { return 0; }
    // 1 when a repaint is needed.
    virtual int on_notify(HWND, DWORD /*key*/, DWORD /*value*/) { return 0; }
    // Draws over the document in the back buffer (update rectangle in document coordinates).
    virtual void canvas_paint(dib* /*back_buffer*/, const RECT* /*update*/) {}
    // Draws on the screen after the frame was copied there.
    virtual void screen_paint(HDC /*back_buffer*/, HDC /*window_dc*/, const RECT* /*update*/) {}

    // The board's hooks, over the board body.
    virtual int on_tooltip(int, int, int*, int*, char*, int*, app_win*) { return 0; }
    virtual int on_mouse_down(HWND, int, int, app_win*) { return 0; }
    virtual int on_mouse_move(HWND, int, int, app_win*) { return 0; }
    virtual int on_mouse_up(HWND, int, int, app_win*) { return 0; }
    virtual int on_timer(HWND, UINT_PTR, app_win*) { return 0; }
    virtual void on_paint(dib*, HDC, const RECT*, app_win*) {}

    // Entries of the chain (each 1 when taken, or when something must be repainted).
    int dispatch_canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style);
    int dispatch_notify(HWND window, DWORD key, DWORD value);
    int dispatch_canvas_lbutton_up(HWND window, int x, int y);
    int dispatch_canvas_lbutton_dblclk(HWND window, int x, int y);
    int dispatch_canvas_rbutton_down(HWND window, int x, int y);
    int dispatch_canvas_rbutton_up(HWND window, int x, int y);
    int dispatch_canvas_key_down(HWND window, int key);
    int dispatch_canvas_key_up(HWND window, int key);
    int dispatch_canvas_char(HWND window, int key);
    // The frame's screen pass: overlays of the open tab drawn onto the frame.
    void dispatch_screen_paint(HDC memory, HDC paint, const RECT* update);

    int32_t alive = 0;
    mox_board* board = nullptr;
    int32_t tab_id = -1;
    int32_t selected_group = -1;
    mox_fun_class* open_group = nullptr;
    mox_list_page* page = nullptr;
    int32_t activated = 0;
};

// A group of a tab: the content of PANEL_FUN. Besides the panel class's slots it has its own,
// which answer 0 (or do nothing) here.
class mox_fun_class : public app_win_class {
public:
    // 1 when window 5 opens for this group; 0 keeps it closed so that only the leaf shows.
    virtual int shows_window() { return 0; }
    virtual int item_count() { return 0; }
    virtual fun_item* item_table() { return nullptr; }
    virtual int activate(int /*remembered_item*/, app_win_body* /*body*/) { return 1; }
    virtual int on_refresh(HWND) { return 0; }
    virtual int run_action(int /*item*/) { return 0; }
    // A new leaf for the item, or null.
    virtual mox_enum_class* create_panel(int /*item*/) { return nullptr; }
    virtual int on_item_clicked(HWND, int /*item*/) { return 0; }
    virtual int on_page_scrolled(HWND) { return 0; }
    // The canvas protocol, as the tab's.
    virtual int canvas_tooltip(int, int, int*, int*, char*, int*) { return 0; }
    virtual int canvas_reserved(int, int, int, int, int) { return 0; }
    virtual int canvas_lbutton_down(HWND, int, int) { return 0; }
    virtual int canvas_mouse_move(HWND, int, int) { return 0; }
    virtual int canvas_lbutton_up(HWND, int, int) { return 0; }
    virtual int canvas_lbutton_dblclk(HWND, int, int) { return 0; }
    virtual int canvas_rbutton_down(HWND, int, int) { return 0; }
    virtual int canvas_rbutton_up(HWND, int, int) { return 0; }
    virtual int canvas_key_down(HWND, int) { return 0; }
    virtual int canvas_key_up(HWND, int) { return 0; }
    virtual int canvas_char(HWND, int) { return 0; }
    virtual int canvas_timer(HWND, UINT_PTR) { return 0; }
    virtual int on_notify(HWND, DWORD, DWORD) { return 0; }
    virtual void canvas_paint(dib*, const RECT*) {}
    virtual void screen_paint(HDC, HDC, const RECT*) {}

    // The screen paint pass of the group and its leaf.
    void dispatch_screen_paint(HDC memory, HDC paint, const RECT* update);

    int32_t created = 0;
    mox_list_class* owner_tab = nullptr;
    int32_t group_index = -1;
    remembered_selection* selections = nullptr;
    int32_t selected_item = -1;
    mox_enum_class* open_leaf = nullptr;
    mox_fun_page* page = nullptr;
    int32_t activated = 0;
};

// A leaf page: the content of PANEL_ENUM, one tool, adjustment or library page. Its own slots
// answer 0 (or do nothing) here.
class mox_enum_class : public app_win_class {
public:
    // The row of the cursor table shown over the document, -1 for none.
    virtual int cursor_row() { return -1; }
    // 1 when window 6 opens for this leaf.
    virtual int shows_window() { return 1; }
    // Puts the page's settings back to their defaults (NOTIFY_RESET_PANEL).
    virtual void reset_defaults(app_win_body* /*body*/) {}
    // Builds the page's widgets; 1 on success.
    virtual int build(app_win_body* /*body*/) { return 1; }
    // The canvas protocol, as the tab's.
    virtual int canvas_tooltip(int, int, int*, int*, char*, int*) { return 0; }
    virtual int canvas_reserved(int, int, int, int, int) { return 0; }
    virtual int canvas_lbutton_down(HWND, int, int) { return 0; }
    virtual int canvas_mouse_move(HWND, int, int) { return 0; }
    virtual int canvas_lbutton_up(HWND, int, int) { return 0; }
    virtual int canvas_lbutton_dblclk(HWND, int, int) { return 0; }
    virtual int canvas_rbutton_down(HWND, int, int) { return 0; }
    virtual int canvas_rbutton_up(HWND, int, int) { return 0; }
    virtual int canvas_key_down(HWND, int) { return 0; }
    virtual int canvas_key_up(HWND, int) { return 0; }
    virtual int canvas_char(HWND, int) { return 0; }
    virtual int canvas_timer(HWND, UINT_PTR) { return 0; }
    virtual int on_notify(HWND, DWORD, DWORD) { return 0; }
    virtual void canvas_paint(dib*, const RECT*) {}
    virtual void screen_paint(HDC, HDC, const RECT*) {}

    // Asks for the page to close after its action (the group deletes it later).
    void request_close();
    // Run by every page's destructor: clears the leaf options and pops the page's status text.
    void release_panel();

    int32_t created = 0;
    mox_fun_class* parent_group = nullptr;
    int32_t item_index = -1;
    char display_name[128] = {};
    mox_enum_canvas* background = nullptr;
    int32_t status_text_pushed = 0;
};

// The colour swatches of the board.
class mox_board_color {
public:
    virtual ~mox_board_color();
    // 1 when the swatches were reloaded (the foreground and background keys).
    int on_notify(HWND window, DWORD key);
};

// The board: content of PANEL_BOARD.
class mox_board : public app_win_class {
public:
    mox_board();
    ~mox_board() override;
    int is_enabled() override;

    // Opens the tab (clamped to 0..2) with the group and its item as the ones to show.
    void select_tab(int tab, int group, int item);
    void open_tab(int tab);
    void update_tab_buttons();
    // Entries of the canvas chain: only while the board is created, a tab is open, the
    // application runs and the tool mode is normal or a library operation.
    int on_canvas_lbutton_down(HWND window, int x, int y);
    int on_canvas_mouse_move(HWND window, int x, int y);
    int on_canvas_timer(UINT_PTR timer_id, HWND window);
    // The canvas paint pass over the document in the back buffer (update rectangle in view
    // coordinates).
    void on_canvas_paint(dib* back_buffer, const RECT* update);

    int32_t created = 0;
    mox_board_color* color = nullptr;
    int32_t current_tab = -1;
    mox_list_class* list = nullptr;
};

// The layer panel: content of PANEL_LAYER.
class mox_layer : public app_win_class {
public:
    mox_layer();
    ~mox_layer() override;
    int is_enabled() override;

    int on_notify(HWND window, DWORD key, DWORD value);
    int on_key(int key);
    // Refreshes the list, the opacity roll and the buttons from the document; scroll 1 brings
    // the current layer into view.
    void sync(int scroll);
    // Makes the layer current (below 0: the last one; past the last: layer 0); 1 when the
    // current layer changed.
    int select_layer(int index);

    int32_t created = 0;
};

// The painting tab.
class mox_paint : public mox_list_class {
public:
    // Which leaf a group of the painting tab opens next; returns the group clamped to 0..7.
    static int set_group_selection(int group, int item);
};
