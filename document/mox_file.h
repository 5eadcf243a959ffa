#pragma once
#include "document/layers/mox_file_data.h"
#include "document/undo/undo_ring.h"
#include "document/undo/undo_watch.h"
#include "document/view/mox_file_canvas.h"
#include "document/view/view_drawing.h"

#include <functional>

struct rgn;
class mox_file_recent;

// The open document: its layer stack, view, selection, copy buffer and undo ring, its path and
// modified flag, and the entry points through which the rest of the program creates, opens,
// saves, exports, views, selects, copies, pastes, undoes and redoes. One instance, used on the
// UI thread only.
class mox_file {
public:
    mox_file();
    virtual ~mox_file();
    mox_file(const mox_file&) = delete;
    mox_file& operator=(const mox_file&) = delete;

    // Lifecycle: creates the view, the layer stack, the undo ring and the copy buffer and makes
    // a new default document.
    int init();
    // Drops the selection, sizes a new undo ring from the physical memory and empties the copy
    // buffer.
    void reset_history();
    // Empty: untitled. A name ending in ".mox" is the document's path; any other (an imported
    // picture) becomes folder + bare name + ".mox", not yet a document, and modified.
    void set_path(const char* name);
    // The path, or the language file's untitled name followed by ".mox".
    void display_name(char* out, size_t size) const;
    // The info line's document text (name, size, zoom), at most 511 characters.
    void info_text(char* out, size_t size) const;
    void zoom_text(char* out, size_t size) const;

    LONG width() const;
    LONG height() const;
    layer_bitmap* current_layer_bitmap() const;
    void mark_current_layer_dirty(bool set_modified);
    dib* composite_dib() const;
    // The root window's timers: kind 1 ticks the placed animations, kind 3 the marching ants.
    int on_timer(HWND window, int kind);

    // Document entry points (0 when not open; all but new and open also without layers).
    int new_document(LONG width, LONG height);
    int resize_canvas(LONG width, LONG height);
    int crop_canvas(LONG x, LONG y, LONG width, LONG height);
    // Opens a document file, a PSD or a picture. On failure nothing of the open document changes
    // (its layers, history, path and modified flag stay) and the result is 0; last_error() says
    // why. A file with more layers than a document holds opens with the first 20, modified and
    // not as a document of its own (saving asks for a name), so that a plain save cannot replace
    // the file with fewer layers; layers_left_out() says how many were left.
    int open(const char* path);
    // Layers the file last opened had past the 20th (0 after any other open or a new document).
    LONG layers_left_out() const { return data ? data->layers_left_out : 0; }
    // As open, then untitled and modified.
    int open_as_new(const char* path);
    // Why the last open or open_as_new failed (none after one that opened).
    open_failure last_open_failure() const { return open_failure_; }
    int save(const char* path);
    // Saves or exports by the path's extension (".mox", ".psd", ".bmp", ".jpg", ".gif", ".png");
    // 0 for any other or when the writer fails, and then no file is created or changed.
    int export_document(const char* path, bool add_to_recent);
    // Writes the current layer alone (a path without a known extension gets ".BMP"); 0 when it
    // could not be written.
    int export_layer(const char* path);
    // Exports the visible layers as a movie (mox_file_data::export_movie); 0 also for null
    // options.
    int export_movie(const movie_options* options, const char* path);
    // Makes the flattened document, stretched over the whole screen, the desktop wallpaper
    // ("moxwall.bmp" in the system folder); 0 when the picture cannot be made or written or the
    // desktop refuses it (last_error() says which).
    int set_as_wallpaper();
    // Draws a picture (with its alpha, or null) into the current layer, scaled to fit and
    // centred, and selects where it landed. The caller pushes an UNDO_LAYER_AND_SELECTION step.
    int place_image(const dib* picture, const dib* alpha);
    // Why the last open, save or export failed (a fixed English text; users see the language
    // file's).
    const char* last_error() const { return error_; }
    // The file the last failed save, export or wallpaper could not write; empty when it failed
    // before a file was written (no document, no memory, or the desktop refused the wallpaper).
    const char* failed_file() const { return failed_file_; }

    // Undo and redo.
    void size_undo_ring();
    // Stores the undo step of a change about to be made. 0 when it could not be kept (larger
    // than the ring's byte bound, or for want of memory): the change still goes on, without a
    // step of its own, and last_error() says why.
    int push_undo(uint16_t kind);
    // 1 once per document, after the first change that was too large to keep an undo step (the
    // shell tells the user then); 0 otherwise.
    int take_dropped_undo_notice();
    int undo();
    int redo();
    // Undo follows the pixels of the layer that changes: the current layer at each push, or a
    // layer a change writes besides it, named here before it is written (a merge). One of the
    // UNDO_WATCH_* results; when the layer cannot be followed the steps holding it are dropped.
    // Following costs nothing: the layer's tiles are saved as they are first written.
    int follow_layer(layer_bitmap* layer);
    // Finishes the changes made since undo last looked: the steps get the tiles the changes
    // replaced (run by push, undo and redo).
    void settle_changes();
    // The layer undo follows now (identity only), null when none.
    const layer_bitmap* followed_layer() const { return watch_.layer; }

    // Repaint: composes what changed, draws it through the view into the desktop's back buffer
    // and the selection's marching ants over it (the rectangle in screen coordinates, null for
    // the whole canvas area).
    void render(const RECT* screen_rect);

