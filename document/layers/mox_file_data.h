#pragma once
#include "document/layers/layer_record.h"

#include <cstdio>

class mox_file;
struct anim_node;
struct movie_options;
struct rgn;
struct undo_step;

// The document's layers: a stack of up to 20 layers, bottom first, with the document size, the
// current layer, the default layer names, the dirty rectangle the view redraws from, the
// placed animations and the attached sound. One instance, owned by the document (mox_file).
//
// "Document modified" below means: while the application runs, the document's modified flag
// is set and NOTIFY_LAYER_PIXELS posted.

constexpr uint16_t MOX_TAG_NAMED = 1048;         // layers with names
constexpr uint16_t MOX_TAG_OLDEST = 1062;        // no size, opacity, names or sound
constexpr uint16_t MOX_TAG_DEFAULT_NAMES = 1063; // every layer carries its default name
constexpr LONG MOX_OLDEST_WIDTH = 600;
constexpr LONG MOX_OLDEST_HEIGHT = 450;
constexpr int MOX_NAME_TEMPLATE_SIZE = 128;
constexpr int MOX_PATH_SIZE = 512;
constexpr int CHECKERBOARD_CELL = 20;

// Why a file did not open, as the user is to be told.
enum class open_failure {
    none,
    unreadable, // no reader takes it: not there, damaged, or of a kind the program does not read
    no_memory,  // there is not enough memory for it
    no_library, // a PSD, without the image-file library (m_file)
};

class mox_file_data {
public:
    mox_file_data();
    virtual ~mox_file_data();
    mox_file_data(const mox_file_data&) = delete;
    mox_file_data& operator=(const mox_file_data&) = delete;

    // Accessors (an index out of range gives the neutral result).
    LONG current_index() const;
    layer_record* layer_at(int index) const;
    layer_record* current_layer() const;
    ::layer_bitmap* layer_bitmap(int index) const;
    ::layer_bitmap* current_layer_bitmap() const;
    dib* layer_thumbnail(int index) const;
    LONG layer_visible(int index) const;     // 0 out of range
    float layer_opacity(int index) const;    // 1.0 out of range
    const char* layer_name(int index) const; // null out of range
    dib* layer_panel_image(int index) const;
    bool has_layers() const;
    bool can_delete_or_merge() const;
    bool can_clone() const;
    bool can_move_up() const;
    bool can_move_down() const;

    // Setters and layer operations.
    void set_layer_visible(int index, LONG visible);
    void set_layer_opacity(int index, float opacity);
    void set_layer_name(int index, const char* name);
    void set_layer_panel_image(int index, const dib* picture);
    int add_layer(bool at_end);
    int delete_current_layer();
    // Blends the current layer into the one below with its opacity (whether it is visible or
    // not), then deletes it.
    int merge_down();
    int clone_layer();
    int clear_current_layer();
    int move_layer_up();
    int move_layer_down();
    // Wraps a bitmap (or a new one when null) into a record; null (the bitmap freed) on failure.
    layer_record* wrap_layer(::layer_bitmap* bitmap, LONG visible, float opacity);

    // Default layer names.
    void default_layer_name(int number, char* out) const; // out holds LAYER_NAME_SIZE bytes
    void name_default_layers();
    bool all_names_default() const;

    // Dirty rectangle: writers mark what they changed, and the view redraws it.
    void mark_dirty_layer(int index, bool set_modified);
    void mark_dirty_rect(const RECT* rect, bool set_modified);
    // Composes the dirty rectangle of the visible layers into a 24-bit picture of the document's
    // size (over the checkerboard unless the bottom layer is visible and opaque), then clears it.
    void compose_dirty(dib* destination);
    // The composite of the visible layers as a new 24-bit picture, with the placed animations
    // when the document shows them; with out_alpha, over transparency and with its alpha plane.
    dib* flatten(dib** out_alpha) const;

