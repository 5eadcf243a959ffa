// Patterns of the layer and mask section ("Patt" blocks) read into RGBA pictures.
#include "imagefile/psd_internal.h"

namespace mfile {

namespace {

// Three colour planes and one alpha plane are the most a picture here can use. Further written
// channels are skipped, and the plane scratch buffer is sized for this number.
constexpr int max_pattern_planes = 4;
// 4 + 16 + 2 + 1 = 23 bytes, all of them counted in the channel's stored length.
constexpr int64_t channel_header_bytes = 23; // depth, rectangle, depth again, compression

// The capacity goes 4, 8, 16 and so on. realloc may move the array, so a psd_pattern pointer or
// reference taken before this call must not be used after it. On failure the document keeps its
// old array.
bool grow_patterns(psd_document* doc) {
    if (doc->pattern_count < doc->pattern_capacity) return true;
    int32_t capacity = doc->pattern_capacity ? doc->pattern_capacity * 2 : 4;
    auto* grown = static_cast<psd_pattern*>(std::realloc(doc->patterns, sizeof(psd_pattern) * capacity));
    if (!grown) return false;
    doc->patterns = grown;
    doc->pattern_capacity = capacity;
    return true;
}

} // namespace

// Reads one length-prefixed pattern. read_global_info calls this repeatedly until its block is
// used up, so the stream has to end up exactly behind the pattern and its padding.
int read_pattern(psd_document* doc) {
    int64_t length = read_u32(doc);
    // Rounds up to a multiple of 4: a length of 5 takes 8 bytes. When the padding would run past
    // the enclosing block, the bare length is used instead.
    int64_t padded = (length + 3) / 4 * 4;
    if (padded > stream_left(doc)) padded = length;
    stream_block block(doc, padded);
    if (!block.ok()) return overrun_status(doc, length);
    if (read_u32(doc) != 1) return PSD_ERR_PATTERN_VERSION;
    if (!grow_patterns(doc)) return PSD_ERR_MEMORY;
    // The pattern is counted before it is filled, so that on an early return free_patterns still
    // finds the name and pixels it has got so far.
    psd_pattern& pattern = doc->patterns[doc->pattern_count++];
    // Memory from realloc is not initialised. Clearing the entry gives free_patterns null pointers
    // to free if reading stops early.
    pattern = psd_pattern{};

    pattern.mode = read_i32(doc);
    pattern.height = read_i16(doc);
    pattern.width = read_i16(doc);
    int status = read_unicode(doc, &pattern.name_length, &pattern.name);
    if (status == PSD_ERR_MEMORY) return status;
    read_pascal(doc, pattern.identifier, 1);
    uint32_t table[256] = {};
    if (pattern.mode == PSD_MODE_INDEXED) {
        uint8_t rgb[768];
        stream_read(doc, rgb, sizeof rgb);
        // The colours are stored as red, green, blue triples here, unlike the document's own
        // table, which read_colour_data finds as three separate runs.
        for (int i = 0; i < 256; ++i)
            table[i] = 0xFF000000u | (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    }
    if (pattern.mode != PSD_MODE_BITMAP && pattern.mode != PSD_MODE_GRAYSCALE && pattern.mode != PSD_MODE_INDEXED &&
        pattern.mode != PSD_MODE_RGB && pattern.mode != PSD_MODE_DUOTONE)
        return PSD_ERR_MODE;

    pattern.array_version = read_u32(doc);
    read_u32(doc); // length of the array list
    pattern.top = static_cast<int16_t>(read_i32(doc));
    pattern.left = static_cast<int16_t>(read_i32(doc));
    pattern.bottom = static_cast<int16_t>(read_i32(doc));
    pattern.right = static_cast<int16_t>(read_i32(doc));
    uint32_t channels = read_u32(doc);

    // A negative side counts as 0. The product is then 0, so the channels are skipped and the
    // pattern is kept without pixels.
    int64_t width = pattern.width > 0 ? pattern.width : 0, height = pattern.height > 0 ? pattern.height : 0;
    if (width * height > 0 && !picture_fits(width, height)) return PSD_ERR_TOO_LARGE;
    int first_depth = 0;
    int planes_used = 0;
    int64_t plane_stride = 0;
    uint8_t* planes[max_pattern_planes] = {};
    for (uint32_t looked = 0; looked < channels && stream_left(doc) >= 13; ++looked) {
        uint32_t written = read_u32(doc);
        int64_t channel_length = read_u32(doc);
        if (channel_length < channel_header_bytes) continue;
        if (channel_length > stream_left(doc)) return overrun_status(doc, channel_length);
        int depth = read_i32(doc);
        stream_skip(doc, 16); // rectangle
        read_u16(doc);        // depth again
        int compression = read_u8(doc);
        int64_t size = channel_length - channel_header_bytes;
        if (!written || planes_used >= max_pattern_planes || width * height == 0) {
            stream_skip(doc, size);
            continue;
        }
        // The depth of the first channel that is decoded holds for the whole pattern in bitmap
        // mode; the other modes follow the document's depth.
        if (!first_depth) first_depth = depth;
        if (compression > 3) return PSD_ERR_COMPRESSION;
        int plane_depth = pattern.mode == PSD_MODE_BITMAP ? first_depth : doc->depth;
        if (plane_depth != 1 && plane_depth != 8 && plane_depth != 16) plane_depth = 8;
        int64_t row_bytes = plane_row_bytes(width, plane_depth);
        int64_t plane_bytes = row_bytes * height;
        if (!plane_plausible(plane_bytes, size)) return PSD_ERR_CORRUPT;
        // The buffer is sized once, at the first decoded plane. planes[] points into it, so it
        // must not grow again during this loop.
        if (!plane_stride) {
            plane_stride = plane_bytes;
            if (!grow_scratch(&doc->planes, &doc->planes_capacity, plane_stride * max_pattern_planes, 12288))
                return PSD_ERR_MEMORY;
            std::memset(doc->planes, 0, static_cast<size_t>(plane_stride * max_pattern_planes));
        }
        if (plane_bytes > plane_stride) {
            stream_skip(doc, size);
            continue;
        }
        if (!grow_scratch(&doc->packed, &doc->packed_capacity, size, 4096)) return PSD_ERR_MEMORY;
        if (stream_read(doc, doc->packed, size) < size) return PSD_ERR_SHORT;
        uint8_t* plane = doc->planes + planes_used * plane_stride;
        status = decode_plane(compression, doc->packed, size, plane, height, row_bytes, plane_depth);
        if (status != PSD_OK) return status;
        // Slots are filled by decoded channels alone, so a skipped channel leaves no gap in
        // planes[].
        planes[planes_used++] = plane;
    }
    pattern.channels_decoded = planes_used;

    if (planes_used > 0) {
        // This choice must match plane_depth in the loop above, or the row size would not fit the
        // decoded planes.
        int depth = pattern.mode == PSD_MODE_BITMAP ? first_depth : doc->depth;
        if (depth != 1 && depth != 8 && depth != 16) depth = 8;
        plane_set set;
        set.row_bytes = plane_row_bytes(width, depth);
        int colour = pattern.mode == PSD_MODE_RGB ? 3 : 1;
        for (int c = 0; c < colour && c < planes_used; ++c) set.colour[c] = planes[c];
        // Two grayscale planes mean gray and alpha, four RGB planes mean colour and alpha. With
        // three RGB planes alpha stays unset and the picture is opaque.
        if ((pattern.mode == PSD_MODE_GRAYSCALE && planes_used == 2) ||
            (pattern.mode == PSD_MODE_RGB && planes_used == 4))
            set.alpha = planes[planes_used - 1];
        pattern.pixels = alloc_array<uint8_t>(width * height * 4);
        if (!pattern.pixels) return PSD_ERR_MEMORY;
        // -1 equals no index from 0 to 255, so no palette entry is treated as transparent.
        planes_to_rgba(pattern.mode, depth, width, height, set, table, 256, -1, pattern.pixels);
    }
    block.finish();
    return PSD_OK;
}

// The pointer and both counts are reset, so a second call loops over nothing and frees null.
void free_patterns(psd_document* doc) {
    for (int i = 0; i < doc->pattern_count; ++i) {
        std::free(doc->patterns[i].name);
        std::free(doc->patterns[i].pixels);
    }
    std::free(doc->patterns);
    doc->patterns = nullptr;
    doc->pattern_count = doc->pattern_capacity = 0;
}

} // namespace mfile
