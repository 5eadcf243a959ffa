// Pictures and PSD files: opening by extension, placing a picture into the current layer,
// exporting the flattened document or the current layer, and the PSD exchange with the image-
// file library (m_file), which travels through numbered PNG files in the temporary folder.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "document/file/mox_file_recent.h"
#include "framework/system/app_system.h"
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_save.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/pixel_layer_rows.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "imagefile/m_file.h"
#include "platform/system/win_file.h"
#include "platform/system/win_library.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Loading and saving use different prefixes, so the numbered PNG files of one do not overwrite
// those of the other. The leading "HT" is what doc_build_path turns into a folder.
constexpr const char* psd_load_prefix = "HT{psdload}";
constexpr const char* psd_save_prefix = "HT{psdsave}";
constexpr const char* image_file_library = "m_file.dll";
// A placed picture's rectangle narrower or lower than this selects nothing.
constexpr LONG min_placed_span = 3;

using file_psd_function = int (*)(FilePsdInfo*, const char*, const char*);
using file_psd_checked_function = int (*)(FilePsdInfo*, const char*, const char*, int32_t*, int32_t*);

// The image-file library bound for one exchange and freed afterwards.
class psd_library {
public:
    psd_library() {
        module_ = LoadLibraryA(image_file_library);
        if (!module_) return;
        exporter_ = reinterpret_cast<file_psd_function>(GetProcAddress(module_, "FilePsd_Export"));
        importer_ = reinterpret_cast<file_psd_function>(GetProcAddress(module_, "FilePsd_Import"));
        // A library without the checked export still exchanges layers; it only cannot say how
        // many it left out, nor why a file did not open.
        checked_exporter_ = reinterpret_cast<file_psd_checked_function>(
            GetProcAddress(module_, "FilePsd_ExportChecked"));
        // The two plain functions are needed together: with either missing the module is let go,
        // so loaded() also means that both pointers are set and the calls below need to test only
        // module_.
        if (!exporter_ || !importer_) {
            FreeLibrary(module_);
            module_ = nullptr;
        }
    }
    ~psd_library() {
        if (module_) FreeLibrary(module_);
    }
    // A copy would free the same module a second time in its destructor.
    psd_library(const psd_library&) = delete;
    psd_library& operator=(const psd_library&) = delete;
    bool loaded() const { return module_ != nullptr; }
    // Also the file's layer count (0 when the library cannot tell) and the reader's status
    // (PSD_OK when it cannot tell).
    int export_layers(FilePsdInfo* info, const char* psd, const char* prefix, int32_t* layers_in_file,
                      int32_t* status) const {
        *layers_in_file = 0;
        *status = PSD_OK;
        if (!module_) return 0;
        // The plain export has no parameters for the layer count and status, so with it the values
        // preset above are what the caller sees, and open_psd then reports no layers left out.
        return checked_exporter_ ? checked_exporter_(info, psd, prefix, layers_in_file, status)
                                 : exporter_(info, psd, prefix);
    }
    int import_layers(FilePsdInfo* info, const char* psd, const char* prefix) const {
        return module_ ? importer_(info, psd, prefix) : 0;
    }

private:
    HMODULE module_ = nullptr;
    file_psd_function exporter_ = nullptr;
    file_psd_function importer_ = nullptr;
    file_psd_checked_function checked_exporter_ = nullptr;
};

// "<prefix path>_<i>.png": the name the library forms from the prefix by "%s_%d.png".
std::string exchange_png(const char* prefix_path, int index) {
    // The 32 spare bytes cover what is added to the longest prefix: an underscore, up to 11
    // characters of a number, ".png" and the terminator make 17.
    char name[MOX_PATH_SIZE + 32];
    text_format(name, sizeof name, "%s_%d.png", {prefix_path, index});
    return name;
}

// The placement of an exchange PNG in a layer: centred.
LONG centred(LONG room, LONG size) { return (room - size) / 2; }

