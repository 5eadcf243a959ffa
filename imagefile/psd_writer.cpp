// The PSD writer: a document made for writing (RGB, depth 8, channels R, G, B and transparency,
// raw channel data) is laid out in memory and put over its path through a temporary file, so a
// failed save leaves the old file untouched.
#include "imagefile/psd_internal.h"
#include "platform/system/win_file.h"

namespace mfile {

namespace {

// Writes big-endian values front to back without checking for room: the buffer must be sized
// beforehand to what will be written, as total is in psd_write_document.
class byte_writer {
public:
    explicit byte_writer(uint8_t* data) : p_(data) {}
    void u8(uint32_t v) { *p_++ = static_cast<uint8_t>(v); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void bytes(const void* data, size_t n) {
        std::memcpy(p_, data, n);
        p_ += n;
    }
    void zeros(size_t n) {
        std::memset(p_, 0, n);
        p_ += n;
    }
    // Room for n bytes that the caller fills.
    uint8_t* take(size_t n) {
        uint8_t* p = p_;
        p_ += n;
        return p;
    }

private:
    uint8_t* p_;
};

// The length byte and the name, rounded up to a multiple of 4: five characters take 8 bytes, an
// empty name 4. It must agree with how the record loop writes the name.
int64_t name_field_bytes(const psd_layer& layer) {
    int64_t n = static_cast<int64_t>(strnlen(layer.name, 255));
    return (1 + n + 3) / 4 * 4;
}

// Layer records carry an empty mask, no blending ranges and the layer's name.
int64_t extra_bytes(const psd_layer& layer) { return 4 + 4 + name_field_bytes(layer); }

// The fixed 34 bytes are the rectangle (16), channel count (2), signature (4), blend key (4), four
// single bytes and the extra length (4). Four channels and a five-letter name make 34 + 24 + 16 =
// 74.
int64_t record_bytes(const psd_layer& layer) { return 34 + 6 * int64_t(layer.channel_count) + extra_bytes(layer); }

// Each channel has a 2-byte compression code, then one byte per pixel.
int64_t channel_bytes(const psd_layer& layer) {
    return int64_t(layer.channel_count) * (2 + int64_t(layer.width) * layer.height);
}

// Plane of a channel id in the RGBA pixels: 0 R, 1 G, 2 B, -1 transparency.
int plane_offset(int16_t id) { return id == -1 ? 3 : id >= 0 && id <= 2 ? id : -1; }

// Writes the same number of bytes in either case, zeros for a layer without pixels or a channel id
// without a plane, so the lengths announced in the records hold.
void write_plane(byte_writer& out, const uint8_t* rgba, int64_t pixels, int offset) {
    if (!rgba || offset < 0) {
        out.zeros(static_cast<size_t>(pixels));
        return;
    }
    uint8_t* p = out.take(static_cast<size_t>(pixels));
    for (int64_t i = 0; i < pixels; ++i) p[i] = rgba[4 * i + offset];
}

} // namespace

void update_lengths(psd_document* doc) {
    // The 2 bytes are the layer count; the sum stays 64-bit while the stored fields stop at
    // INT32_MAX.
    int64_t info = 2;
    for (int i = 0; i < doc->layer_count; ++i) {
        psd_layer& layer = doc->layers[i];
        int64_t written = record_bytes(layer) + channel_bytes(layer);
        layer.extra_length = static_cast<int32_t>(extra_bytes(layer));
        layer.written_size = written > INT32_MAX ? INT32_MAX : static_cast<int32_t>(written);
        info += written;
    }
    // The layer info is padded to an even length; the 8 added below are its own length field and
    // that of the global mask.
    info += info & 1;
    doc->layer_info_length = info > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info);
    doc->layer_section_length = info + 8 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info + 8);
    doc->global_mask_length = 0;
}

// Blends a layer into the composite, cut to the canvas. Both buffers are RGBA with straight
// colours.
void composite_layer_over(const uint8_t* layer, int32_t layer_width, int32_t layer_height, uint8_t* composite,
                          int32_t width, int32_t height, int32_t left, int32_t top, int opacity) {
    if (!layer || opacity <= 0) return;
    if (opacity > 255) opacity = 255;
    // A layer 50 tall at top -10 on a canvas 40 tall covers rows 0 to 39, starting from its own
    // row 10. A layer wholly outside leaves an empty range.
    int64_t y0 = top > 0 ? top : 0, y1 = int64_t(top) + layer_height < height ? int64_t(top) + layer_height : height;
    int64_t x0 = left > 0 ? left : 0, x1 = int64_t(left) + layer_width < width ? int64_t(left) + layer_width : width;
    constexpr uint32_t one = 255 * 255;
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* s = layer + ((y - top) * layer_width + (x0 - left)) * 4;
        uint8_t* d = composite + (y * width + x0) * 4;
        for (int64_t x = x0; x < x1; ++x, s += 4, d += 4) {
            uint32_t sa = uint32_t(s[3]) * uint32_t(opacity); // source coverage, of 255 * 255
            if (sa == 0) continue;
            // A fully opaque pixel simply replaces what is below, with no rounding.
            if (sa == one) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
                continue;
            }
            // Straight (not premultiplied) colours: out = src over dst.
            uint64_t dw = uint64_t(d[3]) * 255 * (one - sa); // destination weight, of one * one
            // With source alpha 255 and opacity 128 over an opaque pixel, sa is 32640 of 65025, so
            // 200 over 100 gives 150 and alpha stays 255. total can't be 0 here, since sa isn't;
            // adding half the divisor rounds to nearest.
            uint64_t sw = uint64_t(sa) * one;
            uint64_t total = sw + dw;
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * sw + d[c] * dw + total / 2) / total);
            d[3] = static_cast<uint8_t>((total + uint64_t(one) * 255 / 2) / (uint64_t(one) * 255));
        }
    }
}

