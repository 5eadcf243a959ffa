// The document slot table (the Psd exports): up to 20 documents made for writing, addressed by
// slot number, with layer insertion, rotation, flips, brightness and contrast, previews, export
// and save; and the probes that only read a PSD.
#include "imagefile/psd_internal.h"

#include <utility>

namespace mfile {

namespace {

constexpr int slot_count = 20;

// A row is free while doc is null; the other fields may still hold the values of a closed
// document. The row owns doc from PsdNewFile until PsdCloseFile.
struct psd_doc_slot {
    char path[128];
    int32_t index, width, height;
    psd_document* doc;
};

// One table per loaded library; the callers' thread only (no lock).
psd_doc_slot slots[slot_count];

// Gives null both for a number outside the table and for a free row, so the callers need one check
// for the two cases.
psd_document* slot_document(int slot) { return slot >= 0 && slot < slot_count ? slots[slot].doc : nullptr; }

// The layer number is cut to its low byte: 256 means layer 0, and -1 means 255, which fails unless
// the document has that many layers. doc must not be null.
psd_layer* slot_layer(psd_document* doc, int layer) {
    int index = static_cast<uint8_t>(layer);
    return index < doc->layer_count ? &doc->layers[index] : nullptr;
}

// Pictures a document can start from, by the path's extension: of a PSD its merged image (its
// layer masks, which nothing here reads, passed over, as by the probes below).
uint8_t* read_picture(const char* path, const char* extension, int32_t* width, int32_t* height) {
    if (!std::strcmp(extension, "bmp")) return bmp_read_rgba(path, width, height);
    if (!std::strcmp(extension, "png")) return png_read_rgba(path, width, height);
    if (!std::strcmp(extension, "jpg")) return jpeg_read_rgba(path, width, height);
    psd_document* doc = nullptr;
    // Whatever is not one of the three extensions above is opened as a PSD; PsdNewFile has already
    // turned other extensions away.
    if (psd_open(&doc, path, PSD_OPEN_ALL, false) != PSD_OK) return nullptr;
    uint8_t* merged = doc->merged;
    // Detached before psd_free, because the pixels must outlive the document; the caller frees
    // them. A PSD without a merged image gives null here, which PsdNewFile reports as -6.
    doc->merged = nullptr;
    *width = doc->width;
    *height = doc->height;
    psd_free(doc);
    return merged;
}

// Takes over rgba whatever happens: on success it stays with the document, on failure it is freed
// here, so callers must not touch it afterwards. Note that insert_layer wants top before left.
int insert_picture(psd_document* doc, uint8_t* rgba, int32_t width, int32_t height, int left, int top, int position,
                   int opacity) {
    int index = static_cast<uint8_t>(position);
    if (!insert_layer(doc, index, rgba, width, height, top, left, opacity, 0, 1, nullptr)) {
        std::free(rgba);
        return -5;
    }
    return 0;
}

// Rotates a w x h picture a quarter turn into a new h-wide, w-tall one.
uint8_t* rotated(const uint8_t* pixels, int64_t w, int64_t h, bool clockwise) {
    uint8_t* out = alloc_array<uint8_t>(w * h * 4);
    if (!out) return nullptr;
    for (int64_t i = 0; i < w; ++i)
        for (int64_t j = 0; j < h; ++j) {
            // Output row i is built from source column i, read upwards for a clockwise turn; the
            // other way takes column w - 1 - i downwards. With w = 3 and h = 2, the first output
            // pixel comes from byte (1 * 3 + 0) * 4 = 12, the bottom left corner, when clockwise,
            // and from byte 8, the top right corner, otherwise.
            const uint8_t* from = clockwise ? pixels + ((h - 1 - j) * w + i) * 4 : pixels + (j * w + (w - 1 - i)) * 4;
            std::memcpy(out + (i * h + j) * 4, from, 4);
        }
    return out;
}

// Works in place by swapping mirrored pairs, so the loops stop halfway: going on would swap them
// back. With h = 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
void flip(uint8_t* pixels, int64_t w, int64_t h, bool vertical) {
    if (vertical) {
        for (int64_t r = 0; r < h / 2; ++r)
            for (int64_t b = 0; b < w * 4; ++b) std::swap(pixels[r * w * 4 + b], pixels[(h - 1 - r) * w * 4 + b]);
    } else {
        for (int64_t r = 0; r < h; ++r)
            for (int64_t c = 0; c < w / 2; ++c)
                for (int k = 0; k < 4; ++k) std::swap(pixels[(r * w + c) * 4 + k], pixels[(r * w + w - 1 - c) * 4 + k]);
    }
}

int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

} // namespace

} // namespace mfile

