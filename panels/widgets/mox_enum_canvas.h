#pragma once
#include "platform/win_types.h"

struct dib;
class mox_enum_class;

// A leaf's background: the picture of the leaf window's body is swapped for the page's own
// ("Renum\canvas\<name>.jpg", or the blank one) while the leaf is open, and swapped back when
// the leaf goes.
class mox_enum_canvas {
public:
    explicit mox_enum_canvas(mox_enum_class* leaf);
    virtual ~mox_enum_canvas();
    mox_enum_canvas(const mox_enum_canvas&) = delete;
    mox_enum_canvas& operator=(const mox_enum_canvas&) = delete;

    // 0 when neither the named nor the blank picture loads, or the body does not take it (a
    // picture of another size).
    int load(const char* name);
    // Puts the body's own picture back.
    void release();

    int32_t loaded = 0;
    mox_enum_class* owner = nullptr;
    dib* saved_image = nullptr;
    dib* panel_image = nullptr;
};
