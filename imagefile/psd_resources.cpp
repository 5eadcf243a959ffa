// Image resources: the blocks of the image resources section read into plain document fields,
// and path resources kept as knot lists.
#include "imagefile/psd_internal.h"

namespace mfile {

namespace {

// 4 + 2 + 2 + 4 bytes, an empty name being a zero length byte and a pad byte. No block can be
// shorter, so the section loop stops when fewer bytes are left.
constexpr int64_t resource_header_bytes = 12; // signature, id, empty name, size
// A 2-byte selector and 24 bytes of data, which is exactly the six 4-byte coordinates of a knot.
constexpr int64_t path_record_bytes = 26;

// The raw value 4718592 divided by 65536 gives 72.0. The division is done in double and narrowed
// afterwards.
float fixed_16_16(psd_document* doc) { return static_cast<float>(read_i32(doc) / 65536.0); }
// Eight integer bits and 24 fraction bits: 8388608 gives 0.5, and the range runs from -128 to just
// under 128.
float fixed_8_24(psd_document* doc) { return static_cast<float>(read_i32(doc) / 16777216.0); }

bool is_resource_signature(uint32_t signature) {
    // Besides "8BIM", blocks written by Photoshop's companions carry their own signatures.
    return signature == fourcc("8BIM") || signature == fourcc("MeSa") || signature == fourcc("PHUT") ||
           signature == fourcc("AgHg") || signature == fourcc("DCSR");
}

// Picks the blocks worth parsing for an open mode. A rejected block is still listed in seen_ids
// and stepped over by read_image_resources. Path resources pass only in PSD_OPEN_LAYERS and in the
// modes that reach the default.
bool wanted(int open_mode, int id) {
    switch (open_mode) {
    case PSD_OPEN_ALPHA: return id == 1006 || id == 1045 || id == 1053;
    case PSD_OPEN_THUMBNAIL: return id == 1033 || id == 1036;
    case PSD_OPEN_EXIF: return id == 1058 || id == 1059;
    case PSD_OPEN_LAYERS: return id != 1033 && id != 1036;
    default: return true;
    }
}

// The alpha channel table, made on first need with `count` rows.
bool ensure_alpha_table(psd_document* doc, int64_t count) {
    // Blocks 1006, 1045 and 1053 share this table, and whichever needs it first fixes the number
    // of rows. If 1006 brings 3 names and 1053 then brings 5 identifiers, the table keeps 3 rows,
    // so callers must check alpha_count before they index it.
    if (doc->res.alpha) return true;
    // Success without a table: alpha_count isn't raised, so the callers' row loops don't run.
    if (count <= 0) return true;
    if (count > INT16_MAX) count = INT16_MAX;
    doc->res.alpha = alloc_array<psd_alpha_channel>(count);
    if (!doc->res.alpha) return false;
    doc->res.alpha_count = static_cast<int16_t>(count);
    return true;
}

// The names are length-prefixed strings packed with no padding. The first pass counts them to size
// the table and the second copies them. The bytes 3 R e d 1 X put pos at 0, 4 and 6, which makes
// two names.
int read_alpha_names(psd_document* doc, int64_t size) {
    scoped_array<uint8_t> bytes(alloc_array<uint8_t>(size));
    if (!bytes) return PSD_ERR_MEMORY;
    int64_t got = stream_read(doc, bytes.get(), size);
    int64_t count = 0;
    for (int64_t pos = 0; pos < got; pos += 1 + bytes[pos]) ++count;
    if (!ensure_alpha_table(doc, count)) return PSD_ERR_MEMORY;
    doc->res.alpha_names_present = 1;
    int64_t row = 0;
    for (int64_t pos = 0; pos < got && row < doc->res.alpha_count; pos += 1 + bytes[pos], ++row) {
        int64_t n = bytes[pos];
        // The last length byte may promise more than was read, so it is cut to the bytes that
        // exist. The byte limit of 255 means a name needs at most 256 bytes with its terminator.
        if (n > got - pos - 1) n = got - pos - 1;
        std::memcpy(doc->res.alpha[row].name, bytes.get() + pos + 1, static_cast<size_t>(n));
        doc->res.alpha[row].name[n] = 0;
    }
    return PSD_OK;
}

int read_unicode_alpha_names(psd_document* doc, int64_t size) {
    // Counted on a first pass over the block's bytes, then each row gets its name.
    scoped_array<uint8_t> bytes(alloc_array<uint8_t>(size));
    if (!bytes) return PSD_ERR_MEMORY;
    int64_t got = stream_read(doc, bytes.get(), size);
    // Reads a big-endian 32-bit count without checking bounds, so pos + 4 <= got must hold before
    // it is called.
    auto units_at = [&](int64_t pos) {
        return (int64_t(bytes[pos]) << 24) | (int64_t(bytes[pos + 1]) << 16) | (int64_t(bytes[pos + 2]) << 8) |
               bytes[pos + 3];
    };
    int64_t count = 0;
    // A name is counted only if its length field and all its units lie within the bytes read. With
    // 14 bytes, a name of 3 units takes 10 and an empty one the other 4, giving a count of 2. Each
    // step advances by at least 4, so the loop ends.
    for (int64_t pos = 0; pos + 4 <= got && units_at(pos) <= (got - pos - 4) / 2; pos += 4 + units_at(pos) * 2) ++count;
    if (!ensure_alpha_table(doc, count)) return PSD_ERR_MEMORY;
    doc->res.alpha_names_present = 1;
    int64_t row = 0;
    // The limit on count keeps pos inside the part checked by the first pass; the table may have
    // more rows than this block has names, if another block created it.
    for (int64_t pos = 0; row < count && row < doc->res.alpha_count; pos += 4 + units_at(pos) * 2, ++row) {
        int64_t n = units_at(pos);
        psd_alpha_channel& alpha = doc->res.alpha[row];
        // A repeated block replaces the name. Pointer and length are cleared before allocating, so
        // a failure leaves an empty name and not a dangling one.
        std::free(alpha.unicode_name);
        alpha.unicode_name = nullptr;
        alpha.unicode_length = 0;
        if (n == 0) continue;
        alpha.unicode_name = alloc_array<uint16_t>(n);
        if (!alpha.unicode_name) return PSD_ERR_MEMORY;
        std::memcpy(alpha.unicode_name, bytes.get() + pos + 4, static_cast<size_t>(n * 2));
        alpha.unicode_length = static_cast<int32_t>(n);
    }
    return PSD_OK;
}

// Fills the fields for one block. A case may read fewer bytes than size, since the caller moves to
// the block's end afterwards. Cases that own memory release the old value first, so a repeated id
// doesn't leak.
int read_resource(psd_document* doc, int id, int64_t size) {
    psd_resources& res = doc->res;
    switch (id) {
    case 1005:
        res.resolution_present = 1;
        res.horizontal_resolution = fixed_16_16(doc);
        res.horizontal_unit = read_i16(doc);
        res.width_unit = read_i16(doc);
        res.vertical_resolution = fixed_16_16(doc);
        res.vertical_unit = read_i16(doc);
        res.height_unit = read_i16(doc);
        return PSD_OK;
    case 1006: return read_alpha_names(doc, size);
    case 1007:
        res.display_present = 1;
        res.display_colour = read_colour(doc);
        res.display_opacity = read_i16(doc);
        res.display_kind = read_u8(doc);
        return PSD_OK;
    case 1008: read_pascal(doc, res.caption, 1); return PSD_OK;
    case 1009:
        res.border_present = 1;
        res.border_width = fixed_16_16(doc);
        res.border_unit = read_i16(doc);
        return PSD_OK;
    case 1011:
        res.print_flags_present = 1;
        for (uint8_t& f : res.print_flags) f = read_bool(doc);
        return PSD_OK;
    case 1024:
        res.target_layer_present = 1;
        res.target_layer = read_i16(doc);
        return PSD_OK;
    case 1026: {
        // Two bytes per id; an odd last byte is left unread. A size of 1 gives a count of 0, for
        // which a null array is not an error.
        int64_t count = size / 2;
        std::free(res.group_ids);
        res.group_ids = alloc_array<int16_t>(count);
        if (!res.group_ids) return count > 0 ? PSD_ERR_MEMORY : PSD_OK;
        for (int64_t i = 0; i < count; ++i) res.group_ids[i] = read_i16(doc);
        res.group_count = static_cast<int32_t>(count);
        res.groups_present = 1;
        return PSD_OK;
    }
    case 1032: {
        read_u32(doc); // version
        res.grid_horizontal = read_i32(doc);
        res.grid_vertical = read_i32(doc);
        uint32_t count = read_u32(doc);
        res.grid_present = 1;
        // A guide takes 5 bytes, 4 for its location and 1 for its direction. Checking first keeps
        // a damaged count from driving a huge allocation. The grid values above are already stored
        // and stay valid even if this fails.
        if (!stream_can_hold(doc, count, 5)) return PSD_ERR_CORRUPT;
        std::free(res.guide_locations);
        std::free(res.guide_directions);
        res.guide_locations = nullptr, res.guide_directions = nullptr, res.guide_count = 0;
        if (count == 0) return PSD_OK;
        res.guide_locations = alloc_array<int32_t>(count);
        res.guide_directions = alloc_array<uint8_t>(count);
        // If just one allocation succeeded, res still owns it and free_resources releases it.
        // guide_count is still 0, so nobody walks a half-made pair.
        if (!res.guide_locations || !res.guide_directions) return PSD_ERR_MEMORY;
        res.guide_count = static_cast<int32_t>(count);
        for (uint32_t i = 0; i < count; ++i) {
            res.guide_locations[i] = read_i32(doc);
            res.guide_directions[i] = read_u8(doc);
        }
        return PSD_OK;
    }
    case 1033:
    case 1036: {
        psd_thumbnail& t = res.thumbnail;
        t.format = read_i32(doc);
        t.width = read_i32(doc);
        t.height = read_i32(doc);
        t.width_bytes = read_i32(doc);
        t.total_size = read_i32(doc);
        t.compressed_size = read_i32(doc);
        t.bits_per_pixel = read_i16(doc);
        t.planes = read_i16(doc);
        t.present = 1;
        // Other formats keep the header fields and present, but no pixels are decoded.
        if (t.format != 1) return PSD_OK;
        int64_t compressed = t.compressed_size;
        // A negative or oversized length is replaced by what is left in the stream, so a wrong
        // size field alone doesn't lose the thumbnail.
        if (compressed < 0 || compressed > stream_left(doc)) compressed = stream_left(doc);
        return decode_thumbnail(doc, compressed);
    }
    case 1034: res.ownership = static_cast<uint8_t>(read_u16(doc)); return PSD_OK;
    // Replaces the default of 30 set at the start of read_image_resources; block 1049 does the
    // same for the altitude.
    case 1037: res.global_angle = read_i32(doc); return PSD_OK;
    case 1038: {
        read_u32(doc); // version
        uint32_t count = read_u32(doc);
        res.samplers_present = 1;
        // 10 bytes per sampler: two 4-byte coordinates and a 2-byte colour space.
        if (!stream_can_hold(doc, count, 10)) return PSD_ERR_CORRUPT;
        std::free(res.samplers);
        res.samplers = nullptr, res.sampler_count = 0;
        if (count == 0) return PSD_OK;
        res.samplers = alloc_array<psd_colour_sampler>(count);
        if (!res.samplers) return PSD_ERR_MEMORY;
        res.sampler_count = static_cast<int32_t>(count);
        for (uint32_t i = 0; i < count; ++i) {
            res.samplers[i].x = read_i32(doc);
            res.samplers[i].y = read_i32(doc);
            res.samplers[i].colour_space = read_i16(doc);
        }
        return PSD_OK;
    }
    case 1042: res.effects_visible = static_cast<uint8_t>(read_u16(doc)); return PSD_OK;
    case 1045: return read_unicode_alpha_names(doc, size);
    case 1046:
        res.indexed_count_present = 1;
        res.indexed_count = read_i16(doc);
        return PSD_OK;
    case 1047:
        res.transparent_index_present = 1;
        res.transparent_index = read_i16(doc);
        return PSD_OK;
    case 1049: res.global_altitude = read_i32(doc); return PSD_OK;
    case 1050: return PSD_OK; // read by read_slices below
    case 1053: {
        int64_t count = size / 4;
        if (!ensure_alpha_table(doc, count)) return PSD_ERR_MEMORY;
        for (int64_t i = 0; i < count; ++i) {
            int32_t identifier = read_i32(doc);
            // Identifiers beyond the last row are read and dropped.
            if (i < res.alpha_count) res.alpha[i].identifier = identifier;
        }
        return PSD_OK;
    }
    case 1054: {
        uint32_t count = read_u32(doc);
        res.urls_present = 1;
        // 12 is the least an entry can take: two 4-byte numbers and the length field of an empty
        // string.
        if (!stream_can_hold(doc, count, 12)) return PSD_ERR_CORRUPT;
        // The strings have to go while url_count still describes the old array.
        if (res.urls)
            for (int i = 0; i < res.url_count; ++i) std::free(res.urls[i].units);
        std::free(res.urls);
        res.urls = nullptr, res.url_count = 0;
        if (count == 0) return PSD_OK;
        res.urls = alloc_array<psd_url>(count);
        if (!res.urls) return PSD_ERR_MEMORY;
        for (uint32_t i = 0; i < count; ++i) {
            psd_url& url = res.urls[i];
            url.value = read_i32(doc);
            url.id = read_i32(doc);
            // Raised before the string is read, so that after a failure the count covers exactly
            // the entries reached, and free_resources looks at no others.
            res.url_count = static_cast<int32_t>(i + 1);
            int status = read_unicode(doc, &url.length, &url.units);
            if (status != PSD_OK) return status;
        }
        return PSD_OK;
    }
    case 1057: {
        psd_version_info& v = res.version;
        std::free(v.writer);
        std::free(v.reader);
        // Cleared before reading, because a failure in the first string skips the second and would
        // otherwise leave a freed pointer in reader.
        v.writer = v.reader = nullptr;
        v.present = 1;
        v.version = read_i32(doc);
        v.has_real_merged_data = read_u8(doc);
        int status = read_unicode(doc, &v.writer_length, &v.writer);
        if (status == PSD_OK) status = read_unicode(doc, &v.reader_length, &v.reader);
        v.file_version = read_u32(doc);
        return status;
    }
    case 1058:
    // 1058 and 1059 share the exif field, so the later of the two in the file replaces the
    // earlier.
    case 1059:
    case 1060: {
        uint8_t* bytes = alloc_array<uint8_t>(size);
        if (!bytes) return PSD_ERR_MEMORY;
        stream_read(doc, bytes, size);
        // The new buffer is allocated before the old one is released, so running out of memory
        // keeps the earlier data.
        if (id == 1060) {
            std::free(res.xmp);
            res.xmp = bytes, res.xmp_length = static_cast<int32_t>(size), res.xmp_present = 1;
        } else {
            std::free(res.exif);
            res.exif = bytes, res.exif_length = static_cast<int32_t>(size), res.exif_present = 1;
        }
        return PSD_OK;
    }
    case 1062:
        res.print_scale_present = 1;
        res.print_scale_style = read_i16(doc);
        res.print_scale_x = read_f32(doc);
        res.print_scale_y = read_f32(doc);
        res.print_scale = read_f32(doc);
        return PSD_OK;
    case 1064:
        read_u32(doc); // version
        res.aspect_present = 1;
        res.pixel_aspect_ratio = read_f64(doc);
        return PSD_OK;
    case 10000:
        read_u16(doc); // version
        res.print_info_present = 1;
        res.centre_crop_marks = read_u8(doc);
        // This byte must be consumed to reach bleed_width, which starts 4 bytes into the block.
        read_u8(doc);
        res.bleed_width = read_i32(doc);
        res.bleed_scale = read_i16(doc);
        return PSD_OK;
    default: return PSD_OK;
    }
}

void skip_unicode(psd_document* doc) {
    uint32_t n = read_u32(doc);
    // Widened before doubling: in 32 bits a count of 0x80000000 would wrap to 0 and skip nothing.
    stream_skip(doc, int64_t(n) * 2);
}

int read_slices(psd_document* doc) {
    psd_resources& res = doc->res;
    if (read_u32(doc) != 6) return PSD_OK; // later versions are descriptors: not kept
    res.slices_present = 1;
    res.slices_top = read_i32(doc);
    res.slices_left = read_i32(doc);
    res.slices_bottom = read_i32(doc);
    res.slices_right = read_i32(doc);
    skip_unicode(doc); // group name
    uint32_t count = read_u32(doc);
    // An entry with empty strings takes 69 bytes, so 40 is a loose lower bound. It limits the
    // allocation but doesn't prove that the entries are all there, which is why the loop also
    // watches short_read.
    if (!stream_can_hold(doc, count, 40)) return PSD_ERR_CORRUPT;
    std::free(res.slices);
    res.slices = nullptr, res.slice_count = 0;
    if (count == 0) return PSD_OK;
    res.slices = alloc_array<psd_slice>(count);
    if (!res.slices) return PSD_ERR_MEMORY;
    res.slice_count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count && !doc->short_read; ++i) {
        psd_slice& s = res.slices[i];
        s.id = read_i32(doc);
        s.group_id = read_i32(doc);
        s.origin = read_i32(doc);
        // The layer id is in the stream only for origin 1. Reading it in other cases would shift
        // every later field by 4 bytes.
        if (s.origin == 1) s.layer_id = read_i32(doc);
        skip_unicode(doc); // name
        s.type = read_i32(doc);
        // Left comes before top here, the reverse of the overall bounds above.
        s.left = read_i32(doc);
        s.top = read_i32(doc);
        s.right = read_i32(doc);
        s.bottom = read_i32(doc);
        for (int k = 0; k < 4; ++k) skip_unicode(doc); // address, target, message, alt tag
        s.cell_text_is_html = read_u8(doc);
        skip_unicode(doc); // cell text
        s.horizontal_alignment = read_i32(doc);
        s.vertical_alignment = read_i32(doc);
        uint8_t argb[4];
        stream_read(doc, argb, 4);
        // The bytes FF 80 00 00 become 0xFF800000. The cast keeps the shift by 24 out of signed
        // arithmetic.
        s.colour = (uint32_t(argb[0]) << 24) | (uint32_t(argb[1]) << 16) | (uint32_t(argb[2]) << 8) | argb[3];
    }
    return PSD_OK;
}

// Releases the arrays but not the psd_path itself, which is either a local of read_path or an
// element of doc->paths. Subpaths without knots have a null pointer, which free accepts.
void free_path(psd_path* path) {
    for (int i = 0; i < path->subpath_count; ++i) std::free(path->subpaths[i].knots);
    std::free(path->subpaths);
}

// One path resource: records of 26 bytes, each led by a selector. A failure leaves no path.
void read_path(psd_document* doc, int id, int64_t size) {
    // Built as a local and added to the document only when complete, so a failure has just this
    // one object to undo.
    psd_path path{};
    path.id = static_cast<int16_t>(id);
    int64_t records = size / path_record_bytes;
    psd_subpath* current = nullptr;
    bool failed = false;
    for (int64_t r = 0; r < records && !failed; ++r) {
        // Taken before the selector is read. The seek at the end of the loop returns to it, so a
        // case can read part of its record, or none of it, without disturbing the next.
        int64_t record_end = doc->consumed + path_record_bytes;
        int selector = read_u16(doc);
        switch (selector) {
        // Selectors 0 and 3 start a closed and an open subpath; the knot records that follow
        // belong to it until the next such record.
        case 0:
        case 3: {
            if (path.subpath_count == path.subpath_capacity) {
                int32_t capacity = path.subpath_capacity ? path.subpath_capacity * 2 : 4;
                // The array may move, which would leave current dangling, but current is set again
                // just below. On failure the old array still belongs to path and is released by
                // free_path.
                auto* grown = static_cast<psd_subpath*>(std::realloc(path.subpaths, sizeof(psd_subpath) * capacity));
                if (!grown) {
                    failed = true;
                    // Leaves only the switch; the loop ends through failed.
                    break;
                }
                path.subpaths = grown;
                path.subpath_capacity = capacity;
            }
            current = &path.subpaths[path.subpath_count++];
            *current = psd_subpath{};
            current->closed = selector == 0;
            current->knot_count = read_u16(doc);
            // Knots beyond the records that remain cannot exist.
            int64_t room = current->knot_count < records - r - 1 ? current->knot_count : records - r - 1;
            // With 10 records and a length record at r = 3, 6 records remain, so a claim of 500
            // knots is cut to 6. With no room the subpath stays, but without a knot array.
            if (room > 0) {
                current->knots = alloc_array<psd_knot>(room);
                if (!current->knots) failed = true;
            }
            current->knot_count = static_cast<int32_t>(room);
            break;
        }
        case 1:
        case 2:
        case 4:
        case 5:
            // Knots that come before any length record, or beyond the number allotted, are
            // ignored.
            if (current && current->knots_read < current->knot_count) {
                psd_knot& k = current->knots[current->knots_read++];
                // Selectors 1 and 4 mark linked knots, 2 and 5 unlinked ones. Whether the subpath
                // is closed was settled by its length record.
                k.linked = selector == 1 || selector == 4;
                // Each point is stored with its vertical coordinate first.
                k.preceding_v = fixed_8_24(doc);
                k.preceding_h = fixed_8_24(doc);
                k.anchor_v = fixed_8_24(doc);
                k.anchor_h = fixed_8_24(doc);
                k.leaving_v = fixed_8_24(doc);
                k.leaving_h = fixed_8_24(doc);
            }
            break;
        case 7:
            path.clip_top = fixed_8_24(doc);
            path.clip_left = fixed_8_24(doc);
            path.clip_bottom = fixed_8_24(doc);
            path.clip_right = fixed_8_24(doc);
            path.clip_resolution = fixed_8_24(doc);
            break;
        case 8: path.fill_rule = read_i16(doc); break;
        default: break;
        }
        stream_seek(doc, record_end);
    }
    if (!failed && doc->path_count == doc->path_capacity) {
        int32_t capacity = doc->path_capacity ? doc->path_capacity * 2 : 4;
        auto* grown = static_cast<psd_path*>(std::realloc(doc->paths, sizeof(psd_path) * capacity));
        if (grown) {
            doc->paths = grown;
            doc->path_capacity = capacity;
        } else {
            failed = true;
        }
    }
    if (failed) {
        free_path(&path);
        return;
    }
    // Copying the struct hands its arrays to the document, so the local must not be freed on this
    // route.
    doc->paths[doc->path_count++] = path;
}

} // namespace