// Pastes an exchange PNG centred into a layer bitmap, through its alpha when it has one; the
// painted box is recomputed. 0 when the file cannot be read.
int paste_exchange_png(layer_bitmap* layer, const char* png_path) {
    if (!layer) return 0;
    dib* alpha = nullptr;
    dib* picture = dib_load_file_masked(png_path, &alpha);
    if (!picture) return 0;
    const LONG pw = dib_width(picture), ph = dib_height(picture);
    // A picture larger than the layer gets a negative origin, which keeps the middles together:
    // for a layer 100 wide and a picture 140 wide, x is (100 - 140) / 2 = -20.
    const LONG x = centred(layer->width, pw), y = centred(layer->height, ph);
    if (alpha && dib_bits_per_pixel(alpha) == 8)
        layer_bitmap_paste_dib_masked(layer, x, y, picture, 0, 0, alpha, 0, 0, pw, ph, 1.0f, nullptr);
    else
        layer_bitmap_paste_dib(layer, x, y, picture, 1.0f, pw, ph, nullptr);
    layer_bitmap_compute_painted_box(layer);
    layer_bitmap_update_thumbnail(layer);
    dib_free(picture);
    dib_free(alpha);
    return 1;
}

// The rows of an RGBA exchange PNG pasted into a layer as they are read, centred, through their
// alpha: what paste_exchange_png gives, without holding the whole picture.
class exchange_rows : public dib_png_rows {
public:
    explicit exchange_rows(layer_bitmap* layer) : layer_(layer) {
        paint_over_rows_prepare(&rows_, 1.0f, paint_row_loops::best, true);
    }
    // Only the alpha variant can be pasted by row(), so a file without alpha is declined here.
    // refused_ lets fill_exchange_layer tell that case from a damaged file and take the other way.
    bool begin(int width, int height, bool has_alpha) override {
        refused_ = !has_alpha;
        width_ = width;
        x_ = centred(layer_->width, width);
        y_ = centred(layer_->height, height);
        return has_alpha;
    }
    void row(int y, const BYTE* bgr, const BYTE* alpha) override {
        layer_bitmap_paste_row_masked(layer_, &rows_, x_, y_ + y, bgr, alpha, width_);
        // Set from the first row on, so that a read failing later is known to have left part of a
        // picture in the layer.
        pasted_ = true;
    }
    // The library wrote the file a moment before, into the program's temporary folder.
    bool checksums() const override { return false; }
    bool refused() const { return refused_; }
    bool pasted() const { return pasted_; }

private:
    layer_bitmap* layer_;
    paint_over_rows rows_;
    LONG width_ = 0, x_ = 0, y_ = 0;
    bool refused_ = false, pasted_ = false;
};

// Fills a new, blank layer bitmap from its exchange PNG, a row at a time as the file is read (a
// file without alpha goes through paste_exchange_png). A file that fails part way leaves the
// layer blank again. 0 when the file cannot be read.
int fill_exchange_layer(layer_bitmap* layer, const char* png_path) {
    if (!layer) return 0;
    exchange_rows rows(layer);
    if (dib_read_png_rows(crt_fopen(png_path, "rb"), &rows)) {
        layer_bitmap_compute_painted_box(layer);
        layer_bitmap_update_thumbnail(layer);
        return 1;
    }
    // A refusal comes from begin(), before any row is pasted, so the layer is still blank when the
    // whole-picture path starts on it.
    if (rows.refused()) return paste_exchange_png(layer, png_path);
    if (rows.pasted()) layer_bitmap_clear(layer, 255, 255, 255);
    return 0;
}

enum class picture_kind { none, bmp, jpeg, gif, png };

// Case is ignored, and only these four endings count. "photo.jpeg" gives none, which
// export_by_extension rejects, while export_layer turns the name into "photo.jpeg.BMP".
picture_kind kind_of(const char* path) {
    if (ends_with_nocase(".bmp", path)) return picture_kind::bmp;
    if (ends_with_nocase(".jpg", path)) return picture_kind::jpeg;
    if (ends_with_nocase(".gif", path)) return picture_kind::gif;
    if (ends_with_nocase(".png", path)) return picture_kind::png;
    return picture_kind::none;
}

// Only PNG receives the alpha plane; the other formats get the colours alone. Kind none writes
// nothing and returns 0.
int write_picture(picture_kind kind, const char* path, const dib* picture, const dib* alpha) {
    switch (kind) {
    case picture_kind::bmp: return dib_save_bmp(path, picture);
    case picture_kind::jpeg: return dib_save_jpeg(path, picture);
    case picture_kind::gif: return dib_save_gif(picture, path);
    case picture_kind::png: return dib_save_png(path, picture, alpha);
    default: return 0;
    }
}

} // namespace

