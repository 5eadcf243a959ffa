// Undo's tiles of a layer: the other state's pixels where two states differ.
#include "document/undo/layer_delta.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps and swaps copies of a layer's pixels by tile, so one delta can move the layer back and
// forth between two states. layer_tile_save copies a tile out of the layer, layer_delta_adopt
// links it into a delta and marks its bit in held, and layer_delta_exchange swaps the kept bytes
// with the layer's in place. A tile block stores no size: its length and the start of its alpha
// are worked out again from the layer's width, height and alpha plane. Those must therefore stay
// as they were while tiles of the layer exist.
BYTE* tile_bytes(layer_tile* tile) { return reinterpret_cast<BYTE*>(tile + 1); }
const BYTE* tile_bytes(const layer_tile* tile) { return reinterpret_cast<const BYTE*>(tile + 1); }

size_t tile_count_of(const layer_bitmap* layer) {
    return size_t(layer_tile_columns(layer)) * size_t(layer_tile_rows(layer));
}

// One bit a tile, rounded up to whole bytes: 6 tiles take 1 byte, 9 take 2.
size_t held_bytes(const layer_bitmap* layer) { return (tile_count_of(layer) + 7) / 8; }

// Rows are packed without padding, so a full 64 x 64 tile takes 12288 bytes after the header, or
// 16384 with alpha.
size_t tile_block_bytes(const RECT& r, bool with_alpha) {
    const size_t pixels = size_t(r.right - r.left) * size_t(r.bottom - r.top);
    return sizeof(layer_tile) + pixels * (with_alpha ? 4 : 3);
}

// Calls row(image, alpha, bytes) with the addresses of each row of the tile in a pair of planes.
template <typename Row> void for_tile_rows(const RECT& tile, const dib* image, const dib* alpha, Row row) {
    // The rows are handed out writable because layer_delta_exchange writes through them; the
    // callers that save or match take them as const.
    const LONG w = tile.right - tile.left;
    for (LONG y = tile.top; y < tile.bottom; y++)
        row(const_cast<BYTE*>(dib_pixel_ptr(image, tile.left, y)),
            alpha ? const_cast<BYTE*>(dib_pixel_ptr(alpha, tile.left, y)) : nullptr, w);
}

} // namespace

// Rounds up so that a partial tile at the edge counts: a width of 130 gives (130 + 63) / 64 = 3
// columns.
LONG layer_tile_columns(const layer_bitmap* layer) {
    return layer ? (layer->width + LAYER_TILE_SIZE - 1) / LAYER_TILE_SIZE : 0;
}

LONG layer_tile_rows(const layer_bitmap* layer) {
    return layer ? (layer->height + LAYER_TILE_SIZE - 1) / LAYER_TILE_SIZE : 0;
}

// In a layer 130 wide, column 2 runs from x = 128 to 130. The column and row must lie within the
// layer, since past its edge the right side would fall left of the left one.
RECT layer_tile_rect(const layer_bitmap* layer, LONG column, LONG row) {
    const LONG x = column * LAYER_TILE_SIZE, y = row * LAYER_TILE_SIZE;
    return RECT{x, y, std::min(x + LAYER_TILE_SIZE, layer->width), std::min(y + LAYER_TILE_SIZE, layer->height)};
}

bool layer_tile_same(const RECT& tile, const dib* image_a, const dib* alpha_a, const dib* image_b, const dib* alpha_b) {
    const LONG w = tile.right - tile.left;
    for (LONG y = tile.top; y < tile.bottom; y++) {
        // Only the tile's own 3 * w bytes of each row are compared, so row padding and
        // neighbouring tiles have no say.
        if (std::memcmp(dib_pixel_ptr(image_a, tile.left, y), dib_pixel_ptr(image_b, tile.left, y), size_t(3 * w)))
            return false;
        // alpha_a alone decides whether alpha is compared, so alpha_b must be given whenever
        // alpha_a is.
        if (alpha_a &&
            std::memcmp(dib_pixel_ptr(alpha_a, tile.left, y), dib_pixel_ptr(alpha_b, tile.left, y), size_t(w)))
            return false;
    }
    return true;
}

