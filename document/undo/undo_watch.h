#pragma once
#include "document/undo/layer_delta.h"
#include "document/undo/layer_guard.h"

struct undo_ring;
struct undo_watch_copy;

// How undo steps hold pixels. A step never copies a layer: it shares it with the document and
// the other steps (layer_bitmap_share) and keeps, per layer its change wrote, a layer_delta of
// the tiles that change replaced, so a change costs what it touches.
//
// The tiles are saved before they change: undo guards the layer being changed (the current
// layer at the newest push; a merge names the layer below it first), and every writer names
// the area it is about to write, so that each tile is saved at its first write since undo last
// looked (layer_guard.h). When the change is finished (next push, undo or redo), the saved
// tiles that the change made differ go to the nearest steps holding the layer on each side of
// the ring, and the others are freed; the painted box and thumbnail, kept from the last look,
// go with them when they changed. Nothing of the layer is copied but what its changes touch,
// so the first stroke on a layer costs what a later one costs, and following another layer
// costs nothing. The build with checks also keeps a whole copy of the layer (outside the image
// memory counts) and compares it at every look, to prove that every change was saved first.
//
// A layer that steps hold must change only while undo follows it: one that changed while undo
// followed another makes those steps unusable, and they are dropped (mox_file::settle_changes).

struct undo_watch {
    layer_bitmap* layer;    // the layer followed (shared), null when none
    layer_guard guard;      // its tiles saved since undo last looked
    RECT painted_box;       // its painted box and thumbnail when undo last looked
    dib* thumbnail;         // (kept for the next layer of the same thumbnail size)
    undo_watch_copy* check; // the build with checks: the whole layer as undo last saw it
};

constexpr int UNDO_WATCH_FOLLOWING = 1;
constexpr int UNDO_WATCH_NO_MEMORY = 0;

// Follows a layer (null: none), guarding it; the layer followed before is no longer guarded
// (its changes were finished first). UNDO_WATCH_NO_MEMORY, following nothing, when the guard or
// the thumbnail cannot be made.
int undo_watch_follow(undo_watch* watch, layer_bitmap* layer);
// The bytes undo holds besides the ring: the tiles saved for the change going on, and the
// watch's own bookkeeping.
uint64_t undo_watch_bytes(const undo_watch* watch);
// Stops following and frees what the watch holds.
void undo_watch_reset(undo_watch* watch);

// Finishes the changes of the followed layer: the saved tiles that differ from the layer go to
// the nearest steps holding the layer on each side of the ring (as the layer was when undo
// last looked), with the box and thumbnail of then when they changed; the next look starts.
// 0 when memory ran out for a tile (the caller drops the steps that hold the layer).
int undo_watch_settle(undo_watch* watch, undo_ring* ring);
// After a step's deltas were exchanged with their layers: the watch takes the followed layer's
// new box and thumbnail as those of the last look.
void undo_watch_after_exchange(undo_watch* watch, const layer_delta* deltas);
// Whether this build checks every look against a whole copy (the build with sanitizers), and
// for tests that count memory on large layers, whether layers followed from now on are checked
// (on by default where the checks are built; the copies are not counted in the image memory).
bool undo_watch_checks_built();
void undo_watch_set_checks(bool on);
// The build with checks: whether every pixel of the followed layer that changed since undo last
// looked lies in a tile that was saved before it changed. Always true without checks.
bool undo_watch_in_step(const undo_watch* watch);
