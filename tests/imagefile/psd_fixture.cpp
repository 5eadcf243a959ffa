/*
 * Serialises PSD files in memory so that tests can control almost every field. Small append-only
 * steps on psd_bytes build big-endian data; resource_block, info_block and the descriptor helpers
 * return finished byte strings that a caller places in the fixture structs. build_psd then lays
 * the file out front to back, sending layer planes through encode_channel and encoding the merged
 * image itself. A length goes in front of the bytes it counts, so nested parts are built in their
 * own buffer first and appended once their size is known.
 */
#include "tests/imagefile/psd_fixture.h"

#include <cstring>

#include <zlib.h>

// Copies the bit pattern with memcpy and writes the high half first, so 1.0 becomes 3F F0 followed
// by six zero bytes whatever the host byte order.
psd_bytes& psd_bytes::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return u32(static_cast<uint32_t>(bits >> 32)).u32(static_cast<uint32_t>(bits));
}

// The length byte counts towards the padding: "layer" with align 4 takes 1 + 5 = 6 bytes and gets
// 2 zeros. Only the low 8 bits of the size are stored, so names must stay within 255 bytes.
psd_bytes& psd_bytes::pascal(const std::string& s, int align) {
    u8(static_cast<uint32_t>(s.size())).text(s);
    size_t total = 1 + s.size();
    return zeros((total + align - 1) / align * align - total);
}

psd_bytes& psd_bytes::unicode(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    // Going through uint8_t keeps a char above 0x7F from being sign-extended into the high byte of
    // the unit.
    for (char c : s) u16(static_cast<uint8_t>(c));
    return *this;
}

// Runs of 3 to 128 equal bytes become a header of 257 - run and the byte; everything else goes
// into literals of 1 to 128 bytes headed by length - 1. The row 41 41 41 42 gives FE 41 00 42.
// Pairs stay literal, since a run would not shorten them.
std::string packbits_row(const uint8_t* row, int n) {
    std::string out;
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            out += static_cast<char>(257 - run);
            out += static_cast<char>(row[i]);
            i += run;
            continue;
        }
        int start = i, length = 0;
        while (i < n && length < 128) {
            // Ends the literal where a run of three starts, leaving it to the outer loop. This
            // cannot hit on the first pass, because run < 3 there, so a literal has at least one
            // byte.
            if (i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i, ++length;
        }
        out += static_cast<char>(length - 1);
        out.append(reinterpret_cast<const char*>(row + start), length);
    }
    return out;
}

namespace {

std::string deflate(const std::vector<uint8_t>& bytes) {
    // compressBound gives the worst-case size; compress2 overwrites size with the real one, to
    // which the string is then cut.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// Replaces each sample but the first of a row with its difference from the left neighbour, modulo
// the sample size: 8-bit 10, 7 becomes 10, 253. Differences are taken from the untouched input,
// not from the output. Depth 16 subtracts whole big-endian samples so that borrows cross the byte
// boundary.
std::vector<uint8_t> predicted(const std::vector<uint8_t>& plane, int rows, int row_bytes, int depth) {
    std::vector<uint8_t> out = plane;
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = out.data() + static_cast<size_t>(y) * row_bytes;
        const uint8_t* in = plane.data() + static_cast<size_t>(y) * row_bytes;
        if (depth == 16) {
            for (int x = row_bytes / 2 - 1; x >= 1; --x) {
                unsigned v = ((in[2 * x] << 8) | in[2 * x + 1]) - ((in[2 * x - 2] << 8) | in[2 * x - 1]);
                row[2 * x] = static_cast<uint8_t>(v >> 8);
                row[2 * x + 1] = static_cast<uint8_t>(v);
            }
        } else {
            for (int x = row_bytes - 1; x >= 1; --x) row[x] = static_cast<uint8_t>(in[x] - in[x - 1]);
        }
    }
    return out;
}

} // namespace

