// Hundreds of truncated and byte-mutated PSD files through the reader (run under AddressSanitizer
// and UndefinedBehaviorSanitizer in CI): each either fails with a negative status or reads as a
// document whose every buffer is as large as its fields say.
#include "imagefile/psd_internal.h"
#include "platform/crt_random.h"
#include "tests/imagefile/psd_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace {

// Builds an "lfx2" block from the inside out, since a descriptor's text must be finished before
// its parent can embed it. The block starts with the words 0 and 16; the reader refuses a second
// word of 1, so the seed would not read with that.
std::string effects_block() {
    std::string colour = "Objc" + descriptor("RGBC", {id("Rd  ") + doub(1), id("Grn ") + doub(2), id("Bl  ") + doub(3)});
    std::string point = "Objc" +
                        descriptor("CrPt", {id("Hrzn") + doub(0), id("Vrtc") + doub(255), id("Cnty") + "bool\1"});
    // The same point goes in twice, which gives the contour two points at input 0 and an interval
    // of zero width between them.
    psd_bytes curve;
    curve.text("VlLs").u32(2).text(point).text(point);
    std::string contour = "Objc" + descriptor("ShpC", {id("Crv ") + curve.data});
    std::string shadow = descriptor("DrSh", {id("enab") + "bool\1", id("Clr ") + colour, id("TrnS") + contour,
                                             id("Md  ") + "enum" + id("BlnM") + id("Mltp")});
    std::string gradient = descriptor("Grdn", {id("Nm  ") + psd_bytes().text("TEXT").unicode("g").data});
    std::string overlay = descriptor("GrFl",
                                     {id("Grad") + "Objc" + gradient, id("Type") + "enum" + id("GrdT") + id("Lnr ")});
    psd_bytes block;
    block.u32(0).u32(16).text(descriptor("null", {id("DrSh") + "Objc" + shadow, id("GrFl") + "Objc" + overlay}));
    return info_block("lfx2", block.data);
}

std::string rich_file() {
    psd_bytes path, guides, version;
    // Path records are 26 bytes long: the first is 2 + 2 + 22 and announces two knots, and the two
    // knot records are 2 + 24.
    path.u16(0).u16(2).zeros(22);
    for (int k = 0; k < 2; ++k) path.u16(1).zeros(24);
    guides.u32(1).u32(16).u32(16).u32(1).u32(64).u8(1);
    version.u32(1).u8(1).unicode("w").unicode("r").u32(1);
    fixture_psd psd;
    psd.width = 12, psd.height = 9, psd.channels = 4;
    // Payloads with a zero byte are built with an explicit length; a string made from the bare
    // literal "\0\1" would end at the zero and come out empty.
    psd.resources = resource_block(1024, std::string("\0\1", 2)) + resource_block(1006, std::string("\1A", 2)) +
                    resource_block(1032, guides.data) + resource_block(2000, path.data) +
                    resource_block(1057, version.data) + resource_block(1058, "exif");
    fixture_layer a, b, c;
    // The layer is 9 by 7 but starts 3 left of and 2 above the canvas, so 6 by 5 pixels of it are
    // visible. Its planes still hold the full 9 by 7.
    a.top = -2, a.left = -3, a.bottom = 5, a.right = 6;
    for (int id = -1; id <= 2; ++id) a.channels.push_back({static_cast<int16_t>(id), filled_plane(9, 7, 8, id), 1, {}});
    psd_bytes mask;
    mask.u32(0).u32(0).u32(3).u32(3).u8(255).u8(0).u16(0);
    a.mask = mask.data;
    a.channels.push_back({-2, filled_plane(3, 3, 8, 9), 1, {}});
    a.info = info_block("luni", psd_bytes().unicode("a").data) + effects_block();
    // Hangs over the opposite corner: 8 by 8 from column 8, row 4 of a 12 by 9 canvas leaves 4 by
    // 5 pixels, so the two layers together cross the four edges.
    b.top = 4, b.left = 8, b.bottom = 12, b.right = 16;
    for (int id = 0; id <= 2; ++id) b.channels.push_back({static_cast<int16_t>(id), filled_plane(8, 8, 8, id), 3, {}});
    psd_bytes levels;
    levels.u16(2);
    for (int i = 0; i < 29; ++i) levels.u16(0).u16(255).u16(0).u16(255).u16(100);
    c.info = info_block("levl", levels.data) + info_block("lsct", std::string("\0\0\0\1", 4)) +
             info_block("lrFX", psd_bytes().u16(0).u16(1).text("8BIMcmnS").u32(7).u32(0).u8(1).u16(0).data);
    psd.layers = {a, b, c};
    psd.merged_compression = 1;
    for (int i = 0; i < 4; ++i) psd.merged.push_back(filled_plane(12, 9, 8, i));
    psd_bytes pattern;
    pattern.u32(1).u32(1).u16(2).u16(2).unicode("p").pascal("i", 1).u32(3).u32(0).u32(0).u32(0).u32(2).u32(2).u32(1);
    // The length of 27 counts what follows it: depth 4, rectangle 16, second depth 2, compression
    // byte 1 and the 4 pixels of a 2 by 2 pattern.
    pattern.u32(1).u32(27).u32(8).zeros(16).u16(8).u8(0).u32(0x01020304);
    psd_bytes patterns;
    // The length word holds the pattern's size before padding; the zeros added next fill the block
    // up to a multiple of four and are not counted.
    patterns.u32(static_cast<uint32_t>(pattern.size())).text(pattern.data);
    while (patterns.size() % 4) patterns.u8(0);
    psd.global_info = info_block("Patt", patterns.data);
    return build_psd(psd);
}

