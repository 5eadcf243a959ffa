#pragma once
#include "framework/windows/app_win.h"

// The skinned bodies of the seven side panels: each knows its skin folder, its background,
// the two anchors it slides between, its drag bounds and where its hide button sits. The
// board's body also carries the function-group panel (5) and the leaf panel (6) along while
// it slides, so that they leave and come back with it.

// What one body wears and where it sits. Anchors read {mode, offset}: mode 0 from the left or
// top edge of the root window's client area, 1 from the right or bottom edge, 2 from the centre.
struct body_skin {
    int panel_id;
    uint16_t flags;
    const char* folder;     // short resource name of the folder, with its trailing separator
    const char* background; // picture in the folder; its mask is "mask.bmp", the drag zone "zone.bmp"
    app_anchor open[2];
    app_anchor closed[2];
    bool has_bounds;
    app_anchor bounds[4];
    bool has_hide_button; // "hide.jpg" with "hidea.bmp"
    int hide_x, hide_y;
};

// The skin of a panel id, or null for an id that has none.
const body_skin* body_skin_of(int panel_id);

// A body that loads its skin from a row of the table.
class mox_winbody : public app_win_body {
public:
    explicit mox_winbody(const body_skin& skin);
    int create() override;
    // Notes in the developer's record when the body has come to rest open or closed.
    void on_state_changed() override;

protected:
    const body_skin& skin_;
};

class mox_winbody_tool : public mox_winbody {
public:
    mox_winbody_tool();
};

class mox_winbody_layer : public mox_winbody {
public:
    mox_winbody_layer();
};

class mox_winbody_macro : public mox_winbody {
public:
    mox_winbody_macro();
};

class mox_winbody_fun : public mox_winbody {
public:
    mox_winbody_fun();
};

class mox_winbody_enum : public mox_winbody {
public:
    mox_winbody_enum();
};

class mox_winbody_ad : public mox_winbody {
public:
    mox_winbody_ad();
};

class mox_winbody_board : public mox_winbody {
public:
    mox_winbody_board();
    ~mox_winbody_board() override;
    int create() override;
    void on_reattached() override;
    void on_state_changed() override;
    int on_animation_step(RECT* out) override;

    int32_t carries = 0;
    // The top-left corners remembered when a slide starts: the board's, the group body's and
    // the leaf body's (zero when no slide runs).
    int32_t board_x = 0, board_y = 0;
    int32_t fun_x = 0, fun_y = 0;
    int32_t enum_x = 0, enum_y = 0;

private:
    void remember_corners(app_win_body* fun, app_win_body* leaf);
};

// A new body of the panel's class, with its id, flags and state open; null for an unknown id.
app_win_body* new_panel_body(int panel_id);
