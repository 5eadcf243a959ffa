#pragma once
#include "framework/app_ui.h"
#include "platform/win_types.h"

#include <cstdint>

struct dib;
class app_win;

// The pen-type picker of a pen page (and of the draw tool's pages): the pens of one category,
// read from its list file "Gtex\pentype\<category>.xml", with their icons, and the entry the
// user chose. The page shows the chosen entry's icon; choosing another runs the pen type
// chooser dialog, which shows the picker's keys and icons.
class mox_pen_type {
public:
    static constexpr int max_entries = 100;
    static constexpr int icon_size = 50;

    mox_pen_type();
    virtual ~mox_pen_type();
    mox_pen_type(const mox_pen_type&) = delete;
    mox_pen_type& operator=(const mox_pen_type&) = delete;

    // Reads the category's list and the icons of its pens, and chooses the remembered entry
    // (clamped to the list; 0 for an empty one). 0 when the list file cannot be read.
    int load(const char* category, int remembered);
    // The icon of one entry: its pen's "Gtex\pentype\<icon>.jpg", a blank white picture when
    // that is missing or unreadable, none for a key that is not a pen.
    void load_icon(int entry);
    // Frees the icons and empties the picker.
    void clear();
    // The chosen entry's pen key; -1 when the picker is not loaded or empty.
    int32_t current_key() const;
    // The icon rectangle in the window's coordinates: the page's rectangle moved by the offset
    // of the window's body (what app_win::offset_to_body adds), so that the picker needs no
    // window of its own.
    void icon_rect(RECT* out, POINT body_offset) const;
    // 1 with the hint key "enum_pentype" and its anchor (the icon's horizontal centre, 2 pixels
    // below it) when the point lies over the icon.
    int hint_at(POINT point, POINT body_offset, char* key, size_t key_size, POINT* anchor) const;
    // Draws the chosen icon when its rectangle meets the clip rectangle.
    void paint(HDC back_buffer, const RECT& clip, POINT body_offset) const;
    // A press on the icon of a loaded, non-empty picker runs the pen type chooser beside the
    // window's open place (30 pixels right of and 60 above its open anchor) and returns 1 with
    // the entry the user chose, or the chosen one when the chooser was left otherwise; 0 for a
    // press elsewhere. The chooser runs a message loop of its own, so the picker is not touched
    // once it returns: the caller checks that its page still exists, then applies the entry
    // with choose().
    int on_click(POINT press, HWND hwnd, app_win* window, int* entry);
    // Makes an entry of the list the chosen one; 1 when that changed the choice.
    int choose(int entry);

    int32_t loaded = 0;
    int32_t count = 0;
    int32_t chosen = 0;
    int32_t keys[max_entries] = {};
    dib* icons[max_entries] = {};
    int32_t icon_x = 0, icon_y = 0, icon_width = 0, icon_height = 0;
};

// What a press on the picker's icon asks the pen type chooser: where its popup goes, the list
// whose icons it shows, and the entry chosen (in: the list's chosen entry; out: the entry clicked).
struct pen_type_choice {
    app_anchor anchor_x;
    app_anchor anchor_y;
    mox_pen_type* list;
    int32_t chosen;
};

// The pen type chooser the picker asks its host for. Called by on_click when the icon is
// pressed: it must show the list's icons at the anchors, modally over parent, and set chosen to
// the entry clicked (leaving it as it is when the user clicked elsewhere); 1 when an entry was
// clicked. The program installs its chooser at start-up; without one a press chooses nothing.
using pen_type_chooser = int (*)(pen_type_choice* choice, HWND parent);
void pen_set_type_chooser(pen_type_chooser chooser);
