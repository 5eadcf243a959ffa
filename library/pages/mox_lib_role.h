#pragma once
#include "library/pages/lib_page.h"

class mox_lib_role_op;

// The character group: stock character pictures (sub-libraries 0..10) and the user's own (11).
// A thumbnail dragged onto the document starts a placement (mox_lib_role_op).
class mox_lib_role : public lib_group {
public:
    mox_lib_role(int index, mox_list_class* tab) : lib_group(index, tab) {}
    mox_enum_class* create_panel(int item) override;
};

// Drag states: 0 idle, 1 dragging a thumbnail towards the canvas, 2 placing.
class mox_lib_role_page : public lib_page {
public:
    mox_lib_role_page(int item, mox_fun_class* group) : lib_page(item, group, 1, item) {}
    ~mox_lib_role_page() override;

    int build(app_win_body* body) override;
    void item_pressed(int x, int y) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* area, const RECT* update) override;

    // The size of an item's picture (0 x 0 when unreadable).
    void measure_item(int number, int32_t* width, int32_t* height) const;
    // Loads the item's picture with its alpha and starts a placement centred on the drag point.
    int start_placement(int entry);
    // Deletes the placement (an unfinished one pastes itself), back to idle.
    void end_op();

    mox_lib_role_op* op = nullptr;
};

class mox_lib_role_enum0 : public mox_lib_role_page {
public:
    using mox_lib_role_page::mox_lib_role_page;
};

// The user's own characters: any picture (its alpha kept, else fully opaque) stored as an RGBA
// PNG with its thumbnail.
class mox_lib_role_enum1 : public mox_lib_role_page {
public:
    using mox_lib_role_page::mox_lib_role_page;
    int add_item(HWND owner) override;
};
