#pragma once
// Small PSD files made by the tests themselves: a big-endian byte builder, the channel encoders
// (raw, PackBits, ZIP with and without prediction) and a description of a file with its layers
// from which the bytes are laid out.

#include <cstdint>
#include <string>
#include <vector>

struct psd_bytes {
    std::string data;

    psd_bytes& u8(uint32_t v) {
        data += static_cast<char>(v & 0xFF);
        return *this;
    }
    psd_bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    psd_bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    psd_bytes& f64(double v);
    psd_bytes& text(const std::string& s) {
        data += s;
        return *this;
    }
    psd_bytes& zeros(size_t n) {
        data.append(n, '\0');
        return *this;
    }
    // Pascal string padded so that length byte and text fill a multiple of `align`.
    psd_bytes& pascal(const std::string& s, int align);
    // Big-endian UTF-16 string with a 32-bit unit count (ASCII text only).
    psd_bytes& unicode(const std::string& s);
    size_t size() const { return data.size(); }
};

// Channel data of one plane in a compression (the 2-byte compression included).
std::string encode_channel(int compression, const std::vector<uint8_t>& plane, int rows, int row_bytes, int depth = 8);
std::string packbits_row(const uint8_t* row, int n);

struct fixture_channel {
    int16_t id;
    std::vector<uint8_t> plane; // rows of the layer (or mask) as stored, depth-sized samples
    int compression = 0;
    std::string raw; // when not empty: the channel's bytes exactly (compression included)
};

struct fixture_layer {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<fixture_channel> channels;
    std::string blend = "norm";
    uint8_t opacity = 255;
    uint8_t flags = 0;
    std::string name = "layer";
    std::string mask;            // the mask data block (without its length)
    bool blending_ranges = true; // the usual 40-byte block (composite and 4 channels)
    std::string ranges_override; // when not empty: the blending ranges block (with its length)
    std::string info;            // additional layer information blocks
};

struct fixture_psd {
    uint16_t channels = 3;
    int32_t width = 4, height = 3;
    uint16_t depth = 8;
    uint16_t mode = 3;
    std::string colour_data; // colour mode data (without its length)
    std::string resources;   // resource blocks (without the section length)
    std::vector<fixture_layer> layers;
    int layer_count_sign = 1; // -1 writes the count negative
    bool layer_section = true;
    std::string global_info; // tagged blocks after the global layer mask
    int merged_compression = 0;
    std::vector<std::vector<uint8_t>> merged; // one plane per channel; zeros when empty
};

std::string resource_block(int id, const std::string& data, const std::string& name = "");
std::string info_block(const char* key, const std::string& data);
std::string build_psd(const fixture_psd& psd);

// Planes filled by a rule, for layers and merged images.
std::vector<uint8_t> filled_plane(int width, int height, int depth, int seed);

// Descriptors as the tests write them: a key or class id (4 characters with a zero length,
// longer ones with their length), a descriptor of a class and its items, and a "doub" value.
std::string id(const std::string& key);
std::string descriptor(const std::string& class_id, const std::vector<std::string>& items);
std::string doub(double v);
