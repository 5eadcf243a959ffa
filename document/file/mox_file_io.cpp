// The document file: reading (for the open document and for previews), writing and saving.
//
// Tags 1048 and 1063: uint16 tag, int32 width, height, current index, layer count n; n layer
// records (visible, float opacity, with tag 1048 the 65-byte name, the layer bitmap record);
// int32 animation count and the ".pam" records; int32 sound flag and, when 1, the packed WAV
// file. Tag 1062: tag, current index, n, n records of visible flag and bitmap, the animations;
// the document is 600 x 450.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "document/layers/mox_file_data.h"
#include "framework/system/app_system.h"
#include "image/codecs/codec_io.h"
#include "image/dib_core.h"
#include "library_formats/anim_node.h"
#include "platform/system/win_file.h"
#include "platform/utf8_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

const char* const MOX_READ_NO_MEMORY = "not enough memory: the document's layers need more memory than this machine has";

namespace {

constexpr const char* mox_extension = ".mox";
constexpr const char* staged_sound_suffix = ".in";

// The fewest bytes a stored layer record can take (flags, opacity, the bitmap's kind and size,
// an image block's tag and size, the end mark): a layer count the rest of the file cannot
// hold is damage, not a request for memory.
constexpr long min_layer_record_bytes = 26;

// Bytes from the reading position to the end of the file; -1 when it cannot be told.
long bytes_left(FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return -1;
    return end < here ? -1 : end - here;
}

// What a reader does with the layer records it reads: keeps the first 20 (reading and dropping
// the rest), keeps them all, or merges each visible one into a picture and drops it.
enum class layer_use { keep_twenty, keep_all, merge };

// The least memory reading these layers takes: each held layer holds at least its 24-bit
// picture, and past the kept ones one more is read and dropped at a time; a merge holds its
// picture and the layer being read.
uint64_t least_layer_memory(int32_t n, layer_use use, LONG width, LONG height) {
    const uint64_t held = use == layer_use::merge                                  ? 2
                          : use == layer_use::keep_all || n <= DOCUMENT_MAX_LAYERS ? uint64_t(n)
                                                                                   : uint64_t(DOCUMENT_MAX_LAYERS) + 1;
    return held * dib_stride_for(width, 24) * uint64_t(height);
}

layer_record* read_layer(FILE* file, uint16_t tag, LONG width, LONG height) {
    switch (tag) {
    case MOX_TAG_NAMED: return layer_record_read_v3(file, width, height);
    case MOX_TAG_DEFAULT_NAMES: return layer_record_read_v2(file, width, height);
    default: return layer_record_read_v1(file, width, height);
    }
}

// Reads the file into the record, the layers as `use` says. With layer_use::merge, *merged
// receives the working picture (over transparency when merge_alpha) with every visible layer
// merged into it, and the record's layer list stays empty (its count is that of the layers
// read).
int read_document(FILE* file, mox_file_disk* into, layer_use use, bool build_shapes, const char* sound_path,
                  const char** error, bool merge_alpha, ::layer_bitmap** merged) {
    static const char* ignored;
    if (!error) error = &ignored;
    *error = "";
    if (!into) return 0;
    into->clear();
    ::layer_bitmap* work = nullptr;
    auto fail = [&](const char* why) {
        into->clear();
        layer_bitmap_free(work);
        *error = why;
        return 0;
    };
    if (!file) return fail("the file cannot be opened");

    uint16_t tag;
    if (!io_read_le16(file, &tag)) return fail("the file is empty or cut short");
    if (tag != MOX_TAG_NAMED && tag != MOX_TAG_DEFAULT_NAMES && tag != MOX_TAG_OLDEST)
        return fail("the file is not a Mox document (unknown tag)");
    int32_t width = MOX_OLDEST_WIDTH, height = MOX_OLDEST_HEIGHT;
    if (tag != MOX_TAG_OLDEST) {
        if (!io_read_le32s(file, &width) || !io_read_le32s(file, &height)) return fail("the header is cut short");
        if (!dib_size_allowed(width, height, 24)) return fail("the document size is out of range");
    }
    int32_t current, n;
    if (!io_read_le32s(file, &current) || !io_read_le32s(file, &n)) return fail("the header is cut short");
    if (n <= 0) return fail("the document has no layers");
    // Checked before anything is inflated: a count the file cannot hold, and layers that together
    // need more memory than the machine has.
    const long left = bytes_left(file);
    if (left >= 0 && uint64_t(n) * min_layer_record_bytes > uint64_t(left))
        return fail("the file is cut short or damaged (it cannot hold its layers)");
    const uint64_t machine = mem_machine_total_bytes();
    if (machine > 0 && least_layer_memory(n, use, width, height) > machine) return fail(MOX_READ_NO_MEMORY);

    if (use == layer_use::merge && !(work = flatten_begin(width, height, merge_alpha)))
        return fail("not enough memory for the picture of the document");
    into->width = width;
    into->height = height;
    layer_record* tail = nullptr;
    for (int32_t i = 0; i < n; i++) {
        layer_record* record = read_layer(file, tag, width, height);
        if (!record) return fail("a layer is damaged, cut short or not of the document's size");
        if (use == layer_use::merge) {
            // Merged at once and dropped: the next layer is read into the memory it leaves.
            if (record->visible) {
                const layer_merge_source source{record->bitmap, record->opacity};
                layer_bitmap_merge_all(work, &source, 1, width, height);
            }
            layer_record_free(record);
            into->count++;
            continue;
        }
        // Past the 20th, records are read (to reach what follows) and dropped.
        if (use == layer_use::keep_twenty && into->count >= DOCUMENT_MAX_LAYERS) {
            layer_record_free(record);
            into->left_out++;
            continue;
        }
        (tail ? tail->next : into->layers) = record;
        tail = record;
        into->count++;
    }
    into->current = current < 0 ? 0 : current >= into->count ? into->count - 1 : current;

    // The animations and the sound at the end are optional: a broken one leaves the document
    // with fewer animations or without sound. What follows a broken animation is not read, since
    // its position in the file is unknown.
    const bool intact = read_animation_list(file, &into->animations, build_shapes) != 0;
    uint32_t sound_flag;
    if (intact && tag != MOX_TAG_OLDEST && io_read_le32(file, &sound_flag) && sound_flag != 0 && sound_path &&
        sound_path[0])
        into->has_sound = extract_packed_file(file, sound_path) ? 1 : 0;
    if (merged) *merged = work;
    return 1;
}

} // namespace