void layer_tile_copy(const RECT& tile, const dib* from_image, const dib* from_alpha, dib* to_image, dib* to_alpha) {
    const LONG w = tile.right - tile.left;
    for (LONG y = tile.top; y < tile.bottom; y++) {
        std::memcpy(dib_pixel_ptr(to_image, tile.left, y), dib_pixel_ptr(from_image, tile.left, y), size_t(3 * w));
        // Alpha is copied only when both sides have it; otherwise the target's alpha stays as it
        // was.
        if (from_alpha && to_alpha)
            std::memcpy(dib_pixel_ptr(to_alpha, tile.left, y), dib_pixel_ptr(from_alpha, tile.left, y), size_t(w));
    }
}

layer_delta* layer_delta_create(layer_bitmap* layer, const RECT& painted_box, const dib* thumbnail) {
    if (!layer) return nullptr;
    void* block = mem_alloc_counted(sizeof(layer_delta));
    if (!block) return nullptr;
    layer_delta* delta = new (block) layer_delta{};
    delta->painted_box = painted_box;
    delta->held = static_cast<BYTE*>(mem_alloc_counted(held_bytes(layer)));
    delta->thumbnail = thumbnail ? dib_clone(thumbnail) : nullptr;
    if (!delta->held || (thumbnail && !delta->thumbnail)) {
        layer_delta_free(delta);
        return nullptr;
    }
    // The share is taken last, after both allocations have succeeded, so the failure path above
    // has none to give back.
    delta->layer = layer_bitmap_share(layer);
    return delta;
}

void layer_delta_free(layer_delta* deltas) {
    while (deltas) {
        // Read before the block that holds it is freed.
        layer_delta* next = deltas->next;
        layer_tile_free_all(deltas->tiles);
        mem_free_counted(deltas->held);
        dib_free(deltas->thumbnail);
        layer_bitmap_free(deltas->layer);
        mem_free_counted(deltas);
        deltas = next;
    }
}

layer_delta* layer_delta_find(layer_delta* deltas, const layer_bitmap* layer) {
    for (; deltas; deltas = deltas->next)
        if (deltas->layer == layer) return deltas;
    return nullptr;
}

bool layer_delta_holds(const layer_delta* delta, LONG column, LONG row) {
    // Tiles are numbered row by row: with 3 columns, tile (2, 2) is number 8, which is bit 0 of
    // byte 1. layer_delta_adopt must use the same numbering.
    const size_t i = size_t(row) * size_t(layer_tile_columns(delta->layer)) + size_t(column);
    return (delta->held[i / 8] >> (i % 8)) & 1;
}

layer_tile* layer_tile_save(const layer_bitmap* layer, LONG column, LONG row) {
    const RECT r = layer_tile_rect(layer, column, row);
    // Unfilled memory is enough, as the header and each pixel byte are written below.
    void* block = mem_alloc_counted_unfilled(tile_block_bytes(r, layer->alpha != nullptr));
    if (!block) return nullptr;
    layer_tile* tile = new (block) layer_tile{nullptr, column, row};
    BYTE* out = tile_bytes(tile);
    // Alpha begins after the whole image part: for a 2 x 6 corner tile, 36 bytes on. Without alpha
    // this is the end of the block and is not written to.
    BYTE* out_alpha = out + size_t(r.right - r.left) * size_t(r.bottom - r.top) * 3;
    for_tile_rows(r, layer->image, layer->alpha, [&](const BYTE* p, const BYTE* a, LONG w) {
        out = std::copy_n(p, 3 * w, out);
        if (a) out_alpha = std::copy_n(a, w, out_alpha);
    });
    return tile;
}

layer_tile* layer_tile_clone(const layer_tile* tile, const layer_bitmap* layer) {
    const size_t bytes = tile_block_bytes(layer_tile_rect(layer, tile->column, tile->row), layer->alpha != nullptr);
    void* block = mem_alloc_counted_unfilled(bytes);
    if (!block) return nullptr;
    std::memcpy(block, static_cast<const void*>(tile), bytes);
    layer_tile* copy = static_cast<layer_tile*>(block);
    // The copied header still points into the source's list; left so, freeing the copy would free
    // the source's followers too.
    copy->next = nullptr;
    return copy;
}

