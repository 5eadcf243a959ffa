/*
 * Implements the filter and shade panels: each describes its rollers, computes a preview on a copy
 * and, on commit, applies the same operation to the current layer. Previews pass a null selection,
 * while commits pass the document's own selection and record the values for the macro. The shade
 * panel does more, because its distance range depends on the layer's size and its result on the
 * shared background colour and opacity. It therefore scales distances for the preview and
 * recomputes when those parameters change.
 */
#include "adjust/filter/filter_panels.h"

#include "document/layers/layer_bitmap.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/system/app_system.h"
#include "macro_records/macro_recorder.h"
#include "macro_records/mox_macro_data.h"
#include "paint/effects/filter.h"
#include "paint/effects/shade.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_preview.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/text_format.h"
#include "program/notify/notify_keys.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr preview_roll_layout repeat_roll{{187, 50, 270, 50}, 6, 0, "dark_filter_range", {48, 44, 116, 58}};
// The number after the track is the count of positions and the next one the starting position, so
// this roller has 33 positions and starts at 0.
constexpr preview_roll_layout steps_roll{{187, 50, 270, 50}, 33, 0, "dark_filter_range", {48, 44, 116, 58}};

// Copies the row out, because the list exists only for the duration of the call and a pointer into
// it would dangle. An index past the last row gives false and leaves out untouched, which is how a
// panel with fewer rollers answers.
bool pick(int i, std::initializer_list<preview_roll_layout> rows, preview_roll_layout* out) {
    if (i < 0 || i >= int(rows.size())) return false;
    *out = rows.begin()[i];
    return true;
}

} // namespace

// ---- repeat-count filters ----

mox_dark_filt_enum0::mox_dark_filt_enum0(int item, mox_fun_class* group)
    : mox_dark_repeat_panel(item, group), filter_type(item == 0 ? 9 : 10) {}

void mox_dark_filt_enum0::canvas_name(char* out, size_t size) const { text_format(out, size, "filt%d", {item_index}); }

bool mox_dark_filt_enum0::roll_layout(int i, preview_roll_layout* out) const { return pick(i, {repeat_roll}, out); }

// Applies the filter a single time; the repeat count appears only in record.
void mox_dark_filt_enum0::run_once(layer_bitmap* layer, const rgn* selection) const {
    filter_apply(layer, selection, filter_type, filter_amount);
}

void mox_dark_filt_enum0::record(int count) const { macro_record_filter(get_macro_data(), filter_type, count); }

// ---- motion blur ----

void mox_dark_filt_enum1::canvas_name(char* out, size_t size) const { text_format(out, size, "filt%d", {item_index}); }

bool mox_dark_filt_enum1::roll_layout(int i, preview_roll_layout* out) const {
    // Row order fixes what value(0) and value(1) mean below: the range first, then the angle with
    // 181 positions. Swapping the rows would swap the arguments of the blur and of the macro
    // record.
    return pick(i,
                {preview_roll_layout{{186, 36, 327, 36}, 33, 0, "dark_filter_range", {48, 29, 116, 43}},
                 preview_roll_layout{{186, 67, 327, 67}, 181, 0, "dark_filter_angle", {48, 61, 116, 75}}},
                out);
}

void mox_dark_filt_enum1::process(layer_bitmap* copy) { motion_blur_apply(copy, nullptr, value(0), value(1)); }

int mox_dark_filt_enum1::commit(HWND hwnd) {
    if (mox_file* doc = begin_layer_effect(hwnd))
        motion_blur_apply(doc->current_layer_bitmap(), doc->selection(), value(0), value(1));
    // The second argument tells the two blurs apart in the record: 0 here, 1 for the spin blur.
    macro_record_motion(get_macro_data(), 0, value(0), value(1));
    end_layer_effect(hwnd);
    return 1;
}

// ---- spin blur ----

void mox_dark_filt_enum2::canvas_name(char* out, size_t size) const { text_format(out, size, "filt%d", {item_index}); }

bool mox_dark_filt_enum2::roll_layout(int i, preview_roll_layout* out) const { return pick(i, {steps_roll}, out); }

void mox_dark_filt_enum2::process(layer_bitmap* copy) { spin_blur_apply(copy, nullptr, value(0)); }

int mox_dark_filt_enum2::commit(HWND hwnd) {
    if (mox_file* doc = begin_layer_effect(hwnd))
        spin_blur_apply(doc->current_layer_bitmap(), doc->selection(), value(0));
    // The spin blur has one roller, so the last field is recorded as 0.
    macro_record_motion(get_macro_data(), 1, value(0), 0);
    end_layer_effect(hwnd);
    return 1;
}

