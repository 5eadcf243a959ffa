// The kept copy of the layer being changed, and how a finished change goes into the steps.
#include "document/undo_watch.h"

#include "document/undo_ring.h"

#include <algorithm>
#include <cstring>

namespace {

// Measured against the layer and the wanted depth; a null plane does not match, so the caller
// clones.
bool same_size(const dib* d, const layer_bitmap* layer, int bits) {
    return d && dib_width(d) == layer->width && dib_height(d) == layer->height && dib_bits_per_pixel(d) == bits;
}

bool same_thumbnail(const dib* a, const dib* b) {
    if (!a || !b) return a == b;
    return dib_total_size(a) == dib_total_size(b) && std::memcmp(a, b, dib_total_size(a)) == 0;
}

// The delta of the layer in the slot's step, made with the kept copy's box and thumbnail when
// the step has none yet; null when memory runs out.
layer_delta* delta_in(undo_ring* ring, LONG slot, const undo_watch* watch) {
    undo_step& step = ring->slots[slot];
    // An existing delta is reused, so a step settled twice keeps the box and thumbnail from the
    // first time.
    if (layer_delta* d = layer_delta_find(step.deltas, watch->layer)) return d;
    layer_delta* d = layer_delta_create(watch->layer, watch->painted_box, watch->thumbnail);
    if (!d) return nullptr;
    d->next = step.deltas;
    step.deltas = d;
    return d;
}

} // namespace

// Counts the same three blocks that undo_watch_follow copies, so the bound can be tested before
// anything is allocated.
uint64_t undo_watch_bytes_for(const layer_bitmap* layer) {
    if (!layer || !layer->image) return 0;
    uint64_t bytes = dib_total_size(layer->image);
    if (layer->alpha) bytes += dib_total_size(layer->alpha);
    if (layer->thumbnail) bytes += dib_total_size(layer->thumbnail);
    return bytes;
}

uint64_t undo_watch_bytes(const undo_watch* watch) {
    if (!watch) return 0;
    uint64_t bytes = 0;
    for (const dib* d : {watch->image, watch->alpha, watch->thumbnail})
        if (d) bytes += dib_total_size(d);
    return bytes;
}

void undo_watch_reset(undo_watch* watch) {
    if (!watch) return;
    layer_bitmap_free(watch->layer);
    dib_free(watch->image);
    dib_free(watch->alpha);
    dib_free(watch->thumbnail);
    *watch = undo_watch{};
}

int undo_watch_follow(undo_watch* watch, layer_bitmap* layer, uint64_t byte_limit) {
    if (!watch) return UNDO_WATCH_NO_MEMORY;
    // The kept copy is not refreshed here: doing so would hide changes not yet settled. The byte
    // bound is not tested again either.
    if (watch->layer == layer) return UNDO_WATCH_FOLLOWING;
    // Only the share of the layer goes; the planes stay for reuse by the next layer.
    layer_bitmap_free(watch->layer);
    watch->layer = nullptr;
    if (!layer || !layer->image) {
        undo_watch_reset(watch);
        return UNDO_WATCH_FOLLOWING;
    }
    // A copy of exactly byte_limit bytes is still accepted.
    if (byte_limit > 0 && undo_watch_bytes_for(layer) > byte_limit) {
        undo_watch_reset(watch);
        return UNDO_WATCH_TOO_LARGE;
    }
    // The planes are kept when they have the size: a painter who goes back and forth between
    // layers of one document copies into memory that is already there.
    auto keep = [](dib** kept, const dib* source, const layer_bitmap* l, int bits) {
        if (!source) {
            dib_free(*kept);
            *kept = nullptr;
            return true;
        }
        if (!same_size(*kept, l, bits)) {
            // The old plane is freed before the clone is made, so both are not held at once.
            dib_free(*kept);
            *kept = dib_clone(source);
            return *kept != nullptr;
        }
        return dib_copy_into(source, *kept) != 0;
    };
    dib_free(watch->thumbnail);
    // Cleared at once, because a failure below ends in undo_watch_reset, which would free the
    // pointer a second time.
    watch->thumbnail = nullptr;
    if (!keep(&watch->image, layer->image, layer, 24) || !keep(&watch->alpha, layer->alpha, layer, 8) ||
        (layer->thumbnail && !(watch->thumbnail = dib_clone(layer->thumbnail)))) {
        undo_watch_reset(watch);
        return UNDO_WATCH_NO_MEMORY;
    }
    watch->painted_box = layer->painted_box;
    watch->layer = layer_bitmap_share(layer);
    // The copy already contains whatever was written so far, so the note starts empty.
    layer->written = RECT{0, 0, 0, 0};
    return UNDO_WATCH_FOLLOWING;
}

