#pragma once
#include "document/layers/layer_bitmap.h"

// What an undo step keeps of one layer it holds: for the tiles in which two states of the layer
// differ, the pixels of the state the layer is not in now, with that state's painted box and
// thumbnail. Exchanging the delta with the layer puts the layer in the other state and keeps
// the one it left, so the same delta serves undo and redo. Tiles are LAYER_TILE_SIZE square
// (layer_guard.h).

// One counted block: the tile's place, the next tile of its list, then the tile's image rows
// (3 bytes a pixel) from the top, then its alpha rows (layers with alpha only).
struct layer_tile {
    layer_tile* next;
    LONG column, row;
};

struct layer_delta {
    layer_delta* next;   // the step's next delta
    layer_bitmap* layer; // the layer (shared: the delta is one of its holders)
    RECT painted_box;    // the other state's
    dib* thumbnail;      // the other state's (a copy; null when the layer has none)
    layer_tile* tiles;   // the other state's pixels of the tiles held
    BYTE* held;          // one bit a tile of the layer: held in `tiles`
    LONG tile_count;
};

// Tile geometry of a layer.
LONG layer_tile_columns(const layer_bitmap* layer);
LONG layer_tile_rows(const layer_bitmap* layer);
// The pixels of tile (column, row), cut to the layer.
RECT layer_tile_rect(const layer_bitmap* layer, LONG column, LONG row);
// Whether the tile holds the same image and alpha bytes in two pairs of planes of the layer's
// size (alpha null for a layer without).
bool layer_tile_same(const RECT& tile, const dib* image_a, const dib* alpha_a, const dib* image_b, const dib* alpha_b);
// Copies the tile's image and alpha bytes from one pair of planes into another.
void layer_tile_copy(const RECT& tile, const dib* from_image, const dib* from_alpha, dib* to_image, dib* to_alpha);

// Saved tiles. A new tile holding tile (column, row) of the layer's planes as they are; null
// when memory runs out.
layer_tile* layer_tile_save(const layer_bitmap* layer, LONG column, LONG row);
// A copy of a tile of the layer; null when memory runs out.
layer_tile* layer_tile_clone(const layer_tile* tile, const layer_bitmap* layer);
// Whether a tile of the layer holds what planes of the layer's size and depths hold there.
bool layer_tile_matches(const layer_tile* tile, const layer_bitmap* layer, const dib* image, const dib* alpha);
// The bytes tile (column, row) of the layer takes.
uint64_t layer_tile_bytes(const layer_bitmap* layer, LONG column, LONG row);
// Frees the tile and every one after it.
void layer_tile_free_all(layer_tile* tiles);

// A new delta of the layer with the other state's box and thumbnail (copied) and no tiles;
// null when memory runs out.
layer_delta* layer_delta_create(layer_bitmap* layer, const RECT& painted_box, const dib* thumbnail);
// Frees the delta and every one after it.
void layer_delta_free(layer_delta* deltas);
// The step's delta of that layer, or null.
layer_delta* layer_delta_find(layer_delta* deltas, const layer_bitmap* layer);
bool layer_delta_holds(const layer_delta* delta, LONG column, LONG row);
// Keeps a saved tile of the delta's layer, which it does not hold yet, as the other state's.
void layer_delta_adopt(layer_delta* delta, layer_tile* tile);
// Copies the tiles the delta holds from one pair of planes of the layer's size to another.
void layer_delta_copy_tiles(const layer_delta* delta, const dib* from_image, const dib* from_alpha, dib* to_image,
                            dib* to_alpha);
// Exchanges the delta's state with the layer's: the tiles held, the painted box, the thumbnail.
void layer_delta_exchange(layer_delta* delta);
// The bytes the delta keeps (tiles, thumbnail, bookkeeping).
uint64_t layer_delta_bytes(const layer_delta* delta);
