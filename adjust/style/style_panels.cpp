/*
 * Carries out the style group's effects: a gradient map, the repeated filters or edge effect, and
 * a noise texture. The shared preview panel calls process for the small copy and commit for the
 * real layer, and both reach the same drawing functions, the copy without a selection. The
 * gradient panel keeps its start, end and gradient number in its own fields and sends changes
 * through changed, while the others read their rollers. The current colours come from g_params, so
 * notifications about them refresh the preview. Macro records are written on commit alone.
 */
#include "adjust/style/style_panels.h"

#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "document/view/dib_preview.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/dib_core.h"
#include "image/filters/dib_filter.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/filter.h"
#include "paint/effects/shade.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/gradient_strip.h"
#include "panels/widgets/mox_enum_preview.h"
#include "panels/widgets/mox_enum_tex.h"
#include "platform/text_format.h"
#include "program/notify/notify_keys.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <initializer_list>
#include <new>

// The row is the item number. For rows 1 to 3, column 4 chooses the edge effect (1) or a filter
// (0) and column 5 gives its code. Row 0 holds the gradient's opening values in columns 1 to 3.
int32_t dark_style_settings[DARK_STYLE_ITEMS][10] = {
    {0, 0, 255, 0, 0, 0, 0, 0, 0, 0}, // gradient: start, end, number
    {0, 0, 0, 0, 0, 5, 0, 0, 0, 0},   // filter 5
    {0, 0, 0, 0, 0, 15, 0, 0, 0, 0},  // filter 15
    {0, 0, 0, 0, 1, 7, 0, 0, 0, 0},   // edge kernel 7
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},   // noise: texture, the two settings
};