int mox_read_document(FILE* file, mox_file_disk* into, bool keep_all_layers, bool build_shapes, const char* sound_path,
                      const char** error) {
    return read_document(file, into, keep_all_layers ? layer_use::keep_all : layer_use::keep_twenty, build_shapes,
                         sound_path, error, false, nullptr);
}

dib* mox_compose_file(const char* path, bool with_animations, dib** out_alpha, const char** error) {
    if (out_alpha) *out_alpha = nullptr;
    FILE* file = path && path[0] ? crt_fopen(path, "rb") : nullptr;
    mox_file_disk read;
    ::layer_bitmap* work = nullptr;
    const int ok = read_document(file, &read, layer_use::merge, false, nullptr, error, out_alpha != nullptr, &work);
    if (file) std::fclose(file);
    if (!ok) return nullptr;
    if (with_animations) flatten_animations(work, read.animations);
    return flatten_finish(work, out_alpha);
}

// ---- preview record -------------------------------------------------------------------------

mox_file_disk::~mox_file_disk() { clear(); }

void mox_file_disk::clear() {
    layer_list_free(layers);
    layers = nullptr;
    animations = anim_list_free(animations);
    count = 0;
    current = -1;
    width = 0;
    height = 0;
    has_sound = 0;
    left_out = 0;
}

int mox_file_disk::read(const char* path) {
    clear();
    FILE* file = path && path[0] ? crt_fopen(path, "rb") : nullptr;
    const int ok = mox_read_document(file, this, true, false, nullptr, nullptr);
    if (file) std::fclose(file);
    has_sound = 0;
    return ok;
}

dib* mox_file_disk::compose_preview(bool with_animations, dib** out_alpha) const {
    if (out_alpha) *out_alpha = nullptr;
    if (!layers || count == 0) return nullptr;
    return flatten_layers(layers, width, height, with_animations ? animations : nullptr, out_alpha);
}

// ---- the open document ----------------------------------------------------------------------

