#pragma once
#include "panels/family/mox_enum_class.h"

#include <cstdint>

struct dib;

// What the fill pages remember while the program runs: the tolerance of the flood pages and
// the texture of the texture pages, shared by all of them.
struct fill_settings_record {
    int32_t initialised;
    int32_t tolerance; // 0..255
    int32_t texture;   // 0: none
};
extern fill_settings_record fill_settings;

// The fill mode of each item and whether it is dragged out (the vector gives the gradient's
// direction and length) or applied at a click.
struct fill_kind_row {
    int32_t mode;
    int32_t drag;
};
extern const fill_kind_row fill_kind_table[8];

// What every fill page does on the canvas: a click fills at once (items 0 and 1), a drag shows
// a line from the press to the pointer and fills at the release (items 2-7). One undo step and
// one macro record per fill. The pages differ in their widgets, which give the tolerance, the
// texture and the second colour through the hooks below.
class mox_paint_fill_page : public mox_enum_class {
public:
    mox_paint_fill_page(int item, mox_fun_class* group) : mox_enum_class(item, group) {}

    int cursor_row() override { return 17; }
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    int mode() const;
    int drags() const;
    // The line of a drag grown by 2 pixels.
    RECT line_rect() const;

    int32_t built = 0;
    int32_t dragging = 0;
    POINT start{-1, -1};
    POINT end{-1, -1};

    // The page's part of a fill: its tolerance, the pattern (null: none), the texture number
    // recorded (-1 on the colour pages) and the second colour.
    virtual int tolerance() const { return 0; }
    virtual const dib* pattern() const { return nullptr; }
    virtual int texture_number() const { return -1; }
    virtual COLORREF second_colour() const;

protected:
    void drop_drag();

private:
    // Pushes the undo step, fills from a screen point with a screen vector's document
    // equivalent, records it and shows what changed.
    void fill(HWND hwnd, POINT from, POINT to, bool whole_window);
    void invalidate_line(HWND hwnd) const;
};