using namespace mfile;

// Returns the slot number, 0 to 19, or a negative code. The row is filled in after the last step
// that can fail, so a failed call leaves the table as it was.
MFILE_API int PsdNewFile(const char* psd_path, const char* picture_path) {
    if (!psd_path || !picture_path) return -1;
    if (!folder_writable(psd_path)) return -3;
    // At least five characters, as in "a.bmp"; a bare ".bmp" is refused.
    if (std::strlen(picture_path) <= 4) return -4;
    // The lowest free row is taken, so the number of a closed document is handed out again.
    int slot = 0;
    while (slot < slot_count && slots[slot].doc) ++slot;
    if (slot == slot_count) return -5;
    char extension[4];
    picture_extension(picture_path, extension);
    if (std::strcmp(extension, "bmp") && std::strcmp(extension, "png") && std::strcmp(extension, "jpg") &&
        std::strcmp(extension, "psd"))
        return -7;
    int32_t width = 0, height = 0;
    uint8_t* rgba = read_picture(picture_path, extension, &width, &height);
    if (!rgba) return -6;
    // On success the document has taken over rgba; on null it still belongs to this function and
    // is freed below.
    psd_document* doc = make_writing_document(psd_path, rgba, width, height, 0);
    if (!doc) {
        std::free(rgba);
        return -2;
    }
    psd_doc_slot& row = slots[slot];
    // strncpy adds no terminating zero when the path fills the field, hence the next line. A
    // longer path is cut to 127 characters in this copy alone: saving goes by doc->path.
    std::strncpy(row.path, psd_path, sizeof row.path - 1);
    row.path[sizeof row.path - 1] = 0;
    row.index = slot;
    row.width = width;
    row.height = height;
    row.doc = doc;
    return slot;
}

// Does not call the writer, so edits have to be saved with PsdSaveFile beforehand. A second close
// of the same slot returns -1.
MFILE_API int PsdCloseFile(int slot) {
    psd_document* doc = slot_document(slot);
    if (!doc) return -1;
    psd_free(doc);
    // This is what frees the row; without it slot_document would go on handing out a released
    // document.
    slots[slot].doc = nullptr;
    slots[slot].width = slots[slot].height = 0;
    return 0;
}

// The slot stays open after success and failure alike, so the document can be edited further or
// saved again.
MFILE_API int PsdSaveFile(int slot) {
    psd_document* doc = slot_document(slot);
    if (!doc) return -1;
    return psd_write_document(doc) == 0 ? 0 : -2;
}

// Flattens the layers as they are now, edits included, without saving the document.
MFILE_API int PsdPreview(int slot, const char* bmp_path) {
    psd_document* doc = slot_document(slot);
    if (!doc || !bmp_path) return -1;
    scoped_array<uint8_t> composite(alloc_array<uint8_t>(int64_t(doc->width) * doc->height * 4));
    if (!composite) return -2;
    psd_composite(doc, composite.get());
    // A -2 from the bitmap writer is passed on, sharing its code with the failed allocation above;
    // its other failures become -3.
    int status = bmp_write_rgba(bmp_path, composite.get(), doc->width, doc->height);
    return status == 0 ? 0 : status == -2 ? -2 : -3;
}

// Unlike the functions that use slot_document, this one tells a bad slot number (-1) from an empty
// slot (-2). A position whose low byte is 0 is refused.
MFILE_API int PsdNewLayer(int slot, const char* png_path, int left, int top, int position, int opacity) {
    if (slot < 0 || slot >= slot_count || !png_path || static_cast<uint8_t>(position) == 0) return -1;
    psd_document* doc = slots[slot].doc;
    if (!doc) return -2;
    int32_t width, height;
    uint8_t* rgba = png_read_rgba(png_path, &width, &height);
    if (!rgba) return -3;
    return insert_picture(doc, rgba, width, height, left, top, position, opacity);
}

