#pragma once
#include "panels/family/mox_enum_class.h"
#include "panels/family/mox_fun_class.h"

#include <memory>

class app_common_button;
class mox_enum_page;

// A group of the library tab: its 12 rows come from the start-up scan (lib_scans.h); its
// pages are made by the subclass.
class lib_group : public mox_fun_class {
public:
    lib_group(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override;
    fun_item* item_table() override;
};

// What the pages of all three libraries share: a paged row of thumbnails over the numbered
// files of one sub-library folder ("Glib\<name>\%03di.jpg"), the page they were left on, and on
// the user's own page an add button. A press on a thumbnail picks its item; what the item does
// (applied at once, or dragged onto the canvas) is the subclass's.
class lib_page : public mox_enum_class {
public:
    static constexpr int scan_limit = 200;
    static constexpr int own_thumb_width = 61, own_thumb_height = 46;

    // group: LIB_GROUP_BACK, _ROLE or _ANIM; library: the sub-library 0..11 (11 the user's own).
    lib_page(int item, mox_fun_class* group, int lib_group, int library);
    ~lib_page() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;
    // The group, the sub-library and the add button's state (-1 without one, 2 while disabled).
    std::string state_json() const override;

    // ---- what the subclass does ----
    // A thumbnail was pressed (pressed_item is set, x and y are root-window coordinates).
    virtual void item_pressed(int /*x*/, int /*y*/) {}
    // The press on a thumbnail was released (anywhere); the item is still pressed_item.
    virtual void item_released() {}
    // The add button was released: 1 when a new own item was stored. It asks the user (file
    // box, message box), and while a box is up the program may close the page: after each box
    // the page checks alive() before it touches itself again.
    virtual int add_item(HWND /*owner*/) { return 0; }

    // ---- shared operations ----
    bool own() const;
    // The list has room for another own item: fewer numbers than the scan limit and the next
    // number still one the start-up scan looks for.
    bool has_room() const;
    // The number the next own item gets: 0 for an empty list, else the last found number + 1;
    // -1 when the list has no room.
    int next_number() const;
    // The file number of an entry index of the list (first visible index + slot), -1 for none.
    int file_number(int entry) const;
    // "Glib\<folder>\" + the pattern with the number (e.g. "%03d.png").
    void item_name(int number, const char* pattern, char* out, int size) const;
    // The same as a file the user's tree holds ("HGlib\...", resolved to a real path).
    void own_item_path(int number, const char* pattern, char* out, int size) const;
    void load_thumbnails();
    void free_thumbnails();
    void update_add_button();
    // Drag outline (drag point and size, canvas-area coordinates) as a screen rectangle to
    // repaint, and drawn by inverting pixels.
    void drag_outline_rect(RECT* out) const;
    void paint_drag_outline(dib* area, const RECT* update) const;
    // The drag point follows the pointer (root-window coordinates; (0, 0) without a document),
    // the outline repainted where it was and where it is.
    void follow_drag(HWND hwnd, int x, int y);
    // The add path of the own pictures of the background (with_alpha false: a JPEG) and the
    // character library (true: an RGBA PNG, the picture's alpha kept, else fully opaque): asks
    // for a picture, stores it under the next number and then its thumbnail, and lists it. On a
    // failed save both files go and the user is told. 1 when stored.
    int add_own_picture(HWND owner, bool with_alpha);
    // Tears the page down, remembering the first visible entry.
    void teardown();
    // A token that turns 0 when the page is deleted.
    std::shared_ptr<int> alive() const { return alive_; }

    int32_t lib_group_id;
    int32_t library;
    char folder[32] = {};
    int32_t built = 0;
    mox_enum_page* list = nullptr;
    app_common_button* add_button = nullptr;
    HBITMAP thumbs[6] = {};
    int32_t thumb_width = 0, thumb_height = 0;
    int32_t pressed_item = -1;
    int32_t drag_state = 0;
    int32_t drag_x = 0, drag_y = 0;
    int32_t drag_width = 0, drag_height = 0;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(1);
};

// Writes an own item's thumbnail: the picture (through its alpha, when given) stretched over a
// white 61 x 46 picture, saved as a JPEG. 0 when it cannot be made or written.
int lib_write_thumbnail(const char* path, const dib* picture, const dib* alpha);
// Reports a failed save of an own item (message key of the section "msg").
void lib_report(HWND owner, const char* key);
// Makes the user's folder of an own sub-library ("Glib\<folder>" in the user's tree) and the
// folders above it when missing; 1 when it exists afterwards.
int lib_make_own_folder(const char* folder);
