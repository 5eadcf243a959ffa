// The PSD reader on files made by the tests: the frame and its status codes, merged images of
// every mode, layer records and channel data in every compression.
#include "imagefile/psd_internal.h"
#include "tests/imagefile/psd_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Owns the document that psd_open hands back and frees it when the test's scope ends, even when an
// ASSERT returns early. The move constructor empties its source, so a result moved out of a
// function is freed once; declaring it also rules out copying, which would let two objects free
// the same document.
struct opened {
    psd_document* doc = nullptr;
    int status = 0;
    opened() = default;
    opened(opened&& o) noexcept : doc(o.doc), status(o.status) { o.doc = nullptr; }
    ~opened() {
        if (doc) mfile::psd_free(doc);
    }
};

// Writes the bytes to a real file and opens that, since psd_open takes a path. The folder is
// static, so it is made at the first call and shared by later ones, and each call overwrites the
// same case.psd. The status comes back unchecked, so a caller must look at it before touching doc,
// which is null after a failure.
opened open_bytes(const std::string& bytes, int mode = PSD_OPEN_ALL) {
    static temp_folder folder;
    std::string path = folder.file("case.psd");
    write_file(path, bytes);
    opened result;
    result.status = mfile::psd_open(&result.doc, path.c_str(), mode);
    return result;
}

// Takes ints so that byte values such as 0xFE can stand in a test table without a cast at each of
// them; each value is narrowed to its low eight bits.
std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// A layer of RGB channels (and transparency when asked) filled by rule.
fixture_layer rgb_layer(int top, int left, int width, int height, int compression, int depth, bool alpha,
                        const std::string& name = "layer") {
    fixture_layer layer;
    // Bottom and right are exclusive: a layer at top 1 with height 4 has bottom 5, so its last row
    // is 4.
    layer.top = top, layer.left = left, layer.bottom = top + height, layer.right = left + width;
    layer.name = name;
    // Transparency has id -1 and goes in first, so with alpha the red plane is channels[1], and
    // without it channels[0]; the checks below index the planes by this order. The last argument
    // of filled_plane differs by channel, 1 for transparency and 2, 3, 4 for red, green and blue,
    // to tell the planes apart when channels are swapped.
    for (int id = alpha ? -1 : 0; id <= 2; ++id)
        layer.channels.push_back(
            {static_cast<int16_t>(id), filled_plane(width, height, depth, id + 2), compression, {}});
    return layer;
}

// The sample of a plane at a pixel: the high byte for 16-bit planes.
uint8_t sample(const std::vector<uint8_t>& plane, int width, int x, int y, int depth) {
    // A 16-bit sample takes two bytes with the high one first, so the index is doubled: at width
    // 5, pixel (2, 1) is sample 7 and its high byte is byte 14. The tests expect the reader to
    // bring 16-bit samples down to this byte.
    return depth == 16 ? plane[(static_cast<size_t>(y) * width + x) * 2] : plane[static_cast<size_t>(y) * width + x];
}

// The canvas is fixed at 8 x 6, which the placement tests repeat as canvas_width and canvas_height
// and the truncation case uses to work out the size of the merged image. Change it here and those
// numbers must follow.
std::string layered_file(std::vector<fixture_layer> layers, uint16_t depth = 8) {
    fixture_psd psd;
    psd.width = 8, psd.height = 6, psd.depth = depth;
    psd.layers = std::move(layers);
    return build_psd(psd);
}

// ---- the frame ----

struct failure_case {
    const char* name;
    // A function rather than a string, so each file is built when its case runs and not while the
    // static table is being initialised.
    std::function<std::string()> bytes;
    int status;
};

// Applies one change to a default fixture before it is built, so the file is whole apart from the
// field under test and the status can be put down to that field.
std::string with_header(std::function<void(fixture_psd&)> change) {
    fixture_psd psd;
    change(psd);
    return build_psd(psd);
}

// Overwrites bytes in place without changing the length, so the offsets and lengths stored
// elsewhere in the file still hold. An offset past the end, such as the npos of a failed find,
// makes replace throw, so a pattern that is not found cannot pass unnoticed. Replacements holding
// zero bytes need a std::string of explicit length, as a plain literal would end at the first
// zero.
std::string patched(std::string bytes, size_t at, const std::string& replacement) {
    return bytes.replace(at, replacement.size(), replacement);
}

// Puts the given bytes into the extra data of a single 2 x 2 raw layer, for the cases that break
// an info block.
std::string layer_with_info(const std::string& info) {
    fixture_layer layer = rgb_layer(0, 0, 2, 2, 0, 8, false);
    layer.info = info;
    return layered_file({layer});
}

