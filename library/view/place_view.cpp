// Animations and sprites between view and document space.
#include "library/view/place_view.h"

#include "document/view/mox_file_canvas.h"
#include "document/view/view_drawing.h"

#include <new>

namespace {

using mapping = dib* (mox_file_canvas::*)(LONG*, LONG*, const dib*) const;

// Every frame through the view mapping into a new node; the input is freed either way.
anim_node* remap(anim_node* node, const mox_file_canvas* view, mapping map) {
    // The input is consumed on this path too, so the caller must not use its old pointer after a
    // null result.
    if (!node || !view || node->frame_count < 1 || !node->images || !node->masks) {
        anim_node_free(node);
        return nullptr;
    }
    // Built in counted memory because anim_node_free hands the node back through mem_free_counted.
    void* block = mem_alloc_counted(sizeof(anim_node));
    anim_node* out = block ? new (block) anim_node{} : nullptr;
    bool ok = out != nullptr;
    if (ok) {
        out->shown = node->shown;
        out->delay = node->delay;
        out->tick = node->tick;
        out->frame_count = node->frame_count;
        out->current_frame = node->current_frame;
        out->images = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(node->frame_count)));
        out->masks = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(node->frame_count)));
        ok = out->images && out->masks;
    }
    for (LONG i = 0; ok && i < node->frame_count; i++) {
        // The mapping writes the new position back through its pointers, so image and mask start
        // from fresh copies of the node's position for each frame.
        LONG x = node->x, y = node->y, mx = node->x, my = node->y;
        out->images[i] = (view->*map)(&x, &y, node->images[i]);
        out->masks[i] = (view->*map)(&mx, &my, node->masks[i]);
        ok = out->images[i] && out->masks[i] && dib_width(out->images[i]) == dib_width(out->masks[i]) &&
             dib_height(out->images[i]) == dib_height(out->masks[i]);
        // Frame 0 fixes the position and size of the new node; later frames are checked against
        // that size.
        if (i == 0 && ok) {
            out->x = x;
            out->y = y;
            out->width = dib_width(out->images[0]);
            out->height = dib_height(out->images[0]);
        }
        // Frames of one size map to one size; anything else would break the node's invariant.
        ok = ok && dib_width(out->images[i]) == out->width && dib_height(out->images[i]) == out->height;
    }
    // Freed only now, since the loop reads its frames and position.
    anim_node_free(node);
    if (!ok) {
        anim_node_free(out);
        return nullptr;
    }
    return out;
}

} // namespace

bool view_is_identity(const mox_file_canvas* view) {
    // A null view does not count as identity, so the two conversions below pass it to remap, which
    // frees the node and returns null.
    if (!view || view->zoom != 1 || view->rotation_degrees != 0) return false;
    LONG x = 0, y = 0;
    // Zoom and rotation do not show a shift, so the origin is tested as well: a view that sends
    // (0, 0) to (10, 0) is not the identity.
    view->doc_to_view(&x, &y);
    return x == 0 && y == 0;
}

anim_node* anim_node_to_view(anim_node* node, const mox_file_canvas* view) {
    // Skipping the mapping avoids a needless resampling. The same pointer comes back here, while
    // the other path returns a new node, so callers must carry on with the result.
    if (view_is_identity(view)) return node;
    return remap(node, view, &mox_file_canvas::dib_to_view);
}

anim_node* anim_node_to_document(anim_node* node, const mox_file_canvas* view) {
    if (view_is_identity(view)) return node;
    node = remap(node, view, &mox_file_canvas::dib_from_view);
    if (node) {
        // Trimming comes first: a crop moves the pixels and drops the shapes, so shapes built
        // earlier would be lost.
        anim_node_trim(node);
        anim_build_shapes(node);
    }
    return node;
}

bool role_sprite_reaches(const role_sprite* sprite, const layer_bitmap* layer, const mox_file_canvas* view) {
    if (!sprite || !layer || !view) return false;
    const RECT r{sprite->x, sprite->y, sprite->x + sprite->width, sprite->y + sprite->height};
    // The rectangle excludes its right and bottom edges. An empty cover means the sprite misses
    // the layer, which lets a commit skip its undo step.
    const RECT cover = view_layer_cover(view, r, layer);
    return !rect_is_empty(&cover);
}

int role_sprite_paste(const role_sprite* sprite, RECT* out, layer_bitmap* layer, const rgn* selection, float opacity,
                      const mox_file_canvas* view) {
    if (out) *out = RECT{0, 0, 0, 0};
    if (!sprite || !layer || !view) return 0;
    return paste_bitmap_in_view(sprite->x, sprite->y, view, layer, 0, 0, sprite->image, sprite->mask, sprite->width,
                                sprite->height, opacity, selection, out);
}