std::string deep_file() {
    fixture_psd layers;
    layers.width = 5, layers.height = 4, layers.depth = 16, layers.channels = 3;
    fixture_layer l;
    l.bottom = 4, l.right = 5;
    for (int id = -1; id <= 2; ++id)
        l.channels.push_back({static_cast<int16_t>(id), filled_plane(5, 4, 16, id), 2, {}});
    layers.layers = {l};
    // The layers go in an "Lr16" block: cut them out of a file written the usual way.
    std::string with = build_psd(layers);
    // The layer section starts after 26 bytes of header and two empty sections that are just their
    // 4-byte lengths. Giving this file colour data or resources would move it, and the cut below
    // would take the wrong bytes.
    size_t section = 26 + 4 + 4;
    // The casts matter because a plain char may be signed: a byte such as 0xF0 would spread its
    // sign over the higher bits of the length.
    uint32_t info_length = (uint8_t(with[section + 4]) << 24) | (uint8_t(with[section + 5]) << 16) |
                           (uint8_t(with[section + 6]) << 8) | uint8_t(with[section + 7]);
    // The cut begins at the length word itself, so that word serves again as the length of the
    // "Lr16" block.
    std::string info = with.substr(section + 4, 4 + info_length);
    fixture_psd psd = layers;
    psd.layers.clear();
    psd.global_info = "8BIMLr16" + info;
    psd.merged_compression = 3;
    for (int i = 0; i < 3; ++i) psd.merged.push_back(filled_plane(5, 4, 16, i));
    return build_psd(psd);
}

// Without a layer section the merged picture is the sole source of pixels. Nothing here checks
// that depth, channel count and colour table suit the mode; the caller has to pick them.
std::string flat_file(uint16_t mode, uint16_t depth, uint16_t channels, int compression, const std::string& colours,
                      const std::string& resources) {
    fixture_psd psd;
    psd.width = 11, psd.height = 7, psd.mode = mode, psd.depth = depth, psd.channels = channels;
    psd.colour_data = colours;
    psd.resources = resources;
    psd.layer_section = false;
    psd.merged_compression = compression;
    for (int i = 0; i < channels; ++i) psd.merged.push_back(filled_plane(11, 7, depth, i));
    return build_psd(psd);
}

std::string written_file() {
    temp_folder folder;
    std::string path = folder.file("w.psd");
    uint8_t* bottom = mfile::alloc_array<uint8_t>(6 * 5 * 4);
    uint8_t* top = mfile::alloc_array<uint8_t>(3 * 3 * 4);
    // The cast keeps the low byte: the last index, 119, gives 357 and is stored as 101.
    for (int i = 0; i < 6 * 5 * 4; ++i) bottom[i] = static_cast<uint8_t>(i * 3);
    for (int i = 0; i < 3 * 3 * 4; ++i) top[i] = static_cast<uint8_t>(i * 7);
    psd_document* doc = mfile::make_writing_document(path.c_str(), bottom, 6, 5, 0);
    EXPECT_NE(doc, nullptr);
    EXPECT_TRUE(mfile::insert_layer(doc, -1, top, 3, 3, 1, 2, 100, 0, 0, "top"));
    EXPECT_EQ(mfile::psd_write_document(doc), 0);
    mfile::psd_free(doc);
    return read_file(path);
}

