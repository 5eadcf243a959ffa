#pragma once
#include "framework/widgets/app_common.h"
#include "platform/win_types.h"

class app_win_body;
class g_common_index;
class mox_enum_class;

// A paged list of thumbnails over numbered files (the library pages and the stamp tool): six
// slots side by side, a page number and two scroll buttons. The page owner draws the
// thumbnails into the slots; the list keeps which entries exist and which page is shown.
class mox_enum_page {
public:
    static constexpr int slot_count = 6;

    explicit mox_enum_page(mox_enum_class* leaf);
    virtual ~mox_enum_page();
    mox_enum_page(const mox_enum_page&) = delete;
    mox_enum_page& operator=(const mox_enum_page&) = delete;

    // Scans the numbered files (g_common_index::build with the arguments) and lays the list
    // out; 0 when a picture is missing.
    int create(int start, int scan_limit, int page_size, const char* folder, const char* prefix, const char* suffix,
               int digits_code, int home_only, app_win_body* body);
    // Slot i in root-window coordinates; empty when not built or without entries.
    void slot_rect(int slot, RECT* out) const;
    // Entries on the shown page.
    int visible_count() const;
    // After a user item was saved: the number after the last entry joins the index (unless the
    // scan limit is reached) and its page is shown.
    void append_entry();
    // Page moves; each updates the scroll buttons. 1 when the first entry changed.
    int previous_page();
    int next_page();
    int last_page();
    int first_page();
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    int on_mouse_down(HWND hwnd, int x, int y);
    int on_mouse_up(HWND hwnd);
    // PgUp, PgDn, End, Home: 1 when the page changed.
    int on_key(HWND hwnd, int key);
    // Slot background (left half of the strip, the right half when selected), then the
    // thumbnail centred in it.
    void paint_slot(HBITMAP thumbnail, int slot, HDC target, HDC reference, int selected, int thumb_width,
                    int thumb_height) const;
    void paint(HDC target, HDC reference, const RECT& clip) const;
    void release();
    // The number shown in slot i of the page, -1 for none.
    int entry_number(int slot) const;

    mox_enum_class* owner = nullptr;
    int32_t built = 0;
    HBITMAP slot_strip = nullptr;
    int32_t slot_width = 0, slot_height = 0;
    POINT slots[slot_count] = {};
    app_common_canvas page_canvas;
    app_common_button_simple up;
    app_common_button_simple down;
    g_common_index* index = nullptr;

private:
    void update_scroll_buttons();
    void invalidate_body() const;
    int entries() const;
    app_win_body* body_ = nullptr;
};
