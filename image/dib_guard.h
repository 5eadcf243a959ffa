#pragma once
#include "image/dib_core.h"

// Watched pictures. Before an operation of the image core writes an area of a picture in place
// (fills, copies, blits, composites and the filters that change a picture where it lies), it
// tells the picture's watcher, if it has one, which area it is about to write, so that the
// watcher can keep what the area held first: undo watches the planes of the layer it follows
// and saves each tile before its first change (document/undo/layer_guard.h). The pixel and row
// painters take addresses, not pictures: their callers tell the watcher themselves.
// Watches belong to the thread that set them (the UI thread, where layers change); operations
// on other threads never call a watcher.

// Called with the area (within the picture, never empty) before it is written.
using dib_watcher = void (*)(void* context, const RECT& area);

// Watches the picture (a second watch of the same picture replaces the first). At most
// DIB_MAX_WATCHED pictures are watched at a time (a document watches two); 0 when that many
// are watched already.
constexpr int DIB_MAX_WATCHED = 32;
int dib_watch(const dib* picture, dib_watcher watcher, void* context);
// Ends the watch of the picture, if it has one (freeing a picture ends its watch too).
void dib_unwatch(const dib* picture);
// Tells the picture's watcher that the area (which may reach outside the picture; null: the
// whole picture) is about to be written. Nothing when the picture is not watched.
void dib_will_write(const dib* picture, const RECT* area);
