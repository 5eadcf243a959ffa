// Layer records and channel data: the layer info block of the layer and mask section (and of an
// "Lr16" block), the simple per-layer properties of the additional layer information, and each
// layer's channels decoded into RGBA.
#include "imagefile/psd_internal.h"
#include "platform/system/win_system.h"

namespace mfile {

namespace {

constexpr int64_t min_record_bytes = 34; // a layer record without channels or extra data
constexpr int64_t channel_entry_bytes = 6;

// A rectangle's extent as the record's 32-bit fields hold it. A layer or mask may reach far past
// the canvas (only its part there is kept), so any extent is a valid one.
int32_t record_extent(int64_t extent) { return extent > INT32_MAX ? INT32_MAX : static_cast<int32_t>(extent); }

// Slots of the planes a layer's conversion uses: channels 0, 1, 2, -1 and the mask -2.
int plane_slot(int16_t id) {
    if (id >= 0 && id <= 2) return id;
    if (id == -1) return 3;
    if (id == -2) return 4;
    return -1;
}

int read_mask_data(psd_document* doc, psd_layer* layer) {
    int64_t length = read_u32(doc);
    layer->mask_length = static_cast<int32_t>(length);
    if (length == 0) return PSD_OK;
    stream_block block(doc, length);
    if (!block.ok()) return overrun_status(doc, length);
    auto read_rect = [&] {
        layer->mask_top = read_i32(doc);
        layer->mask_left = read_i32(doc);
        layer->mask_bottom = read_i32(doc);
        layer->mask_right = read_i32(doc);
    };
    read_rect();
    layer->mask_default_colour = read_u8(doc);
    uint8_t flags = read_u8(doc);
    if (flags & 16) {
        // Mask parameters: a byte of flags saying which densities and feathers follow.
        uint8_t parameters = read_u8(doc);
        stream_skip(doc, (parameters & 1 ? 1 : 0) + (parameters & 2 ? 8 : 0) + (parameters & 4 ? 1 : 0) +
                             (parameters & 8 ? 8 : 0));
    }
    if (length != 20 && stream_left(doc) >= 18) {
        // The long form goes on with the real flags, background and rectangle.
        flags = read_u8(doc);
        layer->mask_default_colour = read_u8(doc);
        read_rect();
    }
    layer->mask_position_relative = flags & 1;
    layer->mask_disabled = (flags >> 1) & 1;
    layer->mask_invert = (flags >> 2) & 1;
    int64_t width = int64_t(layer->mask_right) - layer->mask_left;
    int64_t height = int64_t(layer->mask_bottom) - layer->mask_top;
    if (width < 0 || height < 0) return PSD_ERR_CORRUPT;
    layer->mask_width = record_extent(width);
    layer->mask_height = record_extent(height);
    block.finish();
    return PSD_OK;
}

int read_blending_ranges(psd_document* doc, psd_layer* layer) {
    int64_t length = read_u32(doc);
    layer->ranges_length = static_cast<int32_t>(length);
    if (length == 0) return PSD_OK; // a layer without blending ranges
    stream_block block(doc, length);
    if (!block.ok()) return overrun_status(doc, length);
    int64_t count = (length - 8) / 8;
    if (length < 16 || count <= 0) return PSD_ERR_BLENDING_RANGES;
    for (int16_t& v : layer->composite_ranges) v = read_i16(doc);
    for (int16_t*& r : layer->ranges) {
        r = alloc_array<int16_t>(count);
        if (!r) return PSD_ERR_MEMORY;
    }
    layer->range_count = static_cast<int32_t>(count);
    for (int64_t i = 0; i < count; ++i)
        for (int16_t* r : layer->ranges) r[i] = read_i16(doc);
    block.finish();
    return PSD_OK;
}

// The properties kept on the layer record itself. 1 when the key is not one of them.
int read_layer_property(psd_document* doc, psd_layer* layer, uint32_t key, int64_t length) {
    auto flag_byte = [&](uint8_t& field) { field = read_u8(doc) != 0; };
    switch (key) {
    case fourcc("luni"):
        std::free(layer->unicode_name);
        return read_unicode(doc, &layer->unicode_name_length, &layer->unicode_name) == PSD_ERR_MEMORY ? PSD_ERR_MEMORY
                                                                                                      : PSD_OK;
    case fourcc("lnsr"): layer->name_source = read_i32(doc); return PSD_OK;
    case fourcc("lyid"): layer->layer_id = read_i32(doc); return PSD_OK;
    case fourcc("lyvr"): layer->layer_version = read_i32(doc); return PSD_OK;
    case fourcc("clbl"): flag_byte(layer->blend_clipped); return PSD_OK;
    case fourcc("infx"): flag_byte(layer->blend_interior); return PSD_OK;
    case fourcc("knko"): flag_byte(layer->knockout); return PSD_OK;
    case fourcc("tsly"): flag_byte(layer->transparency_shapes); return PSD_OK;
    case fourcc("lmgm"): flag_byte(layer->mask_hides_effects); return PSD_OK;
    case fourcc("vmgm"): flag_byte(layer->vector_mask_hides_effects); return PSD_OK;
    case fourcc("iOpa"): layer->fill_opacity = read_u8(doc); return PSD_OK;
    case fourcc("lspf"): {
        uint32_t flags = read_u32(doc);
        layer->protect_transparency = flags & 1;
        layer->protect_composite = (flags >> 1) & 1;
        layer->protect_position = (flags >> 2) & 1;
        return PSD_OK;
    }
    case fourcc("lclr"): {
        uint8_t rgb[3];
        stream_read(doc, rgb, 3);
        layer->sheet_colour = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
        return PSD_OK;
    }
    case fourcc("fxrp"): {
        // A reference point that is not a number or lies beyond 32 bits is damage, not a cast.
        const double x = read_f64(doc), y = read_f64(doc);
        auto fits = [](double v) { return v > -2147483649.0 && v < 2147483648.0; };
        if (!fits(x) || !fits(y)) return PSD_ERR_CORRUPT;
        layer->reference_x = static_cast<int32_t>(x);
        layer->reference_y = static_cast<int32_t>(y);
        return PSD_OK;
    }
    case fourcc("lsct"): {
        int32_t type = read_i32(doc);
        layer->section_type = type;
        if (type == 1 || type == 2) layer->kind = PSD_LAYER_FOLDER;
        if (type == 3) layer->kind = PSD_LAYER_DIVIDER;
        if (length >= 12) {
            if (read_u32(doc) != fourcc("8BIM")) return PSD_ERR_SECTION_SIGNATURE;
            layer->section_blend_mode = read_blend_key(doc);
        }
        return PSD_OK;
    }
    case fourcc("brst"):
        for (int64_t i = 0; i < length / 4; ++i) {
            int32_t id = read_i32(doc);
            for (int c = 0; c < layer->channel_count; ++c)
                if (layer->channels[c].id == id) layer->channels[c].blending_restricted = 1;
        }
        return PSD_OK;
    default: return 1;
    }
}

int read_extra_data(psd_document* doc, psd_layer* layer) {
    int64_t length = read_u32(doc);
    layer->extra_length = static_cast<int32_t>(length);
    if (length == 0) return PSD_OK;
    stream_block block(doc, length);
    if (!block.ok()) return overrun_status(doc, length);
    int status = read_mask_data(doc, layer);
    if (status == PSD_OK) status = read_blending_ranges(doc, layer);
    if (status != PSD_OK) return status;
    read_pascal(doc, layer->name, 4);

    while (stream_left(doc) >= 12) {
        uint32_t signature = read_u32(doc);
        if (signature != fourcc("8BIM") && signature != fourcc("8B64")) return PSD_ERR_INFO_SIGNATURE;
        uint32_t key = read_u32(doc);
        int64_t info_length = read_u32(doc);
        int64_t padded = info_length + (info_length & 1);
        if (padded > stream_left(doc)) padded = info_length; // the last block's padding may be missing
        stream_block info(doc, padded);
        if (!info.ok()) return overrun_status(doc, info_length);
        status = read_layer_property(doc, layer, key, info_length);
        if (status == 1) status = read_adjustment_info(doc, layer, key, info_length);
        if (status == 1) status = read_effects_info(doc, layer, key, info_length);
        if (status != PSD_OK && status != 1) return status;
        info.finish();
    }
    block.finish();
    return PSD_OK;
}

int read_layer_record(psd_document* doc, psd_layer* layer) {
    layer->top = read_i32(doc);
    layer->left = read_i32(doc);
    layer->bottom = read_i32(doc);
    layer->right = read_i32(doc);
    int64_t width = int64_t(layer->right) - layer->left;
    int64_t height = int64_t(layer->bottom) - layer->top;
    if (width < 0 || height < 0) return PSD_ERR_CORRUPT;
    layer->width = record_extent(width);
    layer->height = record_extent(height);
    layer->pixel_count = width > 0 && height > INT32_MAX / width ? INT32_MAX : static_cast<int32_t>(width * height);

    int count = read_i16(doc);
    if (count < 0 || !stream_can_hold(doc, count, channel_entry_bytes))
        return overrun_status(doc, count * channel_entry_bytes);
    if (count > 0) {
        layer->channels = alloc_array<psd_channel_info>(count);
        if (!layer->channels) return PSD_ERR_MEMORY;
    }
    layer->channel_count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        layer->channels[i].id = read_i16(doc);
        layer->channels[i].length = static_cast<int32_t>(read_u32(doc));
        if (layer->channels[i].length < 0) return PSD_ERR_CORRUPT;
    }
    if (read_u32(doc) != fourcc("8BIM")) return doc->short_read ? PSD_ERR_SHORT : PSD_ERR_BLEND_SIGNATURE;
    layer->blend_mode = read_blend_key(doc);
    layer->opacity = read_u8(doc);
    layer->clipping = read_u8(doc) != 0;
    uint8_t flags = read_u8(doc);
    layer->transparency_protected = flags & 1;
    layer->hidden = (flags >> 1) & 1;
    layer->obsolete = (flags >> 2) & 1;
    if (flags & 8) layer->pixel_data_irrelevant = (flags >> 4) & 1;
    read_u8(doc); // filler
    if (doc->short_read) return PSD_ERR_SHORT;
    int status = read_extra_data(doc, layer);
    if (status != PSD_OK) return status;
    int64_t written = int64_t(count) * (int64_t(layer->pixel_count) + 8) + layer->extra_length + min_record_bytes;
    layer->written_size = written > INT32_MAX ? INT32_MAX : static_cast<int32_t>(written);
    return PSD_OK;
}

// The part of a rectangle (a layer's or a mask's) on the canvas, in canvas coordinates; empty for
// one wholly outside.
struct canvas_part {
    int64_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int64_t width() const { return x1 - x0; }
    int64_t height() const { return y1 - y0; }
    int64_t pixels() const { return width() * height(); }
};

canvas_part part_on_canvas(const psd_document* doc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    canvas_part p{left > 0 ? left : 0, top > 0 ? top : 0, right < doc->width ? right : doc->width,
                  bottom < doc->height ? bottom : doc->height};
    if (p.empty()) p = canvas_part{0, 0, 0, 0};
    return p;
}

canvas_part layer_part(const psd_document* doc, const psd_layer& layer) {
    return part_on_canvas(doc, layer.left, layer.top, layer.right, layer.bottom);
}

// What the reader keeps of a layer's mask: its part on the canvas, where masks are kept at all
// and the layer has a mask channel.
canvas_part kept_mask_part(const psd_document* doc, const psd_layer& layer) {
    bool channel = false;
    for (int i = 0; i < layer.channel_count; ++i) channel = channel || (layer.channels[i].id == -2);
    if (!channel || !doc->keep_masks || doc->open_mode == PSD_OPEN_LAYERS || doc->depth == 1)
        return canvas_part{0, 0, 0, 0};
    return part_on_canvas(doc, layer.mask_left, layer.mask_top, layer.mask_right, layer.mask_bottom);
}

// The rows and row bytes of a plane whose rectangle starts at (left, top) that hold a part of
// the canvas.
channel_rows::window part_window(const canvas_part& part, int64_t left, int64_t top, int depth) {
    const int64_t x0 = part.x0 - left, x1 = part.x1 - left;
    channel_rows::window w{part.y0 - top, part.y1 - top, 0, 0};
    if (depth == 1) {
        w.first_byte = x0 / 8;
        w.bytes = (x1 + 7) / 8 - w.first_byte;
    } else {
        const int sample = depth == 16 ? 2 : 1;
        w.first_byte = x0 * sample;
        w.bytes = (x1 - x0) * sample;
    }
    return w;
}

// The mask's part on the canvas into its own plane (the high byte of 16-bit samples).
int decode_mask(psd_document* doc, psd_layer* layer, const canvas_part& part, int compression, int64_t size,
                uint8_t* row) {
    const int depth = doc->depth;
    const int64_t width = int64_t(layer->mask_right) - layer->mask_left;
    const int64_t height = int64_t(layer->mask_bottom) - layer->mask_top;
    if (!layer->mask_plane) {
        layer->mask_plane = alloc_array<uint8_t>(part.pixels());
        if (!layer->mask_plane) return PSD_ERR_MEMORY;
        layer->mask_plane_left = static_cast<int32_t>(part.x0);
        layer->mask_plane_top = static_cast<int32_t>(part.y0);
        layer->mask_plane_width = static_cast<int32_t>(part.width());
        layer->mask_plane_height = static_cast<int32_t>(part.height());
    }
    channel_rows rows(doc, compression, size, height, plane_row_bytes(width, depth), depth,
                      part_window(part, layer->mask_left, layer->mask_top, depth));
    uint8_t* out = layer->mask_plane;
    for (int64_t y = 0; y < part.height() && rows.status() == PSD_OK; ++y, out += part.width()) {
        if (rows.next(row) != PSD_OK) break;
        for (int64_t x = 0; x < part.width(); ++x) out[x] = depth == 16 ? row[2 * x] : row[x];
    }
    rows.finish();
    return rows.status();
}

// Reads a layer's channels, keeping only the rows and columns on the canvas: its pixels are that
// part (its pixel box) converted to RGBA, and its mask plane, where masks are kept, the mask's
// part there. A layer wholly outside the canvas, or one the reader does not keep, gets no pixels,
// and every channel nothing keeps is passed over undecoded.
int decode_channels(psd_document* doc, psd_layer* layer, bool keep) {
    const int depth = doc->depth;
    const int64_t row_bytes = plane_row_bytes(layer_width(*layer), depth);
    const int64_t height = layer_height(*layer);
    const int64_t mask_row_bytes = depth == 1 ? 0
                                              : (int64_t(layer->mask_right) - layer->mask_left) * (depth == 16 ? 2 : 1);
    const int64_t mask_height = int64_t(layer->mask_bottom) - layer->mask_top;

    int64_t data = 0;
    for (int i = 0; i < layer->channel_count; ++i) data += layer->channels[i].length;
    if (data > stream_left(doc)) return overrun_status(doc, data);
    if (!rows_plausible(row_bytes, height, data) || !rows_plausible(mask_row_bytes, mask_height, data))
        return PSD_ERR_CORRUPT;

    const bool no_plane = row_bytes == 0 || height == 0, no_mask = mask_row_bytes == 0 || mask_height == 0;
    if (no_plane && no_mask) return stream_skip(doc, data) ? PSD_OK : PSD_ERR_SHORT;

    const canvas_part part = keep ? layer_part(doc, *layer) : canvas_part{0, 0, 0, 0};
    const canvas_part mask_part = keep && !no_mask ? kept_mask_part(doc, *layer) : canvas_part{0, 0, 0, 0};
    const bool colours = !part.empty() && !no_plane && rgba_conversion_exists(doc->mode, depth);
    const bool mask = !mask_part.empty();
    if (!part.empty()) {
        layer->pixels = alloc_array<uint8_t>(part.pixels() * 4);
        if (!layer->pixels) return PSD_ERR_MEMORY;
        layer->pixels_left = static_cast<int32_t>(part.x0);
        layer->pixels_top = static_cast<int32_t>(part.y0);
        layer->pixels_width = static_cast<int32_t>(part.width());
        layer->pixels_height = static_cast<int32_t>(part.height());
    }
    const channel_rows::window colour_window = part_window(part, layer->left, layer->top, depth);
    const channel_rows::window mask_window = part_window(mask_part, layer->mask_left, layer->mask_top, depth);
    // One row of what is kept, of the colours or of the mask.
    scoped_array<uint8_t> row;
    if (colours || mask) {
        const int64_t colour_bytes = colours ? colour_window.bytes : 0, mask_bytes = mask ? mask_window.bytes : 0;
        row.reset(alloc_array<uint8_t>(colour_bytes > mask_bytes ? colour_bytes : mask_bytes));
        if (!row) return PSD_ERR_MEMORY;
    }
    bool has_alpha = false;

    for (int i = 0; i < layer->channel_count; ++i) {
        psd_channel_info& channel = layer->channels[i];
        if (channel.length < 2) {
            stream_skip(doc, channel.length);
            continue;
        }
        int compression = read_u16(doc);
        channel.compression = static_cast<uint16_t>(compression);
        int64_t size = channel.length - 2;
        int slot = plane_slot(channel.id);
        if (size == 0) continue;
        if (compression > 3) return PSD_ERR_COMPRESSION;
        if (slot == 4 && mask) {
            int status = decode_mask(doc, layer, mask_part, compression, size, row.get());
            if (status != PSD_OK) return status;
            continue;
        }
        if (slot < 0 || slot == 4 || !colours) {
            if (!stream_skip(doc, size)) return PSD_ERR_SHORT;
            continue;
        }
        // Each row on the canvas gives its columns there; rows above it are passed over, rows
        // below it never read. Rows the data does not reach are zero.
        channel_rows rows(doc, compression, size, height, row_bytes, depth, colour_window);
        const int64_t first_sample = depth == 1 ? (part.x0 - layer->left) % 8 : 0;
        uint8_t* out = layer->pixels;
        for (int64_t y = 0; y < part.height() && rows.status() == PSD_OK; ++y, out += part.width() * 4) {
            rows.next(row.get());
            scatter_samples(row.get(), first_sample, part.width(), depth, out, slot);
        }
        rows.finish();
        if (rows.status() != PSD_OK) return rows.status();
        if (slot == 3) has_alpha = true;
    }

    if (colours) {
        int count = doc->res.indexed_count_present ? doc->res.indexed_count : doc->colour_count;
        if (count > doc->colour_count) count = doc->colour_count;
        int transparent = doc->res.transparent_index_present ? doc->res.transparent_index : -1;
        samples_to_rgba(doc->mode, part.pixels(), has_alpha, doc->colour_table, count, transparent, layer->pixels);
    }
    return PSD_OK;
}

} // namespace