namespace {

// The strip is 256 pixels wide, one for each value from 0 to last_value, and the same width sets
// the number of roller positions.
constexpr int strip_width = 256, strip_height = 21, strip_cell = 7;
constexpr int last_value = 255;

// Right and bottom edges are outside, as usual for a Windows RECT.
bool over(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A hint of a key of the section "hotspot" formatted with numbers, shown as it is.
void literal_hint(char* text, int* style, const char* key, std::initializer_list<text_arg> numbers) {
    char pattern[HINT_TEXT_SIZE], shown[HINT_TEXT_SIZE];
    config_text(sizeof pattern, pattern, "hotspot", key);
    text_format(shown, sizeof shown, pattern, numbers);
    set_hint_text(text, shown);
    if (style) *style = 10;
}

// The effect is limited to the layer's painted box as well as the selection. The thumbnail is
// renewed last, from the changed pixels; without a layer or a strip nothing happens.
void paint_gradient_map(layer_bitmap* layer, const rgn* selection, const dib* strip, int start, int end) {
    if (!layer || !strip) return;
    RECT box;
    layer_bitmap_painted_box(layer, &box);
    dib_filter_gradient_map(layer->image, &box, selection, strip, start, end);
    layer_bitmap_update_thumbnail(layer);
}

} // namespace

// ---- gradient map ----

mox_dark_style_gradient::~mox_dark_style_gradient() { tear_down(); }

void mox_dark_style_gradient::canvas_name(char* out, size_t size) const {
    text_format(out, size, "style%d", {item_index});
}

// tear_down calls this before every build as well as at the end, so each pointer must return to
// null or the next call would free it again.
void mox_dark_style_gradient::free_extra() {
    dib_free(base_strip);
    dib_free(map_strip);
    base_strip = map_strip = nullptr;
    delete previous_button;
    delete next_button;
    previous_button = next_button = nullptr;
    delete start_roll;
    delete end_roll;
    start_roll = end_roll = nullptr;
}

// Start, end and gradient are read from the table at every build, so a reopened or reset panel
// drops earlier choices. A return of 0 leaves built at 0, and what was already allocated waits for
// free_extra.
int mox_dark_style_gradient::build_extra(app_win_body* body) {
    const int32_t* row = dark_style_settings[0];
    start = row[1];
    end = row[2];
    gradient = row[3];
    base_strip = dib_checkerboard(strip_width, strip_height, strip_cell);
    previous_button = new (std::nothrow) app_common_button_simple(body);
    next_button = new (std::nothrow) app_common_button_simple(body);
    start_roll = new (std::nothrow) app_common_roll;
    end_roll = new (std::nothrow) app_common_roll;
    if (!base_strip || !previous_button || !next_button || !start_roll || !end_roll) return 0;
    if (!previous_button->load("Rdark\\style\\gra_up.jpg", "Rdark\\style\\gra_upa.bmp", 0, previous_at.x, previous_at.y,
                               3) ||
        !next_button->load("Rdark\\style\\gra_dw.jpg", "Rdark\\style\\gra_dwa.bmp", 0, next_at.x, next_at.y, 3))
        return 0;
    // Both rollers lie on the same track with 256 positions, so a position is directly the value
    // 0..255.
    for (app_common_roll* r : {start_roll, end_roll}) {
        r->init_with_owner(body);
        if (!r->load("Rdark\\style\\gra_roll.jpg", "Rdark\\style\\gra_rolla.bmp", track.left, track.top, track.right,
                     track.bottom, 1))
            return 0;
        r->set_total(strip_width);
    }
    start_roll->set_position(start);
    end_roll->set_position(end);
    // One is added for gradient 0, the one made from the current colours. With 5 textures the
    // count is 6 and the numbers run 0..5; with none only 0 remains, and the clamp brings a larger
    // number down to it.
    gradient_count = gradient_texture_count() + 1;
    gradient = std::clamp(gradient, 0, gradient_count - 1);
    update_buttons();
    build_strip();
    return 1;
}

void mox_dark_style_gradient::reset_defaults(app_win_body* body) { mox_dark_preview_panel::reset_defaults(body); }

// With a single gradient there is nothing to step to, so both buttons are disabled.
void mox_dark_style_gradient::update_buttons() {
    for (app_common_button_simple* b : {previous_button, next_button}) {
        if (!b) continue;
        if (gradient_count >= 2)
            b->set_normal();
        else
            b->set_disabled();
    }
}

// Start must stay below end. With start 40 and end 100, a thumb dropped at 120 is refused: start
// stays 40 and the roller is put back there, so thumb and value agree.
void mox_dark_style_gradient::set_start(int v) {
    if (v >= 0 && v <= last_value && v < end) start = v;
    if (start_roll) start_roll->set_position(start);
}

// No test against 0 is needed, because a value above start is already above 0. A refused value
// sends the thumb back, as in set_start.
void mox_dark_style_gradient::set_end(int v) {
    if (v <= last_value && v > start) end = v;
    if (end_roll) end_roll->set_position(end);
}

// Fills a new clone each time, so base_strip keeps its plain checkerboard and no earlier gradient
// shows through the next.
void mox_dark_style_gradient::build_strip() {
    dib_free(map_strip);
    map_strip = base_strip ? dib_clone(base_strip) : nullptr;
    gradient_strip_fill(map_strip, start, end, gradient, g_params.fore_colour.colour, g_params.back_colour.colour);
}

// The strip is filled again here because reload and the base class reach this without passing
// through changed, and the colours may be different by then.
void mox_dark_style_gradient::process(layer_bitmap* copy) {
    build_strip();
    paint_gradient_map(copy, nullptr, map_strip, start, end);
}

// The strip is built here too, since recompute_preview stops early when it gets no copy and the
// strip on the panel would then show the old gradient.
void mox_dark_style_gradient::changed(HWND hwnd) {
    update_buttons();
    build_strip();
    recompute_preview();
    tool_invalidate_all(hwnd);
}

// Gives all three values or none; a buffer with room for fewer than three gets nothing.
int mox_dark_style_gradient::shown_values(int* out, int max) {
    if (!built || !out || max < 3) return 0;
    out[0] = start, out[1] = end, out[2] = gradient;
    return 3;
}

// Undo is pushed before painting so that it holds the old layer. The record takes the gradient's
// number, not its colours, and is written even when no document is open.
int mox_dark_style_gradient::commit(HWND hwnd) {
    build_strip();
    if (mox_file* doc = tool_document()) {
        doc->push_undo(UNDO_CURRENT_LAYER);
        paint_gradient_map(doc->current_layer_bitmap(), doc->selection(), map_strip, start, end);
    }
    macro_record_gradient(get_macro_data(), start, end, gradient);
    show_layer_changed(hwnd);
    return 1;
}

// A new foreground or background colour matters only while gradient 0 is chosen. Other cases go to
// the base class, which watches for a changed layer.
int mox_dark_style_gradient::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    if ((key == NOTIFY_FORE_COLOUR || key == NOTIFY_BACK_COLOUR) && gradient == 0) {
        changed(hwnd);
        return 1;
    }
    return mox_dark_preview_panel::on_notify(hwnd, key, value);
}

