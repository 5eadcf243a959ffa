// Reading action descriptors and their common values: numbers, enumerations, colours, contours,
// gradients, pattern references and phases.
#include "imagefile/psd_descriptor.h"

#include <cmath>

namespace mfile {

// Matches by one of two routes, chosen by the length of the name asked for. Four characters are
// packed with the first in the top byte, so "Clr " becomes 0x436C7220 and is compared with code
// alone; any other length needs a text key and an exact strcmp. A name longer than 63 characters
// cannot match, since read_id cuts the text there.
bool descriptor_key::is(const char* name) const {
    size_t n = std::strlen(name);
    if (n == 4) {
        // The step through uint8_t keeps a character of 0x80 or more from being sign-extended
        // where char is signed, which would set the higher bytes of the code.
        uint32_t c = (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
                     (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
        return code == c;
    }
    return is_text && std::strcmp(text, name) == 0;
}

// An id is a 32-bit length and then its text, or a length of zero and then a 4-byte code. The key
// is cleared first, so nothing of an earlier id remains and the text stays zero-terminated after
// at most 63 characters are copied in.
int read_id(psd_document* doc, descriptor_key* key) {
    *key = descriptor_key{};
    uint32_t length = read_u32(doc);
    if (length == 0) {
        key->code = read_u32(doc);
        return doc->short_read && stream_left(doc) <= 0 ? PSD_ERR_CORRUPT : PSD_OK;
    }
    if (!stream_can_hold(doc, length, 1)) return PSD_ERR_CORRUPT;
    int64_t keep = length < sizeof key->text - 1 ? length : sizeof key->text - 1;
    stream_read(doc, key->text, keep);
    // The part of a long id that does not fit is still passed over, so that the stream stands at
    // the next field: of 100 bytes, 63 are kept and 37 skipped.
    stream_skip(doc, length - keep);
    key->is_text = true;
    // A text key of four characters gets a code too, because is() looks at nothing but the code
    // for names of that length.
    if (length == 4)
        key->code = (uint32_t(uint8_t(key->text[0])) << 24) | (uint32_t(uint8_t(key->text[1])) << 16) |
                    (uint32_t(uint8_t(key->text[2])) << 8) | uint32_t(uint8_t(key->text[3]));
    return PSD_OK;
}

namespace {

// The count is in 16-bit units. It is checked against the stream first and widened before
// doubling, so a count of 0x80000000 or more does not wrap in 32 bits.
bool skip_unicode(psd_document* doc) {
    uint32_t n = read_u32(doc);
    return stream_can_hold(doc, n, 2) && stream_skip(doc, int64_t(n) * 2);
}

bool skip_id(psd_document* doc) {
    descriptor_key key;
    return read_id(doc, &key) == PSD_OK;
}

bool skip_sized(psd_document* doc) {
    uint32_t n = read_u32(doc);
    return stream_can_hold(doc, n, 1) && stream_skip(doc, n);
}

// Steps over a reference: a count, then items that each begin with a 4-byte form, which is why the
// count is checked at 4 bytes an item. The && chains run left to right, so their order is the
// order of the fields in the stream, and the first failure stops the rest.
int skip_reference(psd_document* doc) {
    uint32_t count = read_u32(doc);
    if (!stream_can_hold(doc, count, 4)) return PSD_ERR_CORRUPT;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t form = read_u32(doc);
        bool ok = true;
        switch (form) {
        case fourcc("Clss"): ok = skip_unicode(doc) && skip_id(doc); break;
        case fourcc("Enmr"): ok = skip_unicode(doc) && skip_id(doc) && skip_id(doc) && skip_id(doc); break;
        case fourcc("name"): ok = skip_unicode(doc); break;
        case fourcc("prop"): ok = skip_unicode(doc) && skip_id(doc) && skip_id(doc); break;
        case fourcc("rele"): ok = skip_unicode(doc) && skip_id(doc) && stream_skip(doc, 4); break;
        case fourcc("Idnt"):
        case fourcc("indx"): ok = stream_skip(doc, 4); break;
        default: break;
        }
        if (!ok) return PSD_ERR_CORRUPT;
    }
    return PSD_OK;
}

} // namespace

// Moves the stream past one value whose type has already been read. The depth grows by one for an
// element of a list and by two for an item of a nested descriptor, one here and one in
// read_descriptor. Starting from 0, descriptors therefore sit at depths 1, 3, up to 31, and a
// seventeenth inside the others is refused.
int skip_value(psd_document* doc, uint32_t type, int depth) {
    if (depth > max_descriptor_depth) return PSD_ERR_CORRUPT;
    bool ok = true;
    switch (type) {
    case fourcc("bool"): ok = stream_skip(doc, 1); break;
    case fourcc("doub"):
    case fourcc("comp"): ok = stream_skip(doc, 8); break;
    case fourcc("long"): ok = stream_skip(doc, 4); break;
    case fourcc("enum"): ok = skip_id(doc) && skip_id(doc); break;
    // A 4-byte unit and an 8-byte double.
    case fourcc("UntF"): ok = stream_skip(doc, 12); break;
    // One 4-byte unit shared by the whole array, then a count and that many doubles.
    case fourcc("UnFl"): {
        stream_skip(doc, 4);
        uint32_t count = read_u32(doc);
        ok = stream_can_hold(doc, count, 8) && stream_skip(doc, int64_t(count) * 8);
        break;
    }
    case fourcc("TEXT"): ok = skip_unicode(doc); break;
    case fourcc("alis"):
    case fourcc("tdta"):
    case fourcc("Pth "): ok = skip_sized(doc); break;
    case fourcc("type"):
    case fourcc("GlbC"): ok = skip_unicode(doc) && skip_id(doc); break;
    case fourcc("Objc"):
    // A handler that returns 1 for each item sends it back to skip_value, so the two functions
    // call each other down the nesting until the depth limit stops them.
    case fourcc("GlbO"): return read_descriptor(doc, depth + 1, [](const descriptor_key&, uint32_t) { return 1; });
    case fourcc("VlLs"): {
        uint32_t count = read_u32(doc);
        // Each element carries at least its 4-byte type, so a count that the remaining data cannot
        // hold is refused before the loop starts.
        if (!stream_can_hold(doc, count, 4)) return PSD_ERR_CORRUPT;
        for (uint32_t i = 0; i < count; ++i) {
            int status = skip_value(doc, read_u32(doc), depth + 1);
            if (status != PSD_OK) return status;
        }
        break;
    }
    case fourcc("obj "): return skip_reference(doc);
    default: return PSD_ERR_CORRUPT; // a type without a known size cannot be stepped over
    }
    return ok ? PSD_OK : PSD_ERR_CORRUPT;
}

// Brings the three numeric types to a double; a 32-bit integer fits one exactly. The unit of a
// UntF is dropped, so a caller gets the bare number whatever it measures. Other types are skipped
// with PSD_OK and *value untouched, so the status alone does not tell whether a number was read.
int read_number(psd_document* doc, uint32_t type, double* value) {
    switch (type) {
    case fourcc("doub"): *value = read_f64(doc); return PSD_OK;
    case fourcc("UntF"):
        read_u32(doc); // unit
        *value = read_f64(doc);
        return PSD_OK;
    case fourcc("long"): *value = read_i32(doc); return PSD_OK;
    default: return skip_value(doc, type, 0);
    }
}

namespace {
int32_t truncate(double v) {
    // The test is written so that NaN fails it as well. Converting a double outside the range of
    // int32_t is undefined, so such values become 0; those inside lose their fraction towards
    // zero, -2.9 giving -2.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0; // NaN and out of range
    return static_cast<int32_t>(v);
}
} // namespace

int read_int_value(psd_document* doc, uint32_t type, int32_t* value) {
    double v = 0;
    bool number = type == fourcc("doub") || type == fourcc("UntF") || type == fourcc("long");
    int status = read_number(doc, type, &v);
    // A skipped value leaves v at 0, which must not replace the default the caller put in *value.
    if (number) *value = truncate(v);
    return status;
}

// Scales 0..100 to 0..255 with rounding and clamps both ends: 25 gives 63.75 + 0.5 and so 64, 100
// goes just past 255 and is held there, and negative numbers and NaN give 0. Types that are not
// numbers are stepped over through read_int_value, with *value left alone.
int read_opacity_value(psd_document* doc, uint32_t type, uint8_t* value) {
    int32_t dummy = 0;
    if (type != fourcc("doub") && type != fourcc("UntF") && type != fourcc("long"))
        return read_int_value(doc, type, &dummy);
    double percent = 0;
    int status = read_number(doc, type, &percent);
    double v = percent * 2.55 + 0.5;
    *value = static_cast<uint8_t>(!(v > 0) ? 0 : v > 255 ? 255 : static_cast<int>(v));
    return status;
}

int read_bool_value(psd_document* doc, uint32_t type, uint8_t* value) {
    if (type != fourcc("bool")) return skip_value(doc, type, 0);
    *value = read_bool(doc);
    return PSD_OK;
}

// An enumeration is two ids, its type and its value; the first is read only to get past it. *read
// is needed beside the status because a skipped value of another type also returns PSD_OK.
int read_enum_value(psd_document* doc, uint32_t type, descriptor_key* value, bool* read) {
    *read = false;
    if (type != fourcc("enum")) return skip_value(doc, type, 0);
    descriptor_key enum_type;
    int status = read_id(doc, &enum_type);
    if (status == PSD_OK) status = read_id(doc, value);
    *read = status == PSD_OK;
    return status;
}

int read_blend_value(psd_document* doc, uint32_t type, int32_t* mode) {
    // The position in this array is the mode number handed out, so "Mltp" is 3 and "Scrn" is 7;
    // reordering or inserting names changes the result. Entry 0 is the fallback for names not
    // listed and is null, so the search has to start at 1.
    static const char* const names[] = {nullptr, "Dslv",       "Drkn",        "Mltp",        "CBrn",    "linearBurn",
                                        "Lghn",  "Scrn",       "CDdg",        "linearDodge", "Ovrl",    "SftL",
                                        "HrdL",  "vividLight", "linearLight", "pinLight",    "hardMix", "Dfrn",
                                        "Xclu",  "H   ",       "Strt",        "Clr ",        "Lmns"};
    descriptor_key value;
    bool read = false;
    int status = read_enum_value(doc, type, &value, &read);
    if (!read) return status;
    *mode = 0;
    for (int i = 1; i < static_cast<int>(sizeof names / sizeof names[0]); ++i)
        if (value.is(names[i])) *mode = i;
    return status;
}

int read_text_value(psd_document* doc, uint32_t type, int32_t* length, uint16_t** units) {
    if (type != fourcc("TEXT")) return skip_value(doc, type, 0);
    // The old text is released before the new one is read, so a key that occurs twice does not
    // leak. *units must therefore be null or a malloc'd block when this is called.
    std::free(*units);
    int status = read_unicode(doc, length, units);
    return status == PSD_ERR_MEMORY ? status : PSD_OK;
}

// Goes by the order of the numbers, not by their keys, and packs the result as 0xAARRGGBB with
// full alpha. The colour is written even when the read fails, from the numbers found so far, with
// 0 for those missing.
int read_rgb_descriptor(psd_document* doc, uint32_t* colour, int depth) {
    // The numbers of the colour's items in order; grey colours carry one.
    double values[3] = {0, 0, 0};
    int found = 0;
    uint32_t class_id = 0;
    int status = read_descriptor(
        doc, depth,
        [&](const descriptor_key&, uint32_t type) {
            // Numbers after the third fall through to the skip, so values is not overrun.
            if (found < 3 && (type == fourcc("doub") || type == fourcc("UntF") || type == fourcc("long")))
                return read_number(doc, type, &values[found++]);
            return 1;
        },
        &class_id);
    auto byte = [](double v) { return static_cast<uint32_t>(!(v > 0) ? 0 : v > 255 ? 255 : static_cast<int>(v)); };
    if (class_id == fourcc("Grsc")) {
        // Grey is a percentage of ink, so it is inverted: 0 gives 255 (white), 100 gives 0
        // (black), and 50 gives 127.5, cut to 127.
        uint32_t g = byte(255 - values[0] * 2.55);
        *colour = 0xFF000000u | (g << 16) | (g << 8) | g;
    } else {
        *colour = 0xFF000000u | (byte(values[0]) << 16) | (byte(values[1]) << 8) | byte(values[2]);
    }
    return status;
}

int read_colour_value(psd_document* doc, uint32_t type, uint32_t* colour, int depth) {
    if (type != fourcc("Objc")) return skip_value(doc, type, depth);
    return read_rgb_descriptor(doc, colour, depth + 1);
}

void contour_identity(psd_contour* contour) {
    for (int i = 0; i < 256; ++i) contour->table[i] = static_cast<uint8_t>(i);
}

// Draws the curve into the table: the ends are filled flat, each span between neighbouring points
// is a cubic sampled in small steps, and the points themselves are written last. The three arrays
// need count entries each; without points the table is the identity.
void contour_table(const double* inputs, const double* outputs, const uint8_t* continuous, int count,
                   uint8_t table[256]) {
    // Compared before the cast: a spline through far points can leave any double.
    auto clamp = [](double v) {
        if (!(v > -0.5)) return 0;
        if (v >= 254.5) return 255;
        return static_cast<int>(v + 0.5);
    };
    if (count <= 0) {
        for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
        return;
    }
    // Entries before the first point take its output and those from the last point on take the
    // last output. The ones between start at 0 and are filled by the samples below.
    int first_in = clamp(inputs[0]), last_in = clamp(inputs[count - 1]);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i < first_in   ? clamp(outputs[0])
                                        : i >= last_in ? clamp(outputs[count - 1])
                                                       : 0);

    // Catmull-Rom weights, one row for each power of t from the cube down to the constant. The
    // curve passes through the two middle points, with a slope at each of half the difference
    // between its neighbours.
    static const double basis[4][4] = {{-0.5, 1.5, -1.5, 0.5}, {1, -2.5, 2, -0.5}, {-0.5, 0, 0.5, 0}, {0, 1, 0, 0}};
    constexpr int steps = 512;
    const double h = 1.0 / steps;
    for (int s = 0; s + 1 < count; ++s) {
        // A span leans on the point beyond each of its ends only where that end is continuous. At
        // a corner or at the ends of the curve the end point stands in for its neighbour. With
        // three points, the first span uses 0, 0, 1, 2 if point 1 is continuous and 0, 0, 1, 1 if
        // it is a corner.
        int i0 = s > 0 && continuous[s] ? s - 1 : s;
        int i3 = s + 2 < count && continuous[s + 1] ? s + 2 : s + 1;
        const int index[4] = {i0, s, s + 1, i3};
        double coefficient[2][4];
        for (int axis = 0; axis < 2; ++axis) {
            const double* p = axis == 0 ? inputs : outputs;
            for (int r = 0; r < 4; ++r) {
                coefficient[axis][r] = 0;
                for (int k = 0; k < 4; ++k) coefficient[axis][r] += basis[r][k] * p[index[k]];
            }
        }
        // Forward differences of a t^3 + b t^2 + c t + d.
        double f[2], d1[2], d2[2], d3[2];
        for (int axis = 0; axis < 2; ++axis) {
            double a = coefficient[axis][0], b = coefficient[axis][1], c = coefficient[axis][2];
            f[axis] = coefficient[axis][3];
            // The differences at t = 0 for a step of h; from them each further sample costs three
            // additions. For a straight run with c = 100 and a = b = 0, d1 is 100 / 512, d2 and d3
            // are 0, and 512 additions arrive at 100.
            d1[axis] = a * h * h * h + b * h * h + c * h;
            d2[axis] = 6 * a * h * h * h + 2 * b * h * h;
            d3[axis] = 6 * a * h * h * h;
        }
        // The bound is inclusive so that t = 1, the end of the span, is sampled too.
        for (int step = 0; step <= steps; ++step) {
            // The input axis picks the entry and the output axis its value; clamp keeps the index
            // within 0..255 even where the spline overshoots. Where several samples land on one
            // entry, the last one stays.
            table[clamp(f[0])] = static_cast<uint8_t>(clamp(f[1]));
            for (int axis = 0; axis < 2; ++axis) {
                // The order matters: each term must add the next difference as it stood at this
                // step, before that one is itself advanced.
                f[axis] += d1[axis];
                d1[axis] += d2[axis];
                d2[axis] += d3[axis];
            }
        }
    }
    // Written after the curve so that the given points hold exactly, whatever rounding or
    // neighbouring samples left in their entries.
    for (int i = 0; i < count; ++i) table[clamp(inputs[i])] = static_cast<uint8_t>(clamp(outputs[i]));
}

// Collects the points of the curve list into fixed arrays and hands them to contour_table. An
// object of any class is accepted, and the table is rebuilt whatever the outcome: from the points
// gathered before a failure, or as the identity if there were none.
int read_contour_value(psd_document* doc, uint32_t type, psd_contour* contour, int depth) {
    if (type != fourcc("Objc")) return skip_value(doc, type, depth);
    constexpr int max_points = 256;
    double inputs[max_points], outputs[max_points];
    uint8_t continuous[max_points];
    int count = 0;
    int status = read_descriptor(doc, depth + 1, [&](const descriptor_key& key, uint32_t item_type) {
        if (!key.is("Crv ") || item_type != fourcc("VlLs")) return 1;
        uint32_t n = read_u32(doc);
        // The casts here and below give the returns of the lambda one type, int, which its deduced
        // return type requires.
        if (!stream_can_hold(doc, n, 4)) return static_cast<int>(PSD_ERR_CORRUPT);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t element = read_u32(doc);
            // Elements that are not objects, and points past the 256th, are still stepped over so
            // that the stream reaches the next element.
            if (element != fourcc("Objc") || count >= max_points) {
                int skipped = skip_value(doc, element, depth + 2);
                if (skipped != PSD_OK) return skipped;
                continue;
            }
            double in = 0, out = 0;
            // A point without a "Cnty" item counts as smooth.
            uint8_t smooth = 1;
            int point = read_descriptor(doc, depth + 3, [&](const descriptor_key& k, uint32_t t) {
                if (k.is("Hrzn")) return read_number(doc, t, &in);
                if (k.is("Vrtc")) return read_number(doc, t, &out);
                if (k.is("Cnty")) return read_bool_value(doc, t, &smooth);
                return 1;
            });
            if (point != PSD_OK) return point;
            // One infinite coordinate would turn the coefficients of its spans into NaN, as
            // infinity times a zero weight is NaN.
            if (!std::isfinite(in) || !std::isfinite(out)) return static_cast<int>(PSD_ERR_CORRUPT);
            inputs[count] = in, outputs[count] = out, continuous[count] = smooth;
            ++count;
        }
        return static_cast<int>(PSD_OK);
    });
    contour_table(inputs, outputs, continuous, count, contour->table);
    return status;
}

