#pragma once
// Action descriptors, the typed key-value structures that layer effects and fill layers are
// written in: a class, then items of a key, a 4-byte type and a value. Items a reader does not
// use are skipped by their type; nesting is limited so a hostile file cannot exhaust the stack.

#include "imagefile/psd_internal.h"

namespace mfile {

constexpr int max_descriptor_depth = 32;

struct descriptor_key {
    uint32_t code = 0;  // a 4-byte key (also set for text keys of exactly 4 characters)
    char text[64] = {}; // a key given with a length, cut to 63 characters
    bool is_text = false;

    // 4-character names match the 4-byte code; longer names match the text.
    bool is(const char* name) const;
};

int read_id(psd_document* doc, descriptor_key* key);
int skip_value(psd_document* doc, uint32_t type, int depth);

// Reads a descriptor (class name, class id, items) from the stream. The handler gets each item's
// key and type with the stream at its value and returns 0 when it read the value, 1 when the value
// is to be skipped by type, or a negative status that ends the read.
template <class Handler>
int read_descriptor(psd_document* doc, int depth, Handler&& handler, uint32_t* class_id = nullptr) {
    if (depth > max_descriptor_depth) return PSD_ERR_CORRUPT;
    uint32_t name_units = read_u32(doc);
    if (!stream_skip(doc, int64_t(name_units) * 2)) return PSD_ERR_CORRUPT;
    descriptor_key class_key;
    int status = read_id(doc, &class_key);
    if (status != PSD_OK) return status;
    if (class_id) *class_id = class_key.code;
    uint32_t count = read_u32(doc);
    if (!stream_can_hold(doc, count, 8)) return PSD_ERR_CORRUPT;
    for (uint32_t i = 0; i < count; ++i) {
        descriptor_key key;
        if ((status = read_id(doc, &key)) != PSD_OK) return status;
        uint32_t type = read_u32(doc);
        if (doc->short_read && stream_left(doc) <= 0) return PSD_ERR_CORRUPT;
        status = handler(key, type);
        if (status == 1) status = skip_value(doc, type, depth + 1);
        if (status != PSD_OK) return status;
    }
    return PSD_OK;
}

// Value readers: each takes the item's type, reads the value when the type is the one it knows
// and skips it otherwise (leaving the output as it was).
int read_number(psd_document* doc, uint32_t type, double* value);
int read_int_value(psd_document* doc, uint32_t type, int32_t* value);     // a number, truncated
int read_opacity_value(psd_document* doc, uint32_t type, uint8_t* value); // a percentage as 0..255
int read_bool_value(psd_document* doc, uint32_t type, uint8_t* value);
int read_enum_value(psd_document* doc, uint32_t type, descriptor_key* value, bool* read);
int read_blend_value(psd_document* doc, uint32_t type, int32_t* mode);
int read_text_value(psd_document* doc, uint32_t type, int32_t* length, uint16_t** units);
int read_colour_value(psd_document* doc, uint32_t type, uint32_t* colour, int depth);
int read_contour_value(psd_document* doc, uint32_t type, psd_contour* contour, int depth);
int read_gradient_value(psd_document* doc, uint32_t type, psd_gradient* gradient, int depth);
int read_pattern_value(psd_document* doc, uint32_t type, psd_pattern_ref* pattern, int depth);
int read_phase_value(psd_document* doc, uint32_t type, psd_phase* phase, int depth);
// The RGB colour descriptor in its fixed form (class, three numbers red, green, blue).
int read_rgb_descriptor(psd_document* doc, uint32_t* colour, int depth);

int32_t gradient_type_from_key(const descriptor_key& key);
void contour_identity(psd_contour* contour);
// The 256-entry table through the points (input, output, continuous) of a contour curve.
void contour_table(const double* inputs, const double* outputs, const uint8_t* continuous, int count,
                   uint8_t table[256]);
void free_gradient(psd_gradient* gradient);

} // namespace mfile