    // Coordinate wrappers (0, or the argument unchanged, without an open document with layers).
    LONG screen_to_doc_x(LONG x, LONG y) const;
    LONG screen_to_doc_y(LONG x, LONG y) const;
    LONG doc_to_screen_x(LONG x, LONG y) const;
    LONG doc_to_screen_y(LONG x, LONG y) const;
    void screen_rect_to_doc(RECT* rect) const;
    void doc_rect_to_screen(RECT* rect) const;
    LONG area_to_doc_x(LONG x, LONG y) const;
    LONG area_to_doc_y(LONG x, LONG y) const;
    LONG screen_to_area_x(LONG x, LONG y) const;
    LONG screen_to_area_y(LONG x, LONG y) const;
    LONG area_to_screen_x(LONG x, LONG y) const;
    void rect_from_screen(RECT* rect) const;
    void rect_to_screen(RECT* rect) const;

    // The selection (null: everything selected) and the copy buffer.
    rgn* selection() const { return is_open && has_layers() ? selection_region : nullptr; }
    void selection_rect(RECT* out) const;
    // Stores a copy of the region (null: no selection), then validates.
    void set_selection(const rgn* region);
    // The same with the region itself, which the document then owns: it needs no memory, so a
    // selection kept aside is restored even when memory has run out.
    void take_selection(rgn* region);
    // Announces the selection and drops it when it is narrower or lower than 5 pixels or lies
    // off the document.
    void validate_selection();
    void clear_selection();
    void move_selection(LONG x, LONG y);
    void select_layer_content();
    rgn* layer_content_region(bool use_layer_box) const;
    void invert_selection();
    void invalidate_selection(HWND window) const;
    void show_selection();
    void fill_selection(COLORREF colour, float opacity);
    int copy();
    int cut(COLORREF background);
    // Paste and floating add a working layer above the current one: on top of up to 20 layers,
    // so that the stack may hold 21 while it is open, and never a second one. They fail,
    // changing nothing, when a working layer is open already.
    bool can_add_working_layer() const;
    int begin_paste();
    // Draws the pixels of a copy (the copy buffer when null) onto the paste's working layer,
    // wherever it is in the stack, moved by (dx, dy).
    int lay_paste(LONG dx, LONG dy, const ::copy_buffer* source = nullptr);
    // Merges the paste's working layer, found by identity, into the layer below it.
    int commit_paste();
    // Removes the current layer when it is the working layer.
    int cancel_working_layer();
    // Removes the working layer wherever it is in the stack; 0 when none is open.
    int remove_working_layer();
    // Floats the selected pixels of the current layer onto a working layer (the caller pushed an
    // UNDO_ALL_LAYERS step first, which cancel_float undoes).
    int float_selection(COLORREF background);
    int commit_float(const rgn* region);
    int commit_selection_change(const rgn* region);
    // Ends a float without keeping its changes: the lift's undo step is undone (every layer as
    // before the float), an UNDO_SELECTION step pushed and the selection set to the region. When
    // that step is no longer the newest (something was undone or pushed since), the working
    // layer is merged down as it stands instead, so that nothing the user sees is lost. 0, and
    // nothing changes, when no float's working layer is in the stack any more (the document was
    // replaced meanwhile).
    int cancel_float(const rgn* region);
    // Whether the current layer is a paste's or float's working layer.
    bool working_layer_open() const;
    // The index of the open working layer, wherever it is in the stack; -1 when there is none.
    int working_layer_index() const;
    // Whether the open working layer is a float's.
    bool float_open() const { return working_layer_index() >= 0 && float_generation_ >= 0; }

    bool has_layers() const { return data && data->has_layers(); }

    LONG is_open = 0;
    char path[MOX_PATH_SIZE] = {};
    LONG path_is_document = 1;
    LONG modified = 0;
    mox_file_canvas* view = nullptr;
    mox_file_data* data = nullptr;
    rgn* selection_region = nullptr;
    LONG ants_enabled = 1;
    LONG ants_phase = 1;
    undo_ring* undo_steps = nullptr;
    ::copy_buffer* copy_buffer = nullptr;
    LONG show_animations = 0;
    LONG animations_running = 0;
    // The recent documents (created and enabled by init).
    mox_file_recent* recent = nullptr;

private:
    const char* error_ = "";
    open_failure open_failure_ = open_failure::none;
    char failed_file_[MOX_PATH_SIZE] = {};
    // Starts a command that writes a file: clears the error and the failed file.
    void begin_write_command();
    // Ends it: on failure the file it could not write is kept for failed_file().
    int end_write_command(int ok, const char* file_path);
    // One whole write command: refused with nothing_error unless ready, then write() runs
    // under the wait cursor with the working layer set aside; a failure takes the data's error.
    int write_command(bool ready, const char* nothing_error, const char* file_path, const std::function<int()>& write);
    // A change of this document was too large to undo: whether the user is still to be told,
    // and whether it was told already (once per document).
    bool dropped_undo_pending_ = false;
    bool dropped_undo_told_ = false;
    // The working layer a paste or float added (identity only; never dereferenced).
    const layer_bitmap* working_layer_ = nullptr;
    // Counts every push, undo, redo and new history, so that a float can tell whether its lift
    // step is still the newest step.
    LONG undo_generation_ = 0;
    // The generation right after a float's lift step; -1 while no float is open.
    LONG float_generation_ = -1;
    // The layer being changed, guarded.
    undo_watch watch_{};
    friend class working_layer_aside;
    void release();
    void drop_selection();
    void replace_copy_buffer();
    undo_step live_state(uint16_t kind) const;
    void apply_exchange(undo_step* live, uint16_t exchanged_kind);
    int add_working_layer();
    int merge_working_layer();
    // Makes the open working layer current again wherever it is; 0 when none is open.
    int focus_working_layer();
    void forget_working_layer();
    void after_open(const char* file_path);
};

// Whether a screen rectangle meets the canvas area (false while the desktop is not set up).
bool canvas_area_intersects(const RECT* rect);
