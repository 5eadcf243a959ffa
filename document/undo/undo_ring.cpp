// The undo ring.
#include "document/undo/undo_ring.h"

#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int min_capacity = 2;
constexpr int max_capacity = 99;
constexpr int small_memory_mb = 512;
constexpr int mb_per_extra_step = 128;
constexpr int base_steps = 3;
constexpr int most_steps = 10;

bool stores_all_layers(uint16_t kind) { return kind == UNDO_ALL_LAYERS || kind == UNDO_CANVAS_SIZE; }
bool stores_current_layer(uint16_t kind) { return kind == UNDO_CURRENT_LAYER || kind == UNDO_LAYER_AND_SELECTION; }
bool stores_selection(uint16_t kind) {
    return stores_all_layers(kind) || kind == UNDO_LAYER_AND_SELECTION || kind == UNDO_SELECTION;
}

} // namespace

int undo_capacity_for_memory(DWORD total_physical_bytes) {
    // Megabytes, with a little added so that a machine reporting just under a round size counts
    // as that size; kept in 16 bits as the count always was.
    const uint16_t mb = static_cast<uint16_t>(static_cast<int>(double(total_physical_bytes) / 1048576.0 + 0.2));
    if (mb <= small_memory_mb) return base_steps;
    const int steps = (mb - small_memory_mb) / mb_per_extra_step + base_steps;
    return steps > most_steps ? most_steps : steps;
}

uint64_t undo_bytes_for_memory(uint64_t physical_bytes) { return physical_bytes / 4; }

undo_ring* undo_ring_create(int steps, uint64_t byte_limit) {
    void* block = mem_alloc_counted(sizeof(undo_ring));
    if (!block) return nullptr;
    undo_ring* ring = new (block) undo_ring{};
    ring->capacity = static_cast<uint16_t>(steps > max_capacity   ? max_capacity
                                           : steps < min_capacity ? min_capacity
                                                                  : steps);
    ring->oldest = -1;
    ring->cursor = 0;
    ring->redo_limit = -1;
    ring->byte_limit = byte_limit;
    return ring;
}

void undo_step_clear(undo_step* step) {
    if (!step) return;
    layer_list_free(step->layers);
    rgn_free(step->selection);
    layer_delta_free(step->deltas);
    *step = undo_step{};
}

void undo_ring_free(undo_ring* ring) {
    if (!ring) return;
    for (int i = 0; i < ring->capacity; i++) undo_step_clear(&ring->slots[i]);
    mem_free_counted(ring);
}

int undo_ring_store_at(int slot, undo_ring* ring, const undo_step* live) {
    if (!ring || !live || slot < 0 || slot >= ring->capacity) return 0;
    undo_step made{};
    made.kind = live->kind;
    made.count = live->count;
    made.current = live->current;
    bool ok = true;
    if (stores_all_layers(live->kind)) {
        made.width = live->width;
        made.height = live->height;
        made.layers = layer_list_share(live->layers, &ok);
    } else if (live->kind == UNDO_LAYER_ATTRIBUTES) {
        made.layers = layer_list_clone(live->layers, false, &ok);
    } else if (stores_current_layer(live->kind)) {
        if (const layer_record* current = layer_list_at(live->layers, live->current)) {
            made.layers = layer_record_share(current);
            ok = made.layers != nullptr;
        }
    } else if (live->kind != UNDO_SELECTION) {
        // An unknown kind leaves the slot cleared.
        undo_step_clear(&ring->slots[slot]);
        return 1;
    }
    if (ok && stores_selection(live->kind) && live->selection) {
        made.selection = rgn_copy(live->selection);
        ok = made.selection != nullptr;
    }
    if (!ok) {
        undo_step_clear(&made);
        return 0;
    }
    undo_step_clear(&ring->slots[slot]);
    ring->slots[slot] = made;
    return 1;
}

void undo_step_exchange(undo_step* a, undo_step* b) {
    if (!a || !b) return;
    undo_step t = *a;
    *a = *b;
    *b = t;
    std::swap(a->deltas, b->deltas);
}

void undo_step_swap_layer(undo_step* live, undo_step* stored) {
    if (!live || !stored || !stored->layers) return;
    layer_record* target = layer_list_at(live->layers, stored->current);
    if (!target) return;
    const layer_bitmap* a = target->bitmap;
    const layer_bitmap* b = stored->layers->bitmap;
    // A layer of another size would break the stack (a canvas change whose own step was lost).
    if (!a || !b || a->width != b->width || a->height != b->height) return;
    layer_record_swap(target, stored->layers);
}

