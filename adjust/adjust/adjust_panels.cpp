/*
 * Defines five roller panels by giving each a constant layout and the pixel operation its values
 * feed. The base panel reads geometry and ranges from the layout, turns roller positions into
 * values and calls adjust on a layer it has just restored from the backup. Four of the panels need
 * nothing more. The range panel also owns two colour swatches, takes its colours from the shared
 * g_params and previews again when a swatch reports a change.
 */
#include "adjust/adjust/adjust_panels.h"

#include "framework/windows/app_win.h"
#include "paint/effects/wand.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_displaycolor.h"
#include "panels/widgets/mox_value_roll.h"
#include "program/notify/notify_keys.h"
#include "program/records/parameter_record.h"

#include <initializer_list>
#include <new>

namespace {

// Three rollers of the same length, one under the other, with their labels on the left.
constexpr RECT three_tracks[3] = {{196, 25, 337, 25}, {196, 49, 337, 49}, {196, 73, 337, 73}};
constexpr RECT three_labels[3] = {{48, 20, 116, 34}, {48, 44, 116, 58}, {48, 68, 116, 82}};

// The steps count positions and zero_at names the one that means 0, so the two must change
// together. Hue has 361 steps with zero at 180: position 0 gives -180, 180 gives 0 and 360 gives
// 180. With 201 and 100 the other two run from -100 to 100.
const adjust_panel_layout hsl_layout{"adjust0",
                                     3,
                                     {three_tracks[0], three_tracks[1], three_tracks[2]},
                                     {361, 201, 201},
                                     {180, 100, 100},
                                     "dark_adjust_hsl%d",
                                     {three_labels[0], three_labels[1], three_labels[2]},
                                     1};
// The empty third entries are not read, because roll_count is 2. The third value then arrives as 0
// and adjust leaves it out.
const adjust_panel_layout bc_layout{"adjust1",
                                    2,
                                    {{197, 34, 337, 34}, {197, 67, 337, 67}, {}},
                                    {201, 201, 0},
                                    {100, 100, 0},
                                    "dark_adjust_bc%d",
                                    {{48, 29, 116, 43}, {48, 61, 116, 75}, {}},
                                    2};
// The last field is the item index plus one: this panel is item 2 and records kind 3. The
// one-click actions continue at 6, so a new panel cannot simply take the next number.
const adjust_panel_layout rgb_layout{"adjust2",
                                     3,
                                     {three_tracks[0], three_tracks[1], three_tracks[2]},
                                     {201, 201, 201},
                                     {100, 100, 100},
                                     "dark_adjust_rgb%d",
                                     {three_labels[0], three_labels[1], three_labels[2]},
                                     3};
// Zero sits at position 0, so values equal positions, 0 to 255, and cannot be negative.
const adjust_panel_layout glass_layout{"adjust3",
                                       3,
                                       {three_tracks[0], three_tracks[1], three_tracks[2]},
                                       {256, 256, 256},
                                       {0, 0, 0},
                                       "dark_adjust_glass%d",
                                       {three_labels[0], three_labels[1], three_labels[2]},
                                       4};
// The range panel's one label has no index in its key.
const adjust_panel_layout range_layout{"adjust4",
                                       1,
                                       {{186, 28, 327, 28}, {}, {}},
                                       {256, 0, 0},
                                       {0, 0, 0},
                                       "dark_adjust_range",
                                       {{53, 22, 120, 36}, {}, {}},
                                       5};

// With a width of 60 the swatches span 178 to 238 and 281 to 341, side by side below the track.
constexpr POINT fore_swatch_at{178, 46};
constexpr POINT back_swatch_at{281, 46};
constexpr int swatch_width = 60, swatch_height = 34;

} // namespace

const adjust_panel_layout& mox_dark_adjust_hsl::layout() const { return hsl_layout; }
void mox_dark_adjust_hsl::adjust(layer_bitmap* layer, const rgn* selection, const int v[3]) const {
    hsv_shift_apply(selection, layer, v[0], v[1], v[2]);
}

const adjust_panel_layout& mox_dark_adjust_bc::layout() const { return bc_layout; }
void mox_dark_adjust_bc::adjust(layer_bitmap* layer, const rgn* selection, const int v[3]) const {
    brightness_contrast_apply(selection, layer, v[0], v[1]);
}

const adjust_panel_layout& mox_dark_adjust_rgb::layout() const { return rgb_layout; }
void mox_dark_adjust_rgb::adjust(layer_bitmap* layer, const rgn* selection, const int v[3]) const {
    channel_percent_apply(selection, layer, v[0], v[1], v[2]);
}

const adjust_panel_layout& mox_dark_adjust_glass::layout() const { return glass_layout; }
void mox_dark_adjust_glass::adjust(layer_bitmap* layer, const rgn* selection, const int v[3]) const {
    channel_offset_apply(selection, layer, v[0], v[1], v[2]);
}

// ---- range ----

mox_dark_adjust_range::~mox_dark_adjust_range() { free_swatches(); }

// Nulls both pointers, so the destructor can call it whether or not build_extra ever ran.
void mox_dark_adjust_range::free_swatches() {
    delete fore_swatch;
    delete back_swatch;
    fore_swatch = back_swatch = nullptr;
}

const adjust_panel_layout& mox_dark_adjust_range::layout() const { return range_layout; }

// The colours are read at each call and not kept in the panel, so a preview uses the ones current
// at that moment. Only the tolerance comes from a roller.
void mox_dark_adjust_range::adjust(layer_bitmap* layer, const rgn* selection, const int v[3]) const {
    replace_colour_apply(selection, layer, g_params.fore_colour.colour, g_params.back_colour.colour, v[0]);
}

int mox_dark_adjust_range::build_extra(app_win_body*) {
    // The base's clear does not touch the swatches, so without this a rebuild, as in
    // reset_defaults, would leak the old pair.
    free_swatches();
    fore_swatch = new (std::nothrow) mox_enum_displaycolor;
    back_swatch = new (std::nothrow) mox_enum_displaycolor;
    // Fails the whole build. If one of the two was allocated, its member still holds it for the
    // next free_swatches.
    if (!fore_swatch || !back_swatch) return 0;
    fore_swatch->create_fore(fore_swatch_at.x, fore_swatch_at.y, swatch_width, swatch_height);
    back_swatch->create_back(back_swatch_at.x, back_swatch_at.y, swatch_width, swatch_height);
    return 1;
}

void mox_dark_adjust_range::paint_extra(HDC target, const RECT& clip, app_win* window) {
    for (const mox_enum_displaycolor* s : {fore_swatch, back_swatch})
        if (s) s->paint(clip, target, window);
}

int mox_dark_adjust_range::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    // The tolerance's hint is the plain roller's: its share in percent.
    return rolls[i]->tooltip(x, y, hint_x, hint_y, text, style);
}

int mox_dark_adjust_range::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    // The base goes first: if the layer changed, it takes a new backup and resets the roller, and
    // a preview below then starts from that backup.
    int handled = mox_dark_adjust_panel::on_notify(hwnd, key, value);
    app_win* window = tool_leaf_window();
    int changed = 0;
    // Both swatches have to see the key, so the results are merged and the loop does not stop at
    // the first change.
    for (mox_enum_displaycolor* s : {fore_swatch, back_swatch})
        if (s) changed |= s->on_notify(window, hwnd, key);
    if (changed) {
        // Works at tolerance 0 too, because neutral is false for this panel; a colour change alone
        // is enough to alter the layer.
        preview(hwnd);
        handled = 1;
    }
    return handled;
}
