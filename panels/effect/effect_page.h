#pragma once
#include "panels/family/mox_enum_class.h"

#include <cstdint>

class mox_value_roll;

// What each effect page remembers while the program runs: its radius (or strength), rate (or
// intensity) and one more value (the wide light's spread), one row per item.
struct effect_settings_row {
    int32_t initialised;
    int32_t radius;
    float rate;
    float extra;
};
constexpr int EFFECT_ITEMS = 6;
extern effect_settings_row effect_settings[EFFECT_ITEMS];
// Writes the item's defaults into its row and marks it initialised.
void effect_settings_set_defaults(int item);

// The part the effect pages share: their sliders with labels and hints, the remembered row, and
// showing what an effect changed. A page makes its sliders in build, reads their values when it
// acts, and writes them back into its row when it is cleared.
class mox_paint_effect_page : public mox_enum_class {
public:
    static constexpr int max_rolls = 3;

    mox_paint_effect_page(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_effect_page() override;

    int cursor_row() override { return item_index + 19; }
    void reset_defaults(app_win_body* body) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    effect_settings_row& settings() const;

    int32_t built = 0;
    mox_value_roll* rolls[max_rolls] = {};
    int32_t roll_count = 0;

protected:
    // Clears the page: the values go into the row (while built), the sliders are deleted and the
    // page's own state is reset. Every page's destructor and build call it.
    void clear();
    // The row initialised when needed and the background loaded: the start of every build.
    int begin_build(const char* background_name);
    // A slider with the label of a key of the language section "enum"; 0 when it cannot load.
    int add_roll(const RECT& track, int positions, int position, const char* label_key, const RECT& label,
                 app_win_body* body);
    int roll_position(int i) const;
    // The page's values into its row; the page's own state back to idle.
    virtual void save_settings() {}
    virtual void reset_state() {}
    // The hint of slider i at its position.
    virtual int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const = 0;
    // After an effect changed pixels: the document rectangle marked dirty (modified), mapped to
    // the screen and invalidated.
    void show_changed(HWND hwnd, const RECT& dirty) const;
};