int read_image_resources(psd_document* doc) {
    // Set before any return, so a document without blocks 1037 and 1049, or with an empty section,
    // still has these defaults.
    doc->res.global_angle = 30;
    doc->res.global_altitude = 30;
    int64_t length = read_u32(doc);
    if (doc->short_read) return PSD_ERR_SHORT;
    doc->resources_length = static_cast<int32_t>(length);
    if (length == 0) return PSD_OK;
    stream_block section(doc, length);
    if (!section.ok()) return overrun_status(doc, length);

    // A tail too short for a block header is left to section.finish.
    while (stream_left(doc) >= resource_header_bytes) {
        if (!is_resource_signature(read_u32(doc))) return PSD_ERR_RESOURCE_SIGNATURE;
        int id = read_u16(doc);
        char name[256];
        read_pascal(doc, name, 2);
        int64_t size = read_u32(doc);
        // Block data is padded to an even length: a size of 5 occupies 6 bytes.
        int64_t padded = size + (size & 1);
        if (padded > stream_left(doc)) padded = size; // the last block's padding may be missing
        stream_block block(doc, padded);
        if (!block.ok()) return overrun_status(doc, size);
        // Recorded before the filter, so ids skipped in this open mode, and empty blocks, are
        // listed too. After 64 ids the list stops growing but reading goes on.
        if (doc->res.seen_count < 64) doc->res.seen_ids[doc->res.seen_count++] = static_cast<int16_t>(id);
        // The readers can rely on a size of at least 1.
        if (size > 0 && wanted(doc->open_mode, id)) {
            int status = PSD_OK;
            if (id >= 2000 && id <= 2998) {
                // Reports no status: a path that can't be built is dropped and reading goes on.
                read_path(doc, id, size);
            } else if (id == 1050) {
                status = read_slices(doc);
            } else {
                status = read_resource(doc, id, size);
            }
            // Only these two end the reading. Others, such as PSD_ERR_CORRUPT from a bad guide
            // count, cost just that block.
            if (status == PSD_ERR_MEMORY || status == PSD_ERR_THUMBNAIL) return status;
        }
        // Needed after skipped and partly read blocks alike, so that the next signature is read
        // from the right place.
        block.finish();
    }
    section.finish();
    return PSD_OK;
}