// Releases what the gradient owns but not the struct itself. With the pointers nulled and the
// counts at zero, a second call does nothing and the struct can be filled again.
void free_gradient(psd_gradient* gradient) {
    std::free(gradient->name);
    std::free(gradient->colour_stops);
    std::free(gradient->opacity_stops);
    gradient->name = nullptr;
    gradient->colour_stops = nullptr;
    gradient->opacity_stops = nullptr;
    gradient->name_length = gradient->colour_stop_count = gradient->opacity_stop_count = 0;
}

// Fills the gradient in whatever order its items come. Its pointers must be null or malloc'd on
// entry, since they are freed before being replaced. On failure the stops read so far stay in
// place for free_gradient to release.
int read_gradient_value(psd_document* doc, uint32_t type, psd_gradient* gradient, int depth) {
    if (type != fourcc("Objc")) return skip_value(doc, type, depth);
    return read_descriptor(doc, depth + 1, [&](const descriptor_key& key, uint32_t item_type) {
        if (key.is("Nm  ")) return read_text_value(doc, item_type, &gradient->name_length, &gradient->name);
        if (key.is("Intr")) return read_int_value(doc, item_type, &gradient->interpolation);
        bool colours = key.is("Clrs"), opacities = key.is("Trns");
        if ((!colours && !opacities) || item_type != fourcc("VlLs")) return 1;
        uint32_t n = read_u32(doc);
        if (!stream_can_hold(doc, n, 4)) return static_cast<int>(PSD_ERR_CORRUPT);
        if (colours) {
            // A repeated list replaces the earlier one. The count goes back to 0 with the pointer,
            // so the two still agree if the allocation fails or the list is empty.
            std::free(gradient->colour_stops);
            gradient->colour_stops = nullptr, gradient->colour_stop_count = 0;
            if (n && !(gradient->colour_stops = alloc_array<psd_colour_stop>(n)))
                return static_cast<int>(PSD_ERR_MEMORY);
        } else {
            std::free(gradient->opacity_stops);
            gradient->opacity_stops = nullptr, gradient->opacity_stop_count = 0;
            if (n && !(gradient->opacity_stops = alloc_array<psd_opacity_stop>(n)))
                return static_cast<int>(PSD_ERR_MEMORY);
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t element = read_u32(doc);
            if (element != fourcc("Objc")) {
                int skipped = skip_value(doc, element, depth + 2);
                if (skipped != PSD_OK) return skipped;
                continue;
            }
            int status;
            if (colours) {
                // The count grows only for objects, so skipped elements leave no gaps and the
                // index stays below the n entries allocated. It is raised before the stop is read,
                // so a stop whose read fails is counted too.
                psd_colour_stop& stop = gradient->colour_stops[gradient->colour_stop_count++];
                stop.type = 2;
                status = read_descriptor(doc, depth + 3, [&](const descriptor_key& k, uint32_t t) {
                    if (k.is("Clr ")) return read_colour_value(doc, t, &stop.colour, depth + 3);
                    if (k.is("Lctn")) return read_int_value(doc, t, &stop.location);
                    if (k.is("Mdpn")) return read_int_value(doc, t, &stop.midpoint);
                    if (k.is("Type")) {
                        descriptor_key value;
                        bool read = false;
                        int s = read_enum_value(doc, t, &value, &read);
                        // 0 and 1 mark the two named kinds; any other value, like a stop with no
                        // "Type" item, is 2.
                        if (read) stop.type = value.is("FrgC") ? 0 : value.is("BckC") ? 1 : 2;
                        return s;
                    }
                    return 1;
                });
            } else {
                psd_opacity_stop& stop = gradient->opacity_stops[gradient->opacity_stop_count++];
                status = read_descriptor(doc, depth + 3, [&](const descriptor_key& k, uint32_t t) {
                    if (k.is("Opct")) {
                        int32_t v = 0;
                        int s = read_int_value(doc, t, &v);
                        stop.opacity = static_cast<int16_t>(v);
                        return s;
                    }
                    if (k.is("Lctn")) return read_int_value(doc, t, &stop.location);
                    if (k.is("Mdpn")) return read_int_value(doc, t, &stop.midpoint);
                    return 1;
                });
            }
            if (status != PSD_OK) return status;
        }
        return static_cast<int>(PSD_OK);
    });
}