// Each entry pairs one kind of damage with the exact status it must give, so a file refused for
// another reason counts as a failure too.
const failure_case failure_cases[] = {
    {"signature", [] { return patched(build_psd(fixture_psd{}), 0, "8BPX"); }, PSD_ERR_SIGNATURE},
    {"version 2", [] { return patched(build_psd(fixture_psd{}), 4, std::string("\0\2", 2)); }, PSD_ERR_VERSION},
    {"depth 32", [] { return with_header([](fixture_psd& p) { p.depth = 32; }); }, PSD_ERR_DEPTH},
    {"CMYK", [] { return with_header([](fixture_psd& p) { p.mode = 4; }); }, PSD_ERR_MODE},
    {"Lab", [] { return with_header([](fixture_psd& p) { p.mode = 9; }); }, PSD_ERR_MODE},
    {"empty file", [] { return std::string(); }, PSD_ERR_SHORT},
    {"short header", [] { return build_psd(fixture_psd{}).substr(0, 20); }, PSD_ERR_SHORT},
    {"channel data cut short",
     [] {
         // Four raw channels of 16 samples each give the layer enough data to cut into.
         std::string full = layered_file({rgb_layer(0, 0, 4, 4, 0, 8, true)});
         // Counts back from the end: 8 x 6 x 3 = 144 bytes of merged samples, 2 of their
         // compression, a 4-byte length, and then 20 more, which ends the file inside the layer's
         // channel data rather than in the merged image.
         return full.substr(0, full.size() - 8 * 6 * 3 - 2 - 4 - 20);
     },
     PSD_ERR_SHORT},
    {"merged image cut short",
     [] {
         std::string f = build_psd(fixture_psd{});
         // One missing byte is enough: the header and every section before the merged image are
         // whole, and only its last byte is gone.
         return f.substr(0, f.size() - 1);
     },
     PSD_ERR_SHORT},
    {"grayscale of depth 1",
     [] { return with_header([](fixture_psd& p) { p.mode = 1, p.depth = 1, p.channels = 1; }); }, PSD_ERR_CONVERSION},
    {"wider than the limit", [] { return with_header([](fixture_psd& p) { p.width = 40000; }); }, PSD_ERR_TOO_LARGE},
    {"zero height", [] { return with_header([](fixture_psd& p) { p.height = 0; }); }, PSD_ERR_CORRUPT},
    {"resource without signature",
     [] { return with_header([](fixture_psd& p) { p.resources = patched(resource_block(1024, "\0\1"), 0, "XXXX"); }); },
     PSD_ERR_RESOURCE_SIGNATURE},
    {"resource longer than its section",
     [] {
         return with_header([](fixture_psd& p) {
             psd_bytes b;
             // The block announces 30 bytes of data but only the two of u16(1) follow, so its end
             // lies past the end of the resource section. That is reported as corrupt, not short,
             // because the section's own length is what it contradicts.
             b.text("8BIM").u16(1024).u16(0).u32(30).u16(1);
             p.resources = b.data;
         });
     },
     PSD_ERR_CORRUPT},
    {"blending ranges of 8 bytes",
     [] {
         fixture_layer layer = rgb_layer(0, 0, 2, 2, 0, 8, false);
         psd_bytes ranges;
         // The length of 8 agrees with the four 16-bit values after it, so nothing is cut off; it
         // is the size itself that the reader refuses.
         ranges.u32(8).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF);
         layer.ranges_override = ranges.data;
         return layered_file({layer});
     },
     PSD_ERR_BLENDING_RANGES},
    {"blend mode without signature",
     [] {
         std::string f = layered_file({rgb_layer(0, 0, 2, 2, 0, 8, false)});
         // The search finds the signature together with the blend key in the layer record; only
         // the first four bytes are replaced, so "norm" stays and the signature alone is wrong.
         return patched(f, f.find("8BIMnorm"), "XBIM");
     },
     PSD_ERR_BLEND_SIGNATURE},
    {"info block without signature", [] { return layer_with_info(patched(info_block("lyid", "\0\0\0\1"), 0, "XXXX")); },
     PSD_ERR_INFO_SIGNATURE},
    {"section divider of 12 bytes without signature",
     [] { return layer_with_info(info_block("lsct", std::string("\0\0\0\1XXXXnorm", 12))); }, PSD_ERR_SECTION_SIGNATURE},
    {"info block longer than the layer's extra data",
     [] {
         psd_bytes b;
         // The block claims 100 bytes and carries 4, so it would run out of the layer's extra
         // data.
         b.text("8BIMlyid").u32(100).u32(1);
         return layer_with_info(b.data);
     },
     PSD_ERR_CORRUPT},
    {"layer count beyond the section",
     [] {
         std::string f = layered_file({rgb_layer(0, 0, 2, 2, 0, 8, false)});
         // The sum is 42, the place of the layer count, and holds only while the fixture has
         // neither colour data nor resources: each of those sections is then just its 4-byte
         // length.
         size_t at = 26 + 4 + 4 + 4 + 4; // header, colour data, resources, section and info lengths
         // Writes 0x7FFF, a count of 32767 layers, over the real count of one. The sign bit stays
         // clear, so this is a plain large count and not the negative form.
         return patched(f, at, std::string("\x7F\xFF", 2));
     },
     PSD_ERR_SHORT},
    {"pattern of version 2",
     [] {
         return with_header([](fixture_psd& p) {
             psd_bytes pattern;
             // A pattern of 8 bytes, as its length says, that starts with version 2; the length is
             // right, so the version is the reason for the refusal.
             pattern.u32(8).u32(2).u32(0);
             p.global_info = info_block("Patt", pattern.data);
         });
     },
     PSD_ERR_PATTERN_VERSION},
};

// Every case must also leave the document pointer null, so a caller that sees a failure has
// nothing to free.
TEST(psd_reader, broken_files_fail_with_their_status) {
    for (const failure_case& c : failure_cases) {
        opened o = open_bytes(c.bytes());
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.doc, nullptr) << c.name;
    }
    // A pointer that is neither null nor valid, so the null check below shows that psd_open clears
    // the output even when it gives up over a null path. It is never dereferenced or freed.
    psd_document* doc = reinterpret_cast<psd_document*>(1);
    EXPECT_EQ(mfile::psd_open(nullptr, "x", 0), PSD_ERR_NULL);
    EXPECT_EQ(mfile::psd_open(&doc, nullptr, 0), PSD_ERR_OPEN);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(mfile::psd_open(&doc, "/nonexistent/none.psd", 0), PSD_ERR_OPEN);
}

TEST(psd_reader, header_mode_reads_the_header_only) {
    fixture_psd psd;
    psd.width = 7, psd.height = 5, psd.channels = 4, psd.depth = 16;
    // Parsed as a resource block, this text would fail on its signature, so PSD_OK shows that
    // reading stopped before it.
    psd.resources = "garbage that the header mode never looks at";
    opened o = open_bytes(build_psd(psd), PSD_OPEN_HEADER);
    ASSERT_EQ(o.status, PSD_OK);
    // The fixed header: 4 bytes of signature, 2 of version, 6 reserved, 2 for the channel count, 4
    // each for height and width, 2 each for depth and mode, 26 in all.
    EXPECT_EQ(o.doc->consumed, 26);
    EXPECT_EQ(o.doc->width, 7);
    EXPECT_EQ(o.doc->height, 5);
    EXPECT_EQ(o.doc->channels, 4);
    EXPECT_EQ(o.doc->depth, 16);
    EXPECT_EQ(o.doc->mode, PSD_MODE_RGB);
    EXPECT_EQ(o.doc->layer_count, 0);
}

// ---- merged images ----

struct merged_case {
    const char* name;
    uint16_t mode, depth, channels;
    int compression;
    // Both sections are given as ready bytes; an empty string leaves the section without content.
    std::string colour_data, resources;
    // The expected pixel from the planes at (x, y).
    std::function<std::vector<uint8_t>(const std::vector<std::vector<uint8_t>>&, int, int)> pixel;
};

