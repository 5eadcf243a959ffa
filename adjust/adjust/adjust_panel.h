#pragma once
#include "panels/family/mox_enum_class.h"
#include "panels/widgets/ok_cancel_buttons.h"

#include <cstdint>

class mox_value_roll;
struct layer_bitmap;
struct rgn;

// The values each roller panel opens with, one row per panel: all 0 (neutral), never
// remembered between openings.
struct dark_adjust_row {
    int32_t initialised;
    int32_t values[4];
};
constexpr int DARK_ADJUST_PANELS = 5;
extern dark_adjust_row dark_adjust_settings[DARK_ADJUST_PANELS];

// How a roller panel looks: its background, rollers (track, positions, the position of value
// 0) with their labels, and the kind its records carry.
struct adjust_panel_layout {
    const char* canvas;
    int roll_count;
    RECT tracks[3];
    int steps[3];
    int zero_at[3];
    const char* label_format; // with the roller's index, a key of the language section "enum"
    RECT labels[3];
    int sub_kind;
};

// A panel of the adjustment group: rollers, OK and Cancel. Opening it pushes one undo step
// and keeps a backup of the current layer; every release of a roller shows the adjustment on
// the layer, computed from the backup (never accumulated); OK keeps what is shown and records
// it (a macro holds only what the panel did to the layer), Cancel puts the backup back. Nothing
// is previewed while a thumb is dragged.
class mox_dark_adjust_panel : public mox_enum_class {
public:
    mox_dark_adjust_panel(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_dark_adjust_panel() override;

    int build(app_win_body* body) override;
    void reset_defaults(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int shown_values(int* out, int max) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The values the rollers give (0 past the panel's rollers).
    void read_values(int out[3]) const;
    // The backup copied back into the layer, the adjustment applied to it and shown.
    void preview(HWND hwnd);
    // OK: the layer keeps what is shown; the values are recorded when the layer shows them (or
    // they are neutral and replay as no change); the panel asks to close.
    void commit(HWND hwnd);
    // Cancel: the backup back into the layer; nothing recorded; the panel asks to close.
    void cancel(HWND hwnd);
    // A new backup of the current layer (none without a document), the rollers at neutral.
    void take_backup();

    int32_t built = 0;
    mox_value_roll* rolls[3] = {};
    ok_cancel_buttons buttons;
    layer_bitmap* backup = nullptr;
    // The layer shows the rollers' values: a preview ran since the backup was taken.
    bool shown = false;

protected:
    virtual const adjust_panel_layout& layout() const = 0;
    // The panel's adjustment of the layer's painted box inside the selection.
    virtual void adjust(layer_bitmap* layer, const rgn* selection, const int values[3]) const = 0;
    // Values that change no pixel: the preview then only restores the backup, so that rollers
    // brought back to neutral leave the layer exactly as it was.
    virtual bool neutral(const int values[3]) const;
    // What a panel adds to the rollers (the range panel's swatches); 0 fails the build.
    virtual int build_extra(app_win_body*) { return 1; }
    virtual void paint_extra(HDC, const RECT&, app_win*) {}
    virtual int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    // Controls and backup freed, nothing restored.
    void clear();
    // The backup into the layer; its pixels announced with the value 1, which this panel ignores.
    bool restore_backup() const;
    static void announce_pixels(bool set_modified);
};
