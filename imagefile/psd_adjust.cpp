// Additional layer information of adjustment layers, fill layers and legacy type: each block is
// read into a record of its own and kept on the layer as an info item.
#include "imagefile/psd_descriptor.h"

namespace mfile {

namespace {

// Turns one block of additional layer information into a typed record on the layer.
// read_adjustment_info looks the block's key up in the table, allocates a zeroed record of the
// matching size, hands it to the layer, and then lets read_record fill it through the reader for
// that item. The readers share the document's stream position, so fields must be read in file
// order, including those that are dropped. Since the layer holds the record before reading starts,
// a reader that stops halfway leaves a partly filled record, which free_info_item must still be
// able to release.
struct key_kind {
    const char* key;
    int32_t item;
    int32_t layer_kind; // -1: unchanged
};

// A new key needs a row here, a size in record_size and a case in read_record, plus a case in
// free_info_item if its record owns memory. A type tool block gives -1, so it adds its item
// without changing the layer's kind.
const key_kind handled_keys[] = {
    {"levl", PSD_ITEM_LEVELS, PSD_LAYER_LEVELS},
    {"curv", PSD_ITEM_CURVES, PSD_LAYER_CURVES},
    {"brit", PSD_ITEM_BRIGHTNESS, PSD_LAYER_BRIGHTNESS},
    {"blnc", PSD_ITEM_COLOUR_BALANCE, PSD_LAYER_COLOUR_BALANCE},
    {"hue2", PSD_ITEM_HUE_SATURATION, PSD_LAYER_HUE_SATURATION},
    {"selc", PSD_ITEM_SELECTIVE_COLOUR, PSD_LAYER_SELECTIVE_COLOUR},
    {"thrs", PSD_ITEM_THRESHOLD, PSD_LAYER_THRESHOLD},
    {"nvrt", PSD_ITEM_INVERT, PSD_LAYER_INVERT},
    {"post", PSD_ITEM_POSTERIZE, PSD_LAYER_POSTERIZE},
    {"mixr", PSD_ITEM_CHANNEL_MIXER, PSD_LAYER_CHANNEL_MIXER},
    {"grdm", PSD_ITEM_GRADIENT_MAP, PSD_LAYER_GRADIENT_MAP},
    {"phfl", PSD_ITEM_PHOTO_FILTER, PSD_LAYER_PHOTO_FILTER},
    {"tySh", PSD_ITEM_TYPE_TOOL, -1},
    {"SoCo", PSD_ITEM_SOLID_FILL, PSD_LAYER_SOLID_FILL},
    {"GdFl", PSD_ITEM_GRADIENT_FILL, PSD_LAYER_GRADIENT_FILL},
    {"PtFl", PSD_ITEM_PATTERN_FILL, PSD_LAYER_PATTERN_FILL},
};

// Each size must belong to the type that read_record casts the same item to, because the memory is
// allocated from this number alone and then written through that cast.
size_t record_size(int32_t item) {
    switch (item) {
    case PSD_ITEM_LEVELS: return sizeof(psd_levels);
    case PSD_ITEM_CURVES: return sizeof(psd_curves);
    case PSD_ITEM_BRIGHTNESS: return sizeof(psd_brightness);
    case PSD_ITEM_COLOUR_BALANCE: return sizeof(psd_colour_balance);
    case PSD_ITEM_HUE_SATURATION: return sizeof(psd_hue_saturation);
    case PSD_ITEM_SELECTIVE_COLOUR: return sizeof(psd_selective_colour);
    case PSD_ITEM_THRESHOLD:
    case PSD_ITEM_POSTERIZE: return sizeof(psd_level_value);
    case PSD_ITEM_CHANNEL_MIXER: return sizeof(psd_channel_mixer);
    case PSD_ITEM_GRADIENT_MAP: return sizeof(psd_gradient_map);
    case PSD_ITEM_PHOTO_FILTER: return sizeof(psd_photo_filter);
    case PSD_ITEM_TYPE_TOOL: return sizeof(psd_type_tool);
    case PSD_ITEM_SOLID_FILL: return sizeof(psd_solid_fill);
    case PSD_ITEM_GRADIENT_FILL: return sizeof(psd_gradient_fill);
    case PSD_ITEM_PATTERN_FILL: return sizeof(psd_pattern_fill);
    default: return 0; // invert carries nothing
    }
}

// Takes five 16-bit values, 10 bytes, which is the entry size read_levels uses for its space
// check. Gamma is stored in hundredths: a raw 100 becomes 1.0 and 250 becomes 2.5.
void read_levels_entry(psd_document* doc, psd_levels_entry* e) {
    e->input_floor = read_u16(doc);
    e->input_ceiling = read_u16(doc);
    e->output_floor = read_u16(doc);
    e->output_ceiling = read_u16(doc);
    e->gamma = static_cast<float>(read_u16(doc) * 0.01);
}

// The length is the block's size in bytes, compared with how far doc->consumed has moved since the
// start. It decides both whether an extension is looked for and whether the block is accepted.
int read_levels(psd_document* doc, psd_levels* r, int64_t length) {
    int64_t start = doc->consumed;
    if (read_u16(doc) != 2) return PSD_ERR_LEVELS_VERSION;
    for (psd_levels_entry& e : r->entries) read_levels_entry(doc, &e);
    // The extension is tried only when more than 4 bytes remain, so a remainder of 4 or less is
    // never taken for a signature.
    if (doc->consumed - start + 4 < length) {
        if (read_u32(doc) != fourcc("Lvls")) return PSD_ERR_LEVELS_EXTENSION;
        if (read_u16(doc) != 3) return PSD_ERR_LEVELS_EXTENSION_VERSION;
        int total = read_u16(doc);
        // The extension's total includes the 29 entries of the first part, so only those beyond
        // them follow. A total of 33 gives 4 extra entries, or 40 bytes; 29 or less gives none.
        int extra = total - 29;
        if (extra > 0) {
            // The count comes from the file, so it is checked against the stream before memory is
            // allocated for it.
            if (!stream_can_hold(doc, extra, 10)) return PSD_ERR_LEVELS_LENGTH;
            r->extra = alloc_array<psd_levels_entry>(extra);
            if (!r->extra) return PSD_ERR_MEMORY;
            r->extra_count = extra;
            for (int i = 0; i < extra; ++i) read_levels_entry(doc, &r->extra[i]);
        }
    }
    // Levels must fill the block exactly. A mismatch is not among the errors read_adjustment_info
    // forgives, so it reaches the caller, whereas read_curves accepts leftover bytes.
    if (doc->consumed - start != length) return PSD_ERR_LEVELS_LENGTH;
    return PSD_OK;
}

// Reads the curves named by a 32-bit mask, then uses the optional extension only to correct their
// channel numbers. Once the first set is read, a differing count or point ends the reading with
// PSD_OK and keeps what is there.
int read_curves(psd_document* doc, psd_curves* r, int64_t length) {
    int64_t start = doc->consumed;
    read_u8(doc);
    int version = read_u16(doc);
    if (version != 1 && version != 4) return PSD_ERR_CURVES_VERSION;
    uint32_t bits = read_u32(doc);
    int count = 0;
    // One curve is stored per set bit: bits of 5 (binary 101) give two curves, for channels 0 and
    // 2. The array is sized by this count, so the loop that fills it must test the same bits.
    for (int bit = 0; bit < 32; ++bit) count += (bits >> bit) & 1;
    if (count > 0) {
        r->curves = alloc_array<psd_curve>(count);
        if (!r->curves) return PSD_ERR_MEMORY;
    }
    for (int bit = 0; bit < 32; ++bit) {
        if (!((bits >> bit) & 1)) continue;
        psd_curve& curve = r->curves[r->count++];
        curve.channel = static_cast<int16_t>(bit);
        int points = read_u16(doc);
        // A curve keeps at most 19 points, but the loop below still reads the rest so that the
        // next curve starts at the right place. With 25 points in the file, 19 are stored and 6
        // are read and dropped.
        curve.point_count = static_cast<int16_t>(points < 19 ? points : 19);
        // A point takes 4 bytes, output before input. The check on what is left stops a large
        // count from looping on after the stream has run out.
        for (int p = 0; p < points && stream_left(doc) >= 4; ++p) {
            int16_t out = read_i16(doc), in = read_i16(doc);
            if (p < 19) curve.outputs[p] = out, curve.inputs[p] = in;
        }
    }
    if (doc->consumed - start + 4 < length) {
        if (read_u32(doc) != fourcc("Crv ")) return PSD_ERR_CURVES_EXTENSION;
        if (read_u16(doc) != 4) return PSD_ERR_CURVES_EXTENSION_VERSION;
        uint32_t curves = read_u32(doc);
        if (curves != r->count) return PSD_OK; // a different set: the first one stays
        for (uint32_t i = 0; i < curves; ++i) {
            psd_curve& curve = r->curves[i];
            // Replaces the number taken from the bit position. This happens before the points are
            // compared, so channels already replaced stay so even if a later comparison ends the
            // reading.
            curve.channel = read_i16(doc);
            int points = read_u16(doc);
            if (points != curve.point_count) return PSD_OK;
            for (int p = 0; p < points; ++p) {
                int16_t out = read_i16(doc), in = read_i16(doc);
                // The points are only compared, never stored again; the first difference means the
                // extension describes another curve, and the rest of it is ignored.
                if (out != curve.outputs[p] || in != curve.inputs[p]) return PSD_OK;
            }
        }
    }
    return PSD_OK;
}

int read_hue_saturation(psd_document* doc, psd_hue_saturation* r) {
    if (read_u16(doc) != 2) return PSD_ERR_HUE_VERSION;
    r->colorize = read_u8(doc);
    read_u8(doc);
    r->colorize_hue = read_i16(doc);
    r->colorize_saturation = read_i16(doc);
    r->colorize_lightness = read_i16(doc);
    r->master_hue = read_i16(doc);
    r->master_saturation = read_i16(doc);
    r->master_lightness = read_i16(doc);
    for (int i = 0; i < 6; ++i) {
        // The loop bounds come from the record's own arrays, so changing their size in the type
        // also changes how many bytes are read here.
        for (int16_t& v : r->ranges[i]) v = read_i16(doc);
        for (int16_t& v : r->settings[i]) v = read_i16(doc);
    }
    return PSD_OK;
}

int read_gradient_map(psd_document* doc, psd_gradient_map* r) {
    if (read_u16(doc) != 1) return PSD_ERR_GRADIENT_MAP_VERSION;
    r->reverse = read_bool(doc);
    r->dither = read_bool(doc);
    int status = read_unicode(doc, &r->name_length, &r->name);
    // Only a lack of memory stops the reading here; after any other status from the name, the
    // stops are still read.
    if (status == PSD_ERR_MEMORY) return status;
    int colours = read_u16(doc);
    // Both stop lists are checked against the stream before they are allocated: 20 bytes for a
    // colour stop, 10 for an opacity stop (4 + 4 + 2).
    if (!stream_can_hold(doc, colours, 20)) return PSD_ERR_CORRUPT;
    if (colours > 0 && !(r->colour_stops = alloc_array<psd_colour_stop>(colours))) return PSD_ERR_MEMORY;
    r->colour_stop_count = static_cast<int16_t>(colours);
    for (int i = 0; i < colours; ++i) {
        psd_colour_stop& stop = r->colour_stops[i];
        stop.location = read_i32(doc);
        stop.midpoint = read_i32(doc);
        stop.colour = read_colour(doc);
        stop.type = 2;
        read_u16(doc);
    }
    int opacities = read_u16(doc);
    if (!stream_can_hold(doc, opacities, 10)) return PSD_ERR_CORRUPT;
    if (opacities > 0 && !(r->opacity_stops = alloc_array<psd_opacity_stop>(opacities))) return PSD_ERR_MEMORY;
    r->opacity_stop_count = static_cast<int16_t>(opacities);
    for (int i = 0; i < opacities; ++i) {
        r->opacity_stops[i].location = read_i32(doc);
        r->opacity_stops[i].midpoint = read_i32(doc);
        r->opacity_stops[i].opacity = read_i16(doc);
    }
    r->expansion_count = read_i16(doc);
    if (r->expansion_count > 0) {
        r->interpolation = read_i16(doc);
        r->length = read_i16(doc);
        // The fields in this branch add up to 32 bytes: 2 + 4 + 2 + 2 + 4 + 2, then two colours of
        // four 16-bit components, 8 bytes each. A shorter length leaves them zero, as the record
        // was allocated.
        if (r->length >= 32) {
            r->mode = read_i16(doc);
            r->random_seed = read_i32(doc);
            r->show_transparency = read_i16(doc);
            r->use_vector_colour = read_i16(doc);
            r->roughness = read_i32(doc);
            r->colour_model = read_i16(doc);
            uint16_t minimum[4], maximum[4];
            for (uint16_t& c : minimum) c = read_u16(doc);
            for (uint16_t& c : maximum) c = read_u16(doc);
            // The components can be converted only once colour_model is known, so they are held as
            // raw values until then.
            r->minimum_colour = colour_from_components(r->colour_model, minimum);
            r->maximum_colour = colour_from_components(r->colour_model, maximum);
        }
    }
    read_u16(doc);
    return PSD_OK;
}

int read_type_tool(psd_document* doc, psd_type_tool* r) {
    read_u16(doc);
    for (double& v : r->transform) v = read_f64(doc);
    read_u16(doc);
    int faces = read_u16(doc);
    // 12 is the size of a face's fixed fields (2 + 4 + 2 + 4). The three names come on top, so
    // this is a lower bound that rejects impossible counts.
    if (!stream_can_hold(doc, faces, 12)) return PSD_ERR_CORRUPT;
    if (faces > 0 && !(r->faces = alloc_array<psd_type_face>(faces))) return PSD_ERR_MEMORY;
    for (int i = 0; i < faces; ++i) {
        psd_type_face& f = r->faces[i];
        // The count grows with each face begun, so if a later face fails, free_info_item visits
        // only the faces reached and releases their axes.
        r->face_count = static_cast<int16_t>(i + 1);
        f.mark = read_i16(doc);
        f.font_type = read_i32(doc);
        read_pascal(doc, f.font_name, 1);
        read_pascal(doc, f.family_name, 1);
        read_pascal(doc, f.style_name, 1);
        f.script = read_i16(doc);
        uint32_t axes = read_u32(doc);
        if (!stream_can_hold(doc, axes, 4)) return PSD_ERR_CORRUPT;
        if (axes > 0 && !(f.axes = alloc_array<int32_t>(axes))) return PSD_ERR_MEMORY;
        f.axis_count = static_cast<int32_t>(axes);
        for (uint32_t a = 0; a < axes; ++a) f.axes[a] = read_i32(doc);
    }
    int styles = read_u16(doc);
    // A style takes 27 bytes: two 16-bit marks, five 32-bit values and three single bytes, the
    // middle one dropped.
    if (!stream_can_hold(doc, styles, 27)) return PSD_ERR_CORRUPT;
    if (styles > 0 && !(r->styles = alloc_array<psd_type_style>(styles))) return PSD_ERR_MEMORY;
    r->style_count = static_cast<int16_t>(styles);
    for (int i = 0; i < styles; ++i) {
        psd_type_style& s = r->styles[i];
        s.mark = read_i16(doc);
        s.face_mark = read_i16(doc);
        s.size = read_i32(doc);
        s.tracking = read_i32(doc);
        s.kerning = read_i32(doc);
        s.leading = read_i32(doc);
        s.base_shift = read_i32(doc);
        s.auto_kern = read_bool(doc);
        read_u8(doc);
        s.rotate = read_bool(doc);
    }
    r->type = read_i16(doc);
    r->scaling = read_i32(doc);
    r->characters = read_i32(doc);
    r->horizontal_placement = read_i32(doc);
    r->vertical_placement = read_i32(doc);
    r->selection_start = read_i32(doc);
    r->selection_end = read_i32(doc);
    int lines = read_u16(doc);
    // A line takes 12 bytes: one 32-bit count and four 16-bit values.
    if (!stream_can_hold(doc, lines, 12)) return PSD_ERR_CORRUPT;
    if (lines > 0 && !(r->lines = alloc_array<psd_type_line>(lines))) return PSD_ERR_MEMORY;
    r->line_count = static_cast<int16_t>(lines);
    for (int i = 0; i < lines; ++i) {
        psd_type_line& l = r->lines[i];
        l.characters = read_i32(doc);
        l.orientation = read_i16(doc);
        l.alignment = read_i16(doc);
        l.actual_character = read_i16(doc);
        l.style = read_i16(doc);
    }
    r->colour = read_colour(doc);
    r->anti_alias = read_bool(doc);
    return PSD_OK;
}

int read_solid_fill(psd_document* doc, psd_solid_fill* r) {
    if (read_u32(doc) != 16) return PSD_ERR_SOLID_COLOUR_DESCRIPTOR;
    // The fill's descriptor holds one item, the colour.
    uint32_t class_id = 0;
    int status = read_descriptor(
        doc, 0,
        [&](const descriptor_key& k, uint32_t t) {
            if (k.is("Clr ")) return read_colour_value(doc, t, &r->colour, 1);
            return 1;
        },
        &class_id);
    // Stored whatever the status, so a descriptor that fails partway still leaves the class id it
    // had reached, or 0.
    r->class_id = static_cast<int32_t>(class_id);
    return status;
}

int read_gradient_fill(psd_document* doc, psd_gradient_fill* r) {
    if (read_u32(doc) != 16) return PSD_ERR_GRADIENT_FILL_DESCRIPTOR;
    // These defaults are set before the descriptor is read, so they hold when it has no alignment
    // or scale item; the other fields start at zero.
    r->align = 1;
    r->scale = 100;
    uint32_t class_id = 0;
    int status = read_descriptor(
        doc, 0,
        [&](const descriptor_key& k, uint32_t t) {
            if (k.is("Algn")) return read_bool_value(doc, t, &r->align);
            if (k.is("Angl")) return read_number(doc, t, &r->angle);
            if (k.is("Dthr")) return read_bool_value(doc, t, &r->dither);
            if (k.is("Grad")) return read_gradient_value(doc, t, &r->gradient, 1);
            if (k.is("Rvrs")) return read_bool_value(doc, t, &r->reverse);
            if (k.is("Scl ")) return read_int_value(doc, t, &r->scale);
            if (k.is("Type")) {
                descriptor_key v;
                bool read = false;
                int s = read_enum_value(doc, t, &v, &read);
                // The type changes only if an enum value was really read; otherwise v holds no key
                // to translate.
                if (read) r->type = gradient_type_from_key(v);
                return s;
            }
            return 1;
        },
        &class_id);
    r->class_id = static_cast<int32_t>(class_id);
    return status;
}

int read_pattern_fill(psd_document* doc, psd_pattern_fill* r) {
    if (read_u32(doc) != 16) return PSD_ERR_PATTERN_FILL_DESCRIPTOR;
    uint32_t class_id = 0;
    int status = read_descriptor(
        doc, 0,
        [&](const descriptor_key& k, uint32_t t) {
            if (k.is("Ptrn")) return read_pattern_value(doc, t, &r->pattern, 1);
            if (k.is("Scl ")) return read_int_value(doc, t, &r->scale);
            return 1;
        },
        &class_id);
    r->class_id = static_cast<int32_t>(class_id);
    return status;
}

// The record must be the one allocated for this item, since the casts are unchecked. Only levels
// and curves use the length; the other readers rely on their own counts and fixed layouts.
int read_record(psd_document* doc, int32_t item, void* record, int64_t length) {
    switch (item) {
    case PSD_ITEM_LEVELS: return read_levels(doc, static_cast<psd_levels*>(record), length);
    case PSD_ITEM_CURVES: return read_curves(doc, static_cast<psd_curves*>(record), length);
    case PSD_ITEM_BRIGHTNESS: {
        auto* r = static_cast<psd_brightness*>(record);
        r->brightness = read_i16(doc);
        r->contrast = read_i16(doc);
        r->mean = read_i16(doc);
        r->lab_only = read_u8(doc);
        return PSD_OK;
    }
    case PSD_ITEM_COLOUR_BALANCE: {
        auto* r = static_cast<psd_colour_balance*>(record);
        for (int range = 0; range < 3; ++range) {
            r->cyan_red[range] = read_i16(doc);
            r->magenta_green[range] = read_i16(doc);
            r->yellow_blue[range] = read_i16(doc);
        }
        r->preserve_luminosity = static_cast<uint8_t>(read_u16(doc));
        return PSD_OK;
    }
    case PSD_ITEM_HUE_SATURATION: return read_hue_saturation(doc, static_cast<psd_hue_saturation*>(record));
    case PSD_ITEM_SELECTIVE_COLOUR: {
        auto* r = static_cast<psd_selective_colour*>(record);
        if (read_u16(doc) != 1) return PSD_ERR_SELECTIVE_VERSION;
        r->method = read_i16(doc);
        for (int i = 0; i < 10; ++i) {
            r->cyan[i] = read_i16(doc);
            r->magenta[i] = read_i16(doc);
            r->yellow[i] = read_i16(doc);
            r->black[i] = read_i16(doc);
        }
        return PSD_OK;
    }
    case PSD_ITEM_THRESHOLD:
    case PSD_ITEM_POSTERIZE: static_cast<psd_level_value*>(record)->value = read_i16(doc); return PSD_OK;
    case PSD_ITEM_INVERT: return PSD_OK;
    case PSD_ITEM_CHANNEL_MIXER: {
        auto* r = static_cast<psd_channel_mixer*>(record);
        if (read_u16(doc) != 1) return PSD_ERR_MIXER_VERSION;
        r->monochrome = static_cast<uint8_t>(read_u16(doc));
        for (int16_t& v : r->values) v = read_i16(doc);
        return PSD_OK;
    }
    case PSD_ITEM_GRADIENT_MAP: return read_gradient_map(doc, static_cast<psd_gradient_map*>(record));
    case PSD_ITEM_PHOTO_FILTER: {
        auto* r = static_cast<psd_photo_filter*>(record);
        if (read_u16(doc) != 3) return PSD_ERR_PHOTO_FILTER_VERSION;
        // The shift drops the low 8 bits of each coordinate, so a raw 2560 is stored as 10. The
        // density below keeps its full value.
        r->x = read_i32(doc) >> 8;
        r->y = read_i32(doc) >> 8;
        r->z = read_i32(doc) >> 8;
        r->density = read_i32(doc);
        r->preserve_luminosity = read_bool(doc);
        return PSD_OK;
    }
    case PSD_ITEM_TYPE_TOOL: return read_type_tool(doc, static_cast<psd_type_tool*>(record));
    case PSD_ITEM_SOLID_FILL: return read_solid_fill(doc, static_cast<psd_solid_fill*>(record));
    case PSD_ITEM_GRADIENT_FILL: return read_gradient_fill(doc, static_cast<psd_gradient_fill*>(record));
    case PSD_ITEM_PATTERN_FILL: return read_pattern_fill(doc, static_cast<psd_pattern_fill*>(record));
    default: return PSD_OK;
    }
}

} // namespace

// Returns 1 for a key that is not in the table, with nothing read and the layer untouched, so the
// caller can tell this from PSD_OK and from an error.
int read_adjustment_info(psd_document* doc, psd_layer* layer, uint32_t key, int64_t length) {
    const key_kind* handled = nullptr;
    for (const key_kind& k : handled_keys)
        if (fourcc_of(k.key) == key) handled = &k;
    if (!handled) return 1;
    if (layer->info_count >= psd_max_info_items) return PSD_OK; // the block is skipped
    void* record = nullptr;
    // An invert block has size 0 and so gets a null record; its item is still added, and its
    // presence is the whole information.
    size_t size = record_size(handled->item);
    if (size > 0 && !(record = std::calloc(1, size))) return PSD_ERR_MEMORY;
    // Added before reading so that the layer owns the record on every path after this, including
    // the errors.
    add_info_item(layer, handled->item, record);
    if (handled->layer_kind >= 0) layer->kind = handled->layer_kind;
    // Relies on the numeric order of the item constants: an adjustment item must be numbered no
    // higher than the photo filter, and type and fill items above it.
    if (handled->item <= PSD_ITEM_PHOTO_FILTER) layer->adjustment = 1;
    int status = read_record(doc, handled->item, record, length);
    // A structure cut short or out of shape keeps what was read; versions and signatures the
    // reader does not support fail the file.
    if (status == PSD_ERR_CORRUPT || status == PSD_ERR_SHORT) status = PSD_OK;
    return status;
}

// Releases what a record owns, then the record. The kind must be the one it was stored under,
// because it selects the cast. Records start zeroed, so a pointer the reader never reached is null
// and std::free ignores it.
void free_info_item(int32_t kind, void* item) {
    if (!item) return;
    switch (kind) {
    case PSD_ITEM_LEVELS: std::free(static_cast<psd_levels*>(item)->extra); break;
    case PSD_ITEM_CURVES: std::free(static_cast<psd_curves*>(item)->curves); break;
    case PSD_ITEM_GRADIENT_MAP: {
        auto* r = static_cast<psd_gradient_map*>(item);
        std::free(r->name);
        std::free(r->colour_stops);
        std::free(r->opacity_stops);
        break;
    }
    case PSD_ITEM_TYPE_TOOL: {
        auto* r = static_cast<psd_type_tool*>(item);
        // The axes go first, as they can be reached only through the faces array freed next.
        for (int i = 0; i < r->face_count; ++i) std::free(r->faces[i].axes);
        std::free(r->faces);
        std::free(r->styles);
        std::free(r->lines);
        break;
    }
    case PSD_ITEM_GRADIENT_FILL: free_gradient(&static_cast<psd_gradient_fill*>(item)->gradient); break;
    case PSD_ITEM_PATTERN_FILL: std::free(static_cast<psd_pattern_fill*>(item)->pattern.name); break;
    case PSD_ITEM_EFFECTS_OLD:
    // Returns instead of breaking, so the std::free at the end is not applied to an effects record
    // after free_effects has had it.
    case PSD_ITEM_EFFECTS: free_effects(static_cast<psd_effects*>(item)); return;
    default: break;
    }
    std::free(item);
}

} // namespace mfile
