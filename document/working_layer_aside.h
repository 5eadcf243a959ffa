#pragma once
#include "document/mox_file.h"

// While a paste or a float has its working layer open the stack holds one layer more than a
// document may, and the layer below misses what floats above it. For the length of one write
// (save, export, PSD exchange, movie, wallpaper) the stack is shown to the writers as a commit
// would leave it: the working layer merged into a copy of the layer below (through the
// selection, as a commit merges) and unlinked; everything is put back when the object goes.
// Without a working layer nothing changes.
class working_layer_aside {
public:
    explicit working_layer_aside(mox_file* doc);
    ~working_layer_aside();
    working_layer_aside(const working_layer_aside&) = delete;
    working_layer_aside& operator=(const working_layer_aside&) = delete;

    // False when the merged copy could not be made: the write must not go on.
    bool ok() const { return ok_; }

private:
    mox_file* doc_ = nullptr;
    layer_record* below_ = nullptr;
    layer_record* working_ = nullptr;
    layer_bitmap* original_ = nullptr;
    LONG saved_current_ = -1;
    bool ok_ = true;
};
