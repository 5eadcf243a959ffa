#pragma once
#include "library/pages/lib_page.h"

class mox_lib_anim_op;

// The animation group: stock animations (sub-libraries 0..10) and the user's own, imported from
// GIF files (11). The group owns the placement and takes the canvas events for it; a click on a
// placed animation edits it. Placed animations play while this group is open and no placement
// is being made.
class mox_lib_anim : public lib_group {
public:
    mox_lib_anim(int index, mox_list_class* tab) : lib_group(index, tab) {}
    ~mox_lib_anim() override;
    int activate(int remembered_item, app_win_body* body) override;
    mox_enum_class* create_panel(int item) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* area, const RECT* update) override;

    // A new placement of a library's animation at (x, y) of the view; 1 when it started.
    int start_stock(int library, int number, LONG x, LONG y);
    // Edits placed animation index.
    int start_placed(int index);
    // Deletes the placement (an unfinished one commits itself).
    void end_placement();

    mox_lib_anim_op* op = nullptr;

private:
    int begin(mox_lib_anim_op* placement, int started);
};

class mox_lib_anim_page : public lib_page {
public:
    mox_lib_anim_page(int item, mox_fun_class* group) : lib_page(item, group, 2, item) {}
    ~mox_lib_anim_page() override;
    int build(app_win_body* body) override;
    void item_pressed(int x, int y) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* area, const RECT* update) override;

    int start_placement(int entry);
};

class mox_lib_anim_enum0 : public mox_lib_anim_page {
public:
    using mox_lib_anim_page::mox_lib_anim_page;
};

// The user's own animations, imported from GIF files (at most 100 frames each).
class mox_lib_anim_enum1 : public mox_lib_anim_page {
public:
    using mox_lib_anim_page::mox_lib_anim_page;
    int add_item(HWND owner) override;
};
