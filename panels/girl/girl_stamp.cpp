// Character frames stamped into the current layer.
#include "panels/girl/girl_stamp.h"

#include "document/view/view_drawing.h"
#include "macro_records/macro_recorder.h"
#include "platform/window/win_window.h"

int girl_stamp_frame(LONG y, girl_set* set, layer_bitmap* layer, LONG x, int action, int frame, const rgn* selection,
                     float opacity, RECT* out, const mox_file_canvas* view) {
    if (out) *out = RECT{0, 0, 0, 0};
    if (!layer || !view || !girl_frame_valid(set, action, frame)) return 0;
    const dib* mask = girl_frame_mask(set, action, frame);
    if (!mask) return 0;
    // Recorded before the paste, so a valid frame is recorded even if it then paints nothing, for
    // example outside the selection.
    macro_record_girl(get_macro_data(), int(x), int(y), set->set_number, set->index, action, frame);
    const dib_strip* strip = set->strips[action][frame];
    // The point is the middle of the whole frame: with x 200 and a frame width of 120 the left
    // edge is 140. The strip's offsets are passed along with the smaller size of the stored image.
    return paste_bitmap_in_view(x - set->frame_widths[action] / 2, y - set->frame_heights[action] / 2, view, layer,
                                strip->x_offset, strip->y_offset, set->images[action][frame], mask, strip->frame_width,
                                strip->height, opacity, selection, out);
}

int girl_instance_list_stamp(girl_set* set, const rgn* selection, girl_instance* list, layer_bitmap* layer,
                             float opacity, RECT* out, const mox_file_canvas* view) {
    RECT all{0, 0, 0, 0};
    bool any = false;
    for (girl_instance* i = list; i; i = i->next) {
        if (i->state != GIRL_FINISHED) continue;
        RECT rect;
        // The call empties rect before anything else, so it needs no initial value here.
        if (girl_stamp_frame(i->y, set, layer, i->x, i->action, i->current_frame, selection, opacity, &rect, view)) {
            rect_union_into(&all, &rect);
            any = true;
        }
        // Set even after a failed stamp, so that the next pass does not try the same instance
        // again.
        i->state = GIRL_STAMPED;
    }
    if (out) *out = all;
    return any ? 1 : 0;
}