// ---- shade ----

int shade_distance_steps() {
    // The longer side of the layer: 800 by 600 gives 800. 0 without a document or a layer, so
    // users of the result must cope with an empty range.
    mox_file* doc = tool_document();
    if (!doc) return 0;
    const layer_bitmap* layer = doc->current_layer_bitmap();
    return layer ? std::max(layer->width, layer->height) : 0;
}

void mox_dark_shade_enum::canvas_name(char* out, size_t size) const { copy_bounded(out, size, "shade"); }

bool mox_dark_shade_enum::roll_layout(int i, preview_roll_layout* out) const {
    return pick(i,
                {preview_roll_layout{{187, 34, 327, 34}, 360, initial_angle, "dark_shade_angle", {48, 29, 116, 43}},
                 preview_roll_layout{{187, 67, 327, 67},
                                     shade_distance_steps(),
                                     initial_distance,
                                     "dark_shade_distance",
                                     {48, 61, 116, 75}}},
                out);
}

int mox_dark_shade_enum::build_extra(app_win_body*) {
    // The first preview shows the shadow at the initial values.
    if (preview) preview->reload();
    return 1;
}

void mox_dark_shade_enum::rollers_to_start() {
    // The distance's range follows the document; a new range puts both rollers back.
    const int steps = shade_distance_steps();
    mox_value_roll* distance = rolls[1];
    // The comparison uses the same minimum of 1 as the assignment; otherwise a missing document
    // would look like a new range on each call. A layer of unchanged longer side leaves the
    // rollers where they are.
    if (!distance || distance->positions == std::max(steps, 1)) return;
    distance->positions = std::max(steps, 1);
    // The new total goes in before the positions are set, so that they are placed within the new
    // range.
    distance->roll->set_total(distance->positions);
    rolls[0]->set_position(initial_angle);
    distance->set_position(initial_distance);
}

void mox_dark_shade_enum::process(layer_bitmap* copy) {
    // Without a document, or with one of no width, there is nothing to scale the distance by.
    mox_file* doc = tool_document();
    const layer_bitmap* layer = doc ? doc->current_layer_bitmap() : nullptr;
    if (!layer || layer->width <= 0 || !preview || !preview->source) return;
    // The distance is in layer pixels, the preview is smaller or larger. A source 100 wide for a
    // layer 800 wide gives 0.125, so distance 40 becomes 5, and 43 (5.375) is cut to 5 as well.
    const float ratio = float(preview->source->width) / float(layer->width);
    RECT dirty{0, 0, 0, 0};
    shadow_apply(copy, nullptr, preview->source, value(0), int(float(value(1)) * ratio), g_params.back_colour.colour,
                 g_params.opacity, &dirty);
}

int mox_dark_shade_enum::commit(HWND hwnd) {
    const int angle = value(0), distance = value(1);
    // A shadow without distance leaves before anything happens: no undo step, no record, no
    // repaint.
    if (distance <= 0) return 0;
    RECT dirty{0, 0, 0, 0};
    if (mox_file* doc = tool_document()) {
        doc->push_undo(UNDO_CURRENT_LAYER);
        layer_bitmap* layer = doc->current_layer_bitmap();
        // The layer is written while the shadow is computed, so its earlier pixels are read from a
        // clone, just as the preview reads from its source.
        layer_bitmap* copy = layer_bitmap_clone(layer);
        if (copy)
            shadow_apply(layer, doc->selection(), copy, angle, distance, g_params.back_colour.colour, g_params.opacity,
                         &dirty);
        layer_bitmap_free(copy);
        // Only the rectangle filled in by shadow_apply is marked, not the whole layer.
        doc->data->mark_dirty_rect(&dirty, true);
    }
    macro_record_shade(get_macro_data(), angle, distance);
    invalidate_document();
    tool_invalidate_all(hwnd);
    return 1;
}

// The parameter value hides the member function value(int) in this body, so a roller cannot be
// read here by that plain name.
int mox_dark_shade_enum::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    // Both are inputs of process that no roller holds, so the preview would go stale without this.
    // An opacity message with another value goes on to the base like the other keys.
    if (key == NOTIFY_BACK_COLOUR || (key == NOTIFY_OPACITY && value == 0)) {
        recompute_preview();
        tool_invalidate_all(hwnd);
        return 1;
    }
    return mox_dark_preview_panel::on_notify(hwnd, key, value);
}
