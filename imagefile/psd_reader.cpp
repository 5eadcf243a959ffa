// The PSD reader frame: opening a file, the section state machine (header, colour mode data,
// image resources, layer and mask information, merged image) and freeing a document.
#include "imagefile/psd_internal.h"
#include "platform/system/win_file.h"

namespace mfile {

namespace {

// run_state handles one state per call, in this order, which is also the order of the sections in
// the file.
enum reader_state { STATE_HEADER, STATE_COLOUR_DATA, STATE_RESOURCES, STATE_LAYERS, STATE_MERGED, STATE_DONE };

// 4 signature, 2 version, 6 not used here, 2 channels, 4 height, 4 width, 2 depth and 2 mode
// bytes.
constexpr int header_size = 26;
constexpr int max_channels = 56;

// Pointers and capacities are reset together because grow_scratch trusts the capacity to describe
// the buffer. Calling it again does nothing.
void free_scratch(psd_document* doc) {
    std::free(doc->planes);
    doc->planes = nullptr;
    doc->planes_capacity = 0;
    std::free(doc->packed);
    doc->packed = nullptr;
    doc->packed_capacity = 0;
}

// Checks the size, depth, mode and channel count before the later sections use them for
// allocations. Numbers are big-endian.
int read_header(psd_document* doc) {
    uint8_t h[header_size];
    if (stream_read(doc, h, header_size) < header_size) return PSD_ERR_SHORT;
    if (std::memcmp(h, "8BPS", 4) != 0) return PSD_ERR_SIGNATURE;
    if (((h[4] << 8) | h[5]) != 1) return PSD_ERR_VERSION;
    doc->channels = static_cast<uint16_t>((h[12] << 8) | h[13]);
    doc->res.header_channels = doc->channels;
    // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // overflow an int.
    doc->height = static_cast<int32_t>((uint32_t(h[14]) << 24) | (h[15] << 16) | (h[16] << 8) | h[17]);
    doc->width = static_cast<int32_t>((uint32_t(h[18]) << 24) | (h[19] << 16) | (h[20] << 8) | h[21]);
    doc->depth = static_cast<uint16_t>((h[22] << 8) | h[23]);
    doc->mode = static_cast<uint32_t>((h[24] << 8) | h[25]);
    // Mode and depth are checked one by one here. A pair that does not go together, such as
    // grayscale at 1 bit, is refused by planes_to_rgba when the merged image is converted.
    if (doc->depth != 1 && doc->depth != 8 && doc->depth != 16) return PSD_ERR_DEPTH;
    if (doc->mode != PSD_MODE_BITMAP && doc->mode != PSD_MODE_GRAYSCALE && doc->mode != PSD_MODE_INDEXED &&
        doc->mode != PSD_MODE_RGB && doc->mode != PSD_MODE_DUOTONE)
        return PSD_ERR_MODE;
    if (doc->channels < 1 || doc->channels > max_channels) return PSD_ERR_CORRUPT;
    // A side of zero or less counts as corrupt; only a picture with two positive sides can be too
    // large.
    if (!picture_fits(doc->width, doc->height))
        return doc->width > 0 && doc->height > 0 ? PSD_ERR_TOO_LARGE : PSD_ERR_CORRUPT;
    return PSD_OK;
}

// Builds the palette as 0xFFRRGGBB values. An empty section is valid and leaves the document
// without a table.
int read_colour_data(psd_document* doc) {
    int64_t length = read_u32(doc);
    if (doc->short_read) return PSD_ERR_SHORT;
    if (length == 0) return PSD_OK;
    stream_block block(doc, length);
    if (!block.ok()) return overrun_status(doc, length);
    // 768 bytes make 256 colours. One or two bytes left over are not used.
    int64_t count = length / 3;
    if (count > 0) {
        scoped_array<uint8_t> bytes(alloc_array<uint8_t>(count * 3));
        doc->colour_table = alloc_array<uint32_t>(count);
        if (!bytes || !doc->colour_table) return PSD_ERR_MEMORY;
        stream_read(doc, bytes.get(), count * 3);
        // All reds come first, then all greens, then all blues. With 256 colours, entry 1 takes
        // bytes 1, 257 and 513.
        for (int64_t i = 0; i < count; ++i)
            doc->colour_table[i] = 0xFF000000u | (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[count + i]) << 8) |
                                   bytes[2 * count + i];
        // The count is set after the table is filled, so it never promises entries that are not
        // there.
        doc->colour_count = static_cast<int32_t>(count);
    }
    block.finish();
    return PSD_OK;
}

int read_global_mask(psd_document* doc) {
    // A layer section may end before this part, so too few bytes for a length is not an error.
    if (stream_left(doc) < 4) return PSD_OK;
    int64_t length = read_u32(doc);
    if (length == 0) return PSD_OK;
    stream_block block(doc, length);
    if (!block.ok()) return overrun_status(doc, length);
    doc->global_mask_length = static_cast<int32_t>(length);
    doc->global_mask_colour = read_colour(doc);
    doc->global_mask_opacity = read_i16(doc);
    doc->global_mask_kind = read_u8(doc);
    // Moves past whatever the section holds beyond the fields read above.
    block.finish();
    return PSD_OK;
}

// The tagged blocks after the global layer mask: 16-bit documents keep their layers in "Lr16",
// and patterns live in "Patt" blocks.
int read_global_info(psd_document* doc) {
    // A signature, a key and a length take 12 bytes, so a shorter rest cannot hold a block with
    // contents.
    while (stream_left(doc) > 12) {
        uint32_t signature = read_u32(doc);
        // An unknown signature ends the walk without an error; read_layer_section then skips the
        // rest of the section.
        if (signature != fourcc("8BIM") && signature != fourcc("8B64")) break;
        uint32_t key = read_u32(doc);
        // This has to come before the length is read, because read_layer_info takes the length
        // from the stream itself. Once the document has layers, such a block is skipped like an
        // unknown one.
        if ((key == fourcc("Lr16") || key == fourcc("Lr32")) && doc->layer_count == 0) {
            int status = read_layer_info(doc);
            free_scratch(doc);
            if (status != PSD_OK) return status;
            continue;
        }
        int64_t length = read_u32(doc);
        // Blocks are padded to an even size: a length of 5 takes 6 bytes. The padding is left out
        // if it would pass the end of the section.
        int64_t padded = length + (length & 1);
        if (padded > stream_left(doc)) padded = length;
        stream_block block(doc, padded);
        if (!block.ok()) return overrun_status(doc, length);
        if ((key == fourcc("Patt") || key == fourcc("Pat2") || key == fourcc("Pat3")) && length >= 4) {
            // Patterns follow one another without a count. A rest too short for another length
            // field is left to block.finish().
            while (stream_left(doc) >= 4) {
                int status = read_pattern(doc);
                if (status != PSD_OK) return status;
            }
        }
        block.finish();
    }
    return PSD_OK;
}

// Reads the layers, the global mask and the tagged blocks in file order, each starting where the
// one before stopped.
int read_layer_section(psd_document* doc) {
    int64_t length = read_u32(doc);
    if (doc->short_read) return PSD_ERR_SHORT;
    doc->layer_section_length = static_cast<int32_t>(length);
    if (length == 0) return PSD_OK;
    stream_block block(doc, length);
    if (!block.ok()) return overrun_status(doc, length);
    // These modes use no layers, but the section still has to be passed to reach what follows.
    if (doc->open_mode == PSD_OPEN_ALPHA || doc->open_mode == PSD_OPEN_THUMBNAIL || doc->open_mode == PSD_OPEN_EXIF) {
        block.finish();
        return PSD_OK;
    }
    int status = read_layer_info(doc);
    // Freed before the status is looked at, so the buffers are given back after a failure too.
    free_scratch(doc);
    if (status != PSD_OK) return status;
    if ((status = read_global_mask(doc)) != PSD_OK) return status;
    if ((status = read_global_info(doc)) != PSD_OK) return status;
    // Patterns use the same scratch buffers, so they are freed a second time.
    free_scratch(doc);
    block.finish();
    return PSD_OK;
}

// Colour channels of a mode: the planes before any transparency or alpha channel.
int colour_channels(uint32_t mode) { return mode == PSD_MODE_RGB ? 3 : 1; }

// A layer made from the merged image of a file without layer records.
int make_merged_layer(psd_document* doc, bool has_alpha) {
    psd_layer* layer = alloc_array<psd_layer>(1);
    if (!layer) return PSD_ERR_MEMORY;
    // The document owns the layer from here on, so the error returns below leave the cleanup to
    // psd_free.
    doc->layers = layer;
    doc->layer_count = 1;
    set_layer_defaults(layer);
    layer->top = 0, layer->left = 0, layer->bottom = doc->height, layer->right = doc->width;
    layer->width = doc->width, layer->height = doc->height;
    layer->pixels_width = doc->width, layer->pixels_height = doc->height;
    layer->pixel_count = doc->width * doc->height;
    int channels = colour_channels(doc->mode) + (has_alpha ? 1 : 0);
    layer->channel_count = static_cast<int16_t>(channels);
    layer->channels = alloc_array<psd_channel_info>(channels);
    layer->range_count = channels;
    for (int16_t*& r : layer->ranges) r = alloc_array<int16_t>(channels);
    // All the arrays are tested together: each is already attached to the layer, so none is lost
    // when another failed.
    if (!layer->channels || !layer->ranges[0] || !layer->ranges[1] || !layer->ranges[2] || !layer->ranges[3])
        return PSD_ERR_MEMORY;
    for (int i = 0; i < channels; ++i) {
        // The transparency channel has id -1 and comes first: RGB with alpha gives -1, 0, 1, 2,
        // and without it 0, 1, 2.
        layer->channels[i].id = static_cast<int16_t>(has_alpha ? i - 1 : i);
        layer->channels[i].compression = doc->merged_compression;
        // -1 in a signed 16-bit field has the same bits as 65535, so the pairs span 0 to 65535.
        layer->ranges[0][i] = 0, layer->ranges[1][i] = -1, layer->ranges[2][i] = 0, layer->ranges[3][i] = -1;
    }
    layer->composite_ranges[1] = -1, layer->composite_ranges[3] = -1; // 0..65535
    int64_t bytes = int64_t(doc->width) * doc->height * 4;
    if (doc->open_mode == PSD_OPEN_LAYERS) {
        // The exchange takes the merged picture over and makes no pristine copy (ensure_pristine).
        layer->pixels = doc->merged;
        // The picture now belongs to the layer. Without this reset it would be freed twice, once
        // with the layer and once as the merged image.
        doc->merged = nullptr;
        doc->merged_size = 0;
        return PSD_OK;
    }
    // In the other mode the document keeps its merged image, so the layer needs a copy of its own.
    layer->pixels = alloc_array<uint8_t>(bytes);
    if (!layer->pixels) return PSD_ERR_MEMORY;
    std::memcpy(layer->pixels, doc->merged, static_cast<size_t>(bytes));
    return ensure_pristine(layer) ? PSD_OK : PSD_ERR_MEMORY;
}

// Decodes all channels into one scratch buffer, plane after plane, then builds the RGBA picture
// and copies out the named alpha channels. Missing data give PSD_ERR_SHORT, which run_state
// forgives if the document already has layers.
int read_merged(psd_document* doc) {
    const int depth = doc->depth;
    const int64_t width = doc->width, height = doc->height;
    const int64_t row_bytes = plane_row_bytes(width, depth);
    const int64_t plane_bytes = row_bytes * height;
    const int64_t channels = doc->channels;
    const int64_t total = plane_bytes * channels;

    if (stream_left(doc) < 2) return PSD_ERR_SHORT;
    int compression = read_u16(doc);
    doc->merged_compression = static_cast<uint16_t>(compression);
    if (compression > 3) return PSD_ERR_COMPRESSION;
    int64_t left = stream_left(doc);
    // The size checks come before the allocation, so a short file with a large header does not
    // claim memory for nothing.
    if (compression == 0 && left < total) return PSD_ERR_SHORT;
    // Two bytes per row and channel: 3 channels of 50 rows need a table of 300 bytes.
    if (compression == 1 && left < channels * height * 2) return PSD_ERR_SHORT;
    if (!plane_plausible(total, left)) return PSD_ERR_SHORT;
    if (!grow_scratch(&doc->planes, &doc->planes_capacity, total, 12288)) return PSD_ERR_MEMORY;
    std::memset(doc->planes, 0, static_cast<size_t>(total));
    doc->plane_bytes = plane_bytes;
    doc->plane_stride = plane_bytes;

    if (compression == 0) {
        stream_read(doc, doc->planes, total);
    } else if (compression == 1) {
        // The counts of all channels come first, then all rows. Since the planes lie end to end,
        // row r needs no split into channels: with a height of 50, row 120 is row 20 of channel 2.
        int64_t rows = channels * height;
        scoped_array<uint8_t> counts(alloc_array<uint8_t>(rows * 2));
        // The largest value a 16-bit count can hold, so one buffer serves every row.
        scoped_array<uint8_t> packed(alloc_array<uint8_t>(65535));
        if (!counts || !packed) return PSD_ERR_MEMORY;
        stream_read(doc, counts.get(), rows * 2);
        // Rows cut short by the file's end are refused, as raw data are: the picture would
        // open with wrong colours.
        for (int64_t r = 0; r < rows; ++r) {
            int64_t count = (counts[2 * r] << 8) | counts[2 * r + 1];
            int64_t got = stream_read(doc, packed.get(), count);
            if (got < count) return PSD_ERR_SHORT;
            unpack_bits(packed.get(), got, doc->planes + r * row_bytes, row_bytes);
        }
    } else {
        // ZIP data have no length of their own here, so everything up to the end of the stream is
        // read. At least one byte is asked for because left may be 0.
        scoped_array<uint8_t> packed(alloc_array<uint8_t>(left > 0 ? left : 1));
        if (!packed) return PSD_ERR_MEMORY;
        int64_t got = stream_read(doc, packed.get(), left);
        // Unlike decode_plane, which accepts a partly filled plane, a picture that does not
        // inflate completely is refused here.
        if (inflate_into(packed.get(), got, doc->planes, total) < total) return PSD_ERR_SHORT;
        if (compression == 3)
            for (int64_t c = 0; c < channels; ++c)
                undo_prediction(doc->planes + c * plane_bytes, height, row_bytes, depth);
    }

    // Planes past the colour channels: the named alpha channels are the last ones; one more
    // unnamed plane right after the colour is the picture's transparency.
    int colour = colour_channels(doc->mode);
    int named = doc->res.alpha_count;
    // The resources may name more alpha channels than the file has planes; the count is cut to the
    // planes left after the colour.
    if (named > channels - colour) named = static_cast<int>(channels - colour > 0 ? channels - colour : 0);
    // RGB with 5 channels and 1 named alpha leaves 5 - 3 - 1 = 1 plane, so plane 3 is the
    // transparency and plane 4 the named channel. With 2 named there is no transparency.
    bool has_alpha = doc->mode != PSD_MODE_BITMAP && channels - colour - named >= 1;

    plane_set planes;
    planes.row_bytes = row_bytes;
    for (int c = 0; c < colour && c < channels; ++c) planes.colour[c] = doc->planes + c * plane_bytes;
    if (has_alpha) planes.alpha = doc->planes + colour * plane_bytes;

    int64_t rgba_bytes = width * height * 4;
    doc->merged = alloc_array<uint8_t>(rgba_bytes);
    if (!doc->merged) return PSD_ERR_MEMORY;
    doc->merged_size = static_cast<int32_t>(rgba_bytes);
    int count = doc->res.indexed_count_present ? doc->res.indexed_count : doc->colour_count;
    // A count from the resources must not reach past the table that was read.
    if (count > doc->colour_count) count = doc->colour_count;
    int transparent = doc->res.transparent_index_present ? doc->res.transparent_index : -1;
    if (!planes_to_rgba(doc->mode, depth, width, height, planes, doc->colour_table, count, transparent, doc->merged))
        return PSD_ERR_CONVERSION;

    // The named channels are the last planes: with 5 channels and 2 named, planes 3 and 4. Each
    // gets its own 8-bit copy because the scratch buffer is freed below; 16-bit samples keep their
    // high byte.
    for (int k = 0; k < named && doc->res.alpha && depth != 1; ++k) {
        const uint8_t* plane = doc->planes + (channels - named + k) * plane_bytes;
        uint8_t* copy = alloc_array<uint8_t>(width * height);
        if (!copy) return PSD_ERR_MEMORY;
        for (int64_t i = 0; i < width * height; ++i) copy[i] = depth == 16 ? plane[2 * i] : plane[i];
        doc->res.alpha[k].plane = copy;
    }
    // The pointers in planes end here; what follows uses only doc->merged.
    free_scratch(doc);

    // A file without layers still gets one to work with in these two modes.
    if (doc->layer_count == 0 && (doc->open_mode == PSD_OPEN_ALL || doc->open_mode == PSD_OPEN_LAYERS))
        return make_merged_layer(doc, has_alpha);
    return PSD_OK;
}

// Does one section and moves the state on. After the header the state advances even when a section
// fails; psd_read_document stops at the first error it gets.
int run_state(psd_document* doc) {
    switch (doc->state) {
    case STATE_HEADER: {
        int status = read_header(doc);
        if (status != PSD_OK) return status;
        doc->state = doc->open_mode == PSD_OPEN_HEADER ? STATE_DONE : STATE_COLOUR_DATA;
        return PSD_OK;
    }
    case STATE_COLOUR_DATA: {
        int status = read_colour_data(doc);
        doc->state = STATE_RESOURCES;
        return status;
    }
    case STATE_RESOURCES: {
        int status = read_image_resources(doc);
        doc->state = STATE_LAYERS;
        return status;
    }
    case STATE_LAYERS: {
        int status = read_layer_section(doc);
        doc->state = STATE_MERGED;
        return status;
    }
    case STATE_MERGED: {
        // Layer mode needs the merged image only if no layers were found, since make_merged_layer
        // then builds one from it.
        bool skip = doc->open_mode == PSD_OPEN_THUMBNAIL || doc->open_mode == PSD_OPEN_EXIF ||
                    (doc->open_mode == PSD_OPEN_LAYERS && doc->layer_count > 0);
        doc->state = STATE_DONE;
        if (skip) return PSD_OK;
        const int status = read_merged(doc);
        // The layers of a file whose only damage is a cut merged image are all there: the file
        // opens without its merged image (merged stays null).
        if (status == PSD_ERR_SHORT && doc->layer_count > 0) {
            std::free(doc->merged);
            doc->merged = nullptr;
            doc->merged_size = 0;
            // read_merged returns early with its planes still allocated, so they are given back
            // here.
            free_scratch(doc);
            return PSD_OK;
        }
        return status;
    }
    default: return PSD_OK;
    }
}

} // namespace

