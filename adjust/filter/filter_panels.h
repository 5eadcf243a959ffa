#pragma once
#include "adjust/preview/preview_panel.h"

// Items 0 and 1 of the filter group: a filter (type 9 or 10) run 0..5 times with the amount 4.
// A count of 0 applies and records nothing.
class mox_dark_filt_enum0 : public mox_dark_repeat_panel {
public:
    mox_dark_filt_enum0(int item, mox_fun_class* group);

    int32_t filter_type;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int i, preview_roll_layout* out) const override;
    void run_once(layer_bitmap* layer, const rgn* selection) const override;
    void record(int count) const override;
};

// Item 2: a motion blur, distance 0..32 along an angle 0..180; applied and recorded on OK
// whatever the values.
class mox_dark_filt_enum1 : public mox_dark_preview_panel {
public:
    using mox_dark_preview_panel::mox_dark_preview_panel;
    int commit(HWND hwnd) override;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int i, preview_roll_layout* out) const override;
    void process(layer_bitmap* copy) override;
};

// Item 3: a spin blur of 0..32 steps; applied and recorded on OK whatever the value.
class mox_dark_filt_enum2 : public mox_dark_preview_panel {
public:
    using mox_dark_preview_panel::mox_dark_preview_panel;
    int commit(HWND hwnd) override;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int i, preview_roll_layout* out) const override;
    void process(layer_bitmap* copy) override;
};

// The shade group's panel: a drop shadow in the background colour at the painting opacity,
// angle 0..359 (315 at start) and distance 0..the larger side of the document (2 at start). The
// preview scales the distance to the copy. OK with distance 0 does nothing and keeps the panel.
class mox_dark_shade_enum : public mox_dark_preview_panel {
public:
    static constexpr int initial_angle = 315;
    static constexpr int initial_distance = 2;

    using mox_dark_preview_panel::mox_dark_preview_panel;
    int commit(HWND hwnd) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int i, preview_roll_layout* out) const override;
    void process(layer_bitmap* copy) override;
    int build_extra(app_win_body* body) override;
    void rollers_to_start() override;
};

// The larger side of the open document, 0 without one.
int shade_distance_steps();