// ---- opening ----------------------------------------------------------------------------

int mox_file_data::open_by_extension(const char* path) {
    open_failure_ = open_failure::none;
    // The counter is compared with its value before the read, so allocation failures from earlier
    // work are not blamed on this file. The cause is worked out only if open_file left none of its
    // own, as open_psd does on each failure.
    const int64_t failures_before = mem_failed_allocations();
    const int ok = open_file(path);
    // A reader that found no memory for what the file holds says no more than that it failed.
    if (!ok && open_failure_ == open_failure::none)
        open_failure_ = mem_failed_allocations() > failures_before || error_ == MOX_READ_NO_MEMORY
                            ? open_failure::no_memory
                            : open_failure::unreadable;
    return ok;
}

int mox_file_data::open_file(const char* path) {
    error_ = "";
    if (!path || !path[0]) {
        error_ = "no file name";
        return 0;
    }
    // These two readers set their own error text and install the layers themselves; any other name
    // is tried as a picture, whatever its extension.
    if (ends_with_nocase(".mox", path)) return read(path);
    if (ends_with_nocase(".psd", path)) return open_psd(path);
    dib* picture = dib_load_file(path);
    if (!picture) {
        error_ = "the picture cannot be read";
        return 0;
    }
    const int ok = load_image(picture);
    dib_free(picture);
    // A reason given by load_image is kept; the general one fills in only when the text is still
    // empty.
    if (!ok && !error_[0]) error_ = "the picture is too large for a document";
    return ok;
}

int mox_file_data::open_psd(const char* path) {
    error_ = "";
    // Failure is assumed from the start, so the returns below need to set the cause only where it
    // is something other than an unreadable file. Success clears it at the end.
    open_failure_ = open_failure::unreadable;
    char prefix[MOX_PATH_SIZE];
    doc_build_path(prefix, psd_load_prefix);
    FilePsdInfo info;
    std::memset(&info, 0, sizeof info);
    int32_t layers_in_file = 0, status = PSD_OK;
    {
        // The block ends the library's life as soon as the PNG files and info are filled, so it is
        // unloaded before the layers are allocated.
        psd_library library;
        if (!library.loaded()) {
            error_ = "the image-file library (m_file) is missing";
            open_failure_ = open_failure::no_library;
            return 0;
        }
        // An empty prefix means that doc_build_path could not build a path; the library is then
        // not called and status stays PSD_OK, so the general message is used.
        if (!prefix[0] || !library.export_layers(&info, path, prefix, &layers_in_file, &status)) {
            if (status == PSD_ERR_MEMORY) {
                error_ = "not enough memory for the PSD file's layers";
                open_failure_ = open_failure::no_memory;
            } else {
                error_ = "the PSD file cannot be read";
            }
            return 0;
        }
    }
    // Everything the library reports is checked before a layer is made.
    const LONG n = info.count > DOCUMENT_MAX_LAYERS ? DOCUMENT_MAX_LAYERS : info.count;
    if (n < 1 || info.width <= 0 || info.height <= 0 || !dib_size_allowed(info.width, info.height, 24)) {
        error_ = "the PSD file has no usable layers";
        return 0;
    }
    // The bottom layer holds a 24-bit picture, each other one an alpha plane besides.
    const uint64_t picture = dib_stride_for(info.width, 24) * uint64_t(info.height);
    const uint64_t planes = dib_stride_for(info.width, 8) * uint64_t(info.height);
    const uint64_t machine = mem_machine_total_bytes();
    // The sum is done in 64 bits, since twenty large layers can pass 32. Three layers of 1000 x
    // 1000 need 3 x 3,000,000 + 2 x 1,000,000 = 11,000,000 bytes. A machine total of 0 means
    // unknown and skips the test.
    if (machine > 0 && uint64_t(n) * picture + uint64_t(n - 1) * planes > machine) {
        error_ = "not enough memory for the PSD file's layers";
        open_failure_ = open_failure::no_memory;
        return 0;
    }
    // The layers are built aside; the open document changes only once all of them exist.
    layer_record* list = nullptr;
    for (LONG i = 0; i < n; i++) {
        ::layer_bitmap* bitmap = i == 0 ? layer_bitmap_create(info.width, info.height, LAYER_THUMB_WIDTH,
                                                              LAYER_THUMB_HEIGHT)
                                        : layer_bitmap_create_alpha(info.width, info.height, LAYER_THUMB_WIDTH,
                                                                    LAYER_THUMB_HEIGHT);
        const BYTE byte = info.opacity[i];
        // The end values are set exactly, so a fully opaque layer is 1.0 without depending on the
        // division; 128 gives about 0.502.
        const float opacity = byte == 0 ? 0.0f : byte == 255 ? 1.0f : float(byte) / 255.0f;
        layer_record* record = bitmap ? wrap_layer(bitmap, info.hidden[i] ? 0 : 1, opacity) : nullptr;
        if (!record) {
            // Only the list built so far is dropped. The open document has not been touched yet.
            layer_list_free(list);
            error_ = "not enough memory for the PSD file's layers";
            open_failure_ = open_failure::no_memory;
            return 0;
        }
        list = layer_list_insert(-1, list, record);
        fill_exchange_layer(bitmap, exchange_png(prefix, int(i)).c_str()); // a missing PNG leaves it blank
    }
    // No failure is returned from here on. The old document is reset first, and the assignments
    // after it then give it the finished list, which it owns from now on.
    reset(info.width, info.height);
    layers = list;
    count = n;
    // The library's index is forced into 0..n-1: with n = 3, a target of 5 becomes 2 and -1
    // becomes 0.
    current = info.target_layer < 0 ? 0 : info.target_layer >= n ? n - 1 : info.target_layer;
    // Layers past the 20th that the exchange could not carry.
    if (n == DOCUMENT_MAX_LAYERS && layers_in_file > n) layers_left_out = layers_in_file - n;
    open_failure_ = open_failure::none;
    return 1;
}