bool layer_tile_matches(const layer_tile* tile, const layer_bitmap* layer, const dib* image, const dib* alpha) {
    const RECT r = layer_tile_rect(layer, tile->column, tile->row);
    const BYTE* kept = tile_bytes(tile);
    const BYTE* kept_alpha = kept + size_t(r.right - r.left) * size_t(r.bottom - r.top) * 3;
    bool same = true;
    // The layer's own alpha decides, because it fixed the layout of the kept tile; alpha passed
    // for a layer without one is ignored.
    for_tile_rows(r, image, layer->alpha ? alpha : nullptr, [&](const BYTE* p, const BYTE* a, LONG w) {
        // The walk has no early exit, so after the first difference the remaining rows are passed
        // over without comparing.
        same = same && std::memcmp(p, kept, size_t(3 * w)) == 0 && (!a || std::memcmp(a, kept_alpha, size_t(w)) == 0);
        kept += 3 * w;
        if (a) kept_alpha += w;
    });
    return same;
}

uint64_t layer_tile_bytes(const layer_bitmap* layer, LONG column, LONG row) {
    return tile_block_bytes(layer_tile_rect(layer, column, row), layer->alpha != nullptr);
}

void layer_tile_free_all(layer_tile* tiles) {
    while (tiles) {
        layer_tile* next = tiles->next;
        mem_free_counted(tiles);
        tiles = next;
    }
}

// The delta takes ownership of the tile. Its place must not be held already: a second tile there
// would be exchanged with the layer twice and counted twice.
void layer_delta_adopt(layer_delta* delta, layer_tile* tile) {
    tile->next = delta->tiles;
    delta->tiles = tile;
    const size_t i = size_t(tile->row) * size_t(layer_tile_columns(delta->layer)) + size_t(tile->column);
    delta->held[i / 8] = BYTE(delta->held[i / 8] | (1u << (i % 8)));
    delta->tile_count++;
}

void layer_delta_copy_tiles(const layer_delta* delta, const dib* from_image, const dib* from_alpha, dib* to_image,
                            dib* to_alpha) {
    // Only the places of the held tiles are used here, not their kept pixels; a null delta copies
    // nothing.
    for (const layer_tile* t = delta ? delta->tiles : nullptr; t; t = t->next)
        layer_tile_copy(layer_tile_rect(delta->layer, t->column, t->row), from_image, from_alpha, to_image, to_alpha);
}

void layer_delta_exchange(layer_delta* delta) {
    if (!delta) return;
    layer_bitmap* layer = delta->layer;
    // Each tile ends up with the pixels the layer had, so a second call restores the first state
    // without allocating anything.
    for (layer_tile* t = delta->tiles; t; t = t->next) {
        const RECT r = layer_tile_rect(layer, t->column, t->row);
        BYTE* kept = tile_bytes(t);
        BYTE* kept_alpha = kept + size_t(r.right - r.left) * size_t(r.bottom - r.top) * 3;
        for_tile_rows(r, layer->image, layer->alpha, [&](BYTE* p, BYTE* a, LONG w) {
            // swap_ranges returns the end of the kept row, which is where the next one starts.
            kept = std::swap_ranges(p, p + 3 * w, kept);
            if (a) kept_alpha = std::swap_ranges(a, a + w, kept_alpha);
        });
    }
    std::swap(layer->painted_box, delta->painted_box);
    // Without a thumbnail on both sides, each keeps what it has.
    if (layer->thumbnail && delta->thumbnail) {
        BYTE* a = dib_bits(layer->thumbnail);
        // The size comes from the layer's thumbnail, so the delta's must have the same dimensions
        // and depth.
        const size_t n = dib_row_stride(layer->thumbnail) * size_t(dib_height(layer->thumbnail));
        std::swap_ranges(a, a + n, dib_bits(delta->thumbnail));
    }
}

uint64_t layer_delta_bytes(const layer_delta* delta) {
    if (!delta) return 0;
    // The shared layer's own pixels are left out; the ring counts those separately, once for all
    // the steps that share the layer.
    uint64_t bytes = sizeof(layer_delta) + held_bytes(delta->layer);
    if (delta->thumbnail) bytes += dib_total_size(delta->thumbnail);
    for (const layer_tile* t = delta->tiles; t; t = t->next)
        bytes += tile_block_bytes(layer_tile_rect(delta->layer, t->column, t->row), delta->layer->alpha != nullptr);
    return bytes;
}
