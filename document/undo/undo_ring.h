#pragma once
#include "document/layers/layer_record.h"
#include "document/undo/layer_delta.h"

struct rgn;

// Undo and redo: before a change its author pushes a step of the kind that covers what it is
// about to change; undo and redo exchange a stored step with the live state of the document.
// The steps live in a ring of 3 to 10 slots sized from the machine's physical memory. A step
// shares the layers it holds with the document and the other steps, and keeps of each only the
// tiles its change replaced (layer_delta, filled once the change is finished: undo_watch.h).
// The ring's bytes are bounded too (a share of the physical memory): the oldest steps go first
// to make room, and a step larger than the whole bound is not stored.

constexpr uint16_t UNDO_ALL_LAYERS = 0;          // count, current, size, every layer with pixels, selection
constexpr uint16_t UNDO_CANVAS_SIZE = 1;         // the same; undo and redo also restore the canvas size
constexpr uint16_t UNDO_LAYER_ATTRIBUTES = 2;    // count, current, each layer's visible flag, opacity, name
constexpr uint16_t UNDO_CURRENT_LAYER = 3;       // count, current, the current layer with its pixels
constexpr uint16_t UNDO_LAYER_AND_SELECTION = 4; // as UNDO_CURRENT_LAYER, and the selection
constexpr uint16_t UNDO_SELECTION = 5;           // the selection only

constexpr int UNDO_MAX_SLOTS = 100;

// One slot of the ring; also the shape of the live state handed to it.
struct undo_step {
    uint16_t kind;
    LONG count;
    LONG current;
    LONG width; // kinds 0 and 1
    LONG height;
    layer_record* layers; // the stored list, or the single stored layer (kinds 3 and 4)
    rgn* selection;       // kinds 0, 1, 4, 5; null for no selection
    LONG redraw;          // set in the live state by an exchange that changed pixels or layers
    // The other state's tiles of the layers the step holds whose pixels its change replaced;
    // they stay with the slot when it is exchanged (kinds 0, 1, 3, 4).
    layer_delta* deltas;
};

struct undo_ring {
    uint16_t capacity;   // slots in use, 2..99
    uint64_t byte_limit; // the most bytes the stored steps may hold together; 0: no bound
    LONG oldest;         // slot of the oldest step that can be undone; -1 when none
    LONG cursor;         // slot of the newest step (the next to undo)
    LONG redo_limit;     // slot of the newest step redo may reach; -1 when none
    undo_step slots[UNDO_MAX_SLOTS];
};

// The ring capacity for a machine with this much physical memory (bytes, as a 32-bit count
// that saturates at 4 GiB): 3 up to 512 MB, then one more step per 128 MB, at most 10.
int undo_capacity_for_memory(DWORD total_physical_bytes);

// The byte bound of the ring for a machine with this much physical memory (bytes): a quarter
// of it, so that the document, its history and the program's working copies fit together. 0
// (no bound) when the memory is unknown.
uint64_t undo_bytes_for_memory(uint64_t physical_bytes);

// A new empty ring; the capacity is clamped to 2..99; byte_limit 0 is no bound. Null when
// memory runs out.
undo_ring* undo_ring_create(int steps, uint64_t byte_limit = 0);
void undo_ring_free(undo_ring* ring);
// Stores the live state by its kind into the slot, all or nothing: kinds 0 and 1 the list with
// every layer shared, kinds 3 and 4 the current layer's record sharing its layer, kind 2 the
// list without layers, copies of the selection. When a record cannot be made for want of
// memory, everything made is freed, the slot keeps what it held and the result is 0.
int undo_ring_store_at(int slot, undo_ring* ring, const undo_step* live);
// Exchanges the slot with the live state by the slot's kind; first the slot's deltas are
// exchanged with their layers.
void undo_ring_swap(int slot, undo_ring* ring, undo_step* live);
// Exchanges all fields but the deltas, which stay where they are.
void undo_step_exchange(undo_step* a, undo_step* b);
// Exchanges visible flag, opacity, name and bitmap between the stored layer and the live layer
// at the stored current index; nothing when that layer is missing or its size differs.
void undo_step_swap_layer(undo_step* live, undo_step* stored);
// The bytes a step keeps of its own: its deltas and selection cells (for a live state, what it
// would keep once stored by its kind). The layers it shares are not counted.
uint64_t undo_step_bytes(const undo_step* step);
// The bytes all stored steps hold together: their own, and the layers that only steps hold
// any more (a deleted layer, the layers of a canvas size before the change), each once.
uint64_t undo_ring_bytes(const undo_ring* ring);
// Pushes the live state as the newest step, first dropping the steps that can no longer be
// redone and then the oldest steps until the ring's bytes and `reserved` (what undo keeps
// beside the ring) fit the byte bound with the new step. A step that cannot be stored (larger
// than the whole bound, or for want of memory) is dropped whole: the ring keeps every step it
// had that leaves room for it, redo ends, and the result is UNDO_PUSH_TOO_LARGE or
// UNDO_PUSH_NO_MEMORY.
constexpr int UNDO_PUSH_STORED = 1;
constexpr int UNDO_PUSH_NO_MEMORY = 0;
constexpr int UNDO_PUSH_TOO_LARGE = -1;
int undo_ring_push(undo_ring* ring, const undo_step* live, uint64_t reserved = 0);
// Ends redo: the steps that were undone are freed.
void undo_ring_end_redo(undo_ring* ring);
// Drops the oldest steps (then, when that is not enough, the redo steps) until the ring's bytes
// and `reserved` fit the byte bound; true when something was dropped.
bool undo_ring_fit(undo_ring* ring, uint64_t reserved);
// Whether the step holds the layer (in its list, as its record, or by a delta).
bool undo_step_holds(const undo_step* step, const layer_bitmap* layer);
// The slot of the nearest step holding the layer that undo reaches next, or redo; -1 for none.
LONG undo_ring_nearest_undo(const undo_ring* ring, const layer_bitmap* layer);
LONG undo_ring_nearest_redo(const undo_ring* ring, const layer_bitmap* layer);
// Drops every step holding the layer, with the older steps (which undo reaches only through
// them) and, when a step that can be redone holds it, redo: for a layer whose changes the
// steps could not follow.
void undo_ring_drop_holding(undo_ring* ring, const layer_bitmap* layer);
// Frees what a step owns and clears it.
void undo_step_clear(undo_step* step);
