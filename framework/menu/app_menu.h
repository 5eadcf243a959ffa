#pragma once
#include "platform/win_types.h"

#include <cstddef>

// The skinned menu bar of the desktop: a row of bar items, each of which may open a first-level
// popup whose rows may open a second-level popup. It is not a system menu: it keeps its own
// item lists, hit-tests and tracks the pointer itself and draws itself with skin pictures. The
// owner (the tool strip) feeds it pointer and key input and paints it last. app_menu is
// abstract: where it sits, the items' icons, refreshing their states and running a command
// belong to the concrete menu.
//
// While a popup is open the host's menu_open is 1, so hints, hover feedback and panel timers stay
// quiet. Coordinates are client coordinates of the main window.

class app_queue;
class app_menu;
class app_menu_popup;
class app_menu_popup1;
struct dib;
struct dib_strip;

constexpr size_t MENU_TEXT_SIZE = 64; // captions, at most 63 bytes
constexpr int MENU_SEPARATOR_ID = -1;
constexpr int MENU_ITEM_WIDTH = 40; // a bar item
constexpr int MENU_ITEM_HEIGHT = 20;

// One bar item or popup row. Items are copied into their lists; the item owns its popup.
struct app_menu_item {
    int32_t id; // command id; -1 for a separator
    char text[MENU_TEXT_SIZE];
    int32_t enabled; // separators 0
    int32_t checked;
    app_menu_popup* popup; // level 1 under a bar item, level 2 under a level-1 row, or null
    uint16_t key;          // rows: virtual key of the shortcut; bar items: the Alt access key
    uint16_t modifier;     // rows: 0 none, 16 Shift, 17 Ctrl must be held with the key
};

// What app_menu::query_item does (the request is zeroed by the caller).
constexpr uint32_t MENU_SET_ENABLED = 0;
constexpr uint32_t MENU_GET_ENABLED = 1;
constexpr uint32_t MENU_SET_CHECKED = 2;
constexpr uint32_t MENU_GET_CHECKED = 3;
constexpr uint32_t MENU_SET_TEXT = 4;
constexpr uint32_t MENU_FIND_SHORTCUT = 5;

struct app_menu_request {
    uint32_t type;
    uint16_t key; // MENU_FIND_SHORTCUT: the key pressed
    int32_t id;   // the item; MENU_FIND_SHORTCUT: the row found
    int32_t enabled;
    int32_t checked;
    char text[MENU_TEXT_SIZE];
    app_menu_item* bar_item;   // set when a bar item answered
    app_menu_item* popup_item; // set when a popup row answered
};

// The rows of one popup. Each popup owns the popups of its rows.
class app_menu_popup {
public:
    app_menu_popup(app_menu* owner, int parent_id);
    virtual ~app_menu_popup();
    app_menu_popup(const app_menu_popup&) = delete;
    app_menu_popup& operator=(const app_menu_popup&) = delete;

    // Appends an enabled, unchecked row with the text cut to 63 bytes (whole characters),
    // unless a row with that id exists already; 1 when appended.
    int add_item(int id, const char* text, uint16_t key, uint16_t modifier);
    // Appends a separator (any number of them).
    int add_separator();
    // The row with exactly that id, or null.
    app_menu_item* find_item(int id) const;
    int row_count() const;
    app_menu_item* row(int index) const;

    app_menu* menu;
    int32_t parent_id; // the bar item or level-1 row it hangs under
    app_queue* rows;
};

// A first-level popup: under a bar item.
class app_menu_popup0 : public app_menu_popup {
public:
    app_menu_popup0(app_menu* owner, int bar_id) : app_menu_popup(owner, bar_id) {}
    // A new second-level popup for the row (replacing an existing one), or null when no row has
    // that id.
    app_menu_popup1* create_popup(int row_id);
};

