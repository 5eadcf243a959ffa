// The layers opening a PSD would give, counted from its records without decoding them: group
// records do not count, the document keeps at most 20, a file without records is its merged
// image, a 16-bit file's records are in its "Lr16" block, and a count whose records cannot all be
// read stands as an upper bound.
#include "document/file/psd_layer_count.h"

#include "tests/imagefile/psd_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

fixture_layer pixel_layer(int i) {
    fixture_layer layer;
    layer.top = i % 3, layer.left = i % 4, layer.bottom = layer.top + 2, layer.right = layer.left + 3;
    for (int id = 0; id <= 2; ++id)
        layer.channels.push_back({static_cast<int16_t>(id), filled_plane(3, 2, 8, id), 1, {}});
    return layer;
}

fixture_layer group_record(const std::string& type) {
    fixture_layer layer;
    layer.info = info_block("lsct", type);
    layer.channels = {{0, {}, 0, {}}};
    return layer;
}

std::string file_of(std::vector<fixture_layer> layers, int sign = 1) {
    fixture_psd psd;
    psd.width = 8, psd.height = 6;
    psd.layers = std::move(layers);
    psd.layer_count_sign = sign;
    return build_psd(psd);
}

std::vector<fixture_layer> pixel_layers(int n) {
    std::vector<fixture_layer> layers;
    for (int i = 0; i < n; ++i) layers.push_back(pixel_layer(i));
    return layers;
}

// The same layers kept in an "Lr16" block after an empty layer info, as 16-bit files keep them.
std::string in_lr16_block(int n) {
    const std::string layered = file_of(pixel_layers(n));
    // The layer info (its length and what follows) starts after the header, the empty colour
    // data and resources, and the section's length.
    const size_t at = 26 + 4 + 4 + 4;
    const auto be32 = [&](size_t i) {
        return (uint32_t(uint8_t(layered[i])) << 24) | (uint32_t(uint8_t(layered[i + 1])) << 16) |
               (uint32_t(uint8_t(layered[i + 2])) << 8) | uint32_t(uint8_t(layered[i + 3]));
    };
    const std::string info = layered.substr(at, 4 + be32(at));
    fixture_psd psd;
    psd.width = 8, psd.height = 6;
    psd.global_info = "8BIMLr16" + info;
    return build_psd(psd);
}

TEST(psd_layer_count, the_layers_a_psd_would_give_come_from_its_records) {
    const std::string open = std::string("\0\0\0\1", 4), end = std::string("\0\0\0\3", 4);
    std::vector<fixture_layer> grouped = {group_record(end), pixel_layer(0), group_record(open), pixel_layer(1)};
    const std::string twenty_five = file_of(pixel_layers(25));
    fixture_psd flat;
    flat.layer_section = false;
    struct row {
        const char* what;
        std::string bytes;
        int count;
    };
    const row rows[] = {
        {"three layers", file_of(pixel_layers(3)), 3},
        {"a count written negative", file_of(pixel_layers(2), -1), 2},
        {"two layers in a group", file_of(grouped), 2},
        {"25 layers", twenty_five, 20},
        {"a flat file", build_psd(flat), 1},
        {"layers in an Lr16 block", in_lr16_block(4), 4},
        {"cut in its records", file_of(pixel_layers(5)).substr(0, 26 + 12 + 4 + 2 + 60), 5},
        {"text", "not a PSD at all, only a line of text", -1},
    };
    temp_folder t;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = t.file("layers.psd");
        write_file(path, r.bytes);
        EXPECT_EQ(psd_kept_layer_count(path.c_str()), r.count);
    }
    EXPECT_EQ(psd_kept_layer_count(t.file("missing.psd").c_str()), -1);
    EXPECT_EQ(psd_kept_layer_count(nullptr), -1);
}

} // namespace
