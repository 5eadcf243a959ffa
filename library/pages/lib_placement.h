#pragma once
#include "platform/win_types.h"

struct dib;
class app_common_button;

// What the character and animation placements share: the handle buttons around the object
// being placed (view coordinates), pressing and dragging them, the outline a drag would give,
// their hints and drawing. The object and what each handle does are the subclass's.
//
// Handles: 0 top-right corner (resize, dragged), 1 centre (move, dragged), 2 middle of the top
// edge, 3 middle of the left edge, 4 top-left corner, 5 middle of the right edge, 6 right edge
// one handle size above the bottom-right corner (rotate, dragged), 7 bottom-right corner,
// 8 bottom-left corner, 9 middle of the bottom edge.
class lib_placement {
public:
    static constexpr int max_handles = 10;
    static constexpr int RESIZE = 0, MOVE = 1, FLIP = 2, MIRROR = 3, TURN = 4, FADE = 5, ROTATE = 6;

    // kind: the folder of the button pictures and the hint keys ("role": "Rlib\role\op%d.jpg",
    // "lib_role_but%d").
    lib_placement(int handles, const char* kind);
    virtual ~lib_placement();
    lib_placement(const lib_placement&) = delete;
    lib_placement& operator=(const lib_placement&) = delete;

    // The object's rectangle in view coordinates.
    virtual void object_rect(RECT* out) const = 0;
    // A handle was released (the drag points still hold where it went).
    virtual void handle_released(int handle) = 0;

    // Loads the buttons; 0 when any picture is missing.
    int load_buttons();
    // Frames the object with the handle rectangle (at least 4 handle sizes a side) and puts
    // each button on its place.
    void layout_handles();
    // Pointer input in root-window coordinates; each 1 when it acted.
    int on_mouse_down(HWND window, int x, int y);
    int on_mouse_move(HWND window, int x, int y);
    int on_mouse_up(HWND window);
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    // The handle frame, the buttons and the outline of a drag in progress.
    void paint_handles(dib* area, const RECT* clip) const;
    // The outline a dragged handle would give (4 corners); false when there is none.
    bool preview_quad(POINT* quad) const;
    // The rotation a drag of handle 6 gives, radians.
    float drag_angle() const;
    // New width and height a drag of handle 0 gives.
    void resized(LONG* width, LONG* height) const;

    int32_t active = 0;
    int32_t done = 0;
    RECT handle_rect{0, 0, 0, 0};
    int32_t start_x = -1, start_y = -1, current_x = -1, current_y = -1;
    int32_t pressed = -1;
    int32_t handle_count;
    char kind_name[8] = {};
    app_common_button* buttons[max_handles] = {};

private:
    void invalidate_preview(HWND window) const;
};

// The operations of a placed object (a sprite or an animation node) the shared handles use.
template <class T> struct placement_ops {
    T* (*clone)(const T*);
    void (*free)(T*);
    void (*resize)(T*, LONG, LONG);
    void (*flip)(T*);
    void (*mirror)(T*);
    void (*turn_90)(T*);
    void (*fade)(T*);
    void (*rotate)(T*, float);
};

// Carries out handles 0 to 6 on the working object and its base (a resize starts again from the
// base, centred where the working object is, so nothing is lost); the handles are laid out again
// where the object's frame changed.
template <class T>
void apply_placement_handle(lib_placement& p, int handle, T*& work, T* base, const placement_ops<T>& ops) {
    if (!work || !base) return;
    switch (handle) {
    case lib_placement::RESIZE: {
        LONG width = 0, height = 0;
        p.resized(&width, &height);
        if (width < 1 || height < 1) return;
        T* fresh = ops.clone(base);
        if (!fresh) return;
        fresh->x = work->x + work->width / 2 - fresh->width / 2;
        fresh->y = work->y + work->height / 2 - fresh->height / 2;
        ops.resize(fresh, width, height);
        ops.free(work);
        work = fresh;
        break;
    }
    case lib_placement::MOVE:
        work->x += p.current_x - p.start_x;
        work->y += p.current_y - p.start_y;
        break;
    case lib_placement::FLIP:
    case lib_placement::MIRROR: {
        auto op = handle == lib_placement::FLIP ? ops.flip : ops.mirror;
        op(work);
        op(base);
        return;
    }
    case lib_placement::TURN:
    case lib_placement::FADE: {
        auto op = handle == lib_placement::TURN ? ops.turn_90 : ops.fade;
        op(work);
        op(base);
        break;
    }
    case lib_placement::ROTATE: {
        const float angle = p.drag_angle();
        ops.rotate(work, angle);
        ops.rotate(base, angle);
        break;
    }
    default: return;
    }
    p.layout_handles();
}