    // Lifecycle and canvas size.
    void reset(LONG width, LONG height);
    // A new blank one-layer document; 0, the open document as it was, when its size is out of
    // range or there is no memory for its layer.
    int new_document(LONG width, LONG height);
    int resize(LONG width, LONG height);
    int crop(LONG x, LONG y, LONG width, LONG height);
    // Undo: takes over the state's list when it has one, its current index and count, its width
    // when above 0 and its height when non-zero.
    void apply_state(const undo_step* state);
    // A new one-layer document holding the picture (scaled to fit and centred when the
    // configured maximum size makes the document smaller); 0, the open document as it was,
    // when it cannot be made.
    int load_image(const dib* picture);
    // Binds the owner's view to the document's size (a new composite, fitted) and marks the
    // whole document for composition.
    void bind_view();

    // Pictures and PSD files. Opening reads the file aside: on failure the open document stays
    // as it was and the result is 0 (last_error() says why).
    int open_by_extension(const char* path);
    int open_psd(const char* path);
    // Why the last open_by_extension failed (none after one that opened).
    open_failure last_open_failure() const { return open_failure_; }
    int save_psd(const char* path);
    // Loads one exchange PNG into layer index (pasted centred through its alpha); 0 when it
    // cannot be read.
    int load_psd_layer(int index, const char* path);
    // Writes layer index at full opacity as an RGBA exchange PNG.
    int write_psd_layer(int index, const char* path) const;
    // Draws a picture (and its alpha, or null) into the current layer, shrunk to fit with its
    // aspect and centred; a rectangle region of where it landed (null when nothing landed or it
    // is narrower or lower than 3 pixels).
    rgn* place_image(const dib* picture, const dib* alpha);
    // Writes the flattened document (or the document file, or a PSD) by the path's extension;
    // 0 for an unknown extension or a failed write, and then no file is created or changed.
    int export_by_extension(const char* path);
    // Writes the current layer alone; a path without a known extension gets ".BMP". 0 on failure.
    int export_layer(const char* path);

    // Movie export: each visible layer above the bottom one becomes a frame over the bottom
    // layer (or the only visible layer is the one frame), written as an AVI, an animated GIF or
    // numbered PNG files by the options. 0 for no owner, layers, options or visible layer, a
    // negative kind, or a movie that could not be written (then no file is left changed; the
    // PNG files of a sequence are put in place only once all of them are written).
    int export_movie(const movie_options* options, const char* path);
    // Whether the bottom layer shows: visible and its opacity more than 0.01 above 0.
    LONG background_shows() const;
    // What every frame starts from: null for PNG files when the background does not show, else
    // the bottom layer (when visible) over white, or for a GIF without background the grey its
    // writer turns transparent. The caller frees it.
    ::layer_bitmap* movie_backdrop(int kind) const;
    // A copy of the backdrop (or a transparent bitmap with alpha when null) with the layer at
    // index merged in with its opacity when it is visible and not the bottom one; null on no
    // memory. The caller frees it.
    ::layer_bitmap* movie_frame(const ::layer_bitmap* backdrop, int index) const;

    // The document file.
    int write(const char* path);
    int read(const char* path);
    int save(const char* name);
    // Why the last read or write failed (a fixed English text for tools and logs; users see the
    // language file's message).
    const char* last_error() const { return error_; }

    // Placed animations.
    int animation_count() const;
    int animation_rect(int index, RECT* out) const;
    void set_animation_visible(int index, LONG visible);
    int add_animation(const anim_node* node);
    void remove_animation(int index);
    int replace_animation(int index, const anim_node* node);
    int tick_animations(RECT* out);
    int read_animations(FILE* file);
    int write_animations(FILE* file) const;

    // The attached sound.
    void detach_sound();
    int attach_sound(LONG has_sound, const char* wav_path);
    int export_sound(const char* path) const;
    void play_sound() const;
    int read_sound(FILE* file);
    int write_sound(FILE* file) const;
    bool sound_file_exists() const;

