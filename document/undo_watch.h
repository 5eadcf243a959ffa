#pragma once
#include "document/layer_delta.h"

struct undo_ring;

// How undo steps hold pixels. A step never copies a layer: it shares it with the document and
// the other steps (layer_bitmap_share) and keeps, per layer its change wrote, a layer_delta of
// the tiles that change replaced, so a change costs what it touches.
//
// The tiles are taken after the change, not before it: undo keeps one copy of the layer being
// changed (the current layer at the newest push; a merge names the layer below it first). When
// the change is finished (next push, undo or redo), the area it was seen to write is compared
// with the copy, the tiles that differ go to the nearest steps holding the layer on each side
// of the ring, and the copy takes them over. The area is what the layer operations note
// (layer_bitmap_note_written, the thumbnail and painted box that follow every write) joined
// with what the tools report to the document for redrawing; writers need nothing new. Copying
// each tile before its first write would have asked every writer, in every folder and in every
// one still to come, to call a guard first, and one that forgot would lose history silently;
// here the reports writers already make are enough, and the build with sanitizers compares the
// whole layer at every look to prove it.
//
// A layer that steps hold must change only while undo follows it: one that changed while undo
// followed another makes those steps unusable, and they are dropped (mox_file::settle_changes).

struct undo_watch {
    layer_bitmap* layer; // the layer followed (shared), null when none
    dib* image; // the kept copy of its planes as undo last saw them
    dib* alpha; // (null for a layer without alpha)
    RECT painted_box; // its painted box and thumbnail then
    dib* thumbnail;
};

constexpr int UNDO_WATCH_FOLLOWING = 1;
constexpr int UNDO_WATCH_NO_MEMORY = 0;
constexpr int UNDO_WATCH_TOO_LARGE = -1;

// Follows a layer: the kept copy becomes a copy of it (in place when the old copy has its
// size). UNDO_WATCH_TOO_LARGE when the copy would take more than `byte_limit` (0: no bound);
// UNDO_WATCH_NO_MEMORY when it cannot be made. On failure the watch follows nothing.
int undo_watch_follow(undo_watch* watch, layer_bitmap* layer, uint64_t byte_limit);
// The bytes a kept copy of that layer takes.
uint64_t undo_watch_bytes_for(const layer_bitmap* layer);
uint64_t undo_watch_bytes(const undo_watch* watch);
// Stops following and frees the kept copy.
void undo_watch_reset(undo_watch* watch);

// Finishes the changes of the followed layer: the tiles of the area written (the layer's own
// note and `reported`, both cleared) that differ from the kept copy go, as the kept copy holds
// them, to the nearest steps holding the layer on each side of the ring, and the kept copy
// takes them over. 0 when memory ran out for a tile (the kept copy is still brought up to date;
// the caller drops the steps that hold the layer).
int undo_watch_settle(undo_watch* watch, undo_ring* ring, const RECT& reported);
// After a step's deltas were exchanged with their layers: the kept copy follows the tiles,
// box and thumbnail that the exchange changed on the followed layer.
void undo_watch_after_exchange(undo_watch* watch, const layer_delta* deltas);
// Whether the followed layer holds, outside nothing, exactly the kept copy (a check of the
// writers' reports, for builds with checks).
bool undo_watch_in_step(const undo_watch* watch);