// Starts from transparent black and lays the layers over it in array order, so layer 0 is at the
// bottom. Opacity counts, but blend_mode isn't consulted. rgba must hold width * height * 4 bytes.
void psd_composite(const psd_document* doc, uint8_t* rgba) {
    std::memset(rgba, 0, static_cast<size_t>(int64_t(doc->width) * doc->height * 4));
    for (int i = 0; i < doc->layer_count; ++i) {
        const psd_layer& layer = doc->layers[i];
        if (layer.hidden || !layer.pixels) continue;
        composite_layer_over(layer.pixels, layer.pixels_width, layer.pixels_height, rgba, doc->width, doc->height,
                             layer.pixels_left, layer.pixels_top, layer.opacity);
    }
}

// Returns 0 on success and 2 on failure. The sizes are added up first, then the bytes are written
// in the same order, so a change to one part needs the matching change in the other.
int psd_write_document(psd_document* doc) {
    if (!doc || !doc->path) return 2;
    update_lengths(doc);
    const int64_t canvas = int64_t(doc->width) * doc->height;
    int64_t info = 2;
    for (int i = 0; i < doc->layer_count; ++i) info += record_bytes(doc->layers[i]) + channel_bytes(doc->layers[i]);
    int64_t info_padded = info + (info & 1);
    int64_t section = doc->layer_count > 0 ? 4 + info_padded + 4 : 0;
    // Header, three 4-byte lengths, the layer section, the compression code and four planes: a 10
    // x 10 document without layers takes 26 + 12 + 2 + 400 = 440 bytes.
    int64_t total = 26 + 4 + 4 + 4 + section + 2 + 4 * canvas;
    // The lengths go into 32-bit fields, so larger ones are refused before memory is allocated.
    if (info_padded > UINT32_MAX || section > UINT32_MAX || total > (int64_t(1) << 32)) return 2;

    scoped_array<uint8_t> composite(alloc_array<uint8_t>(canvas * 4));
    scoped_array<uint8_t> file(alloc_array<uint8_t>(total));
    if (!composite || !file) return 2;
    // The merged image is made anew from the current layers, so it matches the edits being saved.
    psd_composite(doc, composite.get());

    byte_writer out(file.get());
    out.bytes("8BPS", 4);
    out.u16(1);
    out.zeros(6);
    out.u16(4);
    out.u32(static_cast<uint32_t>(doc->height));
    out.u32(static_cast<uint32_t>(doc->width));
    out.u16(8);
    out.u16(PSD_MODE_RGB);
    out.u32(0); // colour mode data
    out.u32(0); // image resources
    out.u32(static_cast<uint32_t>(section));
    if (section > 0) {
        out.u32(static_cast<uint32_t>(info_padded));
        out.u16(static_cast<uint32_t>(doc->layer_count));
        for (int i = 0; i < doc->layer_count; ++i) {
            const psd_layer& layer = doc->layers[i];
            // The format wants top, left, bottom, right; the casts keep the bit pattern of
            // negative edges for a layer that starts off the canvas.
            out.u32(static_cast<uint32_t>(layer.top));
            out.u32(static_cast<uint32_t>(layer.left));
            out.u32(static_cast<uint32_t>(layer.bottom));
            out.u32(static_cast<uint32_t>(layer.right));
            out.u16(static_cast<uint32_t>(layer.channel_count));
            for (int c = 0; c < layer.channel_count; ++c) {
                out.u16(static_cast<uint16_t>(layer.channels[c].id));
                // Includes the 2-byte compression code written ahead of the plane.
                out.u32(static_cast<uint32_t>(2 + int64_t(layer.width) * layer.height));
            }
            out.bytes("8BIM", 4);
            out.u32(blend_key_from_mode(layer.blend_mode));
            out.u8(layer.opacity);
            out.u8(layer.clipping);
            out.u8((layer.transparency_protected ? 1 : 0) | (layer.hidden ? 2 : 0) | (layer.obsolete ? 4 : 0));
            out.u8(0);
            out.u32(static_cast<uint32_t>(extra_bytes(layer)));
            out.u32(0); // no layer mask
            out.u32(0); // no blending ranges
            int64_t n = static_cast<int64_t>(strnlen(layer.name, 255));
            out.u8(static_cast<uint32_t>(n));
            out.bytes(layer.name, static_cast<size_t>(n));
            // Pads to the size counted by name_field_bytes: with five characters, 8 - 1 - 5 = 2
            // zeros.
            out.zeros(static_cast<size_t>(name_field_bytes(layer) - 1 - n));
        }
        // The channel data follows after the last record, in the same order of layers and
        // channels, since readers locate it by adding up the lengths in the records.
        for (int i = 0; i < doc->layer_count; ++i) {
            const psd_layer& layer = doc->layers[i];
            int64_t pixels = int64_t(layer.width) * layer.height;
            for (int c = 0; c < layer.channel_count; ++c) {
                out.u16(0); // raw
                write_plane(out, layer.pixels, pixels, plane_offset(layer.channels[c].id));
            }
        }
        // The pad byte already counted in info_padded.
        if (info & 1) out.u8(0);
        out.u32(0); // global layer mask
    }
    out.u16(0); // merged image, raw
    // The merged image has one compression code for its four planes, whereas each layer channel
    // carries its own.
    for (int c = 0; c < 4; ++c) write_plane(out, composite.get(), canvas, c);

    return write_file_replacing(doc->path, file.get(), static_cast<size_t>(total)) ? 0 : 2;
}

} // namespace mfile
