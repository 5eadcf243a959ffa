/*
 * Runs the sliders the effect pages share and carries their values from one build to the next in
 * effect_settings. begin_build clears the page, makes sure its row is initialised and loads the
 * background, after which add_roll adds sliders. Presses, releases and hints are offered to the
 * sliders in the order they were added until one takes them. While built is 0 the panel handlers
 * do nothing.
 */
#include "panels/effect/effect_page.h"

#include "framework/windows/app_win.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_value_roll.h"

#include <new>

effect_settings_row effect_settings[EFFECT_ITEMS] = {};

void effect_settings_set_defaults(int item) {
    // The columns are initialised, radius, rate and extra. The last row's extra is a quarter turn
    // in radians, which spread_position turns into position 90.
    static constexpr effect_settings_row defaults[EFFECT_ITEMS] = {{1, 20, 2.0f, 0.0f}, {1, 20, 0.6f, 0.0f},
                                                                   {1, 16, 0.0f, 0.0f}, {1, 0, 0.0f, 0.0f},
                                                                   {1, 50, 1.0f, 0.0f}, {1, 50, 1.0f, 1.5707963f}};
    if (item >= 0 && item < EFFECT_ITEMS) effect_settings[item] = defaults[item];
}

mox_paint_effect_page::~mox_paint_effect_page() = default;

effect_settings_row& mox_paint_effect_page::settings() const {
    // An index outside the table still needs a row to refer to, so all such pages share this one.
    static effect_settings_row none{};
    return item_index >= 0 && item_index < EFFECT_ITEMS ? effect_settings[item_index] : none;
}

void mox_paint_effect_page::clear() {
    // Saved before the sliders are deleted, and only when built: roll_position gives 0 for a
    // missing slider, and that must not overwrite remembered values.
    if (built) save_settings();
    for (mox_value_roll*& r : rolls) {
        delete r;
        r = nullptr;
    }
    roll_count = 0;
    built = 0;
    reset_state();
}

void mox_paint_effect_page::reset_defaults(app_win_body* body) {
    // clear writes the current slider values into the row, so the defaults have to follow it. The
    // clear inside begin_build then finds built at 0 and leaves them alone.
    clear();
    effect_settings_set_defaults(item_index);
    build(body);
}

int mox_paint_effect_page::begin_build(const char* background_name) {
    clear();
    if (!settings().initialised) effect_settings_set_defaults(item_index);
    return background && background->load(background_name) ? 1 : 0;
}

int mox_paint_effect_page::add_roll(const RECT& track, int positions, int position, const char* label_key,
                                    const RECT& label, app_win_body* body) {
    if (roll_count >= max_rolls) return 0;
    mox_value_roll* r = new (std::nothrow) mox_value_roll;
    if (!r) return 0;
    // Stored before create is tried, so a slider that fails there is still deleted by the next
    // clear.
    rolls[roll_count++] = r;
    if (!r->create(track.left, track.top, track.right, track.bottom, positions, position, body)) return 0;
    r->set_label(label_key, label.left, label.top, label.right, label.bottom);
    return 1;
}

int mox_paint_effect_page::roll_position(int i) const {
    return i >= 0 && i < roll_count && rolls[i] ? rolls[i]->position() : 0;
}

void mox_paint_effect_page::show_changed(HWND hwnd, const RECT& dirty) const { tool_show_painted(hwnd, dirty, true); }

int mox_paint_effect_page::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built) return 0;
    for (int i = 0; i < roll_count; ++i)
        if (roll_hint(i, x, y, hint_x, hint_y, text, style)) return 1;
    return 0;
}

int mox_paint_effect_page::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    for (int i = 0; i < roll_count; ++i)
        if (rolls[i]->on_mouse_down(hwnd, x, y)) return 1;
    return 0;
}

int mox_paint_effect_page::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    // Only the slider being dragged gets the move, even when the pointer passes over another one.
    for (int i = 0; i < roll_count; ++i)
        if (rolls[i]->roll && rolls[i]->roll->dragging) return rolls[i]->on_mouse_move(hwnd, x, y);
    return 0;
}

int mox_paint_effect_page::panel_mouse_up(HWND, int, int, app_win* window) {
    if (!built) return 0;
    for (int i = 0; i < roll_count; ++i)
        if (rolls[i]->on_mouse_up(window ? window->body : nullptr)) return 1;
    return 0;
}

void mox_paint_effect_page::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    for (int i = 0; i < roll_count; ++i) rolls[i]->paint(target, reference, clip, window);
}