// The picture goes over what the layer already holds; the layer is not cleared first. An index
// without a bitmap returns 0.
int mox_file_data::load_psd_layer(int index, const char* path) { return paste_exchange_png(layer_bitmap(index), path); }

int mox_file_data::write_psd_layer(int index, const char* path) const {
    const ::layer_bitmap* source = layer_bitmap(index);
    if (!source) return 0;
    ::layer_bitmap* work = layer_bitmap_create_alpha(width, height, 0, 0);
    if (!work) return 0;
    // Merged at full opacity on purpose: save_psd passes the layer's opacity and visibility
    // separately in info, and applying the opacity here as well would count it twice.
    layer_bitmap_merge(work, source, width, height, 1.0f, nullptr);
    const int ok = dib_save_png(path, work->image, work->alpha);
    layer_bitmap_free(work);
    return ok;
}

int mox_file_data::save_psd(const char* path) {
    error_ = "";
    if (!owner || !has_layers() || !path || !path[0]) {
        error_ = "there is no document to save";
        return 0;
    }
    // Clears a read-only mark, which would otherwise stop the library from replacing an existing
    // file.
    if (file_exists(path)) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    const LONG n = count > DOCUMENT_MAX_LAYERS ? DOCUMENT_MAX_LAYERS : count;
    FilePsdInfo info;
    std::memset(&info, 0, sizeof info);
    info.width = width;
    info.height = height;
    // The current layer may lie past those that are written: with 25 layers and current 22, n is
    // 20 and the target becomes 19.
    info.target_layer = current < n ? current : n - 1;
    info.count = n;
    char prefix[MOX_PATH_SIZE];
    doc_build_path(prefix, psd_save_prefix);
    if (!prefix[0]) {
        error_ = "the temporary folder cannot be reached";
        return 0;
    }
    for (LONG i = 0; i < n; i++) {
        info.opacity[i] = unit_to_byte(layer_opacity(int(i)));
        info.hidden[i] = layer_visible(int(i)) ? 0 : 1;
        // The PNG files must all exist before the library is called, as it builds the PSD from
        // them. A failure here ends the save before the library has been loaded.
        if (!write_psd_layer(int(i), exchange_png(prefix, int(i)).c_str())) {
            error_ = "a layer could not be written for the PSD file";
            return 0;
        }
    }
    psd_library library;
    if (!library.loaded()) {
        error_ = "the image-file library (m_file) is missing";
        return 0;
    }
    // The names follow the library's side of the exchange: its import builds a PSD from the PNG
    // files, and its export takes one apart into them.
    if (!library.import_layers(&info, path, prefix)) {
        error_ = "the PSD file could not be written";
        return 0;
    }
    return 1;
}