// The table is planar: 256 reds, then 256 greens, then 256 blues. Index i gives (i, 255 - i, 7),
// so index 10 reads as (10, 245, 7); the three differing parts would show a table read as
// interleaved triples.
std::string indexed_table() {
    std::string table(768, '\0');
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<char>(i), table[256 + i] = static_cast<char>(255 - i), table[512 + i] = 7;
    return table;
}

// 13 is not a multiple of eight, so a bitmap row takes (13 + 7) / 8 = 2 bytes and its last 3 bits
// are padding that must not turn into pixels.
const int merged_width = 13, merged_height = 5;

// Builds the expected RGBA pixel. In a merged image transparency is the plane after the colours,
// unlike in rgb_layer, where it comes first. With alpha false the pixel is opaque even if a fourth
// plane exists, which the case with a named alpha channel relies on.
std::vector<uint8_t> rgb(const std::vector<std::vector<uint8_t>>& p, int x, int y, int depth, bool alpha) {
    return {sample(p[0], merged_width, x, y, depth), sample(p[1], merged_width, x, y, depth),
            sample(p[2], merged_width, x, y, depth), alpha ? sample(p[3], merged_width, x, y, depth) : uint8_t(255)};
}

std::vector<merged_case> merged_cases() {
    std::vector<merged_case> cases;
    // These four kinds run in each compression: 0 is raw, 1 PackBits, 2 zip and 3 zip with
    // prediction. The cases after the loop are about mode and resources and run in one compression
    // each.
    for (int compression = 0; compression <= 3; ++compression) {
        cases.push_back(
            {"RGB", 3, 8, 3, compression, "", "", [](auto& p, int x, int y) { return rgb(p, x, y, 8, false); }});
        cases.push_back({"RGB with transparency", 3, 8, 4, compression, "", "",
                         [](auto& p, int x, int y) { return rgb(p, x, y, 8, true); }});
        cases.push_back({"RGB 16-bit", 3, 16, 4, compression, "", "",
                         [](auto& p, int x, int y) { return rgb(p, x, y, 16, true); }});
        cases.push_back({"grayscale with transparency", 1, 8, 2, compression, "", "", [](auto& p, int x, int y) {
                             uint8_t g = sample(p[0], merged_width, x, y, 8);
                             return std::vector<uint8_t>{g, g, g, sample(p[1], merged_width, x, y, 8)};
                         }});
    }
    // Resource 1006 holds alpha channel names as length-prefixed strings, here a 5 and then
    // "Alpha". Naming the fourth channel makes it a saved selection rather than transparency, so
    // the merged pixels must come out opaque although the file has the same four channels as the
    // transparent case.
    cases.push_back({"RGB with a named alpha channel", 3, 8, 4, 1, "", resource_block(1006, std::string("\5Alpha", 6)),
                     [](auto& p, int x, int y) { return rgb(p, x, y, 8, false); }});
    // Duotone is expected to read as its single plane in grey, with the ink data left out of the
    // result.
    cases.push_back({"duotone", 8, 8, 1, 1, "", "", [](auto& p, int x, int y) {
                         uint8_t g = sample(p[0], merged_width, x, y, 8);
                         return std::vector<uint8_t>{g, g, g, 255};
                     }});
    cases.push_back({"bitmap", 0, 1, 1, 0, "", "", [](auto& p, int x, int y) {
                         // A set bit is black and the leftmost pixel is the highest bit. For pixel
                         // (9, 1) the byte is 1 * 2 + 9 / 8 = 3 and the shift is 7 - 1 = 6.
                         bool black = (p[0][y * ((merged_width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
                         uint8_t v = black ? 0 : 255;
                         return std::vector<uint8_t>{v, v, v, 255};
                     }});
    cases.push_back(
        {"indexed without transparency resources", 2, 8, 1, 0, indexed_table(), "", [](auto& p, int x, int y) {
             uint8_t i = sample(p[0], merged_width, x, y, 8);
             return std::vector<uint8_t>{i, uint8_t(255 - i), 7, 255};
         }});
    psd_bytes transparent;
    // Takes the transparent index from the first sample of the plane, so at least pixel (0, 0)
    // must come out transparent. The arguments have to match those the test uses for plane 0,
    // where the last one is i + 2 = 2; otherwise the index might not occur at all.
    transparent.u16(static_cast<uint32_t>(filled_plane(merged_width, merged_height, 8, 2)[0]));
    cases.push_back({"indexed with a transparent index", 2, 8, 1, 0, indexed_table(),
                     resource_block(1047, transparent.data), [](auto& p, int x, int y) {
                         uint8_t i = sample(p[0], merged_width, x, y, 8);
                         // The transparent index is expected as white with zero alpha, not as its
                         // own table colour with the alpha cleared.
                         if (i == p[0][0]) return std::vector<uint8_t>{255, 255, 255, 0};
                         return std::vector<uint8_t>{i, uint8_t(255 - i), 7, 255};
                     }});
    psd_bytes count;
    // With 100 colours in use, index 99 still reads as (99, 156, 7, 255), while index 100 and
    // above become transparent white, although the table has entries for them.
    count.u16(100);
    cases.push_back({"indexed with 100 colours", 2, 8, 1, 1, indexed_table(), resource_block(1046, count.data),
                     [](auto& p, int x, int y) {
                         uint8_t i = sample(p[0], merged_width, x, y, 8);
                         if (i >= 100) return std::vector<uint8_t>{255, 255, 255, 0};
                         return std::vector<uint8_t>{i, uint8_t(255 - i), 7, 255};
                     }});
    return cases;
}

// Checks each case twice, in the document's merged image and in the pixels of the one layer made
// from it.
TEST(psd_reader, merged_images_of_every_mode_and_compression) {
    for (const merged_case& c : merged_cases()) {
        fixture_psd psd;
        psd.mode = c.mode, psd.depth = c.depth, psd.channels = c.channels;
        psd.width = merged_width, psd.height = merged_height;
        psd.colour_data = c.colour_data;
        psd.resources = c.resources;
        psd.merged_compression = c.compression;
        // Plane i is filled with i + 2, the convention that the transparent index above depends
        // on.
        for (int i = 0; i < c.channels; ++i)
            psd.merged.push_back(filled_plane(merged_width, merged_height, c.depth, i + 2));
        psd.layer_section = false;
        opened o = open_bytes(build_psd(psd));
        std::string what = std::string(c.name) + ", compression " + std::to_string(c.compression);
        // An ASSERT leaves the whole test, so the cases after it do not run; the text names the
        // mode and compression that stopped it.
        ASSERT_EQ(o.status, PSD_OK) << what;
        ASSERT_NE(o.doc->merged, nullptr) << what;
        // A file without layer records reads as one layer holding the merged image.
        ASSERT_EQ(o.doc->layer_count, 1) << what;
        const psd_layer& layer = o.doc->layers[0];
        EXPECT_EQ(layer.width, merged_width);
        EXPECT_EQ(layer.height, merged_height);
        ASSERT_NE(layer.pixels, nullptr);
        // Counts mismatches so that a broken case gives one failure and not one for each pixel. A
        // pixel can count twice here, once for the merged image and once for the layer.
        int wrong = 0;
        for (int y = 0; y < merged_height; ++y)
            for (int x = 0; x < merged_width; ++x) {
                std::vector<uint8_t> want = c.pixel(psd.merged, x, y);
                // Pixels are four interleaved bytes, row after row without padding: (2, 1) starts
                // at (13 + 2) * 4 = 60.
                const uint8_t* got = o.doc->merged + (y * merged_width + x) * 4;
                if (std::vector<uint8_t>(got, got + 4) != want) ++wrong;
                if (std::memcmp(layer.pixels + (y * merged_width + x) * 4, got, 4) != 0) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << what;
    }
}

// A merged image cut short by the file's end: a flat file is refused as short in every
// compression (it would open with wrong colours); a layered file opens its layers whole,
// without a merged image.
TEST(psd_reader, cut_merged_images) {
    for (int compression = 0; compression <= 3; ++compression) {
        SCOPED_TRACE(compression);
        fixture_psd flat;
        flat.width = 16, flat.height = 12;
        flat.merged_compression = compression;
        for (int i = 0; i < 3; ++i) flat.merged.push_back(filled_plane(16, 12, 8, i + 7));
        const std::string whole = build_psd(flat);
        // The uncut file must open first; otherwise the refusal below could have a cause other
        // than the cut.
        ASSERT_EQ(open_bytes(whole).status, PSD_OK);
        // The merged data are what follows the layer section: cut a third of them.
        fixture_psd bare = flat;
        bare.merged = {{}, {}, {}};
        bare.merged_compression = 0;
        // Finds where the merged data start, whatever their compression: the same file with raw
        // planes ends in exactly 3 * 16 * 12 = 576 bytes of samples, so its size less 576 is the
        // offset just after the compression field.
        const size_t start = build_psd(bare).size() - 3 * 16 * 12;
        // Relative to the data as stored, so the cut stays inside them in every compression. For
        // raw data it is 576 / 3 = 192 bytes, the whole last plane.
        const size_t cut = (whole.size() - start) / 3;
        opened o = open_bytes(whole.substr(0, whole.size() - cut));
        EXPECT_EQ(o.status, PSD_ERR_SHORT);
        EXPECT_EQ(o.doc, nullptr);

        fixture_psd layered = flat;
        layered.layers = {rgb_layer(1, 2, 5, 4, 1, 8, false, "kept")};
        const std::string with_layers = build_psd(layered);
        // The same number of bytes can be taken off here because the merged planes and their
        // compression are those of the flat file. Layer data come before the merged image, so the
        // cut does not reach them.
        opened l = open_bytes(with_layers.substr(0, with_layers.size() - cut));
        ASSERT_EQ(l.status, PSD_OK);
        ASSERT_EQ(l.doc->layer_count, 1);
        EXPECT_EQ(l.doc->merged, nullptr);
        const psd_layer& layer = l.doc->layers[0];
        ASSERT_NE(layer.pixels, nullptr);
        int wrong = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    wrong += layer.pixels[(y * 5 + x) * 4 + c] !=
                             sample(layered.layers[0].channels[size_t(c)].plane, 5, x, y, 8);
        EXPECT_EQ(wrong, 0);
    }
}

// Five channels with two names: planes 0 to 2 are the colours and planes 3 and 4 belong to the
// names, in that order.
TEST(psd_reader, named_alpha_channels_keep_their_planes) {
    fixture_psd psd;
    psd.channels = 5;
    psd.width = merged_width, psd.height = merged_height;
    // Two names of two characters, each after its length byte, 6 bytes together.
    psd.resources = resource_block(1006, std::string("\2A1\2A2", 6));
    for (int i = 0; i < 5; ++i) psd.merged.push_back(filled_plane(merged_width, merged_height, 8, i + 2));
    psd.layer_section = false;
    opened o = open_bytes(build_psd(psd));
    ASSERT_EQ(o.status, PSD_OK);
    ASSERT_EQ(o.doc->res.alpha_count, 2);
    EXPECT_STREQ(o.doc->res.alpha[0].name, "A1");
    EXPECT_STREQ(o.doc->res.alpha[1].name, "A2");
    EXPECT_EQ(o.doc->channels, 5); // the names describe channels the header already counts
    for (int k = 0; k < 2; ++k) {
        ASSERT_NE(o.doc->res.alpha[k].plane, nullptr);
        // Compares the whole plane, so the samples of a named channel must come through unchanged
        // and not merely be present.
        EXPECT_EQ(std::memcmp(o.doc->res.alpha[k].plane, psd.merged[3 + k].data(), psd.merged[3 + k].size()), 0);
    }
    EXPECT_EQ(o.doc->merged[3], 255); // no plane is left for transparency
}

// ---- layers ----

TEST(psd_reader, layer_channels_decode_in_every_compression_and_depth) {
    for (int depth : {8, 16})
        for (int compression = 0; compression <= 3; ++compression)
            for (bool alpha : {true, false}) {
                // At left 2 and top 1, 5 x 4 ends at column 7 and row 5, inside the 8 x 6 canvas.
                // Nothing is clipped, so the pixel array has the layer's own width and can be
                // indexed with 5.
                fixture_layer layer = rgb_layer(1, 2, 5, 4, compression, depth, alpha);
                opened o = open_bytes(layered_file({layer}, static_cast<uint16_t>(depth)));
                std::string what = "depth " + std::to_string(depth) + ", compression " + std::to_string(compression) +
                                   (alpha ? ", transparency" : "");
                ASSERT_EQ(o.status, PSD_OK) << what;
                ASSERT_EQ(o.doc->layer_count, 1);
                const psd_layer& l = o.doc->layers[0];
                ASSERT_NE(l.pixels, nullptr) << what;
                int wrong = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 5; ++x) {
                        const uint8_t* p = l.pixels + (y * 5 + x) * 4;
                        const auto& planes = layer.channels;
                        // Skips the transparency plane, which is channels[0] when there is one.
                        size_t base = alpha ? 1 : 0;
                        for (int c = 0; c < 3; ++c) wrong += p[c] != sample(planes[base + c].plane, 5, x, y, depth);
                        wrong += p[3] != (alpha ? sample(planes[0].plane, 5, x, y, depth) : 255);
                    }
                EXPECT_EQ(wrong, 0) << what;
                EXPECT_EQ(l.channels[0].compression, compression);
                // Right after opening, the second copy of the pixels, pristine, must equal the
                // first over all 5 * 4 * 4 = 80 bytes.
                EXPECT_EQ(std::memcmp(l.pixels, l.pristine, 5 * 4 * 4), 0);
            }
}

// Where a layer or a mask lies against a canvas of 8 x 6.
struct placement {
    // Left comes before top here, while rgb_layer takes top before left, so the calls below pass
    // the two in the other order.
    const char* what;
    int left, top, width, height;
};

// A layer keeps only its part on the canvas: its pixel box is that part, its pixels the layer's
// there, in every compression and depth; a layer wholly outside keeps nothing and its channels
// are passed over undecoded, so that the layer after it still reads right.
TEST(psd_reader, layers_keep_only_their_part_on_the_canvas) {
    // The wholly outside cases touch the canvas edge exactly: left 8 on a canvas 8 wide, or left
    // -5 with width 5, which ends at column 0. As right and bottom are exclusive, not one pixel is
    // shared, and an off-by-one in the clipping would show.
    const placement placements[] = {
        {"over the top-left corner", -3, -2, 7, 5},
        {"over the bottom-right corner", 5, 4, 6, 4},
        {"past every side", -4, -3, 17, 11},
        {"inside", 2, 1, 3, 2},
        {"wholly right", 8, 0, 4, 3},
        {"wholly below", 0, 6, 4, 3},
        {"wholly above and left", -5, -4, 5, 4},
    };
    const int canvas_width = 8, canvas_height = 6;
    for (int depth : {8, 16})
        for (int compression = 0; compression <= 3; ++compression)
            for (const placement& p : placements) {
                const std::string what = std::string(p.what) + ", depth " + std::to_string(depth) + ", compression " +
                                         std::to_string(compression);
                const fixture_layer placed = rgb_layer(p.top, p.left, p.width, p.height, compression, depth, true);
                // A second layer in the same compression and depth. Its channel data follow those
                // of the first, so it decodes correctly only if the reader moved on by exactly the
                // stored length, however much it kept.
                const fixture_layer after = rgb_layer(1, 1, 2, 2, compression, depth, false, "after");
                opened o = open_bytes(layered_file({placed, after}, static_cast<uint16_t>(depth)));
                ASSERT_EQ(o.status, PSD_OK) << what;
                ASSERT_EQ(o.doc->layer_count, 2) << what;
                const psd_layer& l = o.doc->layers[0];
                // The record keeps the file's rectangle.
                EXPECT_EQ((std::vector<int>{l.left, l.top, l.width, l.height}),
                          (std::vector<int>{p.left, p.top, p.width, p.height}))
                    << what;
                // Works out the overlap apart from the reader. For the first placement, columns -3
                // to 4 and rows -2 to 3 become the box at (0, 0) of 4 x 3.
                const int x0 = std::max(p.left, 0), y0 = std::max(p.top, 0);
                const int x1 = std::min(p.left + p.width, canvas_width), y1 = std::min(p.top + p.height, canvas_height);
                if (x0 >= x1 || y0 >= y1) {
                    EXPECT_EQ(l.pixels, nullptr) << what;
                    // Tests the product because it is enough for one side of the box to be zero.
                    EXPECT_EQ(l.pixels_width * l.pixels_height, 0) << what;
                } else {
                    EXPECT_EQ((std::vector<int>{l.pixels_left, l.pixels_top, l.pixels_width, l.pixels_height}),
                              (std::vector<int>{x0, y0, x1 - x0, y1 - y0}))
                        << what;
                    ASSERT_NE(l.pixels, nullptr) << what;
                    int wrong = 0;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) {
                            const uint8_t* got = l.pixels + ((y - y0) * (x1 - x0) + (x - x0)) * 4;
                            // Turns a canvas position into one in the layer: with left -3 and top
                            // -2, canvas pixel (0, 0) is layer sample (3, 2). The output row is x1
                            // - x0 wide, but the source row keeps the layer's full width.
                            const int lx = x - p.left, ly = y - p.top;
                            for (int c = 0; c < 3; ++c)
                                wrong += got[c] != sample(placed.channels[size_t(c) + 1].plane, p.width, lx, ly, depth);
                            wrong += got[3] != sample(placed.channels[0].plane, p.width, lx, ly, depth);
                        }
                    EXPECT_EQ(wrong, 0) << what;
                    EXPECT_EQ(std::memcmp(l.pixels, l.pristine, size_t(x1 - x0) * (y1 - y0) * 4), 0) << what;
                }
                const psd_layer& next = o.doc->layers[1];
                ASSERT_NE(next.pixels, nullptr) << what;
                int wrong = 0;
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 2; ++x)
                        for (int c = 0; c < 3; ++c)
                            wrong += next.pixels[(y * 2 + x) * 4 + c] !=
                                     sample(after.channels[size_t(c)].plane, 2, x, y, depth);
                EXPECT_EQ(wrong, 0) << what << ": the layer after it";
            }
}

// Rectangles at the ends of 32 bits: a layer wholly outside the canvas reads (keeping nothing)
// whatever its coordinates; one whose data could never describe its rectangle is damage. No
// arithmetic overflows on the way (the sanitizer build checks).
TEST(psd_reader, rectangles_at_the_ends_of_32_bits_read_or_fail_as_damaged) {
    constexpr int32_t lowest = INT32_MIN, highest = INT32_MAX;
    // Two bytes of raw compression and nine samples, exactly a 3 x 3 channel. The same bytes serve
    // the huge rectangles, which nine samples cannot fill.
    const std::string nine_raw_bytes = std::string("\0\0", 2) + std::string(9, '\x55');
    struct rectangle_case {
        const char* what;
        int32_t top, left, bottom, right;
        bool masked; // the rectangle is the mask's; the layer is 2 x 2 inside
        int status;
    };
    // From the lowest to the highest value is 2^32 - 1, which does not fit in 32 signed bits, and
    // the row from the far left is 2^31 + 8 wide. Far rectangles of 3 x 3 match their nine
    // samples, so being far away alone is no reason to refuse them.
    const rectangle_case cases[] = {
        {"every side at the ends", lowest, lowest, highest, highest, false, PSD_ERR_CORRUPT},
        {"a row from the far left past the canvas", 0, lowest, 1, 8, false, PSD_ERR_CORRUPT},
        {"3 x 3 far up and left", lowest, lowest, lowest + 3, lowest + 3, false, PSD_OK},
        {"3 x 3 far down and right", highest - 3, highest - 3, highest, highest, false, PSD_OK},
        {"a mask with every side at the ends", lowest, lowest, highest, highest, true, PSD_ERR_CORRUPT},
        {"a 3 x 3 mask far down and right", highest - 3, highest - 3, highest, highest, true, PSD_OK},
    };
    for (const rectangle_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture_layer layer;
        if (c.masked) {
            layer = rgb_layer(1, 1, 2, 2, 0, 8, false);
            psd_bytes mask;
            // The casts keep the bit pattern of negative coordinates, so INT32_MIN is written as
            // 0x80000000. With the colour, flags and padding of the next line, the mask record is
            // 16 + 4 = 20 bytes.
            mask.u32(uint32_t(c.top)).u32(uint32_t(c.left)).u32(uint32_t(c.bottom)).u32(uint32_t(c.right));
            mask.u8(255).u8(0).u16(0);
            layer.mask = mask.data;
            // Id -2 is the layer mask channel; the layer's own channels stay sound, so the status
            // depends on the mask alone.
            layer.channels.push_back({-2, {}, 0, nine_raw_bytes});
        } else {
            layer.top = c.top, layer.left = c.left, layer.bottom = c.bottom, layer.right = c.right;
            for (int16_t id = 0; id <= 2; ++id) layer.channels.push_back({id, {}, 0, nine_raw_bytes});
        }
        const fixture_layer after = rgb_layer(1, 1, 2, 2, 1, 8, false, "after");
        opened o = open_bytes(layered_file({layer, after}));
        ASSERT_EQ(o.status, c.status);
        // A refused file has no document, so there are no layers to look at.
        if (c.status != PSD_OK) continue;
        const psd_layer& l = o.doc->layers[0];
        if (c.masked) {
            EXPECT_EQ((std::vector<int32_t>{l.mask_top, l.mask_left, l.mask_bottom, l.mask_right}),
                      (std::vector<int32_t>{c.top, c.left, c.bottom, c.right}));
            // The mask is dropped while its rectangle stays in the record, and the layer it
            // belongs to keeps its pixels.
            EXPECT_EQ(l.mask_plane, nullptr);
            ASSERT_NE(l.pixels, nullptr);
        } else {
            EXPECT_EQ((std::vector<int32_t>{l.top, l.left, l.bottom, l.right}),
                      (std::vector<int32_t>{c.top, c.left, c.bottom, c.right}));
            EXPECT_EQ(l.pixels, nullptr);
        }
        int wrong = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int k = 0; k < 3; ++k)
                    wrong += o.doc->layers[1].pixels[(y * 2 + x) * 4 + k] !=
                             sample(after.channels[size_t(k)].plane, 2, x, y, 8);
        EXPECT_EQ(wrong, 0) << "the layer after it";
    }
}

// A layer mask keeps only its part on the canvas, as the layer does, in every compression and
// depth: its plane is that part, the box it covers said beside it; read without masks, every mask
// channel is passed over. Either way the layer after it still reads right.
TEST(psd_reader, masks_keep_only_their_part_on_the_canvas) {
    const placement placements[] = {
        {"over the top-left corner", -3, -2, 7, 5},
        {"past every side", -4, -3, 17, 11},
        {"inside", 2, 1, 3, 2},
        {"wholly below", 0, 6, 4, 3},
    };
    const int canvas_width = 8, canvas_height = 6;
    for (int depth : {8, 16})
        for (int compression = 0; compression <= 3; ++compression)
            for (const placement& p : placements)
                for (bool keep : {true, false}) {
                    const std::string what = std::string(p.what) + ", depth " + std::to_string(depth) +
                                             ", compression " + std::to_string(compression) +
                                             (keep ? "" : ", without masks");
                    fixture_layer masked = rgb_layer(1, 1, 3, 3, compression, depth, true);
                    psd_bytes mask;
                    mask.u32(uint32_t(p.top)).u32(uint32_t(p.left)).u32(uint32_t(p.top + p.height));
                    mask.u32(uint32_t(p.left + p.width)).u8(255).u8(0).u16(0);
                    masked.mask = mask.data;
                    // The mask is pushed last, so channels.back() is its plane in the comparison
                    // below.
                    masked.channels.push_back({-2, filled_plane(p.width, p.height, depth, 7), compression, {}});
                    const fixture_layer after = rgb_layer(1, 1, 2, 2, compression, depth, false, "after");
                    static temp_folder folder;
                    const std::string path = folder.file("mask.psd");
                    write_file(path, layered_file({masked, after}, static_cast<uint16_t>(depth)));
                    psd_document* doc = nullptr;
                    // Calls psd_open directly because open_bytes does not pass on the fourth
                    // argument, which says whether masks are kept. The document is therefore freed
                    // by hand at the end of each round.
                    ASSERT_EQ(mfile::psd_open(&doc, path.c_str(), PSD_OPEN_ALL, keep), PSD_OK) << what;
                    const psd_layer& l = doc->layers[0];
                    // The rectangle is expected in both modes: leaving masks out drops their
                    // samples, not what the record says about them.
                    EXPECT_EQ((std::vector<int>{l.mask_left, l.mask_top, l.mask_width, l.mask_height}),
                              (std::vector<int>{p.left, p.top, p.width, p.height}))
                        << what;
                    const int x0 = std::max(p.left, 0), y0 = std::max(p.top, 0);
                    const int x1 = std::min(p.left + p.width, canvas_width);
                    const int y1 = std::min(p.top + p.height, canvas_height);
                    if (!keep || x0 >= x1 || y0 >= y1) {
                        EXPECT_EQ(l.mask_plane, nullptr) << what;
                    } else {
                        EXPECT_EQ((std::vector<int>{l.mask_plane_left, l.mask_plane_top, l.mask_plane_width,
                                                    l.mask_plane_height}),
                                  (std::vector<int>{x0, y0, x1 - x0, y1 - y0}))
                            << what;
                        ASSERT_NE(l.mask_plane, nullptr) << what;
                        int wrong = 0;
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x)
                                wrong += l.mask_plane[(y - y0) * (x1 - x0) + (x - x0)] !=
                                         sample(masked.channels.back().plane, p.width, x - p.left, y - p.top, depth);
                        EXPECT_EQ(wrong, 0) << what;
                    }
                    int wrong = 0;
                    for (int y = 0; y < 2; ++y)
                        for (int x = 0; x < 2; ++x)
                            for (int c = 0; c < 3; ++c)
                                wrong += doc->layers[1].pixels[(y * 2 + x) * 4 + c] !=
                                         sample(after.channels[size_t(c)].plane, 2, x, y, depth);
                    EXPECT_EQ(wrong, 0) << what << ": the layer after it";
                    mfile::psd_free(doc);
                }
}

