#pragma once
// What the parts of m_file share inside the library: limits, allocation, the bounded big-endian
// reader over a document's stream, plane decoding and the section readers.

#include "imagefile/m_file.h"
#include "imagefile/psd_document.h"
#include "imagefile/psd_records.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace mfile {

// No picture beyond 32767 pixels a side or 1 GiB of RGBA pixels: a canvas, a merged image, a
// pattern. A layer or mask may be of any size; only its part on the canvas is kept.
constexpr int32_t max_side = 32767;
constexpr int64_t max_picture_bytes = int64_t(1) << 30;

inline bool picture_fits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= max_side && height <= max_side && width * height * 4 <= max_picture_bytes;
}

// Zeroed room for count elements, or null (count <= 0, overflow, no memory).
template <class T> T* alloc_array(int64_t count) {
    if (count <= 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// Owns one malloc'ed block for the length of a scope.
template <class T> class scoped_array {
public:
    scoped_array() = default;
    explicit scoped_array(T* p) : p_(p) {}
    ~scoped_array() { std::free(p_); }
    scoped_array(const scoped_array&) = delete;
    scoped_array& operator=(const scoped_array&) = delete;
    T* get() const { return p_; }
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset(T* p) {
        std::free(p_);
        p_ = p;
    }
    T& operator[](int64_t i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// ---- the bounded stream (psd_stream.cpp) ----
// Every read goes through the document's 4096-byte buffer and never past read_limit, the end of
// the block being read; a read cut short fills the rest with zeros and sets short_read.

constexpr int stream_buffer_size = 4096;

int64_t stream_read(psd_document* doc, void* dst, int64_t n);
bool stream_skip(psd_document* doc, int64_t n);
// Moves forward to an absolute position (never backwards); false when it lies past the limit.
bool stream_seek(psd_document* doc, int64_t position);
inline int64_t stream_left(const psd_document* doc) { return doc->read_limit - doc->consumed; }
// Whether count items of at least item_bytes each can still be in the current block.
inline bool stream_can_hold(const psd_document* doc, int64_t count, int64_t item_bytes) {
    return count >= 0 && (item_bytes <= 0 || count <= stream_left(doc) / item_bytes);
}

uint8_t read_u8(psd_document* doc);
bool read_bool(psd_document* doc);
uint16_t read_u16(psd_document* doc);
int16_t read_i16(psd_document* doc);
uint32_t read_u32(psd_document* doc);
int32_t read_i32(psd_document* doc);
float read_f32(psd_document* doc);
double read_f64(psd_document* doc);
// A colour record (space and four 16-bit components) as 0xFFRRGGBB.
uint32_t read_colour(psd_document* doc);
uint32_t colour_from_components(int space, const uint16_t components[4]);
// A 4-byte blend key as the blend mode enumeration.
int32_t read_blend_key(psd_document* doc);
int32_t blend_mode_from_key(uint32_t key);
uint32_t blend_key_from_mode(int32_t mode);

constexpr uint32_t fourcc(const char (&k)[5]) {
    return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) | (uint32_t(uint8_t(k[2])) << 8) |
           uint32_t(uint8_t(k[3]));
}

inline uint32_t fourcc_of(const char* k) {
    return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) | (uint32_t(uint8_t(k[2])) << 8) |
           uint32_t(uint8_t(k[3]));
}

// Narrows the stream's limit to a block for the life of a scope and restores it afterwards.
class stream_block {
public:
    // The block runs from the current position for length bytes; ok() says whether it lies inside
    // the enclosing block.
    stream_block(psd_document* doc, int64_t length);
    ~stream_block();
    stream_block(const stream_block&) = delete;
    stream_block& operator=(const stream_block&) = delete;
    bool ok() const { return ok_; }
    int64_t end() const { return end_; }
    // Skips to the block's end (the reads inside never pass it).
    void finish();

private:
    psd_document* doc_;
    int64_t saved_limit_;
    int64_t end_;
    bool ok_;
};

// The status for a block that declares more than its container holds: -5 when it runs past the
// end of the file, -6 when it runs past an enclosing block.
int overrun_status(const psd_document* doc, int64_t length);

// Reads a big-endian UTF-16 string of a 32-bit unit count into a new buffer (units kept as stored).
int read_unicode(psd_document* doc, int32_t* length, uint16_t** units);
// Reads a Pascal string into a 256-byte field; padded so that length byte and text fill a
// multiple of `align` bytes.
void read_pascal(psd_document* doc, char* dst, int align);

// ---- planes (psd_planes.cpp) ----

// Bytes of one row of a plane at this depth.
inline int64_t plane_row_bytes(int64_t width, int depth) {
    return depth == 1 ? (width + 7) / 8 : depth == 16 ? width * 2 : width;
}

// Decodes one PackBits row into dst, the first `skip` bytes it decodes to dropped; never reads
// past src_len or writes past dst_len. Returns the bytes written.
int64_t unpack_bits(const uint8_t* src, int64_t src_len, uint8_t* dst, int64_t dst_len, int64_t skip = 0);

// Decodes channel data of one compression into a plane of rows x row_bytes bytes. Data that runs
// short leaves the rest of the plane as it was, or zero with `zeroed` (as if the plane had been
// cleared first, without writing it twice where the data covers it). -20 for a compression above 3.
int decode_plane(int compression, const uint8_t* data, int64_t size, uint8_t* plane, int64_t rows, int64_t row_bytes,
                 int depth, bool zeroed = false);
// Inflates ZIP data into dst (up to dst_len bytes); the rest stays as it was. Returns the
// bytes written.
int64_t inflate_into(const uint8_t* data, int64_t size, uint8_t* dst, int64_t dst_len);
// Undoes the horizontal prediction of ZIP channels row by row.
void undo_prediction(uint8_t* plane, int64_t rows, int64_t row_bytes, int depth);

// One channel's data read from the document's stream a row at a time (raw, PackBits by its row
// counts, ZIP through a streaming inflate with its prediction undone), giving only the rows and
// the bytes of each row that a layer keeps: what lies on the canvas costs memory, however far the
// channel reaches past it. The data starts at the stream's position (after its compression word)
// and is `size` bytes long.
class channel_rows {
public:
    // The part of the channel kept: rows [first_row, last_row), and of each the bytes
    // [first_byte, first_byte + bytes).
    struct window {
        int64_t first_row, last_row, first_byte, bytes;
    };
    channel_rows(psd_document* doc, int compression, int64_t size, int64_t rows, int64_t row_bytes, int depth,
                 const window& kept);
    ~channel_rows();
    channel_rows(const channel_rows&) = delete;
    channel_rows& operator=(const channel_rows&) = delete;
    // PSD_OK, PSD_ERR_MEMORY when the reader could not be made, PSD_ERR_SHORT once the file
    // ended before the data it declared.
    int status() const { return status_; }
    // The kept bytes of the next kept row into `out` (window bytes); what the data does not reach
    // is zero. The rows before the first kept one are passed over.
    int next(uint8_t* out);
    // Moves the stream to the end of the channel's data, whatever was read of it.
    void finish();

private:
    struct inflater;
    void read_counts();
    void raw_row(int64_t y, uint8_t* out);
    void packed_row(uint8_t* out);
    // ZIP: inflates n bytes into dst (zeros where the stream has ended), or passes over them
    // (dst null), undoing the prediction on the way when `predict`.
    void inflate_bytes(uint8_t* dst, int64_t n, bool predict);

    psd_document* doc_;
    int compression_;
    int64_t size_, rows_, row_bytes_;
    int depth_;
    window kept_;
    int64_t start_;
    int status_ = PSD_OK;
    int64_t given_ = 0;      // kept rows given so far
    int64_t position_ = 0;   // PackBits: where the next kept row's data starts, from the data's start
    int64_t input_read_ = 0; // ZIP: data bytes handed to the inflater
    int64_t output_ = 0;     // ZIP: bytes of the plane inflated (or known zero) so far
    uint32_t sum_ = 0;       // ZIP with prediction: the running sample of the row
    bool zip_ended_ = false; // ZIP: the stream ended or broke; the rest of the plane is zero
    scoped_array<uint8_t> counts_, packed_, scratch_;
    inflater* zip_ = nullptr;
};

// Whether a plane of `bytes` can come out of `data_bytes` of channel data: nothing in the
// file's compressions expands by more than about a thousand times, so anything beyond is a lie
// about the picture's size that would only cost memory.
inline bool plane_plausible(int64_t bytes, int64_t data_bytes) {
    constexpr int64_t max_expansion = 1100;
    constexpr int64_t allowance = 1 << 16;
    return bytes <= allowance || bytes / max_expansion <= data_bytes;
}
// The same for a plane of rows x row_bytes, which may be more than 64 bits hold.
inline bool rows_plausible(int64_t row_bytes, int64_t rows, int64_t data_bytes) {
    if (row_bytes <= 0 || rows <= 0) return true;
    return rows <= INT64_MAX / row_bytes && plane_plausible(row_bytes * rows, data_bytes);
}

struct plane_set {
    const uint8_t* colour[3] = {nullptr, nullptr, nullptr}; // channels 0, 1, 2
    const uint8_t* alpha = nullptr;                         // null: opaque
    int64_t row_bytes = 0;
};

// Converts planes of a colour mode and depth into RGBA. Indexed pictures use the colour table
// (`count` entries in use, `transparent` the index shown transparent or -1). False when the
// combination of mode and depth has no conversion.
bool planes_to_rgba(uint32_t mode, int depth, int64_t width, int64_t height, const plane_set& planes,
                    const uint32_t* table, int count, int transparent, uint8_t* rgba);

// Whether planes of this colour mode and depth have a conversion into RGBA.
bool rgba_conversion_exists(uint32_t mode, int depth);
// Puts `count` samples of a decoded channel row, from sample `first` on, into every fourth byte
// of RGBA pixels from byte `offset` on: 16-bit samples give their high byte, 1-bit ones 0 or 1.
void scatter_samples(const uint8_t* row, int64_t first, int64_t count, int depth, uint8_t* rgba, int offset);
// Turns pixels whose bytes hold the samples scattered there (channels 0, 1, 2 in bytes 0, 1, 2,
// the transparency in byte 3, 0 for a channel the layer lacks) into the colours of a mode that
// has a conversion, as planes_to_rgba gives them; alpha 255 without a transparency channel.
void samples_to_rgba(uint32_t mode, int64_t pixels, bool has_alpha, const uint32_t* table, int count, int transparent,
                     uint8_t* rgba);

// Grows a document scratch buffer to at least `need` bytes (zeroing what is new); false on failure.
bool grow_scratch(uint8_t** buffer, int64_t* capacity, int64_t need, int64_t minimum);

// A layer's extent as its rectangle gives it (its width and height fields stop at INT32_MAX).
inline int64_t layer_width(const psd_layer& layer) { return int64_t(layer.right) - layer.left; }
inline int64_t layer_height(const psd_layer& layer) { return int64_t(layer.bottom) - layer.top; }
// Bytes of a layer's pixels (and of its pristine copy): its pixel box in RGBA.
inline int64_t pixel_bytes(const psd_layer& layer) { return int64_t(layer.pixels_width) * layer.pixels_height * 4; }
// Whether the exchange carries a layer: group records hold no pixels of their own.
inline bool exchanged_kind(const psd_layer& layer) {
    return layer.kind != PSD_LAYER_DIVIDER && layer.kind != PSD_LAYER_FOLDER;
}

// ---- section readers ----

int read_layer_info(psd_document* doc); // psd_layers.cpp
void free_layer(psd_layer* layer);
void set_layer_defaults(psd_layer* layer);
void free_layers(psd_document* doc);
void assign_folders(psd_document* doc);
// The pristine pixels that brightness and contrast start from, made from the working pixels the
// first time a layer without them needs them; false without memory.
bool ensure_pristine(psd_layer* layer);

int read_image_resources(psd_document* doc); // psd_resources.cpp
void free_resources(psd_document* doc);
int read_pattern(psd_document* doc); // psd_patterns.cpp
void free_patterns(psd_document* doc);
int decode_thumbnail(psd_document* doc, int64_t compressed_size); // psd_thumbnail.cpp

// Additional layer information handlers of adjustment, fill and type layers (psd_adjust.cpp)
// and of effects (psd_effects.cpp). Each returns 1 when it does not know the key.
int read_adjustment_info(psd_document* doc, psd_layer* layer, uint32_t key, int64_t length);
int read_effects_info(psd_document* doc, psd_layer* layer, uint32_t key, int64_t length);
// Appends an info item; false when the layer already holds the most it keeps.
bool add_info_item(psd_layer* layer, int32_t kind, void* item);
void free_info_item(int32_t kind, void* item);
void free_effects(psd_effects* fx);

// ---- documents (psd_reader.cpp) ----
// keep_masks: open mode 0 keeps the layer masks' part on the canvas; without it (and always in the
// exchange's mode 2) their data are passed over, for callers that never read a mask.
int psd_open(psd_document** out, const char* path, int open_mode, bool keep_masks = true);
int psd_read_document(psd_document* doc);
int psd_free(psd_document* doc);
psd_document* new_document();

// ---- writing (psd_writer.cpp) ----
// Builds the document's file and writes it over its path (temporary file, rename): 0, or 2 when
// it cannot be written.
int psd_write_document(psd_document* doc);
// The merged picture of the document's layers: visible layers, bottom first, each laid over the
// ones below with its opacity and transparency.
void psd_composite(const psd_document* doc, uint8_t* rgba);
void composite_layer_over(const uint8_t* layer, int32_t layer_width, int32_t layer_height, uint8_t* composite,
                          int32_t width, int32_t height, int32_t left, int32_t top, int opacity);

// ---- documents made for writing (psd_builder.cpp) ----
// A one-layer document for writing around the RGBA pixels (taken over).
psd_document* make_writing_document(const char* path, uint8_t* rgba, int32_t width, int32_t height, int hidden);
// Inserts a layer of RGBA pixels (taken over) at a position; false without memory.
bool insert_layer(psd_document* doc, int position, uint8_t* rgba, int32_t width, int32_t height, int32_t top,
                  int32_t left, int opacity, int hidden, int transparency_protected, const char* name);
void update_lengths(psd_document* doc);
// Writes one layer as a canvas-size RGBA PNG: the part of the layer on the canvas, over opaque
// white or on transparency. 0 done; 1 path null; 2 document null; 3 no such layer; 4 no memory;
// 5 the file cannot be written.
// `fast`: stored without compression and not synced, for files read back at once (the exchange).
int export_layer(psd_document* doc, int index, const char* png_path, bool on_white, bool fast = false);
// Whether a file could be made at the path: its folder exists and may be written.
bool folder_writable(const char* path);

// ---- picture files (picture_files.cpp) ----
uint8_t* png_read_rgba(const char* path, int32_t* width, int32_t* height);
int png_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height, bool fast = false);
// The same with the picture's rows handed over one at a time, top first, each valid until the
// next is asked for; `fast` stores them without compression and does not sync the file, for
// files read back at once. out_of_memory, when given, says whether a failure was for want of
// memory (the file is built in memory before it is written).
using rgba_rows = std::function<const uint8_t*(int32_t y)>;
int png_write_rgba_rows(const char* path, int32_t width, int32_t height, bool fast, const rgba_rows& rows,
                        bool* out_of_memory = nullptr);
uint8_t* bmp_read_rgba(const char* path, int32_t* width, int32_t* height);
int bmp_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height);
uint8_t* jpeg_read_rgba(const char* path, int32_t* width, int32_t* height);
int jpeg_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height, int quality);
// The three-letter extension of a path, when it is all upper or all lower case, else "".
const char* picture_extension(const char* path, char out[4]);

} // namespace mfile