// ---- placing a picture ------------------------------------------------------------------

rgn* mox_file_data::place_image(const dib* picture, const dib* alpha) {
    ::layer_bitmap* layer = current_layer_bitmap();
    if (!has_layers() || !layer || !dib_is_24bit(picture)) return nullptr;
    // A mask that is not 8-bit or not of the picture's size cannot be matched to it pixel by
    // pixel, so it is ignored and the picture is placed opaque.
    if (alpha && (dib_bits_per_pixel(alpha) != 8 || dib_width(alpha) != dib_width(picture) ||
                  dib_height(alpha) != dib_height(picture)))
        alpha = nullptr;
    const LONG pw = dib_width(picture), ph = dib_height(picture);
    const dib* source = picture;
    const dib* mask = alpha;
    dib* scaled = nullptr;
    dib* scaled_mask = nullptr;
    LONG w = pw, h = ph;
    if (pw > width || ph > height) {
        // Shrunk to fit with its aspect kept.
        const double aspect = double(pw) / double(ph);
        // The side that runs out first sets the scale. In an 800 x 600 document, a 1000 x 1500
        // picture is bound by the height and becomes 400 x 600; a 1600 x 400 one is bound by the
        // width and becomes 800 x 200.
        if (double(width) > aspect * double(height)) {
            w = LONG(std::lround(aspect * double(height)));
            h = height;
        } else {
            w = width;
            h = LONG(std::lround(double(width) * double(ph) / double(pw)));
        }
        // Rounding can reach zero for a very thin picture: 5000 x 2 in a width of 800 gives a
        // height of 0.32, rounded to 0 and raised to 1 here.
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        scaled = dib_create(w, h, true, 0xFFFFFF);
        if (!scaled || !dib_blit(scaled, 0, 0, w, h, picture, 0, 0, pw, ph, true)) {
            dib_free(scaled);
            return nullptr;
        }
        source = scaled;
        if (alpha) {
            // The mask is scaled to the same w x h as the picture, so one set of coordinates
            // serves both in the paste.
            scaled_mask = dib_create(w, h, false, 0);
            if (!scaled_mask || !dib_blit(scaled_mask, 0, 0, w, h, alpha, 0, 0, pw, ph, true)) {
                dib_free(scaled);
                dib_free(scaled_mask);
                return nullptr;
            }
            mask = scaled_mask;
        }
    }
    const LONG x = (width - w) / 2, y = (height - h) / 2;
    rgn* landed = nullptr;
    RECT r{x, y, x + w, y + h};
    RECT bounds{0, 0, width, height};
    // The intersection trims r to the document, and the region is made from the trimmed rectangle,
    // so a selection cannot reach outside the canvas.
    if (rect_intersect_into(&r, &bounds)) {
        if (mask)
            layer_bitmap_paste_dib_masked(layer, x, y, source, 0, 0, mask, 0, 0, w, h, 1.0f, nullptr);
        else
            layer_bitmap_paste_dib(layer, x, y, source, 1.0f, w, h, nullptr);
        layer_bitmap_update_thumbnail(layer);
        if (r.right - r.left >= min_placed_span && r.bottom - r.top >= min_placed_span)
            landed = rgn_create_rect(r.left, r.right, r.top, r.bottom);
    }
    // Only the scaled copies are freed; picture and alpha stay with the caller.
    dib_free(scaled);
    dib_free(scaled_mask);
    mark_dirty_layer(current, true);
    return landed;
}

// ---- exporting --------------------------------------------------------------------------

