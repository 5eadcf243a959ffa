// The magic wand over the flood engine, and the adjustment wrappers.
#include "paint/effects/wand.h"

#include "image/filters/dib_filter.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "paint/effects/fill.h"

// The point is tested first because it becomes the flood's seed. The flood only collects marks
// here, and the region is built from them afterwards, so the choice between the two region
// builders depends on how much was accepted.
rgn* magic_wand_select(layer_bitmap* layer, LONG x, LONG y, int tolerance) {
    if (!layer || !layer_bitmap_contains(layer, x, y)) return nullptr;
    flood_fill f{};
    f.kind = FLOOD_MARK;
    f.layer = layer;
    f.tolerance = tolerance;
    f.seed_x = x, f.seed_y = y;
    rgn* region = nullptr;
    // A run that succeeds without growing past the seed leaves region null, so callers get the
    // same answer as for a failed flood.
    if (flood_fill_run(&f) && f.grew) {
        // The product is taken in 64 bits: 50000 by 50000 is 2,500,000,000, more than a 32-bit int
        // holds.
        if (f.accepted == int64_t(f.width) * f.height)
            region = rgn_create_rect(0, layer->width, 0, layer->height);
        else
            region = rgn_from_mask(f.marks, f.width, f.height);
    }
    // Released on success and failure alike, and only after the region is built, since
    // rgn_from_mask reads f.marks.
    flood_release(&f);
    return region;
}

namespace {

// The painted box of the layer, clipped to it; false when there is nothing to adjust.
template <typename Adjust> int adjust_painted(layer_bitmap* layer, Adjust adjust) {
    if (!layer) return 0;
    RECT box;
    layer_bitmap_painted_box(layer, &box);
    layer_bitmap_clip_rect(layer, &box);
    // Nothing painted still counts as success: the filter and the thumbnail are skipped and the
    // result is 1. Only a null layer gives 0.
    if (rect_is_empty(&box)) return 1;
    // The callback runs at most once and before this function returns, so the wrappers' lambdas
    // may capture their parameters by reference.
    adjust(&box);
    // Must follow the filter, so that the thumbnail shows the adjusted pixels.
    layer_bitmap_update_thumbnail(layer);
    return 1;
}

} // namespace

int grey_apply(const rgn* selection, layer_bitmap* layer) {
    return adjust_painted(layer, [&](const RECT* box) { dib_filter_grey(layer->image, box, selection); });
}

int threshold_apply(const rgn* selection, layer_bitmap* layer) {
    return adjust_painted(layer, [&](const RECT* box) { dib_filter_threshold(layer->image, box, selection); });
}

int hsv_shift_apply(const rgn* selection, layer_bitmap* layer, int hue, int saturation, int value) {
    return adjust_painted(layer, [&](const RECT* box) {
        dib_filter_hsv(layer->image, box, selection, hue, saturation, value);
    });
}

int brightness_contrast_apply(const rgn* selection, layer_bitmap* layer, int brightness, int contrast) {
    return adjust_painted(layer, [&](const RECT* box) {
        dib_filter_brightness_contrast(layer->image, box, selection, brightness, contrast);
    });
}

int channel_percent_apply(const rgn* selection, layer_bitmap* layer, int red, int green, int blue) {
    return adjust_painted(layer, [&](const RECT* box) {
        dib_filter_channel_percent(layer->image, box, selection, red, green, blue);
    });
}

int invert_apply(const rgn* selection, layer_bitmap* layer) {
    return adjust_painted(layer, [&](const RECT* box) { dib_filter_invert(layer->image, box, selection); });
}

int replace_colour_apply(const rgn* selection, layer_bitmap* layer, COLORREF key, COLORREF colour, int tolerance) {
    return adjust_painted(layer, [&](const RECT* box) {
        dib_filter_replace_colour(layer->image, box, selection, key, colour, tolerance);
    });
}

int channel_offset_apply(const rgn* selection, layer_bitmap* layer, int red, int green, int blue) {
    return adjust_painted(layer, [&](const RECT* box) {
        dib_filter_channel_offset(layer->image, box, selection, red, green, blue);
    });
}