// A bitmap layer's bits taken from a column that is no multiple of eight.
TEST(psd_reader, bitmap_layers_keep_their_bits_on_the_canvas) {
    fixture_psd psd;
    psd.mode = 0, psd.depth = 1, psd.channels = 1;
    psd.width = 8, psd.height = 6;
    fixture_layer layer;
    // 12 columns from -3 to 9 and 3 rows. The canvas covers columns 0 to 7, which are bits 3 to 10
    // of each row, so every output row draws on two source bytes.
    layer.left = -3, layer.top = 1, layer.right = 9, layer.bottom = 4;
    layer.channels.push_back({0, filled_plane(12, 3, 1, 5), 1, {}});
    psd.layers = {layer};
    opened o = open_bytes(build_psd(psd));
    ASSERT_EQ(o.status, PSD_OK);
    const psd_layer& l = o.doc->layers[0];
    ASSERT_NE(l.pixels, nullptr);
    EXPECT_EQ((std::vector<int>{l.pixels_left, l.pixels_top, l.pixels_width, l.pixels_height}),
              (std::vector<int>{0, 1, 8, 3}));
    const std::vector<uint8_t>& bits = layer.channels[0].plane;
    int wrong = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            const int lx = x + 3;
            // A source row of 12 bits takes 2 bytes. Canvas column 5 is bit 8, the highest bit of
            // the second byte.
            const bool black = (bits[size_t(y) * 2 + lx / 8] >> (7 - lx % 8)) & 1;
            const uint8_t* got = l.pixels + (y * 8 + x) * 4;
            wrong += got[0] != (black ? 0 : 255) || got[1] != got[0] || got[2] != got[0] || got[3] != 255;
        }
    EXPECT_EQ(wrong, 0);
}