int undo_watch_settle(undo_watch* watch, undo_ring* ring, const RECT& reported) {
    layer_bitmap* layer = watch ? watch->layer : nullptr;
    if (!layer) return 1;
    RECT area = layer->written;
    rect_union_into(&area, &reported);
    layer->written = RECT{0, 0, 0, 0};
    // The reported area may reach past the layer; the tile indexes below need it inside.
    layer_bitmap_clip_rect(layer, &area);
    const bool box_changed = std::memcmp(&layer->painted_box, &watch->painted_box, sizeof(RECT)) != 0;
    const bool thumbnail_changed = !same_thumbnail(layer->thumbnail, watch->thumbnail);
    if (rect_is_empty(&area) && !box_changed && !thumbnail_changed) return 1;
    const LONG slots[2] = {ring ? undo_ring_nearest_undo(ring, layer) : -1,
                           ring ? undo_ring_nearest_redo(ring, layer) : -1};
    // A layer without alpha is compared and stored without one, whatever the watch holds.
    const dib* kept_alpha = layer->alpha ? watch->alpha : nullptr;
    bool ok = true;
    if (!rect_is_empty(&area)) {
        // Right and bottom are exclusive, hence the - 1. If tiles were 64 wide, an area from 10 to
        // 128 would span columns 0 to 1, since 127 / 64 is 1; without the - 1 column 2 would be
        // visited too.
        const LONG c0 = area.left / LAYER_TILE_SIZE, c1 = (area.right - 1) / LAYER_TILE_SIZE;
        const LONG r0 = area.top / LAYER_TILE_SIZE, r1 = (area.bottom - 1) / LAYER_TILE_SIZE;
        for (LONG row = r0; row <= r1; row++)
            for (LONG column = c0; column <= c1; column++) {
                const RECT tile = layer_tile_rect(layer, column, row);
                // The area is one rectangle around all writes, so it can include tiles that
                // nothing touched; those cost a comparison but no memory.
                if (layer_tile_same(tile, layer->image, layer->alpha, watch->image, kept_alpha)) continue;
                for (LONG slot : slots) {
                    if (slot < 0 || !ok) continue;
                    layer_delta* d = delta_in(ring, slot, watch);
                    // The stored pixels are the kept copy's, that is, those from before the
                    // change. A tile the delta already holds is older and stays.
                    ok = d && (layer_delta_holds(d, column, row) || layer_delta_add(d, column, row, watch->image, kept_alpha));
                }
                // Must follow the loop above, which still needs the old pixels. It runs even after
                // a failure, so that the next look does not find this change again.
                layer_tile_copy(tile, layer->image, layer->alpha, watch->image, watch->alpha);
            }
    }
    if (box_changed || thumbnail_changed) {
        // The deltas take the old box and thumbnail from the watch, so they are made before the
        // watch is updated.
        for (LONG slot : slots)
            if (slot >= 0 && ok) ok = delta_in(ring, slot, watch) != nullptr;
        watch->painted_box = layer->painted_box;
        if (layer->thumbnail && watch->thumbnail) dib_copy_into(layer->thumbnail, watch->thumbnail);
    }
    return ok ? 1 : 0;
}

void undo_watch_after_exchange(undo_watch* watch, const layer_delta* deltas) {
    if (!watch || !watch->layer) return;
    for (; deltas; deltas = deltas->next) {
        if (deltas->layer != watch->layer) continue;
        layer_bitmap* layer = watch->layer;
        // The exchange put other pixels into the layer; if the copy kept the former ones, a later
        // settle over these tiles would store them as part of a new change.
        layer_delta_copy_tiles(deltas, layer->image, layer->alpha, watch->image, watch->alpha);
        watch->painted_box = layer->painted_box;
        if (layer->thumbnail && watch->thumbnail) dib_copy_into(layer->thumbnail, watch->thumbnail);
    }
}

// Holds only between changes: while one is going on, before undo_watch_settle, a difference is
// expected. With no layer followed there is nothing to compare and the answer is true.
bool undo_watch_in_step(const undo_watch* watch) {
    if (!watch || !watch->layer) return true;
    const layer_bitmap* layer = watch->layer;
    // The whole layer and not the noted area, so that a write nobody reported shows up as well.
    const RECT all{0, 0, layer->width, layer->height};
    return layer_tile_same(all, layer->image, layer->alpha, watch->image, layer->alpha ? watch->alpha : nullptr) &&
           std::memcmp(&layer->painted_box, &watch->painted_box, sizeof(RECT)) == 0 &&
           same_thumbnail(layer->thumbnail, watch->thumbnail);
}