// Sets the few defaults that are not zero; they hold unless the file brings its own values.
// Returns null when memory runs out.
psd_document* new_document() {
    psd_document* doc = alloc_array<psd_document>(1);
    if (!doc) return nullptr;
    doc->res.global_angle = 30;
    doc->res.global_altitude = 30;
    doc->global_mask_opacity = 100;
    return doc;
}

// Expects the stream and its size to be set up as psd_open does it. After an error the document is
// only partly filled and still belongs to the caller, who has to free it.
int psd_read_document(psd_document* doc) {
    if (!doc) return PSD_ERR_NULL;
    if (doc->file_size <= 0) return PSD_ERR_SHORT;
    while (doc->state != STATE_DONE) {
        int status = run_state(doc);
        if (status != PSD_OK) return status;
    }
    return PSD_OK;
}

// On success the caller owns the document in *out and releases it with psd_free. On every failure
// *out is null, unless out itself was null.
int psd_open(psd_document** out, const char* path, int open_mode, bool keep_masks) {
    if (!out) return PSD_ERR_NULL;
    *out = nullptr;
    if (!path) return PSD_ERR_OPEN;
    FILE* file = crt_fopen(path, "rb");
    if (!file) return PSD_ERR_OPEN;
    psd_document* doc = new_document();
    if (!doc) {
        // The document does not exist yet, so the stream must be closed by hand. Once doc->file is
        // set, psd_free does it.
        std::fclose(file);
        return PSD_ERR_MEMORY;
    }
    doc->file = file;
    doc->path = strdup(path);
    doc->open_mode = open_mode;
    doc->keep_masks = keep_masks ? 1 : 0;
    if (fseeko(file, 0, SEEK_END) == 0) doc->file_size = ftello(file);
    // A size that cannot be found, or a failed return to the start, becomes 0, which
    // psd_read_document reports as PSD_ERR_SHORT.
    if (doc->file_size < 0 || fseeko(file, 0, SEEK_SET) != 0) doc->file_size = 0;
    doc->read_limit = doc->file_size;
    // A failed copy of the path is reported as a lack of memory and goes through the same cleanup
    // as a reading error.
    int status = doc->path ? psd_read_document(doc) : PSD_ERR_MEMORY;
    if (status != PSD_OK) {
        psd_free(doc);
        return status;
    }
    // Nothing is read again: give back the stream and the reader's buffers.
    std::fclose(doc->file);
    // Must be null after the close, or psd_free would close the stream a second time.
    doc->file = nullptr;
    std::free(doc->read_buffer);
    doc->read_buffer = nullptr;
    free_scratch(doc);
    *out = doc;
    return PSD_OK;
}

// Takes a document in whatever state reading left it, from a failed header to a finished file. The
// document itself goes last, as the other calls still read their pointers from it.
int psd_free(psd_document* doc) {
    if (!doc) return PSD_ERR_NULL;
    std::free(doc->colour_table);
    free_resources(doc);
    free_layers(doc);
    std::free(doc->merged);
    free_scratch(doc);
    free_patterns(doc);
    std::free(doc->read_buffer);
    if (doc->file) std::fclose(doc->file);
    std::free(doc->path);
    std::free(doc);
    return PSD_OK;
}

} // namespace mfile