int mox_file_data::export_by_extension(const char* path) {
    error_ = "";
    if (!owner || !has_layers() || !path || !path[0]) {
        error_ = "there is no document to export";
        return 0;
    }
    // The document formats leave here first, because they store the layers themselves and must not
    // be flattened. write and save_psd set their own error text.
    if (ends_with_nocase(".mox", path)) return write(path);
    if (ends_with_nocase(".psd", path)) return save_psd(path);
    const picture_kind kind = kind_of(path);
    if (kind == picture_kind::none) {
        error_ = "the file name has no extension of a picture format (.bmp, .jpg, .gif, .png, .psd, .mox)";
        return 0;
    }
    dib* alpha = nullptr;
    // The alpha plane is requested for PNG only, as write_picture would not use it for the other
    // kinds.
    dib* picture = flatten(kind == picture_kind::png ? &alpha : nullptr);
    if (!picture) {
        error_ = "not enough memory to flatten the document";
        return 0;
    }
    const int ok = write_picture(kind, path, picture, alpha);
    dib_free(picture);
    dib_free(alpha);
    if (!ok) error_ = "the picture could not be written";
    return ok;
}

int mox_file_data::export_layer(const char* path) {
    error_ = "";
    const ::layer_bitmap* source = current_layer_bitmap();
    if (!owner || !has_layers() || !source || !path || !path[0]) {
        error_ = "there is no layer to export";
        return 0;
    }
    char target[MOX_PATH_SIZE];
    utf8_copy_bounded(target, path, sizeof target);
    picture_kind kind = kind_of(target);
    if (kind == picture_kind::none) {
        const size_t length = std::strlen(target);
        // Four characters and a terminator are added, so length + 4 must still be a valid index;
        // the copy of 5 bytes below includes the terminator.
        if (length + 4 >= sizeof target) {
            error_ = "the file name is too long";
            return 0;
        }
        std::memcpy(target + length, ".BMP", 5);
        kind = picture_kind::bmp;
    }
    const bool with_alpha = kind == picture_kind::png;
    ::layer_bitmap* work = with_alpha ? layer_bitmap_create_alpha(width, height, 0, 0)
                                      : layer_bitmap_create(width, height, 0, 0);
    if (!work) {
        error_ = "not enough memory to export the layer";
        return 0;
    }
    // The layer's opacity is worked into the pixels here, unlike in write_psd_layer, since a
    // picture file has no separate place for it. Visibility is not consulted, so a hidden layer is
    // exported too.
    layer_bitmap_merge(work, source, width, height, layer_opacity(current), nullptr);
    // Clones are taken because work is freed next, and its own planes go with it.
    dib* image = dib_clone(work->image);
    dib* alpha = with_alpha ? dib_clone(work->alpha) : nullptr;
    layer_bitmap_free(work);
    RECT box;
    layer_bitmap_painted_box(source, &box);
    // A layer with alpha is cut to its painted box: left 10, right 110, top 20, bottom 70 gives a
    // 100 x 50 picture. A layer without alpha, or one with nothing painted, is written at the full
    // document size.
    if (image && source->alpha && !rect_is_empty(&box)) {
        const int bw = int(box.right - box.left), bh = int(box.bottom - box.top);
        image = dib_crop(image, int(box.left), int(box.top), bw, bh);
        if (alpha) alpha = dib_crop(alpha, int(box.left), int(box.top), bw, bh);
    }
    // A PNG whose alpha copy is missing counts as a failure, so that it is not written as an
    // opaque picture.
    const int ok = image && (!with_alpha || alpha) ? write_picture(kind, target, image, alpha) : 0;
    dib_free(image);
    dib_free(alpha);
    if (!ok) error_ = "the layer could not be written";
    return ok;
}

// ---- the document's entry points --------------------------------------------------------

int mox_file::export_document(const char* file_path, bool add_to_recent) {
    return write_command(is_open && has_layers(), "there is no document to export", file_path, [&] {
        const int ok = data->export_by_extension(file_path);
        // The path joins the recent documents only after the file has been written, so a failed
        // export leaves no entry there.
        if (ok && add_to_recent && recent) recent->add(file_path);
        return ok;
    });
}

int mox_file::export_layer(const char* file_path) {
    return write_command(is_open && has_layers(), "there is no layer to export", file_path,
                         [&] { return data->export_layer(file_path); });
}

// Passes the landed rectangle on as the new selection and frees it afterwards. When no region came
// back, set_selection receives null; the result 1 says only that a document with layers was open.
int mox_file::place_image(const dib* picture, const dib* alpha) {
    if (!is_open || !has_layers()) return 0;
    rgn* landed = data->place_image(picture, alpha);
    set_selection(landed);
    rgn_free(landed);
    return 1;
}