    mox_file* owner = nullptr;
    char layer_name_fix[MOX_NAME_TEMPLATE_SIZE] = {};
    char layer_name_float[MOX_NAME_TEMPLATE_SIZE] = {};
    dib* checkerboard = nullptr;
    LONG width = 0;
    LONG height = 0;
    LONG dirty = 1;
    RECT dirty_rect{0, 0, 0, 0};
    LONG current = -1;
    LONG count = 0;
    layer_record* layers = nullptr;
    anim_node* animations = nullptr;
    LONG has_sound = 0;
    char sound_path[MOX_PATH_SIZE] = {};
    // Layers of the file last opened that the stack could not take (past the 20th): 0 after
    // any other open.
    LONG layers_left_out = 0;

private:
    void set_modified();
    void announce_layers();
    void announce_document();
    void rebuild_checkerboard();
    // Composes the visible layers over the area of the destination, band by band.
    void compose_sources(const RECT& area, dib* destination) const;
    void read_name_templates();
    void clamp_size(LONG* w, LONG* h) const;
    void set_sound_path();
    int write_to(FILE* file, uint16_t tag) const;
    // A blank opaque bottom layer of that size, made before the open document goes, so that a
    // document that cannot be made leaves the open one as it was; null (and the error set) for
    // want of memory.
    layer_record* make_bottom_layer(LONG width, LONG height);
    // Replaces the open document by a one-layer document of that size with that layer.
    void start_single_layer(LONG width, LONG height, layer_record* bottom);
    // Opens by the extension; open_by_extension adds the cause of a failure.
    int open_file(const char* path);
    const char* error_ = "";
    open_failure open_failure_ = open_failure::none;
    // Ticks of the animation timer since the animations last advanced.
    LONG animation_ticks_ = 0;
};

// A document file read for a preview: layers and placed animations, nothing attached to the
// open document.
class mox_file_disk {
public:
    mox_file_disk() = default;
    virtual ~mox_file_disk();
    mox_file_disk(const mox_file_disk&) = delete;
    mox_file_disk& operator=(const mox_file_disk&) = delete;

    int read(const char* path);
    void clear();
    // The visible layers read (and the shown animations, when asked) flattened into a new 24-bit
    // picture, over transparency with its alpha plane when out_alpha is given; null when nothing
    // was read.
    dib* compose_preview(bool with_animations, dib** out_alpha) const;

    LONG count = 0;
    LONG current = -1;
    LONG width = 0;
    LONG height = 0;
    layer_record* layers = nullptr;
    anim_node* animations = nullptr;
    LONG has_sound = 0;
    // Layer records past the 20th that were read and dropped (without keep_all_layers).
    LONG left_out = 0;
};

// Reads the placed-animation section (count and records) and appends what it reads to the
// list; 0 when the section is broken (the records read before stay), 1 when it is whole.
int read_animation_list(FILE* file, anim_node** list, bool build_shapes);

// Flattens the visible layers of a list (bottom first) of the size given, and the shown
// animations of a list whose current frame has image and mask, into a new 24-bit picture; with
// out_alpha the layers go over transparency and the alpha plane is handed out too.
dib* flatten_layers(const layer_record* layers, LONG width, LONG height, const anim_node* animations, dib** out_alpha);
// The steps of a flattening, for readers that merge layers as they read them: a working bitmap
// of the size (over transparency with an alpha plane, or opaque white); the shown animations
// pasted in; the working bitmap turned into the picture (and its alpha when asked), freed.
::layer_bitmap* flatten_begin(LONG width, LONG height, bool with_alpha);
void flatten_animations(::layer_bitmap* work, const anim_node* animations);
dib* flatten_finish(::layer_bitmap* work, dib** out_alpha);

// Reads the file's tag, header, layers and placed animations (and, when sound_path is given,
// the sound into that file) into a preview record. keep_all_layers keeps records past the 20th;
// otherwise they are read and dropped. build_shapes builds the animations' drawing shapes.
// 1 on success; 0 with *error set and the record cleared otherwise.
int mox_read_document(FILE* file, mox_file_disk* into, bool keep_all_layers, bool build_shapes, const char* sound_path,
                      const char** error);
// The error of a document whose layers together need more memory than the machine has.
extern const char* const MOX_READ_NO_MEMORY;

// A document file flattened as it is read: each visible layer is merged into the picture as soon
// as it is read and freed at once, so that a file of any number of layers takes the memory of
// two (the picture and the layer being read). The same pixels as reading every layer and
// flattening them (mox_file_disk::compose_preview), with the shown animations when asked; null
// with *error set when the file cannot be read.
dib* mox_compose_file(const char* path, bool with_animations, dib** out_alpha, const char** error);
