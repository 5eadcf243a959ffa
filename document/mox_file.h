#pragma once
#include "document/mox_file_data.h"
#include "document/undo_ring.h"

struct rgn;

// The open document: its layer stack, selection and undo ring, its path and modified flag, and
// the entry points through which the rest of the program creates, opens, saves, undoes and
// redoes. One instance, used on the UI thread only.
class mox_file {
public:
    mox_file();
    virtual ~mox_file();
    mox_file(const mox_file&) = delete;
    mox_file& operator=(const mox_file&) = delete;

    // Lifecycle: creates the layer stack and the undo ring and makes a new default document.
    int init();
    // Drops the selection, sizes a new undo ring from the physical memory.
    void reset_history();
    // Empty: untitled. A name ending in ".mox" is the document's path; any other (an imported
    // picture) becomes folder + bare name + ".mox", not yet a document, and modified.
    void set_path(const char* name);

    LONG width() const;
    LONG height() const;
    layer_bitmap* current_layer_bitmap() const;
    void mark_current_layer_dirty(bool set_modified);
    rgn* selection() const { return is_open ? selection_region : nullptr; }
    // Replaces the selection by the region given (taken over; null: nothing selected).
    void set_selection(rgn* region);

    // Document entry points (0 when not open; all but new and open also without layers).
    int new_document(LONG width, LONG height);
    int resize_canvas(LONG width, LONG height);
    int crop_canvas(LONG x, LONG y, LONG width, LONG height);
    // Opens a document file, or a picture as a new one-layer document. On failure nothing of the
    // open document changes (its layers, history, path and modified flag stay) and the result is
    // 0; last_error() says why.
    int open(const char* path);
    int save(const char* path);
    // Why the last open or save failed (a fixed English text; users see the language file's).
    const char* last_error() const { return error_; }

    // Undo and redo.
    void size_undo_ring();
    int push_undo(uint16_t kind);
    int undo();
    int redo();

    LONG is_open = 0;
    char path[MOX_PATH_SIZE] = {};
    LONG path_is_document = 1;
    LONG modified = 0;
    mox_file_data* data = nullptr;
    rgn* selection_region = nullptr;
    LONG ants_enabled = 1;
    LONG ants_phase = 1;
    undo_ring* undo_steps = nullptr;
    LONG show_animations = 0;
    LONG animations_running = 0;

private:
    const char* error_ = "";
    void release();
    undo_step live_state(uint16_t kind) const;
    void apply_exchange(undo_step* live, uint16_t exchanged_kind);
};