// Releases all that the readers above stored, along with the alpha planes and thumbnail pixels,
// and leaves the document ready to be filled again.
void free_resources(psd_document* doc) {
    psd_resources& res = doc->res;
    if (res.alpha) {
        for (int i = 0; i < res.alpha_count; ++i) {
            std::free(res.alpha[i].unicode_name);
            std::free(res.alpha[i].plane);
        }
        std::free(res.alpha);
    }
    std::free(res.group_ids);
    std::free(res.thumbnail.pixels);
    std::free(res.version.writer);
    std::free(res.version.reader);
    std::free(res.guide_locations);
    std::free(res.guide_directions);
    std::free(res.samplers);
    std::free(res.slices);
    if (res.urls)
        for (int i = 0; i < res.url_count; ++i) std::free(res.urls[i].units);
    std::free(res.urls);
    std::free(res.exif);
    std::free(res.xmp);
    // Clears pointers, counts and present flags together, so a second call finds nothing to free.
    // The global angle and altitude become 0 here, not 30.
    std::memset(&res, 0, sizeof res);
    // Paths belong to the document and not to res, so the memset doesn't cover them and they are
    // reset by hand.
    for (int i = 0; i < doc->path_count; ++i) free_path(&doc->paths[i]);
    std::free(doc->paths);
    doc->paths = nullptr;
    doc->path_count = doc->path_capacity = 0;
}

} // namespace mfile