MFILE_API int PsdCreateLayer(int slot, const char* png_path, int left, int top, int width, int height, int position,
                             int opacity) {
    if (slot < 0 || slot >= slot_count || !png_path || static_cast<uint8_t>(position) == 0) return -1;
    psd_document* doc = slots[slot].doc;
    if (!doc) return -2;
    int32_t png_width, png_height;
    scoped_array<uint8_t> png(png_read_rgba(png_path, &png_width, &png_height));
    if (!png) return -3;
    // The size is the smallest of the request, the picture and the room right of left and below
    // top. On a canvas 100 wide, a request of 50 at left 80 from a picture 40 wide goes from 50 to
    // 40 to 20. The sums are 64-bit so that a large negative left or top can't overflow.
    int64_t w = width, h = height;
    if (w > png_width) w = png_width;
    if (w > int64_t(doc->width) - left) w = int64_t(doc->width) - left;
    if (h > png_height) h = png_height;
    if (h > int64_t(doc->height) - top) h = int64_t(doc->height) - top;
    // Reached when the request is zero or negative, or when the layer would start at or beyond the
    // right or bottom edge.
    if (w <= 0 || h <= 0) return -4;
    // The top-left block of the picture goes in as the layer (no file in between).
    uint8_t* block = alloc_array<uint8_t>(w * h * 4);
    if (!block) return -1;
    // The rows step by png_width in the source but by w in the block, which is packed without
    // gaps.
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(block + y * w * 4, png.get() + y * png_width * 4, static_cast<size_t>(w * 4));
    return insert_picture(doc, block, static_cast<int32_t>(w), static_cast<int32_t>(h), left, top, position, opacity);
}

// Type 0 turns clockwise, 1 anticlockwise, 2 flips top to bottom, 3 left to right; another type
// changes nothing and still returns 0, as does a layer without pixels.
MFILE_API int PsdSetLayerDirection(int slot, int layer_index, int type) {
    psd_document* doc = slot_document(slot);
    if (!doc) return -1;
    psd_layer* layer = slot_layer(doc, layer_index);
    if (!layer) return -2;
    if (!layer->pixels) return 0;
    const int64_t w = layer->pixels_width, h = layer->pixels_height;
    // The pristine copy turns with the working pixels, so a later brightness or contrast edit
    // keeps the layer's new orientation.
    if (type == 0 || type == 1) {
        uint8_t* turned = rotated(layer->pixels, w, h, type == 0);
        uint8_t* turned_pristine = layer->pristine ? rotated(layer->pristine, w, h, type == 0) : nullptr;
        // Both copies must be ready before either old one is released, so running out of memory
        // leaves the layer unchanged.
        if (!turned || (layer->pristine && !turned_pristine)) {
            std::free(turned);
            std::free(turned_pristine);
            return -3;
        }
        std::free(layer->pixels);
        std::free(layer->pristine);
        layer->pixels = turned;
        layer->pristine = turned_pristine;
        // The edges are worked out after both swaps. A 30 x 40 layer at left 10, top 20 becomes 40
        // x 30 at left 20, top 10, with right 60 and bottom 40.
        std::swap(layer->width, layer->height);
        std::swap(layer->top, layer->left);
        layer->bottom = layer->top + layer->height;
        layer->right = layer->left + layer->width;
        std::swap(layer->pixels_width, layer->pixels_height);
        std::swap(layer->pixels_left, layer->pixels_top);
        update_lengths(doc);
    } else if (type == 2 || type == 3) {
        flip(layer->pixels, w, h, type == 2);
        if (layer->pristine) flip(layer->pristine, w, h, type == 2);
    }
    return 0;
}