int mox_dark_style_gradient::extra_mouse_down(HWND hwnd, int x, int y) {
    // strip_rect is relative to the panel body, while the mouse position is in window coordinates,
    // so the body's offset is added before the test. paint_extra shifts the strip by the same kind
    // of offset.
    const POINT corner = tool_body_offset(tool_leaf_window());
    const RECT strip{strip_rect.left + corner.x, strip_rect.top + corner.y, strip_rect.right + corner.x,
                     strip_rect.bottom + corner.y};
    if (over(strip, x, y)) {
        // A click on the strip goes back to the colours' gradient.
        if (gradient <= 0 || gradient_count < 2) return 1;
        gradient = 0;
        changed(hwnd);
        return 1;
    }
    for (app_common_button_simple* b : {previous_button, next_button})
        if (b->press(x, y)) {
            invalidate_button(hwnd, *b);
            return 1;
        }
    // The start roller is asked first, so it takes the press where both thumbs cover the same
    // spot.
    for (app_common_roll* r : {start_roll, end_roll})
        if (r->press_thumb(x, y)) {
            tool_invalidate_all(hwnd);
            return 1;
        }
    return 0;
}

int mox_dark_style_gradient::extra_mouse_move(HWND hwnd, int x, int y) {
    int moved = 0;
    for (app_common_roll* r : {start_roll, end_roll})
        if (r->dragging) moved |= r->drag(x, y);
    if (moved) tool_invalidate_all(hwnd);
    return moved;
}

int mox_dark_style_gradient::extra_mouse_up(HWND hwnd, int, int) {
    for (app_common_button_simple* b : {previous_button, next_button}) {
        // The pressed state alone decides; the release position is not looked at, so letting go
        // beside the button still steps.
        if (b->state != BUTTON_PRESSING) continue;
        b->set_normal();
        if (gradient_count >= 2) {
            // Stepping back adds the count less one, so the remainder never works on a negative
            // number. With 6 gradients, previous from 0 gives (0 + 5) % 6 = 5, and next from 5
            // gives 6 % 6 = 0.
            const int step = b == previous_button ? gradient_count - 1 : 1;
            gradient = (gradient + step) % gradient_count;
        }
        changed(hwnd);
        return 1;
    }
    if (start_roll->dragging) {
        start_roll->end_drag();
        // The value is taken over only now, so start and the preview stay unchanged during the
        // drag. set_start may refuse it and move the thumb back.
        set_start(start_roll->get_first());
        changed(hwnd);
        return 1;
    }
    if (end_roll->dragging) {
        end_roll->end_drag();
        set_end(end_roll->get_first());
        changed(hwnd);
        return 1;
    }
    return 0;
}

int mox_dark_style_gradient::extra_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    // The hint counts from 1: gradient 0 of 6 is passed as 1 and 6. With a single gradient the
    // disabled buttons give no hint.
    if (gradient_count >= 2)
        for (const app_common_button_simple* b : {previous_button, next_button}) {
            if (!b->hit_test(x, y)) continue;
            RECT r;
            b->get_rect(&r);
            literal_hint(text, style, b == previous_button ? "enum_tex_up" : "enum_tex_down",
                         {gradient + 1, int(gradient_count)});
            hint_below(r, hint_x, hint_y);
            return 1;
        }
    for (const app_common_roll* r : {start_roll, end_roll}) {
        RECT thumb;
        r->get_thumb_rect(&thumb);
        if (!over(thumb, x, y)) continue;
        if (r == start_roll)
            literal_hint(text, style, "paint_dark_style_start", {int(start)});
        else
            literal_hint(text, style, "paint_dark_style_end", {int(end)});
        hint_below(thumb, hint_x, hint_y);
        return 1;
    }
    return 0;
}

void mox_dark_style_gradient::paint_extra(HDC target, HDC reference, const RECT& clip, app_win* window) {
    const POINT corner = tool_body_offset(window);
    draw_dib_clipped(target, map_strip, strip_rect.left + corner.x, strip_rect.top + corner.y, clip);
    start_roll->draw(reference, clip, target);
    end_roll->draw(reference, clip, target);
    previous_button->draw(reference, clip, target, previous_button->frame);
    next_button->draw(reference, clip, target, next_button->frame);
}

// ---- repeat-count effects ----

void mox_dark_style_effect::canvas_name(char* out, size_t size) const {
    text_format(out, size, "style%d", {item_index});
}

// An item outside 1..3 yields 0, which run_once and record treat as a filter; the check also keeps
// the table index in range.
int mox_dark_style_effect::operation() const {
    return item_index >= 1 && item_index <= 3 ? dark_style_settings[item_index][4] : 0;
}

int mox_dark_style_effect::code() const {
    return item_index >= 1 && item_index <= 3 ? dark_style_settings[item_index][5] : 0;
}

