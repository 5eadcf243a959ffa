#pragma once
#include "panels/family/mox_enum_class.h"
#include "panels/widgets/ok_cancel_buttons.h"

#include <cstdint>

class mox_enum_preview;
class mox_value_roll;
class mox_file;
struct layer_bitmap;
struct rgn;

// A roller of a preview panel: its track, number of positions, the position it opens at, and
// its label (a key of the language section "enum"; null for none).
struct preview_roll_layout {
    RECT track;
    int steps;
    int initial;
    const char* label;
    RECT label_rect;
};

// The panels of the filter, shade and style groups: the effect is shown on a small copy of the
// current layer in a preview above the panel, recomputed when a roller is released or its
// track clicked (never during a drag); the layer changes only on OK, as one undo step, and the
// action is recorded then. Cancel closes without touching anything. Every opening starts from
// the initial values.
class mox_dark_preview_panel : public mox_enum_class {
public:
    static constexpr int max_rolls = 2;

    mox_dark_preview_panel(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_dark_preview_panel() override;

    int build(app_win_body* body) override;
    void reset_defaults(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int shown_values(int* out, int max) override;
    int panel_opened(HWND hwnd) override;
    int panel_closed(HWND hwnd) override;
    int panel_content_hit(int, int, app_win*) override { return 0; }
    int panel_extra_rect(RECT* out, app_win* window) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The value roller i gives (its position plus the panel's offset; 0 past the rollers).
    int value(int i) const;
    // The work copy made again from the untouched copy, processed and shown.
    void recompute_preview();
    // OK: the panel's action on the current layer; 1 when the panel may close.
    virtual int commit(HWND hwnd) = 0;
    // The untouched copy taken again from the layer, the rollers and buttons back to their start,
    // the preview recomputed.
    void reload(HWND hwnd);

    int32_t built = 0;
    mox_enum_preview* preview = nullptr;
    mox_value_roll* rolls[max_rolls] = {};
    int32_t roll_count = 0;
    ok_cancel_buttons buttons;

protected:
    // The panel's background (a name under "Renum\canvas\").
    virtual void canvas_name(char* out, size_t size) const = 0;
    // The rollers of the panel, by index (false past the last).
    virtual bool roll_layout(int i, preview_roll_layout* out) const = 0;
    // The value a position shows (the noise rollers count from 1).
    virtual int value_of(int, int position) const { return position; }
    // What the panel adds after its rollers; 0 fails the build.
    virtual int build_extra(app_win_body*) { return 1; }
    virtual void free_extra() {}
    // The panel's effect on the copy, without a selection.
    virtual void process(layer_bitmap* copy) = 0;
    // Extra widgets: first offer of a press, release, hint; their painting.
    virtual int extra_mouse_down(HWND, int, int) { return 0; }
    virtual int extra_mouse_move(HWND, int, int) { return 0; }
    virtual int extra_mouse_up(HWND, int, int) { return 0; }
    virtual int extra_tooltip(int, int, int*, int*, char*, int*) { return 0; }
    virtual void paint_extra(HDC, HDC, const RECT&, app_win*) {}
    // A roller was released or its track clicked.
    virtual void roll_changed(int) { recompute_preview(); }
    // Whether a press on roller i may jump along its track (else only its thumb is grabbed).
    virtual bool track_jumps(int) const { return true; }
    // The rollers back to where they open (reload).
    virtual void rollers_to_start();
    // Everything freed, nothing changed.
    void tear_down();
    // Closing after OK: the leaf alone when the group shows several items, else the group.
    void close_after_action();
    // The info line's "wait" while a full-size effect runs (shown at once), and its removal.
    static void show_wait(HWND hwnd);
    static void hide_wait(HWND hwnd);
    // The whole current layer changed by an effect: marked (modified) and shown.
    static void show_layer_changed(HWND hwnd);
    // OK's course for an effect on the current layer: the "wait" shown and one undo step pushed;
    // the document to work on (null without one). After the effect and its record, the layer
    // is shown changed and the "wait" goes.
    static mox_file* begin_layer_effect(HWND hwnd);
    static void end_layer_effect(HWND hwnd);
};

// A panel whose effect runs 0..5 times, the count on its first roller; a count of 0 applies
// and records nothing.
class mox_dark_repeat_panel : public mox_dark_preview_panel {
public:
    // The adjustment tab's filters run with this amount.
    static constexpr int filter_amount = 4;

    using mox_dark_preview_panel::mox_dark_preview_panel;
    int commit(HWND hwnd) override;

protected:
    void process(layer_bitmap* copy) override;
    // One run of the effect on a layer inside the selection (null: everywhere).
    virtual void run_once(layer_bitmap* layer, const rgn* selection) const = 0;
    // The action recorded for that many runs.
    virtual void record(int count) const = 0;
};
