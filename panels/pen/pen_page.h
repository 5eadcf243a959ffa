#pragma once
#include "panels/family/mox_enum_class.h"

#include <cstdint>

class mox_file;
class mox_pen_engine;
class mox_pen_wacom;
class mox_pen_size;

// What every painting page of the pen group is: a leaf with a pen engine, the pointer sampler
// that feeds it and the size slider, its cursor four rows after its item. A brush or the
// eraser strokes freehand through the helpers here (each stroke one undo step, recorded into a
// running macro through record_stroke).
class mox_paint_pen_page : public mox_enum_class {
public:
    using mox_enum_class::mox_enum_class;

    int cursor_row() override { return item_index + 4; }
    // The pen a stroke would take now and the slider's size fraction.
    int current_pen(int* key, float* size) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;

    int32_t built = 0;
    mox_pen_engine* engine = nullptr;
    mox_pen_wacom* sample = nullptr;
    mox_pen_size* slider = nullptr;
    int32_t stroke_active = 0;
    int32_t painted = 0; // a segment of the current freehand stroke painted

protected:
    // The pen key a stroke takes now.
    virtual int stroke_pen() const = 0;
    // Records one step of a freehand stroke into a running macro.
    virtual void record_stroke(int /*sub_kind*/, int /*x*/, int /*y*/, float /*pressure*/, int /*has_pressure*/,
                               int /*index*/, int /*count*/) const {}

    // Makes the engine and, fed by it, the sampler and the slider (not yet placed): 0 when one
    // cannot be made.
    int make_pen_parts();
    // Places the slider on its track at a value and labels it: 0 when it cannot be made.
    int place_slider(app_win_body* body, const RECT& track, const RECT& label, const char* label_key, float value);
    // Deletes the sampler, the slider and the engine; built and stroke_active go to 0.
    void drop_pen_parts();

    // A freehand stroke on doc: begun at the sample just pressed (the pen already chosen),
    // painted on at each move in a colour through a texture (null none), ended at the release.
    void begin_freehand(mox_file* doc);
    int move_freehand(HWND hwnd, int x, int y, COLORREF colour, const dib* pattern);
    void end_freehand(int x, int y);
    // Ends the stroke in progress without painting more (the layer list changed under it).
    void drop_freehand();
};