// The exchange decodes only what it carries: the bottom 20 layers that hold pixels (group
// records do not count), without their masks; the layers past them keep no pixels.
TEST(psd_reader, the_exchange_decodes_only_the_layers_it_keeps) {
    std::vector<fixture_layer> layers;
    fixture_layer divider;
    // Section type 3 marks the record that ends a group; it carries no pixels.
    divider.info = info_block("lsct", std::string("\0\0\0\3", 4));
    divider.channels = {{0, {}, 0, {}}};
    for (int i = 0; i < 23; ++i) {
        // Puts the divider at index 3, so pixel layers from i = 3 on sit at index i + 1 and the
        // file has 23 + 1 = 24 records. The 20th pixel layer, i = 19, is therefore layers[20].
        if (i == 3) layers.push_back(divider);
        // Top is at most 2 and left at most 3, so a 4 x 3 layer ends by row 5 and column 7. Every
        // one lies on the canvas, and missing pixels can only come from the limit.
        fixture_layer layer = rgb_layer(i % 3, i % 4, 4, 3, 2, 8, true);
        psd_bytes mask;
        mask.u32(0).u32(0).u32(2).u32(2).u8(255).u8(0).u16(0);
        layer.mask = mask.data;
        layer.channels.push_back({-2, std::vector<uint8_t>(4, 200), 0, {}});
        layers.push_back(layer);
    }
    const std::string file = layered_file(layers);
    for (int mode : {PSD_OPEN_LAYERS, PSD_OPEN_ALL}) {
        SCOPED_TRACE(mode);
        opened o = open_bytes(file, mode);
        ASSERT_EQ(o.status, PSD_OK);
        ASSERT_EQ(o.doc->layer_count, 24);
        int with_pixels = 0, with_masks = 0;
        for (int i = 0; i < o.doc->layer_count; ++i) {
            with_pixels += o.doc->layers[i].pixels != nullptr;
            with_masks += o.doc->layers[i].mask_plane != nullptr;
        }
        const bool exchange = mode == PSD_OPEN_LAYERS;
        EXPECT_EQ(with_pixels, exchange ? 20 : 23);
        // The masks are in the file in both modes; the exchange leaves them out even for the
        // layers it decodes.
        EXPECT_EQ(with_masks, exchange ? 0 : 23);
        EXPECT_EQ(o.doc->layers[20].pixels != nullptr, true); // the 20th layer of pixels, past the group's end
        EXPECT_EQ(o.doc->layers[21].pixels != nullptr, !exchange);
    }
}

