#pragma once
#include "library/pages/lib_placement.h"

struct role_sprite;

// One character placement: the character (a sprite in view coordinates) with nine handles to
// resize, move, flip, mirror, turn, fade its edges, rotate, paste or cancel. Pasting draws it
// into the current layer through the view as one undo step. A placement ends itself (paste or
// cancel) by posting NOTIFY_LIBRARY; its page deletes it then.
class mox_lib_role_op : public lib_placement {
public:
    static constexpr int PASTE = 7, CANCEL = 8;

    mox_lib_role_op();
    ~mox_lib_role_op() override;

    // The sprite at (x, y) of the view (copies of both bitmaps) and the handle buttons; 0 when
    // any of them cannot be made.
    int init(LONG y, LONG x, const dib* image, const dib* mask);
    void object_rect(RECT* out) const override;
    void handle_released(int handle) override;
    // Enter pastes, Escape and Delete cancel.
    int on_key(HWND window, int key);
    // Draws the sprite and the handles into the canvas area's picture.
    void paint(dib* area, const RECT* clip) const;
    // Pastes the character into the current layer (one undo step) and, with notify, posts
    // NOTIFY_LIBRARY. Nothing is pasted without an open document.
    void commit(bool notify);
    void cancel();
    // Commits an unfinished placement without notifying (closing the page pastes it).
    void release();
    void apply_handle(int handle);

    role_sprite* work = nullptr;
    role_sprite* base = nullptr; // before resizing: a resize starts again from it
};