void set_layer_defaults(psd_layer* layer) {
    std::memset(layer, 0, sizeof *layer);
    layer->opacity = 255;
    layer->fill_opacity = 255;
    layer->blend_clipped = 1;
    layer->transparency_shapes = 1;
    layer->section_blend_mode = PSD_BLEND_PASS_THROUGH;
    layer->mask_default_colour = 255;
    layer->mask_disabled = 1;
}

bool ensure_pristine(psd_layer* layer) {
    if (layer->pristine || !layer->pixels) return true;
    int64_t bytes = pixel_bytes(*layer);
    layer->pristine = alloc_array<uint8_t>(bytes);
    if (!layer->pristine) return false;
    std::memcpy(layer->pristine, layer->pixels, static_cast<size_t>(bytes));
    return true;
}

void free_layer(psd_layer* layer) {
    if (!layer) return;
    std::free(layer->channels);
    for (int i = 0; i < layer->info_count; ++i) free_info_item(layer->info_kinds[i], layer->info_items[i]);
    std::free(layer->unicode_name);
    std::free(layer->pixels);
    std::free(layer->pristine);
    std::free(layer->mask_plane);
    for (int16_t* r : layer->ranges) std::free(r);
    std::memset(layer, 0, sizeof *layer);
}

void free_layers(psd_document* doc) {
    for (int i = 0; i < doc->layer_count; ++i) free_layer(&doc->layers[i]);
    std::free(doc->layers);
    doc->layers = nullptr;
    doc->layer_count = 0;
}

