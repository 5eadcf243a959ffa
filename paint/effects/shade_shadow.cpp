// The drop shadow: a layer rebuilt as its source's content over the source's alpha laid down in
// the shadow colour at an offset.
#include "paint/effects/shade.h"

#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>

namespace {

// Rebuilds the target in two layers of paint: the source's alpha, scaled and shifted, in a flat
// shadow colour, then the source's own content on top. All work images are made before the target
// is cleared, so a failed allocation leaves it as it was. The dirty rectangle joins the painted
// areas from before and after.
constexpr float pi_single = 3.1415925f;

} // namespace

int shadow_apply(layer_bitmap* target, const rgn* selection, const layer_bitmap* source, int angle, int distance,
                 COLORREF colour, float intensity, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!target || !source || !target->alpha || !source->alpha) return 0;
    if (target->width != source->width || target->height != source->height) return 0;
    // Taken before anything changes, because the old content must be redrawn where it disappears.
    RECT first;
    layer_bitmap_painted_box(target, &first);
    RECT source_box;
    layer_bitmap_painted_box(source, &source_box);
    rect_union_into(&first, &source_box);

    RECT box = source_box;
    layer_bitmap_clip_rect(source, &box);
    if (rect_is_empty(&box) || distance == 0) {
        if (!layer_bitmap_copy_pixels(source, target)) return 0;
        if (dirty) *dirty = first;
        return 1;
    }
    const float a = float(angle % 360) * pi_single / 180.0f;
    // A negative distance counts as 0 here but does not take the copy path above, so the shadow
    // lies straight under the content.
    const float d = float(std::max(distance, 0));
    // Rows grow downwards, hence the minus: a distance of 10 at 45 degrees moves the shadow 7
    // right and 7 up, fractions being dropped.
    const LONG dx = LONG(d * std::cos(a)), dy = -LONG(d * std::sin(a));
    const LONG bw = box.right - box.left, bh = box.bottom - box.top;

    dib* shade = dib_create(bw, bh, true, colour);
    dib* alpha = dib_create(bw, bh, false, 0);
    // Rebuilding a layer from itself needs the content kept aside first.
    layer_bitmap* kept = source == target ? layer_bitmap_clone(source) : nullptr;
    if (!shade || !alpha || (source == target && !kept)) {
        dib_free(shade);
        dib_free(alpha);
        layer_bitmap_free(kept);
        return 0;
    }
    // From here on the source must be the clone, since clearing the target would wipe it.
    if (kept) source = kept;
    const float strength = std::clamp(std::isfinite(intensity) ? intensity : 1.0f, 0.0f, SHADOW_MAX_INTENSITY);
    // The change in percent: an intensity of 1.5 gives 50, so an alpha of 100 becomes 150 and 200
    // saturates at 255; an intensity of 0 gives -100 and no shadow.
    const int percent = int((strength - 1) * 100);
    for (LONG y = 0; y < bh; ++y) {
        const BYTE* from = dib_pixel_ptr(source->alpha, box.left, box.top + y);
        BYTE* to = dib_pixel_ptr(alpha, 0, y);
        for (LONG x = 0; x < bw; ++x) {
            const int v = from[x];
            to[x] = BYTE(std::clamp(v + v * percent / 100, 0, 255));
        }
    }
    layer_bitmap_clear(target, 255, 255, 255);
    layer_bitmap_paste_dib_masked(target, box.left + dx, box.top + dy, shade, 0, 0, alpha, 0, 0, bw, bh, 1.0f,
                                  selection);
    // Laid second so that it covers the shadow, and without the selection, because the clear above
    // removed the content everywhere.
    layer_bitmap_paste_dib_masked(target, box.left, box.top, source->image, box.left, box.top, source->alpha, box.left,
                                  box.top, bw, bh, 1.0f, nullptr);
    dib_free(shade);
    dib_free(alpha);
    layer_bitmap_free(kept);
    layer_bitmap_update_thumbnail(target);
    if (dirty) {
        RECT now;
        layer_bitmap_painted_box(target, &now);
        *dirty = first;
        rect_union_into(dirty, &now);
        layer_bitmap_clip_to_painted_box(dirty, target, true);
    }
    return 1;
}
