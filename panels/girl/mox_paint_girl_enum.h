#pragma once
#include "panels/family/mox_enum_class.h"
#include "panels/widgets/mox_enum_page.h"

struct girl_set;
struct girl_instance;

// One character folder's stamp page: a paged list of the folder's characters; pressing and
// dragging on the canvas stamps the chosen character into the current layer, each stamp with
// the character's next action. An action of one frame is pasted at once; a longer one plays as
// a small animation over the document and is pasted when it ends. One undo step per stroke.
class mox_paint_girl_enum : public mox_enum_class {
public:
    // The stamp cursor's row of the cursor table.
    static constexpr int cursor_table_row = 18;
    // Stroke states.
    static constexpr int idle = 0, stamping = 1, playing_out = 2;

    mox_paint_girl_enum(int item, mox_fun_class* group);
    ~mox_paint_girl_enum() override;

    int cursor_row() override { return cursor_table_row; }
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_timer(HWND hwnd, UINT_PTR id) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    // The animations still playing belong to the stamp's undo step: they play out at once, as
    // they would tick by tick, and land before the undo takes the step back.
    int finish_before_undo() override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The character numbers the list offers, and the chosen one (-1 none); for tests and dumps.
    int entry_count() const;
    int selected_number() const;

    int32_t built = 0;
    mox_enum_page* list = nullptr;
    HBITMAP thumbnails[mox_enum_page::slot_count] = {};
    int32_t thumb_width = 0, thumb_height = 0;
    int32_t stroke_state = idle;
    int32_t selected_entry = 0;
    DWORD last_tick = 0;
    LONG last_x = -1, last_y = -1;
    girl_instance* animations = nullptr;
    girl_set* set = nullptr;

private:
    void release();
    void load_thumbnails();
    bool load_set();
    void drop_animations();
    // Stamps at a canvas-area point; with out, the frame's rect on the screen to invalidate.
    void stamp_at(LONG x, LONG y, RECT* out);
    int animate(HWND hwnd);
};