void undo_ring_swap(int slot, undo_ring* ring, undo_step* live) {
    if (!ring || !live || slot < 0 || slot >= ring->capacity) return;
    undo_step* stored = &ring->slots[slot];
    // The pixels first: the layers a step shares take the step's state of their tiles.
    const bool holds_layers = stores_all_layers(stored->kind) ? stored->layers != nullptr
                                                              : stores_current_layer(stored->kind);
    if (holds_layers)
        for (layer_delta* d = stored->deltas; d; d = d->next) layer_delta_exchange(d);
    switch (stored->kind) {
    case UNDO_ALL_LAYERS:
    case UNDO_CANVAS_SIZE:
        // A slot without a list has nothing to give back, and taking the document's list into
        // it would leave the document without one.
        if (!stored->layers) return;
        undo_step_exchange(stored, live);
        break;
    case UNDO_LAYER_ATTRIBUTES:
        std::swap(stored->count, live->count);
        std::swap(stored->current, live->current);
        layer_list_swap_attributes(live->layers, stored->layers);
        break;
    case UNDO_CURRENT_LAYER: undo_step_swap_layer(live, stored); break;
    case UNDO_LAYER_AND_SELECTION:
        undo_step_swap_layer(live, stored);
        std::swap(stored->selection, live->selection);
        break;
    case UNDO_SELECTION:
        std::swap(stored->selection, live->selection);
        live->redraw = 0;
        return;
    default: return;
    }
    live->redraw = 1;
}

namespace {

uint64_t dib_bytes(const dib* d) { return d ? dib_total_size(d) : 0; }

uint64_t layer_bytes(const layer_bitmap* b) {
    return b ? sizeof(layer_bitmap) + dib_bytes(b->image) + dib_bytes(b->alpha) + dib_bytes(b->thumbnail) : 0;
}

uint64_t selection_bytes(const rgn* selection) {
    if (!selection) return 0;
    return uint64_t(selection->width > 0 ? selection->width : 0) *
               uint64_t(selection->height > 0 ? selection->height : 0) * sizeof(DWORD) +
           uint64_t(selection->border_count > 0 ? selection->border_count : 0) * sizeof(rgn_border_cell);
}

// What a step keeps of its own; a live state holds no deltas yet.
uint64_t own_bytes(const undo_step* step) {
    if (!step) return 0;
    uint64_t bytes = 0;
    for (const layer_delta* d = step->deltas; d; d = d->next) bytes += layer_delta_bytes(d);
    if (stores_selection(step->kind)) bytes += selection_bytes(step->selection);
    return bytes;
}

// Calls f(layer) for every layer the step holds, as often as it holds it.
template <typename F> void for_held_layers(const undo_step* step, F f) {
    if (stores_all_layers(step->kind)) {
        for (const layer_record* l = step->layers; l; l = l->next)
            if (l->bitmap) f(l->bitmap);
    } else if (stores_current_layer(step->kind) && step->layers && step->layers->bitmap) {
        f(step->layers->bitmap);
    }
    for (const layer_delta* d = step->deltas; d; d = d->next) f(d->layer);
}

// Whether the slot holds a step that can still be undone.
bool in_history(const undo_ring* ring, LONG slot) {
    if (ring->oldest == -1) return false;
    const LONG span = (ring->cursor - ring->oldest + ring->capacity) % ring->capacity;
    return (slot - ring->oldest + ring->capacity) % ring->capacity <= span;
}

// The bytes the steps hold, the slot `left_out` (-1: none) not counted: their own, and once
// each the layers that no holder outside those steps shares any more.
uint64_t ring_bytes(const undo_ring* ring, LONG left_out) {
    uint64_t bytes = 0;
    std::vector<const layer_bitmap*> held;
    for (LONG i = 0; i < ring->capacity; i++) {
        if (i == left_out) continue;
        bytes += own_bytes(&ring->slots[i]);
        for_held_layers(&ring->slots[i], [&](const layer_bitmap* b) { held.push_back(b); });
    }
    std::sort(held.begin(), held.end());
    for (size_t i = 0; i < held.size();) {
        size_t n = 1;
        while (i + n < held.size() && held[i + n] == held[i]) n++;
        // Every holder of a layer is counted in its sharers; all of them here: only steps.
        if (LONG(n) == held[i]->sharers + 1) bytes += layer_bytes(held[i]);
        i += n;
    }
    return bytes;
}

// Frees the steps that can no longer be undone (those undone, once redo has ended).
void drop_unreachable(undo_ring* ring) {
    for (LONG i = 0; i < ring->capacity; i++)
        if (!in_history(ring, i)) undo_step_clear(&ring->slots[i]);
}

LONG next_slot(const undo_ring* ring, LONG slot) { return (slot + 1) % ring->capacity; }

// Drops the oldest step that can be undone. When it was the last one (the step at the cursor),
// nothing is left to undo: the cursor moves on to the first step that can be redone, which redo
// takes next while nothing can be undone, or redo ends when there is none.
void drop_oldest(undo_ring* ring) {
    undo_step_clear(&ring->slots[ring->oldest]);
    if (ring->oldest != ring->cursor) {
        ring->oldest = next_slot(ring, ring->oldest);
        return;
    }
    ring->oldest = -1;
    if (ring->redo_limit == -1 || ring->redo_limit == ring->cursor)
        ring->redo_limit = -1;
    else
        ring->cursor = next_slot(ring, ring->cursor);
}

LONG previous_slot(const undo_ring* ring, LONG slot) { return slot == 0 ? ring->capacity - 1 : slot - 1; }

} // namespace

