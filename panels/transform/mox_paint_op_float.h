#pragma once
#include "panels/family/mox_enum_class.h"
#include "panels/transform/transform_geometry.h"

class app_common_button_simple;
struct rgn;

// What the move, rotate, scale and "other" pages share. Building the page floats the selection:
// the selected pixels of the current layer (without a selection, the layer's painted box) are
// copied, cut out of the layer and shown on a working layer above it. Handles drawn on the
// canvas around the floating copy move, turn, scale, flip and fade it; each finished drag
// rebuilds the copy. The commit handle (or Enter) merges the working layer down through the
// transformed outline, which becomes the selection; the cancel handle (Esc, Delete), or leaving
// the page in any other way, puts the document back as it was. While the page is open the side
// panels are hidden and the tool strip takes no input.
class mox_paint_op_float : public mox_enum_class {
public:
    static constexpr int most_handles = 7;
    // Handle pictures "Rpaint\op\op<n>.jpg".
    static constexpr int image_scale = 0, image_move = 1, image_flip = 2, image_mirror = 3, image_turn = 4,
                         image_fade = 5, image_rotate = 6, image_commit = 7, image_cancel = 8;

    mox_paint_op_float(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_op_float() override;

    int cursor_row() override { return -1; }
    int shows_window() override { return 0; }
    void reset_defaults(app_win_body*) override {}
    int build(app_win_body* body) override;
    int canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    // Draws the floating copy into the working layer (through the outline after a change, when
    // the lift came from a selection, or when the copy has alpha) and lays the handles out.
    void render(bool after_change);
    // Merges the working layer down through the outline and asks for the page to close.
    void commit();
    // Puts the document back as it was; asks for the page to close when asked.
    void cancel(bool close);
    // The captured handle's preview; 0 when it has none.
    int handle_preview(preview_corners* out) const;
    // The centre of the current outline's bounding rectangle (integer halves).
    POINT region_centre() const;

    int32_t built = 0;
    int32_t committed = 0;
    dib* image = nullptr;      // the lifted pixels (rotate and scale: the pristine copy)
    dib* alpha = nullptr;      // their alpha, when the layer has an alpha plane
    dib* work_image = nullptr; // rotate and scale: rebuilt from the pristine copy at each change
    dib* work_alpha = nullptr;
    rgn* lifted_region = nullptr; // the outline at lift time, document coordinates
    rgn* region = nullptr;        // the current outline
    int32_t had_selection = 0;
    RECT frame{0, 0, 0, 0}; // the handle frame, view coordinates
    POINT press{-1, -1};
    POINT current{-1, -1};
    int32_t captured = -1;
    int32_t handle_count = 0;
    int32_t handle_images[most_handles] = {};
    app_common_button_simple* handles[most_handles] = {};
    // Rotate and scale: the summed moves in document pixels; rotate: the summed angle.
    LONG offset_x = 0, offset_y = 0;
    float angle = 0;

protected:
    // Where a handle sits on the frame.
    enum class place { centre, top_right, bottom_right, bottom_left, top_left, top_centre, left_centre, right_centre };
    struct handle_row {
        int image;
        place at;
        bool draggable;
    };
    // The page's handles in order.
    virtual const handle_row* handle_rows(int* count) const = 0;
    // The action of a released handle.
    virtual void act(int handle) = 0;
    // Whether the page keeps working copies rebuilt from the pristine ones.
    virtual bool keeps_work_copies() const { return false; }
    // Which preview a handle shows: 0 none, 1 move, 2 rotate, 3 scale.
    virtual int preview_kind(int handle) const = 0;
    // Pages with working copies: rebuilds the outline and the copies from the pristine ones at
    // the summed transform.
    virtual void transform() {}

    // The shared actions.
    void move_apply();
    // The region and copies of a rotate or scale page rebuilt at the summed transform.
    void rebuild(rgn* new_region, dib* new_image, dib* new_alpha);
    // The document pixels of the press and the latest position.
    POINT press_in_document() const;
    POINT current_in_document() const;
    // What is shown: the working copies when the page keeps them, else the lifted ones.
    const dib* shown_image() const { return work_image ? work_image : image; }
    const dib* shown_alpha() const { return work_alpha ? work_alpha : alpha; }

private:
    int lift();
    void layout_handles();
    void release_handles(HWND hwnd);
    void teardown();
    void invalidate_preview(HWND hwnd) const;
    int handle_hit(int x, int y) const;
};