// Reads every byte each buffer of the document should have.
uint64_t touch(const uint8_t* p, int64_t n) {
    // Summing reads p[0] to p[n - 1], which lets AddressSanitizer report a buffer shorter than its
    // fields say. With n zero or negative nothing is read.
    uint64_t sum = 0;
    for (int64_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

// Checks what the reader promises about a document it returned. Sizes are widened to 64 bits
// before multiplying, so large damaged dimensions do not wrap at 32 bits and hide a short buffer.
// The expectations are non-fatal because gtest's ASSERT macros need a function returning void.
uint64_t check_document(const psd_document* doc) {
    uint64_t sum = 0;
    if (doc->merged) sum += touch(doc->merged, int64_t(doc->width) * doc->height * 4);
    for (int i = 0; i < doc->layer_count; ++i) {
        const psd_layer& l = doc->layers[i];
        EXPECT_GE(l.width, 0);
        EXPECT_GE(l.height, 0);
        // The pixels hold the layer's part on the canvas.
        EXPECT_GE(l.pixels_left, 0);
        EXPECT_GE(l.pixels_top, 0);
        // Added as 32-bit ints, a large left and width could overflow to a negative sum and pass
        // the comparison.
        EXPECT_LE(int64_t(l.pixels_left) + l.pixels_width, doc->width);
        EXPECT_LE(int64_t(l.pixels_top) + l.pixels_height, doc->height);
        int64_t bytes = int64_t(l.pixels_width) * l.pixels_height * 4;
        if (l.pixels) sum += touch(l.pixels, bytes);
        if (l.pristine) sum += touch(l.pristine, bytes);
        // The mask plane holds the mask's part on the canvas.
        EXPECT_GE(l.mask_plane_left, 0);
        EXPECT_GE(l.mask_plane_top, 0);
        EXPECT_LE(int64_t(l.mask_plane_left) + l.mask_plane_width, doc->width);
        EXPECT_LE(int64_t(l.mask_plane_top) + l.mask_plane_height, doc->height);
        if (l.mask_plane) sum += touch(l.mask_plane, int64_t(l.mask_plane_width) * l.mask_plane_height);
        for (int c = 0; c < l.channel_count; ++c) sum += static_cast<uint16_t>(l.channels[c].id);
        for (int r = 0; r < l.range_count; ++r) sum += static_cast<uint16_t>(l.ranges[3][r]);
        for (int k = 0; k < l.info_count; ++k)
            if (l.info_kinds[k] == PSD_ITEM_EFFECTS || l.info_kinds[k] == PSD_ITEM_EFFECTS_OLD)
                sum += static_cast<const psd_effects*>(l.info_items[k])->present[0];
        if (l.unicode_name) sum += touch(reinterpret_cast<const uint8_t*>(l.unicode_name), l.unicode_name_length * 2);
    }
    const psd_resources& r = doc->res;
    if (r.thumbnail.pixels)
        sum += touch(reinterpret_cast<const uint8_t*>(r.thumbnail.pixels),
                     int64_t(r.thumbnail.width) * r.thumbnail.height * 4);
    for (int i = 0; i < r.alpha_count && r.alpha; ++i)
        if (r.alpha[i].plane) sum += touch(r.alpha[i].plane, int64_t(doc->width) * doc->height);
    for (int i = 0; i < r.guide_count; ++i) sum += static_cast<uint32_t>(r.guide_locations[i]) + r.guide_directions[i];
    if (r.exif) sum += touch(r.exif, r.exif_length);
    // The knot loop stops at knots_read, because a damaged path can announce more knots than it
    // holds.
    for (int p = 0; p < doc->path_count; ++p)
        for (int s = 0; s < doc->paths[p].subpath_count; ++s)
            for (int k = 0; k < doc->paths[p].subpaths[s].knots_read; ++k)
                sum += doc->paths[p].subpaths[s].knots[k].linked;
    for (int p = 0; p < doc->pattern_count; ++p)
        if (doc->patterns[p].pixels)
            sum += touch(doc->patterns[p].pixels, int64_t(doc->patterns[p].width) * doc->patterns[p].height * 4);
    return sum;
}

// Changes one to four spots of a copy. Spots may coincide, and a change may write the value
// already there, so a result can still be readable. The seed must not be empty, since positions
// are taken modulo its size.
std::string mutated(const std::string& seed, crt_random_state& random) {
    std::string bytes = seed;
    int changes = 1 + random.next() % 4;
    for (int k = 0; k < changes; ++k) {
        size_t at = static_cast<size_t>(random.next() * 32768 + random.next()) % bytes.size();
        switch (random.next() % 5) {
        case 0: bytes[at] = static_cast<char>(random.next()); break;
        case 1: bytes[at] = '\xFF'; break;
        case 2: bytes[at] = '\0'; break;
        case 3: bytes[at] = static_cast<char>(bytes[at] ^ 0x80); break;
        default: {
            static const char* const big[] = {"\x7F\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF", "\x00\x01\x00\x00",
                                              "\x00\x00\x00\x40"};
            // Stops at the end of the file, so two bytes before the end just two are replaced. The
            // strings are read by index, so the zero bytes inside them do not cut them short.
            for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = big[random.next() % 4][i];
        }
        }
    }
    return bytes;
}

TEST(psd_fuzz, truncated_and_mutated_files_never_break_the_reader) {
    std::string jpeg;
    {
        temp_folder folder;
        uint8_t rgba[4 * 4 * 4] = {};
        std::string path = folder.file("t.jpg");
        ASSERT_EQ(mfile::jpeg_write_rgba(path.c_str(), rgba, 4, 4, 90), 0);
        jpeg = read_file(path);
    }
    psd_bytes thumbnail;
    // The sizes agree with each other: 4 pixels of 24 bits make a row of 12 bytes, and 4 rows make
    // 48.
    thumbnail.u32(1).u32(4).u32(4).u32(12).u32(48).u32(static_cast<uint32_t>(jpeg.size())).u16(24).u16(1).text(jpeg);
    std::string palette(768, '\x40');
    const std::vector<std::string> seeds = {
        rich_file(),
        deep_file(),
        flat_file(PSD_MODE_INDEXED, 8, 1, 1, palette,
                  resource_block(1046, std::string("\0\x10", 2)) + resource_block(1047, std::string("\0\3", 2))),
        flat_file(PSD_MODE_GRAYSCALE, 8, 2, 2, "", resource_block(1036, thumbnail.data)),
        flat_file(PSD_MODE_BITMAP, 1, 1, 1, "", ""),
        written_file(),
    };
    temp_folder folder;
    std::string path = folder.file("fuzz.psd");
    crt_random_state random;
    // With a fixed seed a run repeats the same files, so the case number in a failure message
    // finds the file again. One draw more or less changes the files after it.
    random.seed(20240611);
    int cases = 0, failed = 0;
    for (const std::string& seed : seeds) {
        { // every seed reads whole
            write_file(path, seed);
            psd_document* doc = nullptr;
            // Here the number printed is 100 times the seed's index, so 300 means the fourth seed.
            // A seed that does not read ends the test, as its mutations would prove little.
            ASSERT_EQ(mfile::psd_open(&doc, path.c_str(), PSD_OPEN_ALL), PSD_OK) << cases;
            check_document(doc);
            mfile::psd_free(doc);
        }
        for (int k = 0; k < 100; ++k, ++cases) {
            // The first 30 cases cut the seed at k thirtieths plus 0 to 6 bytes: of 3000 bytes, k
            // = 15 leaves 1500 to 1506, and k = 0 leaves 6 at most. The other 70 keep the full
            // length.
            std::string bytes = k < 30 ? seed.substr(0, seed.size() * k / 30 + random.next() % 7)
                                       : mutated(seed, random);
            write_file(path, bytes);
            const int modes[] = {PSD_OPEN_ALL, PSD_OPEN_LAYERS, PSD_OPEN_ALPHA, PSD_OPEN_THUMBNAIL, PSD_OPEN_EXIF};
            // One case in five goes through the five modes and the others use PSD_OPEN_ALL, which
            // makes 180 opens per seed.
            for (int m = 0; m < (k % 5 == 0 ? 5 : 1); ++m) {
                psd_document* doc = nullptr;
                int status = mfile::psd_open(&doc, path.c_str(), modes[m]);
                if (status != PSD_OK) {
                    EXPECT_LT(status, 0) << cases;
                    // A refused file must leave the pointer null, since the loop goes on without
                    // freeing anything.
                    EXPECT_EQ(doc, nullptr) << cases;
                    // Counts opens and not cases, so a file tried in five modes can add five.
                    ++failed;
                    continue;
                }
                ASSERT_NE(doc, nullptr) << cases;
                check_document(doc);
                if (m == 0 && doc->layer_count > 0 && k % 4 == 0) {
                    // Layers at any place export clipped to the canvas.
                    std::string png = folder.file("layer.png");
                    for (int i = 0; i < doc->layer_count && i < 3; ++i)
                        mfile::export_layer(doc, i, png.c_str(), i == 0);
                }
                mfile::psd_free(doc);
            }
        }
    }
    EXPECT_EQ(cases, 600);
    EXPECT_GT(failed, 100); // the mutations do reach the checks
}

} // namespace