uint64_t undo_step_bytes(const undo_step* step) { return own_bytes(step); }

uint64_t undo_ring_bytes(const undo_ring* ring) { return ring ? ring_bytes(ring, -1) : 0; }

bool undo_step_holds(const undo_step* step, const layer_bitmap* layer) {
    if (!step || !layer) return false;
    bool found = false;
    for_held_layers(step, [&](const layer_bitmap* b) { found = found || b == layer; });
    return found;
}

LONG undo_ring_nearest_undo(const undo_ring* ring, const layer_bitmap* layer) {
    if (!ring || ring->oldest == -1) return -1;
    for (LONG slot = ring->cursor;; slot = previous_slot(ring, slot)) {
        if (undo_step_holds(&ring->slots[slot], layer)) return slot;
        if (slot == ring->oldest) return -1;
    }
}

LONG undo_ring_nearest_redo(const undo_ring* ring, const layer_bitmap* layer) {
    if (!ring || ring->redo_limit == -1) return -1;
    LONG slot = ring->cursor;
    if (ring->oldest != -1) {
        if (ring->cursor == ring->redo_limit) return -1;
        slot = next_slot(ring, slot);
    }
    for (;; slot = next_slot(ring, slot)) {
        if (undo_step_holds(&ring->slots[slot], layer)) return slot;
        if (slot == ring->redo_limit) return -1;
    }
}

void undo_ring_end_redo(undo_ring* ring) {
    if (!ring) return;
    ring->redo_limit = -1;
    drop_unreachable(ring);
}

void undo_ring_drop_holding(undo_ring* ring, const layer_bitmap* layer) {
    if (!ring || !layer) return;
    if (undo_ring_nearest_redo(ring, layer) >= 0) undo_ring_end_redo(ring);
    const LONG newest = undo_ring_nearest_undo(ring, layer);
    if (newest < 0) return;
    for (;;) {
        const LONG dropped = ring->oldest;
        drop_oldest(ring);
        if (dropped == newest || ring->oldest == -1) break;
    }
}

bool undo_ring_fit(undo_ring* ring, uint64_t reserved) {
    if (!ring || ring->byte_limit == 0) return false;
    bool dropped = false;
    while (ring->oldest != -1 && ring_bytes(ring, -1) + reserved > ring->byte_limit) {
        drop_oldest(ring);
        dropped = true;
    }
    if (ring->redo_limit != -1 && ring_bytes(ring, -1) + reserved > ring->byte_limit) {
        undo_ring_end_redo(ring);
        dropped = true;
    }
    return dropped;
}

int undo_ring_push(undo_ring* ring, const undo_step* live, uint64_t reserved) {
    if (!ring || !live) return UNDO_PUSH_NO_MEMORY;
    // Whatever had been undone can no longer be redone, whether the step is kept or not.
    undo_ring_end_redo(ring);
    if (ring->byte_limit > 0) {
        const uint64_t need = own_bytes(live) + reserved;
        if (need > ring->byte_limit) return UNDO_PUSH_TOO_LARGE;
        // The oldest steps go until the new one fits; a full ring's oldest slot is the one the
        // new step takes, so its bytes do not count.
        for (;;) {
            if (ring->oldest == -1) break;
            const bool full = (ring->cursor + 1) % ring->capacity == ring->oldest;
            if (ring_bytes(ring, full ? ring->oldest : -1) + need <= ring->byte_limit) break;
            drop_oldest(ring);
        }
    }
    LONG slot = ring->cursor;
    LONG oldest = ring->oldest;
    if (oldest == -1) {
        oldest = slot;
    } else {
        slot = (slot + 1) % ring->capacity;
        if (slot == oldest) oldest = (oldest + 1) % ring->capacity;
    }
    if (!undo_ring_store_at(slot, ring, live)) return UNDO_PUSH_NO_MEMORY;
    ring->cursor = slot;
    ring->oldest = oldest;
    return UNDO_PUSH_STORED;
}
