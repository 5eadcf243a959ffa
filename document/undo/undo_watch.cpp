// The layer undo follows, and how a finished change goes into the steps.
#include "document/undo/undo_watch.h"

#include "document/undo/undo_ring.h"

#include <cstdlib>
#include <cstring>

// The whole layer as undo last saw it, in the build with checks: uncounted blocks (std::malloc),
// so that the image memory counts are those of the build without checks.
struct undo_watch_copy {
    dib* image;
    // Null for a layer without alpha; when the layer has alpha and this copy cannot be made,
    // make_check gives up the whole check.
    dib* alpha;
};

namespace {

// Two missing thumbnails count as equal and a single missing one as a change. The sizes are
// compared first, so that memcmp does not read past the end of the shorter block.
bool same_thumbnail(const dib* a, const dib* b) {
    if (!a || !b) return a == b;
    return dib_total_size(a) == dib_total_size(b) && std::memcmp(a, b, dib_total_size(a)) == 0;
}

// False when either is null, which sends keep_box_and_thumbnail to a fresh clone instead of a copy
// into nothing.
bool same_shape(const dib* a, const dib* b) {
    return a && b && dib_width(a) == dib_width(b) && dib_height(a) == dib_height(b) &&
           dib_bits_per_pixel(a) == dib_bits_per_pixel(b);
}

// The delta of the layer in the slot's step, made with the last look's box and thumbnail when
// the step has none yet; null when memory runs out.
layer_delta* delta_in(undo_ring* ring, LONG slot, const undo_watch* watch) {
    undo_step& step = ring->slots[slot];
    // A step has one delta per layer: one made at an earlier look keeps its older box and
    // thumbnail, which are those the step needs.
    if (layer_delta* d = layer_delta_find(step.deltas, watch->layer)) return d;
    // The box and thumbnail come from the watch, because the layer already carries the new ones.
    // So this must run before keep_box_and_thumbnail overwrites them.
    layer_delta* d = layer_delta_create(watch->layer, watch->painted_box, watch->thumbnail);
    if (!d) return nullptr;
    d->next = step.deltas;
    step.deltas = d;
    return d;
}

// The last look's painted box and thumbnail become the layer's.
bool keep_box_and_thumbnail(undo_watch* watch, const layer_bitmap* layer) {
    watch->painted_box = layer->painted_box;
    if (!layer->thumbnail) {
        dib_free(watch->thumbnail);
        watch->thumbnail = nullptr;
        return true;
    }
    // Same shape: the pixels go into the block already there, without an allocation that could
    // fail.
    if (same_shape(watch->thumbnail, layer->thumbnail)) return dib_copy_into(layer->thumbnail, watch->thumbnail) != 0;
    dib_free(watch->thumbnail);
    watch->thumbnail = dib_clone(layer->thumbnail);
    return watch->thumbnail != nullptr;
}

#ifdef MOX_UNDO_CHECKS
constexpr bool with_checks = true;
#else
constexpr bool with_checks = false;
#endif
bool g_checking = with_checks;

// Null means either no source or no memory; make_check tells the two apart by looking at the
// layer's own planes.
dib* uncounted_copy(const dib* d) {
    if (!d) return nullptr;
    void* block = std::malloc(dib_total_size(d));
    if (block) std::memcpy(block, static_cast<const void*>(d), dib_total_size(d));
    return static_cast<dib*>(block);
}

// The planes come from std::malloc, so they go back through std::free and not dib_free.
void free_check(undo_watch* watch) {
    if (!watch->check) return;
    std::free(watch->check->image);
    std::free(watch->check->alpha);
    delete watch->check;
    watch->check = nullptr;
}

void make_check(undo_watch* watch, const layer_bitmap* layer) {
    free_check(watch);
    if (!g_checking) return;
    watch->check = new undo_watch_copy{uncounted_copy(layer->image), uncounted_copy(layer->alpha)};
    // A partial copy would report false differences, so it is dropped; undo_watch_in_step then
    // answers true without comparing.
    if (!watch->check->image || (layer->alpha && !watch->check->alpha)) free_check(watch);
}

} // namespace

bool undo_watch_checks_built() { return with_checks; }

void undo_watch_set_checks(bool on) { g_checking = with_checks && on; }

uint64_t undo_watch_bytes(const undo_watch* watch) {
    if (!watch) return 0;
    return layer_guard_bytes(&watch->guard) + (watch->thumbnail ? dib_total_size(watch->thumbnail) : 0);
}

void undo_watch_reset(undo_watch* watch) {
    if (!watch) return;
    layer_guard_free(&watch->guard);
    layer_bitmap_free(watch->layer);
    dib_free(watch->thumbnail);
    free_check(watch);
    *watch = undo_watch{};
}

