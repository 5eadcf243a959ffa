#pragma once
#include "adjust/preview/preview_panel.h"

class app_common_roll;
class mox_enum_tex;
struct dib;

// What each style item opens with; only the effect rows' operation (0 filter, 1 edge kernel)
// and code are read as data, the rest are the start values of every opening.
constexpr int DARK_STYLE_ITEMS = 5;
extern int32_t dark_style_settings[DARK_STYLE_ITEMS][10];

// Item 0: the gradient map. Columns start..end of a 256-wide strip hold the colours, from the
// foreground to the background colour (gradient 0) or from a colour texture (1..count - 1);
// pixels whose brightest channel lies in start..end take the strip's colour there.
class mox_dark_style_gradient : public mox_dark_preview_panel {
public:
    static constexpr RECT strip_rect{54, 48, 54 + 256, 48 + 21};
    static constexpr POINT previous_at{315, 32};
    static constexpr POINT next_at{315, 55};
    static constexpr RECT track{45, 38, 320, 38};

    using mox_dark_preview_panel::mox_dark_preview_panel;
    ~mox_dark_style_gradient() override;
    int commit(HWND hwnd) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int shown_values(int* out, int max) override;
    void reset_defaults(app_win_body* body) override;

    // A start or end value is taken only within 0..255 and before (after) the other; the roller
    // then shows the value kept.
    void set_start(int v);
    void set_end(int v);
    // The map strip built again from the checkerboard and the current gradient.
    void build_strip();

    dib* base_strip = nullptr;
    dib* map_strip = nullptr;
    app_common_button_simple* previous_button = nullptr;
    app_common_button_simple* next_button = nullptr;
    app_common_roll* start_roll = nullptr;
    app_common_roll* end_roll = nullptr;
    int32_t gradient_count = 1;
    int32_t gradient = 0;
    int32_t start = 0;
    int32_t end = 255;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int, preview_roll_layout*) const override { return false; }
    int build_extra(app_win_body* body) override;
    void free_extra() override;
    void process(layer_bitmap* copy) override;
    int extra_mouse_down(HWND hwnd, int x, int y) override;
    int extra_mouse_move(HWND hwnd, int x, int y) override;
    int extra_mouse_up(HWND hwnd, int x, int y) override;
    int extra_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    void paint_extra(HDC target, HDC reference, const RECT& clip, app_win* window) override;

private:
    void update_buttons();
    void changed(HWND hwnd);
};

// Items 1-3: a filter or an edge kernel run 0..5 times (the row's operation and code); a count
// of 0 applies and records nothing.
class mox_dark_style_effect : public mox_dark_repeat_panel {
public:
    using mox_dark_repeat_panel::mox_dark_repeat_panel;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int i, preview_roll_layout* out) const override;
    void run_once(layer_bitmap* layer, const rgn* selection) const override;
    void record(int count) const override;

private:
    int operation() const;
    int code() const;
};

// Item 4: a noise texture in the foreground colour (or the chosen texture) at the painting
// opacity; scale 1..12 and detail 1..4.
class mox_dark_style_noise : public mox_dark_preview_panel {
public:
    using mox_dark_preview_panel::mox_dark_preview_panel;
    ~mox_dark_style_noise() override;
    int commit(HWND hwnd) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int canvas_key_down(HWND hwnd, int key) override;
    const mox_enum_tex* texture_chooser() const override { return picker; }

    mox_enum_tex* picker = nullptr;

protected:
    void canvas_name(char* out, size_t size) const override;
    bool roll_layout(int i, preview_roll_layout* out) const override;
    int value_of(int, int position) const override { return position + 1; }
    int build_extra(app_win_body* body) override;
    void free_extra() override;
    void process(layer_bitmap* copy) override;
    int extra_mouse_down(HWND hwnd, int x, int y) override;
    int extra_mouse_up(HWND hwnd, int x, int y) override;
    int extra_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    void paint_extra(HDC target, HDC reference, const RECT& clip, app_win* window) override;

private:
    const dib* pattern() const;
    int texture_number() const;
};