// Like the gradient's, the name is freed before it is replaced, so pattern->name must start out
// null or malloc'd.
int read_pattern_value(psd_document* doc, uint32_t type, psd_pattern_ref* pattern, int depth) {
    if (type != fourcc("Objc")) return skip_value(doc, type, depth);
    return read_descriptor(doc, depth + 1, [&](const descriptor_key& key, uint32_t item_type) {
        if (key.is("Nm  ")) return read_text_value(doc, item_type, &pattern->name_length, &pattern->name);
        if (key.is("Idnt") && item_type == fourcc("TEXT")) {
            uint32_t n = read_u32(doc);
            if (!stream_can_hold(doc, n, 2)) return static_cast<int>(PSD_ERR_CORRUPT);
            // At most 128 units are kept and the rest are stepped over: of 200, 256 bytes are
            // stored and 144 skipped. No terminator is added, so identifier_length is what tells
            // where the identifier ends.
            uint32_t keep = n < 128 ? n : 128;
            stream_read(doc, pattern->identifier, int64_t(keep) * 2);
            stream_skip(doc, int64_t(n - keep) * 2);
            pattern->identifier_length = static_cast<int32_t>(keep);
            return static_cast<int>(PSD_OK);
        }
        return 1;
    });
}

// Both offsets go through read_int_value, so fractions are cut towards zero and an offset that is
// absent or not a number keeps the value the caller set.
int read_phase_value(psd_document* doc, uint32_t type, psd_phase* phase, int depth) {
    if (type != fourcc("Objc")) return skip_value(doc, type, depth);
    return read_descriptor(doc, depth + 1, [&](const descriptor_key& key, uint32_t item_type) {
        if (key.is("Hrzn")) return read_int_value(doc, item_type, &phase->horizontal);
        if (key.is("Vrtc")) return read_int_value(doc, item_type, &phase->vertical);
        return 1;
    });
}

// Keys not listed here give 0, so an unknown gradient type is not reported as an error.
int32_t gradient_type_from_key(const descriptor_key& key) {
    if (key.is("Rdl ")) return 1;
    if (key.is("Angl")) return 2;
    if (key.is("Rflc")) return 3;
    if (key.is("Dmnd")) return 4;
    return 0;
}

} // namespace mfile