int undo_watch_follow(undo_watch* watch, layer_bitmap* layer) {
    if (!watch) return UNDO_WATCH_NO_MEMORY;
    if (watch->layer == layer) return UNDO_WATCH_FOLLOWING;
    // The guard lets go of the old layer before the watch's share is released, since that share
    // may be the last one.
    layer_guard_detach(&watch->guard);
    layer_bitmap_free(watch->layer);
    watch->layer = nullptr;
    free_check(watch);
    if (!layer || !layer->image) return UNDO_WATCH_FOLLOWING;
    // watch->layer is still null here and is set only once both calls have succeeded, so a failure
    // leaves nothing followed.
    if (!keep_box_and_thumbnail(watch, layer) || !layer_guard_attach(&watch->guard, layer)) return UNDO_WATCH_NO_MEMORY;
    watch->layer = layer_bitmap_share(layer);
    layer->written = RECT{0, 0, 0, 0};
    make_check(watch, layer);
    return UNDO_WATCH_FOLLOWING;
}

int undo_watch_settle(undo_watch* watch, undo_ring* ring) {
    layer_bitmap* layer = watch ? watch->layer : nullptr;
    if (!layer) return 1;
    layer->written = RECT{0, 0, 0, 0};
    const bool failed = watch->guard.failed;
    // A tile that could not be saved changed unseen: the whole copy of the checks starts again.
    if (failed && watch->check) make_check(watch, layer);
    // After a failed save no step receives a tile, yet the loop below still runs, to free the
    // tiles taken from the guard and keep the check current.
    bool ok = !failed;
    layer_tile* tiles = layer_guard_take(&watch->guard);
    const bool box_changed = std::memcmp(&layer->painted_box, &watch->painted_box, sizeof(RECT)) != 0;
    const bool thumbnail_changed = !same_thumbnail(layer->thumbnail, watch->thumbnail);
    if (!tiles && !box_changed && !thumbnail_changed) return ok ? 1 : 0;
    const LONG slots[2] = {ring ? undo_ring_nearest_undo(ring, layer) : -1,
                           ring ? undo_ring_nearest_redo(ring, layer) : -1};
    while (layer_tile* tile = tiles) {
        // The tile is unlinked first, so that freeing it or handing it to a delta does not take
        // the rest of the list along.
        tiles = tile->next;
        tile->next = nullptr;
        if (watch->check)
            layer_tile_copy(layer_tile_rect(layer, tile->column, tile->row), layer->image, layer->alpha,
                            watch->check->image, watch->check->alpha);
        // The tile was written but ended up as it began, so no step needs it.
        if (layer_tile_matches(tile, layer, layer->image, layer->alpha)) {
            layer_tile_free_all(tile);
            continue;
        }
        // The first step that needs the tile takes it, the other a copy.
        layer_tile* own = tile;
        // With a step on both sides, the undo slot adopts the tile itself and the redo slot gets a
        // clone. If the undo step already holds that tile, the redo step adopts the original. The
        // clone reads the tile after a delta has adopted it, so adopting must leave it in place
        // and unchanged.
        for (LONG slot : slots) {
            if (slot < 0 || !ok) continue;
            layer_delta* d = delta_in(ring, slot, watch);
            if (!d) {
                ok = false;
                continue;
            }
            // The content already in the delta is from an earlier look, and that is what the step
            // must restore.
            if (layer_delta_holds(d, tile->column, tile->row)) continue;
            layer_tile* given = own ? own : layer_tile_clone(tile, layer);
            if (!given) {
                ok = false;
                continue;
            }
            layer_delta_adopt(d, given);
            own = nullptr;
        }
        // Still the tile when no step took it, null once one did.
        layer_tile_free_all(own);
    }
    // The deltas are made even when no tile differed, so that the old box and thumbnail reach the
    // steps; only then does the watch take the new ones.
    if (box_changed || thumbnail_changed) {
        for (LONG slot : slots)
            if (slot >= 0 && ok) ok = delta_in(ring, slot, watch) != nullptr;
        if (!keep_box_and_thumbnail(watch, layer)) ok = false;
    }
    return ok ? 1 : 0;
}

void undo_watch_after_exchange(undo_watch* watch, const layer_delta* deltas) {
    if (!watch || !watch->layer) return;
    // An exchange is not a new change: without this update the next settle would see the box or
    // thumbnail differ and record it in the steps.
    for (; deltas; deltas = deltas->next) {
        if (deltas->layer != watch->layer) continue;
        layer_bitmap* layer = watch->layer;
        if (watch->check)
            layer_delta_copy_tiles(deltas, layer->image, layer->alpha, watch->check->image, watch->check->alpha);
        keep_box_and_thumbnail(watch, layer);
    }
}

bool undo_watch_in_step(const undo_watch* watch) {
    if (!watch || !watch->layer || !watch->check) return true;
    const layer_bitmap* layer = watch->layer;
    const layer_guard& guard = watch->guard;
    const dib* image = watch->check->image;
    const dib* alpha = layer->alpha ? watch->check->alpha : nullptr;
    // A saved tile holds what the layer held at the last look; a tile not saved holds it still.
    for (const layer_tile* t = guard.tiles; t; t = t->next)
        if (!layer_tile_matches(t, layer, image, alpha)) return false;
    // The tiles not saved are compared through the live layer. With 3 by 2 tiles and one saved,
    // the loop above checks that one by its saved content, and this loop the other five.
    for (LONG row = 0; row < guard.rows; row++)
        for (LONG column = 0; column < guard.columns; column++)
            if (!layer_guard_holds(&guard, column, row) &&
                !layer_tile_same(layer_tile_rect(layer, column, row), layer->image, layer->alpha, image, alpha))
                return false;
    return true;
}
