#pragma once
#include "library/pages/lib_placement.h"

struct anim_node;

// One animation placement: a new stock or own animation, or a placed animation of the document
// being edited, as a working node in view coordinates with ten handles (those of the character
// placement, then delete and cancel). Committing puts it into the document's placed animations
// (a new one) or replaces the edited one; the document keeps it and saves it. While a placed
// animation is edited it is hidden in the document and the working copy is shown instead.
class mox_lib_anim_op : public lib_placement {
public:
    static constexpr int COMMIT = 7, DELETE = 8, CANCEL = 9;

    mox_lib_anim_op();
    ~mox_lib_anim_op() override;

    // A new placement of animation number of sub-library 0..11 at (x, y) of the view; 1 when it
    // started.
    int init_stock(int library, int number, LONG x, LONG y);
    // Edits placed animation index of the document; nothing is hidden when it cannot start.
    int init_placed(int index);
    void object_rect(RECT* out) const override;
    void handle_released(int handle) override;
    // Enter commits, Delete deletes, Escape cancels.
    int on_key(HWND window, int key);
    void paint(dib* area, const RECT* clip) const;
    void commit(bool notify);
    void delete_placed();
    void cancel();
    // Commits an unfinished placement without notifying; the placed animations run again.
    void release();
    void apply_handle(int handle);

    int32_t editing = 0;
    int32_t placed_index = -1;
    anim_node* work = nullptr;
    anim_node* base = nullptr; // before resizing: a resize starts again from it

private:
    int start(anim_node* loaded);
};