int mox_file_data::read(const char* path) {
    error_ = "";
    if (!path || !path[0]) {
        error_ = "no file name";
        return 0;
    }
    FILE* file = crt_fopen(path, "rb");
    if (!file) {
        error_ = "the file cannot be opened";
        return 0;
    }
    // Everything is read aside first; the open document changes only once the file has been
    // read whole, so a bad file leaves it as it was.
    set_sound_path();
    const std::string staged_sound = sound_path[0] ? std::string(sound_path) + staged_sound_suffix : std::string();
    mox_file_disk staged;
    const int ok = mox_read_document(file, &staged, false, true, staged_sound.empty() ? nullptr : staged_sound.c_str(),
                                     &error_);
    std::fclose(file);
    if (!ok) {
        if (!staged_sound.empty()) delete_file_if_exists(staged_sound.c_str());
        return 0;
    }
    reset(staged.width, staged.height);
    layers = staged.layers;
    count = staged.count;
    current = staged.current;
    layers_left_out = staged.left_out;
    animations = staged.animations;
    staged.layers = nullptr;
    staged.animations = nullptr;
    if (staged.has_sound && MoveFileExA(staged_sound.c_str(), sound_path, MOVEFILE_REPLACE_EXISTING))
        has_sound = 1;
    else if (!staged_sound.empty())
        delete_file_if_exists(staged_sound.c_str());
    return 1;
}

int mox_file_data::write_to(FILE* file, uint16_t tag) const {
    const int32_t n = count < DOCUMENT_MAX_LAYERS ? count : DOCUMENT_MAX_LAYERS;
    if (!io_write_le16(file, tag) || !io_write_le32(file, static_cast<uint32_t>(width)) ||
        !io_write_le32(file, static_cast<uint32_t>(height)) || !io_write_le32(file, static_cast<uint32_t>(current)) ||
        !io_write_le32(file, static_cast<uint32_t>(n)))
        return 0;
    const layer_record* r = layers;
    for (int32_t i = 0; i < n && r; i++, r = r->next) {
        const ::layer_bitmap* b = r->bitmap;
        if (b && b->width == width && b->height == height) {
            if (!layer_record_write(r, file, tag == MOX_TAG_NAMED)) return 0;
            continue;
        }
        // A layer that does not have the document's size would make the file unreadable; it
        // is written cut or padded to the size instead.
        layer_record fitted = *r;
        fitted.bitmap = b ? layer_bitmap_crop(b, width, height, 0, 0)
                          : layer_bitmap_create_alpha(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
        const int ok = fitted.bitmap && layer_record_write(&fitted, file, tag == MOX_TAG_NAMED);
        layer_bitmap_free(fitted.bitmap);
        if (!ok) return 0;
    }
    return write_animations(file) && write_sound(file) ? 1 : 0;
}

int mox_file_data::write(const char* path) {
    error_ = "";
    if (!owner || !has_layers()) {
        error_ = "there is no document to save";
        return 0;
    }
    if (!path || !path[0]) {
        error_ = "no file name";
        return 0;
    }
    const uint16_t tag = all_names_default() ? MOX_TAG_DEFAULT_NAMES : MOX_TAG_NAMED;
    // The old file stays whole until the new one is complete.
    replacing_file out;
    FILE* file = out.open(path);
    if (!file) {
        error_ = "the file cannot be created";
        return 0;
    }
    if (!write_to(file, tag)) {
        out.abandon();
        error_ = "the file could not be written (disk full?)";
        return 0;
    }
    if (!out.commit()) {
        error_ = "the file could not be written (disk full?)";
        return 0;
    }
    return 1;
}

int mox_file_data::save(const char* name) {
    char target[MOX_PATH_SIZE] = {};
    utf8_copy_bounded(target, name, sizeof target);
    if (!ends_with_nocase(mox_extension, target)) {
        const size_t length = std::strlen(target);
        if (length + std::strlen(mox_extension) >= sizeof target) {
            error_ = "the file name is too long";
            return 0;
        }
        std::memcpy(target + length, mox_extension, std::strlen(mox_extension) + 1);
    }
    const int ok = write(target);
    if (ok && owner) {
        owner->modified = 0;
        owner->set_path(target);
    }
    return ok;
}
