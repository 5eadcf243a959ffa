#pragma once
#include "adjust/adjust/adjust_panel.h"

class mox_enum_displaycolor;

// Hue (-180..180), saturation and lightness (-100..100 percent).
class mox_dark_adjust_hsl : public mox_dark_adjust_panel {
public:
    using mox_dark_adjust_panel::mox_dark_adjust_panel;

protected:
    const adjust_panel_layout& layout() const override;
    void adjust(layer_bitmap* layer, const rgn* selection, const int values[3]) const override;
};

// Brightness and contrast (-100..100).
class mox_dark_adjust_bc : public mox_dark_adjust_panel {
public:
    using mox_dark_adjust_panel::mox_dark_adjust_panel;

protected:
    const adjust_panel_layout& layout() const override;
    void adjust(layer_bitmap* layer, const rgn* selection, const int values[3]) const override;
};

// Red, green and blue in percent (-100..100).
class mox_dark_adjust_rgb : public mox_dark_adjust_panel {
public:
    using mox_dark_adjust_panel::mox_dark_adjust_panel;

protected:
    const adjust_panel_layout& layout() const override;
    void adjust(layer_bitmap* layer, const rgn* selection, const int values[3]) const override;
};

// Red, green and blue added (0..255): it only ever lightens.
class mox_dark_adjust_glass : public mox_dark_adjust_panel {
public:
    using mox_dark_adjust_panel::mox_dark_adjust_panel;

protected:
    const adjust_panel_layout& layout() const override;
    void adjust(layer_bitmap* layer, const rgn* selection, const int values[3]) const override;
};

// The foreground colour, within a tolerance (0..255), replaced by the background colour; the
// two swatches show them, and a change of either shows again.
class mox_dark_adjust_range : public mox_dark_adjust_panel {
public:
    using mox_dark_adjust_panel::mox_dark_adjust_panel;
    ~mox_dark_adjust_range() override;

    int on_notify(HWND hwnd, DWORD key, DWORD value) override;

    mox_enum_displaycolor* fore_swatch = nullptr;
    mox_enum_displaycolor* back_swatch = nullptr;

protected:
    const adjust_panel_layout& layout() const override;
    void adjust(layer_bitmap* layer, const rgn* selection, const int values[3]) const override;
    // A tolerance of 0 still replaces the foreground colour itself.
    bool neutral(const int[3]) const override { return false; }
    int build_extra(app_win_body* body) override;
    void paint_extra(HDC target, const RECT& clip, app_win* window) override;
    int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const override;

private:
    void free_swatches();
};