bool add_info_item(psd_layer* layer, int32_t kind, void* item) {
    if (layer->info_count >= psd_max_info_items) return false;
    layer->info_kinds[layer->info_count] = kind;
    layer->info_items[layer->info_count] = item;
    ++layer->info_count;
    return true;
}

void assign_folders(psd_document* doc) {
    // From the top down a folder record opens a group and a divider closes the innermost one.
    scoped_array<psd_layer*> open(alloc_array<psd_layer*>(doc->layer_count + 1));
    int depth = 0;
    for (int i = doc->layer_count - 1; i >= 0; --i) {
        psd_layer* layer = &doc->layers[i];
        layer->folder = nullptr;
        if (layer->kind == PSD_LAYER_FOLDER) {
            layer->folder = depth > 0 && open ? open[depth - 1] : nullptr;
            if (open) open[depth++] = layer;
        } else if (layer->kind == PSD_LAYER_DIVIDER) {
            if (depth > 0) --depth;
        } else if (layer->kind == PSD_LAYER_PIXELS) {
            layer->folder = depth > 0 && open ? open[depth - 1] : nullptr;
        }
    }
}

int read_layer_info(psd_document* doc) {
    int64_t length = read_u32(doc);
    if (doc->short_read) return PSD_ERR_SHORT;
    doc->layer_info_length = static_cast<int32_t>(length);
    int64_t padded = length + (length & 1);
    if (padded > stream_left(doc)) padded = length;
    if (padded == 0) return PSD_OK;
    stream_block block(doc, padded);
    if (!block.ok()) return overrun_status(doc, length);

    int count = read_i16(doc);
    if (count < 0) {
        count = -count;
        doc->merged_alpha_in_layers = 1;
    }
    if (count == 0) {
        block.finish();
        return PSD_OK;
    }
    if (!stream_can_hold(doc, count, min_record_bytes)) return overrun_status(doc, count * min_record_bytes);
    doc->layers = alloc_array<psd_layer>(count);
    if (!doc->layers) return PSD_ERR_MEMORY;
    doc->layer_count = count;
    for (int i = 0; i < count; ++i) set_layer_defaults(&doc->layers[i]);

    for (int i = 0; i < count; ++i) {
        int status = read_layer_record(doc, &doc->layers[i]);
        if (status != PSD_OK) return status;
    }
    // The exchange keeps the bottom layers it can carry and decodes no other. Everything kept
    // must fit in the machine's memory (the canvas part of each layer, its pristine copy where
    // one is made, and its mask's part where masks are kept) before any of it is decoded.
    const bool exchange = doc->open_mode == PSD_OPEN_LAYERS;
    scoped_array<uint8_t> kept(alloc_array<uint8_t>(count));
    if (!kept) return PSD_ERR_MEMORY;
    uint64_t need = 0;
    for (int i = 0, exchanged = 0; i < count; ++i) {
        const psd_layer& layer = doc->layers[i];
        kept[i] = !exchange || (exchanged_kind(layer) && exchanged++ < file_psd_max_layers);
        if (!kept[i]) continue;
        need += uint64_t(layer_part(doc, layer).pixels()) * 4 * (exchange ? 1 : 2);
        need += uint64_t(kept_mask_part(doc, layer).pixels());
    }
    MEMORYSTATUSEX machine{};
    machine.dwLength = sizeof machine;
    if (GlobalMemoryStatusEx(&machine) && machine.ullTotalPageFile > 0 && need > machine.ullTotalPageFile)
        return PSD_ERR_MEMORY;
    for (int i = 0; i < count; ++i) {
        psd_layer* layer = &doc->layers[i];
        int status = decode_channels(doc, layer, kept[i] != 0);
        if (status != PSD_OK) return status;
        // The exchange only reads the layers: their pristine copies wait for a first brightness
        // or contrast edit (ensure_pristine) there.
        if (layer->pixels && !exchange && !ensure_pristine(layer)) return PSD_ERR_MEMORY;
    }
    assign_folders(doc);
    block.finish();
    return PSD_OK;
}

} // namespace mfile