bool mox_dark_style_effect::roll_layout(int i, preview_roll_layout* out) const {
    // One roller with 6 positions, which gives the counts 0..5.
    if (i != 0) return false;
    *out = preview_roll_layout{{187, 50, 270, 50}, 6, 0, "dark_style_effect", {48, 44, 116, 58}};
    return true;
}

// record branches on the same operation and code, so the two must change together or a replayed
// macro would run another effect. Item 3 takes the edge branch with code 7; items 1 and 2 use
// filters 5 and 15.
void mox_dark_style_effect::run_once(layer_bitmap* layer, const rgn* selection) const {
    if (operation() == 1)
        edge_apply(layer, selection, code());
    else
        filter_apply(layer, selection, code(), filter_amount);
}

void mox_dark_style_effect::record(int count) const {
    if (operation() == 1)
        macro_record_edge(get_macro_data(), code(), count);
    else
        macro_record_filter(get_macro_data(), code(), count);
}

// ---- noise texture ----

mox_dark_style_noise::~mox_dark_style_noise() { tear_down(); }

void mox_dark_style_noise::canvas_name(char* out, size_t size) const {
    text_format(out, size, "style%d", {item_index});
}

// The first roller has 12 positions and the second 4, both opening at position 0.
bool mox_dark_style_noise::roll_layout(int i, preview_roll_layout* out) const {
    if (i == 0)
        *out = preview_roll_layout{{297, 33, 360, 33}, 12, 0, "dark_style_noise0", {178, 26, 247, 40}};
    else if (i == 1)
        *out = preview_roll_layout{{297, 67, 360, 67}, 4, 0, "dark_style_noise1", {178, 60, 247, 74}};
    else
        return false;
    return true;
}

void mox_dark_style_noise::free_extra() {
    delete picker;
    picker = nullptr;
}

// A picker that fails to create itself is kept, and the next tear_down deletes it through
// free_extra.
int mox_dark_style_noise::build_extra(app_win_body* body) {
    picker = new (std::nothrow) mox_enum_tex;
    return picker && picker->create(49, 26, 0, body) ? 1 : 0;
}

// Texture 0 means none, so the effect gets a null pattern. The pointer belongs to the picker and
// must not be kept beyond it.
const dib* mox_dark_style_noise::pattern() const { return picker && picker->current > 0 ? picker->texture : nullptr; }

int mox_dark_style_noise::texture_number() const { return picker && picker->current > 0 ? picker->current : 0; }

void mox_dark_style_noise::process(layer_bitmap* copy) {
    noise_texture_apply(g_params.fore_colour.colour, copy, value(0), value(1), g_params.opacity, pattern(), nullptr);
}

// Uses the same colour, opacity, pattern and roller values as the preview, but inside the
// selection. The record and the closing call run without a document too, which also clears the
// wait text.
int mox_dark_style_noise::commit(HWND hwnd) {
    if (mox_file* doc = begin_layer_effect(hwnd))
        noise_texture_apply(g_params.fore_colour.colour, doc->current_layer_bitmap(), value(0), value(1),
                            g_params.opacity, pattern(), doc->selection());
    macro_record_noise(get_macro_data(), value(0), value(1), texture_number());
    end_layer_effect(hwnd);
    return 1;
}

// The picker hears of the change before the preview is recomputed, so a changed texture list has
// reached it by the time pattern is read. For other keys the answer combines the picker's and the
// base class's.
int mox_dark_style_noise::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    int handled = picker ? picker->on_notify(tool_leaf_window(), hwnd, key) : 0;
    if (key == NOTIFY_FORE_COLOUR || key == NOTIFY_OPACITY || key == NOTIFY_TEXTURES) {
        recompute_preview();
        tool_invalidate_all(hwnd);
        return 1;
    }
    return mox_dark_preview_panel::on_notify(hwnd, key, value) | handled;
}

int mox_dark_style_noise::canvas_key_down(HWND hwnd, int key) {
    return built && picker ? picker->on_char(tool_leaf_window(), hwnd, key) : 0;
}

// A press the picker accepts may choose another texture, so the preview follows at once rather
// than on release.
int mox_dark_style_noise::extra_mouse_down(HWND hwnd, int x, int y) {
    if (!picker || !picker->on_mouse_down(tool_leaf_window(), x, y, hwnd)) return 0;
    recompute_preview();
    tool_invalidate_all(hwnd);
    return 1;
}

int mox_dark_style_noise::extra_mouse_up(HWND hwnd, int, int) {
    return picker ? picker->on_mouse_up(hwnd, tool_leaf_window()) : 0;
}

int mox_dark_style_noise::extra_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    return picker ? picker->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

void mox_dark_style_noise::paint_extra(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (picker) picker->paint(clip, target, reference, window);
}