std::string encode_channel(int compression, const std::vector<uint8_t>& plane, int rows, int row_bytes, int depth) {
    psd_bytes out;
    out.u16(compression);
    if (compression == 0) {
        out.data.append(reinterpret_cast<const char*>(plane.data()), plane.size());
    } else if (compression == 1) {
        // Rows are held back because the byte counts of all rows come before the first packed row.
        std::string rows_data;
        for (int y = 0; y < rows; ++y) {
            std::string row = packbits_row(plane.data() + static_cast<size_t>(y) * row_bytes, row_bytes);
            out.u16(static_cast<uint32_t>(row.size()));
            rows_data += row;
        }
        out.data += rows_data;
    } else {
        out.data += deflate(compression == 3 ? predicted(plane, rows, row_bytes, depth) : plane);
    }
    return out.data;
}

std::string resource_block(int id, const std::string& data, const std::string& name) {
    psd_bytes out;
    out.text("8BIM").u16(id).pascal(name, 2).u32(static_cast<uint32_t>(data.size())).text(data);
    // The pad byte keeps the next block on an even offset but is not counted in the size: 3 data
    // bytes give size 3 and 4 bytes written.
    if (data.size() & 1) out.u8(0);
    return out.data;
}

std::string info_block(const char* key, const std::string& data) {
    psd_bytes out;
    out.text("8BIM").text(key).u32(static_cast<uint32_t>(data.size())).text(data);
    if (data.size() & 1) out.u8(0);
    return out.data;
}

namespace {

// One-bit rows round up to whole bytes, so a width of 10 takes 2 bytes.
int row_bytes_of(int width, int depth) { return depth == 1 ? (width + 7) / 8 : depth == 16 ? width * 2 : width; }

std::string channel_bytes(const fixture_layer& layer, const fixture_channel& channel, int depth) {
    if (!channel.raw.empty()) return channel.raw;
    int width = layer.right - layer.left, height = layer.bottom - layer.top;
    // Channel -2 holds the mask, whose size can differ from the layer's. Its rectangle is read
    // from the first 16 bytes of the mask block as big-endian top, left, bottom, right.
    if (channel.id == -2 && layer.mask.size() >= 16) {
        auto at = [&](int i) {
            return static_cast<int32_t>((uint8_t(layer.mask[i]) << 24) | (uint8_t(layer.mask[i + 1]) << 16) |
                                        (uint8_t(layer.mask[i + 2]) << 8) | uint8_t(layer.mask[i + 3]));
        };
        height = at(8) - at(0);
        width = at(12) - at(4);
    }
    return encode_channel(channel.compression, channel.plane, height, row_bytes_of(width, depth), depth);
}

} // namespace