// A header byte n from 0 to 127 copies n + 1 literal bytes; as a signed byte from -1 to -127 it
// repeats the next byte 1 - n times, and 0x80 does nothing. So 0xFE, which is -2, gives three
// copies, and 0x81 asks for 128 but has room for 3.
TEST(psd_reader, packbits_rows_decode_within_their_bounds) {
    struct row_case {
        std::vector<uint8_t> in;
        int room;
        std::vector<uint8_t> out;
    };
    const row_case cases[] = {
        {bytes_of({0xFE, 0xAA}), 8, bytes_of({0xAA, 0xAA, 0xAA})},
        {bytes_of({0x02, 0x01, 0x02, 0x03}), 8, bytes_of({1, 2, 3})},
        {bytes_of({0x80}), 8, {}},
        {bytes_of({0x80, 0x00, 0x09}), 8, bytes_of({9})},
        {bytes_of({0x81, 0x05}), 3, bytes_of({5, 5, 5})},    // a run past the row stops at its end
        {bytes_of({0x7F, 0x01, 0x02}), 8, bytes_of({1, 2})}, // a literal past the data stops at its end
        {bytes_of({0xFD}), 8, {}},                           // a run without its byte
    };
    for (const row_case& c : cases) {
        // 0xEE occurs in none of the expected outputs, so any byte past the decoded part that no
        // longer holds it was written by mistake.
        std::vector<uint8_t> out(static_cast<size_t>(c.room), 0xEE);
        mfile::unpack_bits(c.in.data(), static_cast<int64_t>(c.in.size()), out.data(), c.room);
        std::vector<uint8_t> head(out.begin(), out.begin() + static_cast<long>(c.out.size()));
        EXPECT_EQ(head, c.out);
        for (size_t i = c.out.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
    }
}

TEST(psd_reader, layer_records_structure) {
    // From the bottom: a group's end, A, the group F (hidden), B; A lies in F.
    fixture_layer divider, a = rgb_layer(0, 0, 2, 2, 1, 8, true, "A"), folder,
                           b = rgb_layer(1, 1, 3, 3, 0, 8, false, "B");
    divider.name = "</Layer group>";
    divider.info = info_block("lsct", std::string("\0\0\0\3", 4));
    divider.channels = {{-1, {}, 0, {}}, {0, {}, 0, {}}};
    folder.name = "F";
    // The flag with value 2 is the one that hides a layer; it must show up as hidden on the folder
    // record.
    folder.flags = 2;
    // The 12-byte form of the divider block: type 1, an open folder, then a signature and a blend
    // key. The failure table has the same length with a wrong signature.
    folder.info = info_block("lsct", std::string("\0\0\0\1"
                                                 "8BIMnorm",
                                                 12));
    folder.channels = {{-1, {}, 0, {}}, {0, {}, 0, {}}};
    // A mask of 20 bytes before A's ranges, one of 36 before B's; names of 1 and 5 characters
    // before info blocks that only read right when everything before them did.
    psd_bytes short_mask, long_mask;
    short_mask.u32(0).u32(0).u32(2).u32(2).u8(255).u8(0).u16(0);
    // 16 bytes of rectangle, 4 single bytes and a second rectangle make 36. The two rectangles and
    // the two flag bytes differ on purpose: the first is 1 x 1 with flags 0, the second 2 high and
    // 3 wide with flags 4, so the checks show which pair the reader used.
    long_mask.u32(0).u32(0).u32(1).u32(1).u8(0).u8(0).u8(4).u8(128).u32(0).u32(0).u32(2).u32(3);
    a.mask = short_mask.data;
    a.channels.push_back({-2, std::vector<uint8_t>(4, 200), 0, {}});
    b.mask = long_mask.data;
    b.name = "Bbbbb";
    psd_bytes id;
    id.u32(77);
    // Two blocks in a row, so the Unicode name is found only if the reader steps over the layer id
    // by the right length.
    b.info = info_block("lyid", id.data) + info_block("luni", psd_bytes().unicode("B\xE9").data);
    a.info = info_block("lyid", psd_bytes().u32(5).data);
    a.blending_ranges = false; // no ranges at all

    fixture_psd psd;
    psd.width = 8, psd.height = 6;
    psd.layers = {divider, a, folder, b};
    // Writes the layer count as a negative number. The reader must take its absolute value, 4, and
    // note the sign, which says that the merged image's first extra channel is its transparency.
    psd.layer_count_sign = -1;
    opened o = open_bytes(build_psd(psd));
    ASSERT_EQ(o.status, PSD_OK);
    ASSERT_EQ(o.doc->layer_count, 4);
    EXPECT_EQ(o.doc->merged_alpha_in_layers, 1);
    const psd_layer* l = o.doc->layers;
    EXPECT_EQ(l[0].kind, PSD_LAYER_DIVIDER);
    EXPECT_EQ(l[1].kind, PSD_LAYER_PIXELS);
    EXPECT_EQ(l[2].kind, PSD_LAYER_FOLDER);
    EXPECT_EQ(l[2].hidden, 1);
    // Records run from the bottom up, so the folder record comes after the layers it holds, and A
    // points forward to it. B lies above the folder and belongs to none.
    EXPECT_EQ(l[1].folder, &l[2]);
    EXPECT_EQ(l[3].folder, nullptr);
    EXPECT_EQ(l[0].pixels, nullptr);
    EXPECT_STREQ(l[1].name, "A");
    EXPECT_EQ(l[1].layer_id, 5);
    EXPECT_EQ(l[1].mask_width, 2);
    ASSERT_NE(l[1].mask_plane, nullptr);
    // The last sample of the 2 x 2 mask, so the whole plane was read and not just its start.
    EXPECT_EQ(l[1].mask_plane[3], 200);
    EXPECT_EQ(l[1].range_count, 0);
    EXPECT_STREQ(l[3].name, "Bbbbb");
    EXPECT_EQ(l[3].layer_id, 77);
    EXPECT_EQ(l[3].mask_height, 2); // the real rectangle of the long form
    EXPECT_EQ(l[3].mask_width, 3);
    EXPECT_EQ(l[3].mask_invert, 1);
    EXPECT_EQ(l[3].unicode_name_length, 2);
    // One range for the composite grey and one for each of the three channels.
    EXPECT_EQ(l[3].range_count, 4);
    // Each of the three raw channels takes 9 samples, 2 bytes of compression and 6 bytes of id and
    // length in the record, so 3 * 17 = 51. The fixed part of a record is 34 bytes: 16 of
    // rectangle, 2 of channel count, 8 of signature and blend key, 4 of opacity, clipping, flags
    // and filler, and 4 of extra length.
    EXPECT_EQ(l[3].written_size, 3 * (9 + 8) + l[3].extra_length + 34);
    // B has no transparency channel, so its pixels must be opaque.
    EXPECT_EQ(l[3].pixels[3], 255);
}

} // namespace