// A second-level popup: under a row of a first-level popup.
class app_menu_popup1 : public app_menu_popup {
public:
    app_menu_popup1(app_menu* owner, app_menu_popup0* parent_popup, int row_id)
        : app_menu_popup(owner, row_id), parent(parent_popup) {}
    app_menu_popup0* parent;
};

class app_menu {
public:
    app_menu();
    virtual ~app_menu();
    app_menu(const app_menu&) = delete;
    app_menu& operator=(const app_menu&) = delete;

    // Where the bar's top-left corner lies in the main window.
    virtual void get_origin(POINT* out) = 0;
    // The icon of an item (two frames: enabled, disabled) and its mask, or null.
    virtual const dib* get_item_icon(int id) = 0;
    virtual const dib_strip* get_item_icon_mask(int id) = 0;
    // Refreshes the enabled and checked states of all items.
    virtual void update_items() = 0;
    // Carries out the command.
    virtual int run_command(HWND window, int id) = 0;

    // The eight skin pieces ("Rdesktop\menu\..."); a piece that fails to load stays null.
    int load_skin();

    // Content. Bar items are appended directly to the bar list.
    int append_bar_item(int id, const char* text, uint16_t access_key);
    app_menu_item* find_item(int id, int* index);
    app_menu_item* bar_item(int index) const;
    int bar_count() const;
    // A new first-level popup for the bar item (an existing one is deleted first), or null when
    // no bar item has that id.
    app_menu_popup0* create_popup(int bar_id);

    // Queries by id: 1 when an item answered.
    int query_item(app_menu_request* request);
    int is_item_enabled(int id);
    int set_item_text(int id, const char* text);
    int set_item_enabled(int id, int enabled);
    int set_item_checked(int id, int checked);

    // Geometry and input.
    int hit_test(int x, int y);
    void get_open_rect(RECT* out);
    int on_mouse_move(HWND window, int x, int y);
    // While a clicked (or keyboard) menu is open: the pointer highlights the rows under it and
    // moves the menu to another bar item, but leaving the menu does not close it. 1 when
    // something changed.
    int on_tracked_move(HWND window, int x, int y);
    int on_mouse_down(HWND window, int x, int y);
    int on_key(HWND window, int virtual_key);
    // Clears the host's menu_open; when an item is open, invalidates the open area and closes it. 1
    // when an item was open.
    int close(HWND window);

    // Paints the bar and the open popups inside the clip.
    void draw(HDC target, const RECT& clip, HDC reference);

    // Layout of a popup and its rows (for drawing and tests): the popup's rectangle when it is
    // shown, the row's rectangle inside it. Empty when there is no such popup or row.
    void bar_item_rect(int index, RECT* out);
    void popup_rect(const app_menu_popup* popup, RECT* out);
    void row_rect(const app_menu_popup* popup, int row_index, RECT* out);

    app_queue* items;
    int32_t tracking = 0;
    int32_t open_id = 0;
    int32_t hot1_id = 0;
    int32_t hot2_id = 0;
    // arrow, check, level-1 head, tail, body, level-2 head, tail, body.
    dib* skin[8] = {};
    dib_strip* skin_mask[8] = {};

private:
    int hover(HWND window, int x, int y);
    int hover_rows(HWND window, int x, int y);
    void item_area(const app_menu_item* item, int index, RECT* out);
    void full_area(RECT* out);
    app_menu_popup0* open_popup();
    app_menu_popup1* hot_popup();
    int open_bar_item(HWND window, int index, int select_first_row);
    int on_navigation_key(HWND window, int virtual_key);
    int on_access_key(HWND window, int virtual_key);
    void draw_bar(HDC target, const RECT& clip, HDC reference);
    void draw_popup(HDC target, const RECT& clip, HDC reference, const app_menu_popup* popup, int level, int hot_id);
};

// The shortcut text of a row into out (16 bytes): "Ctrl+N", "Shift+V", "Ctrl+Del", "F1".
void menu_shortcut_text(uint16_t key, uint16_t modifier, char* out, size_t size);