// Computes from the pristine copy, so repeated calls don't add up, and a call replaces an earlier
// contrast edit instead of building on it.
MFILE_API int PsdSetLayerBrightness(int slot, int layer_index, int level) {
    psd_document* doc = slot_document(slot);
    if (!doc) return -1;
    psd_layer* layer = slot_layer(doc, layer_index);
    if (!layer) return -2;
    if (!layer->pixels) return 0;
    if (!ensure_pristine(layer)) return -3;
    // The level is cut to a signed byte, which makes f run from 127 to 382; level 0 gives 255 and
    // leaves the colours as they were.
    const int f = static_cast<int8_t>(level) + 255;
    const int64_t pixels = pixel_bytes(*layer) / 4;
    for (int64_t i = 0; i < pixels; ++i) {
        const uint8_t* from = layer->pristine + 4 * i;
        uint8_t* to = layer->pixels + 4 * i;
        int r = from[0] * f / 255, g = from[1] * f / 255, b = from[2] * f / 255;
        // If one channel reaches 255 the whole pixel keeps its pristine colour, so the channels
        // scale together or not at all. At level 51, f is 306: 200 becomes 240, but 220 would
        // become 264 and holds back its pixel.
        bool fits = r < 255 && g < 255 && b < 255;
        to[0] = static_cast<uint8_t>(fits ? r : from[0]);
        to[1] = static_cast<uint8_t>(fits ? g : from[1]);
        to[2] = static_cast<uint8_t>(fits ? b : from[2]);
        to[3] = from[3];
    }
    return 0;
}

// Splits each pristine pixel into a brightness y and two colour differences u and v, changes y
// alone, and converts back. Like the brightness edit it starts afresh at each call.
MFILE_API int PsdSetLayerContrast(int slot, int layer_index, int level) {
    psd_document* doc = slot_document(slot);
    if (!doc) return -1;
    psd_layer* layer = slot_layer(doc, layer_index);
    if (!layer) return -2;
    if (!layer->pixels) return 0;
    if (!ensure_pristine(layer)) return -3;
    const int k = static_cast<int8_t>(level);
    const int64_t pixels = pixel_bytes(*layer) / 4;
    for (int64_t i = 0; i < pixels; ++i) {
        const uint8_t* from = layer->pristine + 4 * i;
        uint8_t* to = layer->pixels + 4 * i;
        double r = from[0] - 128, g = from[1] - 128, b = from[2] - 128;
        int y = clamp_byte(static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b + 128));
        int u = clamp_byte(static_cast<int>(0.436 * b - (0.289 * g + 0.147 * r) + 128));
        int v = clamp_byte(static_cast<int>(0.615 * r - 0.515 * g - 0.1 * b + 128));
        // A negative level draws y towards 128, a positive one pushes it away: at -50, 200 becomes
        // 200 - 72 * 50 / 100 = 164; at 50, 100 becomes 50 and 200 becomes 227. Levels above 100
        // can take y out of range, which the clamps below absorb.
        if (k < 0)
            y = y - (y - 128) * -k / 100;
        else if (y <= 128)
            y = y - y * k / 100;
        else
            y = y + (255 - y) * k / 100;
        to[0] = static_cast<uint8_t>(clamp_byte(static_cast<int>(y + 1.14 * (v - 128))));
        to[1] = static_cast<uint8_t>(clamp_byte(static_cast<int>(y - 0.39 * (u - 128) - 0.58 * (v - 128))));
        to[2] = static_cast<uint8_t>(clamp_byte(static_cast<int>(y + 2.03 * (u - 128))));
        to[3] = from[3];
    }
    return 0;
}

// The pointer is lent: the slot keeps ownership, and the pointer is dead after PsdCloseFile.
MFILE_API psd_document* PsdGetContext(int slot) { return slot_document(slot); }

// Here -1 means a missing path and -2 a slot without a document; a layer that exists but has no
// pixels gives -4.
MFILE_API int PsdExportLayer(int slot, int layer_index, const char* png_path) {
    if (!png_path) return -1;
    psd_document* doc = slot_document(slot);
    if (!doc) return -2;
    int index = static_cast<uint8_t>(layer_index);
    if (index >= doc->layer_count) return -3;
    if (!doc->layers[index].pixels) return -4;
    switch (export_layer(doc, index, png_path, false)) {
    case 0: return 0;
    case 4: return -5;
    default: return -6;
    }
}

namespace {
// Opens the whole document and releases it at once, so 0 says that it could be read; no slot is
// used.
int probe(const char* psd_path) {
    if (!psd_path) return -1;
    psd_document* doc = nullptr;
    if (psd_open(&doc, psd_path, PSD_OPEN_ALL, false) != PSD_OK) return -2;
    psd_free(doc);
    return 0;
}
} // namespace

MFILE_API int Psd2Psd(const char* psd_path) { return probe(psd_path); }
MFILE_API int PsdLoadFile(const char* psd_path) { return probe(psd_path); }
MFILE_API int PsdGetLayers(const char* psd_path) { return probe(psd_path); }
