#pragma once
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>

struct layer_bitmap;
struct layer_tile;

// Undo's copy-on-write of the layer it follows. Before pixels of the layer change, whoever
// changes them names the area about to be written (layer_bitmap_will_write; the image core does
// it itself for its fills, copies, blits and in-place filters, image/dib_guard.h), and each tile
// of the area not saved since undo last looked is saved as it stands: the pixels the change is
// about to replace, by the tiles it touches. When the change is finished, undo keeps the saved
// tiles that the change made differ and frees the others (undo_watch.h).

// Tiles are 64 x 64 pixels from the layer's top-left corner (smaller along the right and
// bottom edges).
constexpr LONG LAYER_TILE_SIZE = 64;

struct layer_guard {
    layer_bitmap* layer;   // the layer guarded (identity; the watch holds it), null when none
    BYTE* saved;           // one bit a tile of the layer: saved since undo last looked
    size_t saved_capacity; // the bytes allocated for `saved`, kept for the next layer
    LONG columns;          // the layer's tiles
    LONG rows;
    layer_tile* tiles;   // the saved tiles, the latest first
    uint64_t tile_bytes; // what they take
    bool failed;         // a tile could not be saved for want of memory since undo last looked
};

// Starts guarding the layer: its `guard` points here and its planes are watched; nothing is
// saved yet. 0 (nothing guarded) when memory runs out.
int layer_guard_attach(layer_guard* guard, layer_bitmap* layer);
// Stops guarding: the saved tiles are freed; the memory of the bits is kept.
void layer_guard_detach(layer_guard* guard);
// Detaches and frees the bits.
void layer_guard_free(layer_guard* guard);
// Saves the tiles of the area (which may reach outside the layer) not saved yet; when memory
// runs out for one, `failed` is set and the tile counts as saved.
void layer_guard_save(layer_bitmap* layer, LONG left, LONG top, LONG right, LONG bottom);
// Hands the saved tiles to the caller and clears the bits and `failed`: the next look starts.
layer_tile* layer_guard_take(layer_guard* guard);
// The layer's planes were replaced: the new ones are watched.
void layer_guard_rebind(layer_bitmap* layer);
bool layer_guard_holds(const layer_guard* guard, LONG column, LONG row);
// The bytes the guard takes: its tiles and bits.
uint64_t layer_guard_bytes(const layer_guard* guard);