std::string build_psd(const fixture_psd& psd) {
    psd_bytes out;
    out.text("8BPS").u16(1).zeros(6).u16(psd.channels).u32(psd.height).u32(psd.width).u16(psd.depth).u16(psd.mode);
    out.u32(static_cast<uint32_t>(psd.colour_data.size())).text(psd.colour_data);
    out.u32(static_cast<uint32_t>(psd.resources.size())).text(psd.resources);

    if (!psd.layer_section) {
        out.u32(0);
    } else {
        psd_bytes info;
        if (!psd.layers.empty()) {
            // With a sign of -1, two layers are written as 0xFFFE.
            info.u16(static_cast<uint16_t>(psd.layer_count_sign * static_cast<int>(psd.layers.size())));
            // Channels are encoded while the records are written, as each record states their
            // lengths, but the bytes themselves follow only after the last record, in the same
            // order.
            std::vector<std::vector<std::string>> data;
            for (const fixture_layer& layer : psd.layers) {
                info.u32(layer.top).u32(layer.left).u32(layer.bottom).u32(layer.right);
                info.u16(static_cast<uint32_t>(layer.channels.size()));
                data.emplace_back();
                for (const fixture_channel& channel : layer.channels) {
                    data.back().push_back(channel_bytes(layer, channel, psd.depth));
                    info.u16(static_cast<uint16_t>(channel.id)).u32(static_cast<uint32_t>(data.back().back().size()));
                }
                info.text("8BIM").text(layer.blend).u8(layer.opacity).u8(0).u8(layer.flags).u8(0);
                psd_bytes extra;
                extra.u32(static_cast<uint32_t>(layer.mask.size())).text(layer.mask);
                if (!layer.ranges_override.empty()) {
                    extra.text(layer.ranges_override);
                } else if (layer.blending_ranges) {
                    extra.u32(40);
                    for (int i = 0; i < 5; ++i) extra.u16(0).u16(0xFFFF).u16(0).u16(0xFFFF);
                } else {
                    extra.u32(0);
                }
                extra.pascal(layer.name, 4).text(layer.info);
                info.u32(static_cast<uint32_t>(extra.size())).text(extra.data);
            }
            for (const auto& layer : data)
                for (const std::string& channel : layer) info.text(channel);
        }
        // Unlike the pad in resource_block, this one is added before the size is taken and so is
        // included in the length.
        if (info.size() & 1) info.u8(0);
        psd_bytes section;
        // The zero is the length of an empty global layer mask, which must stand between the layer
        // info and the tagged blocks.
        section.u32(static_cast<uint32_t>(info.size())).text(info.data).u32(0).text(psd.global_info);
        out.u32(static_cast<uint32_t>(section.size())).text(section.data);
    }

    const int row_bytes = row_bytes_of(psd.width, psd.depth);
    const size_t plane_size = static_cast<size_t>(row_bytes) * psd.height;
    std::vector<std::vector<uint8_t>> planes = psd.merged;
    // Missing planes and short ones are filled with zeros, and surplus ones are cut, so the
    // encoders below can rely on full rows.
    planes.resize(psd.channels);
    for (auto& plane : planes) plane.resize(plane_size);
    out.u16(psd.merged_compression);
    if (psd.merged_compression == 0) {
        for (const auto& plane : planes) out.data.append(reinterpret_cast<const char*>(plane.data()), plane.size());
    } else if (psd.merged_compression == 1) {
        // One row-count table covers all planes, ahead of any packed data.
        std::string rows;
        for (const auto& plane : planes)
            for (int y = 0; y < psd.height; ++y) {
                std::string row = packbits_row(plane.data() + static_cast<size_t>(y) * row_bytes, row_bytes);
                out.u16(static_cast<uint32_t>(row.size()));
                rows += row;
            }
        out.data += rows;
    } else {
        // Prediction runs plane by plane, but all planes share a single zlib stream, whereas layer
        // channels are compressed one by one.
        std::vector<uint8_t> all;
        for (const auto& plane : planes) {
            std::vector<uint8_t> p = psd.merged_compression == 3 ? predicted(plane, psd.height, row_bytes, psd.depth)
                                                                 : plane;
            all.insert(all.end(), p.begin(), p.end());
        }
        out.data += deflate(all);
    }
    return out.data;
}

// Gives repeatable bytes that vary with column, row and seed: x = 1, y = 2, seed = 3 yields 7 + 26
// + 93 = 126. x counts bytes, not pixels, so at depth 16 the two halves of a sample differ.
std::vector<uint8_t> filled_plane(int width, int height, int depth, int seed) {
    int row_bytes = row_bytes_of(width, depth);
    std::vector<uint8_t> plane(static_cast<size_t>(row_bytes) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < row_bytes; ++x)
            plane[static_cast<size_t>(y) * row_bytes + x] = static_cast<uint8_t>((x * 7 + y * 13 + seed * 31) & 0xFF);
    return plane;
}

std::string id(const std::string& key) {
    psd_bytes b;
    if (key.size() == 4)
        b.u32(0).text(key);
    else
        b.u32(static_cast<uint32_t>(key.size())).text(key);
    return b.data;
}

// Starts with an empty Unicode name, a bare zero count. Items are appended as they are, so each
// must already hold its key from id(), its type tag and its value.
std::string descriptor(const std::string& class_id, const std::vector<std::string>& items) {
    psd_bytes b;
    b.unicode("").text(id(class_id)).u32(static_cast<uint32_t>(items.size()));
    for (const std::string& item : items) b.text(item);
    return b.data;
}

// Writes only the type tag and value; the key has to be put in front by the caller.
std::string doub(double v) { return psd_bytes().text("doub").f64(v).data; }
