// Undo's copy-on-write of the layer it follows: each tile saved before its first change.
#include "document/undo/layer_guard.h"

#include "document/layers/layer_bitmap.h"
#include "document/undo/layer_delta.h"
#include "image/dib_guard.h"

#include <algorithm>
#include <cstring>

namespace {

// Saves the tiles of a guarded layer just before they are overwritten. Attaching links guard and
// layer and watches the planes, so writes arrive through plane_written, or from callers of
// layer_guard_save directly. Each touched tile whose bit is clear is marked and copied to the
// front of the list. layer_guard_take hands that list over and clears the bits, so the next write
// to a tile saves it afresh.
size_t bit_bytes(LONG columns, LONG rows) { return (size_t(columns) * size_t(rows) + 7) / 8; }

// The image core's writes into a guarded plane come here.
void plane_written(void* context, const RECT& area) {
    // The context is the layer watch_planes registered, so the layer must outlive the watch.
    layer_guard_save(static_cast<layer_bitmap*>(context), area.left, area.top, area.right, area.bottom);
}

bool watch_planes(layer_bitmap* layer) {
    bool ok = true;
    // dib_watch stands before ok in the condition, so the alpha plane is still tried after the
    // image plane fails.
    for (const dib* plane : {static_cast<const dib*>(layer->image), static_cast<const dib*>(layer->alpha)})
        if (plane) ok = dib_watch(plane, plane_written, layer) && ok;
    return ok;
}

void unwatch_planes(const layer_bitmap* layer) {
    dib_unwatch(layer->image);
    dib_unwatch(layer->alpha);
}

} // namespace

int layer_guard_attach(layer_guard* guard, layer_bitmap* layer) {
    layer_guard_detach(guard);
    if (!layer || !layer->image) return 0;
    const LONG columns = layer_tile_columns(layer), rows = layer_tile_rows(layer);
    const size_t bytes = bit_bytes(columns, rows);
    // The old bits are freed only once the new ones are allocated, so a failure leaves the buffer
    // and its capacity matching. A 1000 x 700 layer has 16 x 11 = 176 tiles and needs 22 bytes.
    if (bytes > guard->saved_capacity) {
        BYTE* bits = static_cast<BYTE*>(mem_alloc_counted(bytes));
        if (!bits) return 0;
        mem_free_counted(guard->saved);
        guard->saved = bits;
        guard->saved_capacity = bytes;
    }
    // A reused buffer may still hold another layer's bits.
    std::memset(guard->saved, 0, bytes);
    guard->columns = columns;
    guard->rows = rows;
    guard->layer = layer;
    layer->guard = guard;
    // The guard and layer are linked by now, so detaching can also undo a watch set on just one
    // plane.
    if (!watch_planes(layer)) {
        layer_guard_detach(guard);
        return 0;
    }
    return 1;
}

void layer_guard_detach(layer_guard* guard) {
    if (!guard) return;
    // Must come before columns and rows are zeroed, as they tell layer_guard_take how many bits to
    // clear.
    layer_tile_free_all(layer_guard_take(guard));
    if (guard->layer) {
        unwatch_planes(guard->layer);
        guard->layer->guard = nullptr;
    }
    guard->layer = nullptr;
    guard->columns = guard->rows = 0;
}

void layer_guard_free(layer_guard* guard) {
    if (!guard) return;
    layer_guard_detach(guard);
    mem_free_counted(guard->saved);
    *guard = layer_guard{};
}

bool layer_guard_holds(const layer_guard* guard, LONG column, LONG row) {
    const size_t i = size_t(row) * size_t(guard->columns) + size_t(column);
    return (guard->saved[i / 8] >> (i % 8)) & 1;
}

void layer_guard_save(layer_bitmap* layer, LONG left, LONG top, LONG right, LONG bottom) {
    layer_guard* guard = layer ? layer->guard : nullptr;
    if (!guard) return;
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min(right, layer->width);
    bottom = std::min(bottom, layer->height);
    // An area wholly outside the layer, or empty, ends here, so right - 1 and bottom - 1 below are
    // not negative.
    if (left >= right || top >= bottom) return;
    // The right edge is exclusive: x from 60 to 128 touches columns 0 and 1, since 127 / 64 = 1.
    const LONG c0 = left / LAYER_TILE_SIZE, c1 = (right - 1) / LAYER_TILE_SIZE;
    const LONG r0 = top / LAYER_TILE_SIZE, r1 = (bottom - 1) / LAYER_TILE_SIZE;
    for (LONG row = r0; row <= r1; row++)
        for (LONG column = c0; column <= c1; column++) {
            // The first copy is the one to keep; a later one would hold pixels already changed.
            if (layer_guard_holds(guard, column, row)) continue;
            const size_t i = size_t(row) * size_t(guard->columns) + size_t(column);
            // Marked before the copy is tried, so a tile that failed is not saved later with
            // changed pixels.
            guard->saved[i / 8] = BYTE(guard->saved[i / 8] | (1u << (i % 8)));
            layer_tile* tile = layer_tile_save(layer, column, row);
            if (!tile) {
                // Undo can no longer give this change back; the steps holding the layer go
                // when the change is finished.
                guard->failed = true;
                continue;
            }
            tile->next = guard->tiles;
            guard->tiles = tile;
            guard->tile_bytes += layer_tile_bytes(layer, column, row);
        }
}

// The caller now owns the tiles and must read failed beforehand, as it is reset here. The layer
// stays guarded.
layer_tile* layer_guard_take(layer_guard* guard) {
    if (!guard) return nullptr;
    layer_tile* tiles = guard->tiles;
    guard->tiles = nullptr;
    guard->tile_bytes = 0;
    guard->failed = false;
    if (guard->saved) std::memset(guard->saved, 0, bit_bytes(guard->columns, guard->rows));
    return tiles;
}

// Saved tiles and bits are kept, so the new planes must have the old size. A failed watch sets
// failed, because writes could then go unsaved.
void layer_guard_rebind(layer_bitmap* layer) {
    // A replaced plane's watch ended when it was freed.
    if (layer && layer->guard && !watch_planes(layer)) layer->guard->failed = true;
}

uint64_t layer_guard_bytes(const layer_guard* guard) { return guard ? guard->tile_bytes + guard->saved_capacity : 0; }
