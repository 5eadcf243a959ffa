// What the reader keeps beside the pixels: image resources, thumbnails, paths and patterns, the
// records of adjustment, fill and type layers, and layer effects with their descriptors.
#include "imagefile/psd_descriptor.h"
#include "imagefile/psd_internal.h"
#include "tests/imagefile/psd_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Holds one opened document and frees it at the end of the scope, also when an ASSERT leaves the
// test early. It must not be copied, because both copies would free the same document, and it
// serves for one open, since a second would overwrite the pointer without freeing the first
// document.
struct opened {
    psd_document* doc = nullptr;
    int status = 0;
    ~opened() {
        if (doc) mfile::psd_free(doc);
    }
};

// Writes to one file name in a folder shared by the whole run, so a call replaces the file of the
// call before. The status is stored and not checked here, because many tests expect a failure.
void open_bytes(opened* o, const std::string& bytes, int mode = PSD_OPEN_ALL) {
    static temp_folder folder;
    std::string path = folder.file("case.psd");
    write_file(path, bytes);
    o->status = mfile::psd_open(&o->doc, path.c_str(), mode);
}

// ---- descriptors as the tests write them ----

std::string item(const std::string& key, const std::string& type_and_value) { return id(key) + type_and_value; }
// Tags the value as a percentage, even where the tests use it for an angle or a size. They expect
// the bare number back: unit(45) as an angle reads as 45.
std::string unit(double v) { return psd_bytes().text("UntF#Prc").f64(v).data; }
std::string long_value(int32_t v) { return psd_bytes().text("long").u32(static_cast<uint32_t>(v)).data; }
std::string boolean(bool v) { return psd_bytes().text("bool").u8(v).data; }
std::string enumeration(const std::string& type, const std::string& value) { return "enum" + id(type) + id(value); }
std::string object(const std::string& d) { return "Objc" + d; }
// The elements must already carry their type tags, as a list stores a count and then the tagged
// values one after another, without keys.
std::string list(const std::vector<std::string>& typed_values) {
    psd_bytes b;
    b.text("VlLs").u32(static_cast<uint32_t>(typed_values.size()));
    for (const std::string& v : typed_values) b.text(v);
    return b.data;
}
std::string rgb_colour(double r, double g, double b) {
    return descriptor("RGBC", {item("Rd  ", doub(r)), item("Grn ", doub(g)), item("Bl  ", doub(b))});
}
// A point is three numbers: input, output and a flag, where 0 marks a corner and anything else a
// smooth point. Fewer than three would be indexed past the end. An empty list gives a curve
// without points, which the test of damaged contours relies on.
std::string contour(const std::vector<std::vector<double>>& points) {
    std::vector<std::string> elements;
    for (const auto& p : points)
        elements.push_back(object(descriptor("CrPt", {item("Hrzn", doub(p[0])), item("Vrtc", doub(p[1])),
                                                      item("Cnty", boolean(p[2] != 0))})));
    return object(descriptor("ShpC", {item("Nm  ", psd_bytes().text("TEXT").unicode("Linear").data),
                                      item("Crv ", list(elements))}));
}

// A file of one small pixel layer carrying these info blocks.
std::string layer_with(const std::string& info) {
    fixture_layer layer;
    layer.bottom = 2, layer.right = 2;
    // Four bytes of 50 make one 2 by 2 plane, stored with compression 0. The constant lets a test
    // see whether reading an odd info block has disturbed the pixels, as the nesting test does.
    for (int16_t c = 0; c <= 2; ++c) layer.channels.push_back({c, std::vector<uint8_t>(4, 50), 0, {}});
    layer.info = info;
    fixture_psd psd;
    psd.layers = {layer};
    return build_psd(psd);
}

// Gives the first record of a kind, or null when there is none. The items are untyped, so the
// caller has to name the T that belongs to the kind; a mismatch compiles and reads the wrong
// struct.
template <class T> const T* item_of(const psd_layer& layer, int kind) {
    for (int i = 0; i < layer.info_count; ++i)
        if (layer.info_kinds[i] == kind) return static_cast<const T*>(layer.info_items[i]);
    return nullptr;
}

// ---- resources ----

TEST(psd_info, image_resources_are_read_into_the_document) {
    psd_bytes resolution, guides, version, path;
    // Resolutions are 16.16 fixed point, hence the shift: 72 << 16 reads back as 72.0. The two
    // units after each one differ, so height_unit cannot be mistaken for the field before it.
    resolution.u32(72 << 16).u16(1).u16(2).u32(300 << 16).u16(1).u16(2);
    guides.u32(1).u32(16).u32(16).u32(2).u32(640).u8(0).u32(320).u8(1);
    version.u32(1).u8(1).unicode("Mox").unicode("Mox reader").u32(1);
    // A closed subpath of two knots, then a knot too many.
    path.u16(0).u16(2).zeros(22);
    for (int k = 0; k < 3; ++k) {
        path.u16(1);
        // The values differ within a knot and from one knot to the next at the same place, so a
        // reader that mixed up their order or took the wrong knot would miss the 3.0 expected for
        // the last value of the second knot.
        for (int v = 0; v < 6; ++v) path.u32(static_cast<uint32_t>((k + v) << 23)); // (k + v) / 2 in 8.24
    }
    // Blocks with an odd payload, names of different lengths and an unknown id sit between
    // ordinary ones. A reader that got the padding of one of them wrong by a byte would lose its
    // place in the blocks that follow.
    std::string resources = resource_block(1005, resolution.data) + resource_block(1024, std::string("\0\2", 2)) +
                            resource_block(1008, std::string("\3odd", 4), "x") + // name of 1: 2 bytes
                            resource_block(4000, "abc", "") +                    // odd size, unknown id
                            resource_block(1032, guides.data, "ab") +            // name of 2: 4 bytes
                            resource_block(1037, std::string("\0\0\0\x2d", 4)) +
                            resource_block(1049, std::string("\0\0\0\x14", 4)) + resource_block(1057, version.data) +
                            resource_block(1058, "EXIF bytes") + resource_block(2000, path.data, "Path 1");
    fixture_psd psd;
    psd.resources = resources;
    opened o;
    open_bytes(&o, build_psd(psd));
    ASSERT_EQ(o.status, PSD_OK);
    const psd_resources& r = o.doc->res;
    EXPECT_EQ(r.resolution_present, 1);
    EXPECT_FLOAT_EQ(r.horizontal_resolution, 72);
    EXPECT_FLOAT_EQ(r.vertical_resolution, 300);
    EXPECT_EQ(r.height_unit, 2);
    EXPECT_EQ(r.target_layer, 2);
    EXPECT_STREQ(r.caption, "odd");
    EXPECT_EQ(r.guide_count, 2);
    EXPECT_EQ(r.guide_locations[1], 320);
    EXPECT_EQ(r.guide_directions[1], 1);
    EXPECT_EQ(r.global_angle, 45);
    EXPECT_EQ(r.global_altitude, 20);
    EXPECT_EQ(r.version.has_real_merged_data, 1);
    EXPECT_EQ(r.version.reader_length, 10);
    // Fatal, because the next check builds a string from 10 bytes of the buffer and would read
    // past the end of a shorter one.
    ASSERT_EQ(r.exif_length, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.exif), 10), "EXIF bytes");
    // Ids are kept in file order and include 4000, which the reader has no use for, so this list
    // shows that the walk got through the whole section.
    EXPECT_EQ((std::vector<int>(r.seen_ids, r.seen_ids + r.seen_count)),
              (std::vector<int>{1005, 1024, 1008, 4000, 1032, 1037, 1049, 1057, 1058, 2000}));
    ASSERT_EQ(o.doc->path_count, 1);
    const psd_path& p = o.doc->paths[0];
    ASSERT_EQ(p.subpath_count, 1);
    EXPECT_EQ(p.subpaths[0].closed, 1);
    EXPECT_EQ(p.subpaths[0].knot_count, 2);
    // Three knot records follow an announced count of two, so the extra one has to be dropped and
    // not stored behind the others.
    EXPECT_EQ(p.subpaths[0].knots_read, 2);
    EXPECT_FLOAT_EQ(p.subpaths[0].knots[1].leaving_h, 3.0f); // (1 + 5) / 2
}

// Gets a JPEG of one flat colour by writing a file with the library and reading it back. In a flat
// picture the compression changes little, which is what makes a narrow tolerance workable for the
// caller.
std::string jpeg_bytes(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    temp_folder folder;
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    std::string path = folder.file("t.jpg");
    EXPECT_EQ(mfile::jpeg_write_rgba(path.c_str(), rgba.data(), width, height, 95), 0);
    return read_file(path);
}

TEST(psd_info, open_modes_pick_their_sections) {
    std::string jpeg = jpeg_bytes(6, 4, 200, 40, 40);
    psd_bytes thumbnail;
    // The row size is 20 because 6 pixels of 3 bytes make 18, rounded up to a multiple of four; 4
    // rows then make 80.
    thumbnail.u32(1).u32(6).u32(4).u32(20).u32(80).u32(static_cast<uint32_t>(jpeg.size())).u16(24).u16(1).text(jpeg);
    fixture_layer layer;
    layer.bottom = 2, layer.right = 2;
    for (int16_t c = 0; c <= 2; ++c) layer.channels.push_back({c, std::vector<uint8_t>(4, 50), 0, {}});
    fixture_psd psd;
    // The fourth channel is the extra one beside the three colours. The name in resource 1006
    // belongs to it, and alpha_count is expected to be 1 in the modes that read it.
    psd.channels = 4;
    psd.resources = resource_block(1036, thumbnail.data) + resource_block(1058, "EXIF") +
                    resource_block(1006, std::string("\5Alpha", 6));
    psd.layers = {layer};
    const std::string bytes = build_psd(psd);

    // One row per open mode, saying what must be there afterwards. The loop compares both ways, so
    // a section that a mode should leave out fails the test as much as a missing one does.
    struct mode_case {
        int mode;
        bool thumbnail, exif, alpha, layers, merged;
    };
    const mode_case cases[] = {
        {PSD_OPEN_ALL, true, true, true, true, true},      {PSD_OPEN_LAYERS, false, true, true, true, false},
        {PSD_OPEN_ALPHA, false, false, true, false, true}, {PSD_OPEN_THUMBNAIL, true, false, false, false, false},
        {PSD_OPEN_EXIF, false, true, false, false, false},
    };
    for (const mode_case& c : cases) {
        opened o;
        open_bytes(&o, bytes, c.mode);
        ASSERT_EQ(o.status, PSD_OK) << c.mode;
        EXPECT_EQ(o.doc->res.thumbnail.pixels != nullptr, c.thumbnail) << c.mode;
        EXPECT_EQ(o.doc->res.exif_present == 1, c.exif) << c.mode;
        EXPECT_EQ(o.doc->res.alpha_count == 1, c.alpha) << c.mode;
        EXPECT_EQ(o.doc->layer_count == 1, c.layers) << c.mode;
        EXPECT_EQ(o.doc->merged != nullptr, c.merged) << c.mode;
        if (c.thumbnail) {
            EXPECT_EQ(o.doc->res.thumbnail.width, 6);
            // A row has 6 pixels, so pixel 9 is the fourth of the second row. Red lies in bits 16
            // to 23 and green in bits 8 to 15; JPEG is lossy, so they may be off by up to 3.
            uint32_t pixel = o.doc->res.thumbnail.pixels[9];
            EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 200, 3);
            EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 40, 3);
        }
    }
    // A thumbnail that is not a JPEG fails the read.
    psd_bytes broken;
    // The fields before the data are the same as in the good thumbnail, and the length of 8
    // matches the text, so the payload is what the reader has to object to.
    broken.u32(1).u32(6).u32(4).u32(20).u32(80).u32(8).u16(24).u16(1).text("notjpeg!");
    psd.resources = resource_block(1036, broken.data);
    opened o;
    open_bytes(&o, build_psd(psd), PSD_OPEN_THUMBNAIL);
    EXPECT_EQ(o.status, PSD_ERR_THUMBNAIL);
}

TEST(psd_info, patterns_are_read_as_pictures) {
    psd_bytes pattern;
    // Height is written before width: 2 and then 3 reads as a pattern 3 wide and 2 high.
    pattern.u32(1).u32(PSD_MODE_RGB).u16(2).u16(3).unicode("dots").pascal("id-1", 1);
    pattern.u32(3).u32(0).u32(0).u32(0).u32(2).u32(3).u32(4); // array list: version, length, rectangle, 4 channels
    for (int c = 0; c < 3; ++c) {
        // encode_channel starts with a 16-bit compression number, while a pattern channel has a
        // single byte for it. So the low byte, data[1], is written alone and the rest is taken
        // from offset 2. The length is 4 + 16 + 2 + 1 = 23 for the fields after it, plus the data
        // without its first 2 bytes. Channel 1 uses compression 1 and its neighbours 0, so one
        // pattern covers both.
        std::string data = encode_channel(c == 1 ? 1 : 0, filled_plane(3, 2, 8, c), 2, 3);
        pattern.u32(1).u32(static_cast<uint32_t>(23 + data.size() - 2)).u32(8).zeros(16).u16(8);
        pattern.u8(static_cast<uint32_t>(data[1])).text(data.substr(2));
    }
    pattern.u32(0).u32(0); // a channel not written
    psd_bytes block;
    block.u32(static_cast<uint32_t>(pattern.size())).text(pattern.data);
    while (block.size() % 4) block.u8(0);
    fixture_psd psd;
    psd.global_info = info_block("Patt", block.data);
    opened o;
    open_bytes(&o, build_psd(psd));
    ASSERT_EQ(o.status, PSD_OK);
    ASSERT_EQ(o.doc->pattern_count, 1);
    const psd_pattern& p = o.doc->patterns[0];
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_STREQ(p.identifier, "id-1");
    EXPECT_EQ(p.channels_decoded, 3);
    ASSERT_NE(p.pixels, nullptr);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p.pixels[4 * i + c], filled_plane(3, 2, 8, c)[i]) << i << "," << c;
    // The fourth channel is announced but not written, so alpha comes out opaque, and
    // channels_decoded stays at 3.
    EXPECT_EQ(p.pixels[3], 255);
}

// ---- adjustment, fill and type layers ----

std::string levels(int extension_entries, int extra_bytes) {
    // The base part is a version and 29 entries of 10 bytes, 292 bytes together. An entry's first
    // value is its own index, so input_floor being 28 in entry 28 shows that it was read from the
    // right place.
    psd_bytes b;
    b.u16(2);
    for (int i = 0; i < 29; ++i) b.u16(i).u16(255).u16(0).u16(255).u16(100);
    // The extension announces the total number of entries with the first 29 included, so 31 writes
    // two more. A total of 1 to 28 would write this header and no entries.
    if (extension_entries) {
        b.text("Lvls").u16(3).u16(static_cast<uint32_t>(extension_entries));
        for (int i = 29; i < extension_entries; ++i) b.u16(i).u16(200).u16(10).u16(250).u16(150);
    }
    // Zeros at the end make the block longer than its contents: 2 of them turn 292 bytes into 294,
    // a length the reader must refuse.
    return b.zeros(static_cast<size_t>(extra_bytes)).data;
}

// Writes one curve of two points per set bit, so 7 stands for channels 0, 1 and 2. The last number
// of a curve is 200 plus its channel. The tests find it among the inputs, so a point is stored
// output first: channel 2 gives inputs[1] = 202. A negative extension_count leaves the extension
// out, while 0 still writes its header.
std::string curves(uint32_t bits, int extension_count) {
    psd_bytes b;
    b.u8(0).u16(1).u32(bits);

    for (int bit = 0; bit < 32; ++bit)
        if ((bits >> bit) & 1) {
            b.u16(2).u16(0).u16(0).u16(255).u16(static_cast<uint32_t>(200 + bit));
        }
    if (extension_count >= 0) {
        // Channels count down from 9 here, unlike those of the bit mask, so curves[1].channel
        // tells which list was kept. With the bits 3 and a count of 5 the two lists disagree, and
        // the first one, of two curves, must stand.
        b.text("Crv ").u16(4).u32(static_cast<uint32_t>(extension_count));
        for (int c = 0; c < extension_count; ++c)
            b.u16(static_cast<uint32_t>(9 - c)).u16(2).u16(0).u16(0).u16(255).u16(static_cast<uint32_t>(200 + c));
    }

    return b.data;
}

TEST(psd_info, adjustment_and_fill_layers_keep_their_records) {
    // A row that expects an error has kind 0 and a null check; the loop moves on before it looks
    // at either.
    struct record_case {
        const char* name;
        std::string info;
        int status;
        int kind;
        std::function<void(const psd_layer&)> check;
    };
    // Two colour stops at the ends of a scale from 0 to 4096, and one opacity stop. The colour
    // stops differ in their Type, and the second one, BckC, is expected to read as 1.
    const std::string gradient = descriptor(
        "Grdn",
        {item("Nm  ", psd_bytes().text("TEXT").unicode("Two").data), item("GrdF", enumeration("GrdF", "CstS")),
         item("Intr", doub(4096)),
         item("Clrs", list({object(descriptor("Clrt", {item("Clr ", object(rgb_colour(255, 0, 0))),
                                                       item("Type", enumeration("Clry", "UsrS")),
                                                       item("Lctn", long_value(0)), item("Mdpn", long_value(50))})),
                            object(descriptor("Clrt", {item("Clr ", object(rgb_colour(0, 0, 255))),
                                                       item("Type", enumeration("Clry", "BckC")),
                                                       item("Lctn", long_value(4096)), item("Mdpn", long_value(50))}))})),
         item("Trns", list({object(descriptor("TrnS", {item("Opct", unit(100)), item("Lctn", long_value(0)),
                                                       item("Mdpn", long_value(50))}))}))});
    // Several of the version cases end right after the version number, so the reader has to refuse
    // on the number itself, before it needs more bytes.
    const record_case cases[] = {
        {"levels of 29 entries", info_block("levl", levels(0, 0)), PSD_OK, PSD_LAYER_LEVELS,
         [](const psd_layer& l) {
             auto* r = item_of<psd_levels>(l, PSD_ITEM_LEVELS);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->entries[28].input_floor, 28);
             // The stored 100 reads as a gamma of 1.0, so the file holds hundredths.
             EXPECT_FLOAT_EQ(r->entries[0].gamma, 1.0f);
             EXPECT_EQ(r->extra_count, 0);
         }},
        {"levels of 31 entries", info_block("levl", levels(31, 0)), PSD_OK, PSD_LAYER_LEVELS,
         [](const psd_layer& l) {
             auto* r = item_of<psd_levels>(l, PSD_ITEM_LEVELS);
             ASSERT_NE(r, nullptr);
             ASSERT_EQ(r->extra_count, 2);
             // The extension's first entry is number 29, so extra[1] is number 30 and starts with
             // the value 30.
             EXPECT_EQ(r->extra[1].input_floor, 30);
         }},
        {"levels 2 bytes too long", info_block("levl", levels(0, 2)), PSD_ERR_LEVELS_LENGTH, 0, nullptr},
        {"levels of version 1", info_block("levl", std::string("\0\1", 2) + levels(0, 0).substr(2)), PSD_ERR_LEVELS_VERSION,
         0, nullptr},
        {"curves of three channels", info_block("curv", curves(7, -1)), PSD_OK, PSD_LAYER_CURVES,
         [](const psd_layer& l) {
             auto* r = item_of<psd_curves>(l, PSD_ITEM_CURVES);
             ASSERT_NE(r, nullptr);
             ASSERT_EQ(r->count, 3);
             for (int c = 0; c < 3; ++c) EXPECT_EQ(r->curves[c].channel, c);
             EXPECT_EQ(r->curves[2].inputs[1], 202);
         }},
        {"curves whose extension counts differently", info_block("curv", curves(3, 5)), PSD_OK, PSD_LAYER_CURVES,
         [](const psd_layer& l) {
             auto* r = item_of<psd_curves>(l, PSD_ITEM_CURVES);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->count, 2);
             EXPECT_EQ(r->curves[1].channel, 1);
         }},
        {"curves of version 2", info_block("curv", std::string("\0\0\2\0\0\0\0", 7)), PSD_ERR_CURVES_VERSION, 0, nullptr},
        {"invert", info_block("nvrt", ""), PSD_OK, PSD_LAYER_INVERT,
         [](const psd_layer& l) {
             EXPECT_EQ(l.adjustment, 1);
             ASSERT_EQ(l.info_count, 1);
             EXPECT_EQ(l.info_kinds[0], PSD_ITEM_INVERT);
         }},
        {"brightness", info_block("brit", psd_bytes().u16(20).u16(0xFFF6).u16(127).u8(1).data), PSD_OK,
         PSD_LAYER_BRIGHTNESS,
         [](const psd_layer& l) {
             auto* r = item_of<psd_brightness>(l, PSD_ITEM_BRIGHTNESS);
             ASSERT_NE(r, nullptr);
             // The stored 0xFFF6 has to be taken as a signed 16-bit number: 65526 - 65536 = -10.
             EXPECT_EQ(r->contrast, -10);
             EXPECT_EQ(r->lab_only, 1);
         }},
        {"hue of version 3", info_block("hue2", std::string("\0\3", 2)), PSD_ERR_HUE_VERSION, 0, nullptr},
        {"selective colour of version 2", info_block("selc", std::string("\0\2", 2)), PSD_ERR_SELECTIVE_VERSION, 0, nullptr},
        {"mixer of version 2", info_block("mixr", std::string("\0\2", 2)), PSD_ERR_MIXER_VERSION, 0, nullptr},
        {"photo filter of version 2", info_block("phfl", std::string("\0\2", 2)), PSD_ERR_PHOTO_FILTER_VERSION, 0, nullptr},
        {"gradient map of version 2", info_block("grdm", std::string("\0\2", 2)), PSD_ERR_GRADIENT_MAP_VERSION, 0,
         nullptr},
        {"solid colour fill", info_block("SoCo", psd_bytes().u32(16).text(descriptor("null", {item("Clr ", object(rgb_colour(10, 20, 30.9)))})).data),
         PSD_OK, PSD_LAYER_SOLID_FILL,
         [](const psd_layer& l) {
             auto* r = item_of<psd_solid_fill>(l, PSD_ITEM_SOLID_FILL);
             ASSERT_NE(r, nullptr);
             // Opaque alpha, then 10, 20 and 30 as 0A, 14 and 1E. The blue of 30.9 loses its
             // fraction; rounding would have given 1F.
             EXPECT_EQ(r->colour, 0xFF0A141Eu);
         }},
        {"solid colour fill of descriptor version 15", info_block("SoCo", psd_bytes().u32(15).data),
         PSD_ERR_SOLID_COLOUR_DESCRIPTOR, 0, nullptr},
        {"gradient fill",
         info_block("GdFl", psd_bytes().u32(16).text(descriptor("null", {item("Angl", unit(45)), item("Type", enumeration("GrdT", "Rdl ")),
                                                                          item("Grad", object(gradient)),
                                                                          item("Rvrs", boolean(true))})).data),
         PSD_OK, PSD_LAYER_GRADIENT_FILL,
         [](const psd_layer& l) {
             auto* r = item_of<psd_gradient_fill>(l, PSD_ITEM_GRADIENT_FILL);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->type, 1);
             EXPECT_EQ(r->reverse, 1);
             // The block holds no item for this field, so 1 is the value the reader gives when it
             // is absent.
             EXPECT_EQ(r->align, 1);
             EXPECT_DOUBLE_EQ(r->angle, 45);
             ASSERT_EQ(r->gradient.colour_stop_count, 2);
             EXPECT_EQ(r->gradient.colour_stops[1].colour, 0xFF0000FFu);
             EXPECT_EQ(r->gradient.colour_stops[1].type, 1);
             EXPECT_EQ(r->gradient.colour_stops[1].location, 4096);
             ASSERT_EQ(r->gradient.opacity_stop_count, 1);
             EXPECT_EQ(r->gradient.opacity_stops[0].opacity, 100);
             EXPECT_EQ(r->gradient.interpolation, 4096);
         }},
        {"gradient fill of descriptor version 1", info_block("GdFl", psd_bytes().u32(1).data),
         PSD_ERR_GRADIENT_FILL_DESCRIPTOR, 0, nullptr},
        {"pattern fill of descriptor version 1", info_block("PtFl", psd_bytes().u32(1).data),
         PSD_ERR_PATTERN_FILL_DESCRIPTOR, 0, nullptr},
        {"twenty-one records keep twenty", [] {
             // A lambda called on the spot builds the string, since a table row needs a single
             // expression. The record past the limit must be dropped while the file still reads,
             // so the row expects PSD_OK together with a count of 20.
             std::string blocks;
             for (int i = 0; i < 21; ++i) blocks += info_block("nvrt", "");
             return blocks;
         }(),
         PSD_OK, PSD_LAYER_INVERT, [](const psd_layer& l) { EXPECT_EQ(l.info_count, 20); }},
    };
    for (const record_case& c : cases) {
        opened o;
        open_bytes(&o, layer_with(c.info));
        // A wrong status ends the whole test, so the rows after it are not tried. Going on would
        // mean using a document that may not exist.
        ASSERT_EQ(o.status, c.status) << c.name;
        if (c.status != PSD_OK) continue;
        ASSERT_EQ(o.doc->layer_count, 1) << c.name;
        EXPECT_EQ(o.doc->layers[0].kind, c.kind) << c.name;
        // Adds the row's name to failures reported inside the check. An ASSERT in there leaves
        // just the lambda, so the next row still runs.
        SCOPED_TRACE(c.name);
        if (c.check) c.check(o.doc->layers[0]);
    }
}

// ---- effects ----

TEST(psd_info, layer_effects_old_and_new) {
    psd_bytes shadow;
    shadow.u32(2).u32(7).u32(80).u32(90).u32(4);         // version, blur, intensity, angle, distance
    shadow.u16(0).u16(0xFF00).u16(0x8000).u16(0).u16(0); // colour: RGB 255, 128, 0
    shadow.text("8BIMmul ").u8(1).u8(0).u8(128);
    shadow.u16(0).u16(0).u16(0).u16(0).u16(0); // native colour
    psd_bytes old_style;
    // The common state's length of 7 is 4 bytes of version, 1 for the switch and 2 of filler. The
    // count of 2 before it covers this record and the shadow added next.
    old_style.u16(0).u16(2).text("8BIMcmnS").u32(7).u32(0).u8(1).u16(0);
    old_style.text("8BIMdsdw").u32(static_cast<uint32_t>(shadow.size())).text(shadow.data);

    // The unknown item stands near the front, so the fields checked later come out right if the
    // reader steps over its value by type and goes on with the next key.
    const std::string drop_shadow = descriptor(
        "DrSh", {item("enab", boolean(true)), item("present", boolean(true)), // an item the reader does not know
                 item("Md  ", enumeration("BlnM", "Scrn")), item("Clr ", object(rgb_colour(0, 255, 0))),
                 item("Opct", unit(75)), item("lagl", unit(30)), item("Dstn", unit(9)),
                 item("TrnS", contour({{0, 0, 1}, {255, 255, 1}})), item("layerConceals", boolean(true))});
    const std::string stroke = descriptor("FrFX",
                                          {item("enab", boolean(true)), item("Styl", enumeration("FStl", "InsF")),
                                           item("PntT", enumeration("FrFl", "SClr")), item("Sz  ", unit(4))});
    // The middle point is flagged as a corner, so the curve may break there: it climbs to 255 at
    // input 128 and falls back to 0 at 255.
    const std::string bevel = descriptor("ebbl", {item("bvlS", enumeration("BESl", "strokeEmboss")),
                                                  item("MpgS", contour({{0, 0, 1}, {128, 255, 0}, {255, 0, 1}}))});
    psd_bytes new_style;
    new_style.u32(0).u32(16).text(descriptor("null", {item("Scl ", unit(100)), item("masterFXSwitch", boolean(true)),
                                                      item("DrSh", object(drop_shadow)), item("FrFX", object(stroke)),
                                                      item("ebbl", object(bevel))}));

    opened o;
    // Both blocks go into one layer and have to become two records of different kinds. Their
    // shadows differ in angle, 90 against 30, and in colour, so one being filled in from the other
    // would show.
    open_bytes(&o, layer_with(info_block("lrFX", old_style.data) + info_block("lfx2", new_style.data)));
    ASSERT_EQ(o.status, PSD_OK);
    const psd_layer& l = o.doc->layers[0];
    const psd_effects* old_fx = item_of<psd_effects>(l, PSD_ITEM_EFFECTS_OLD);
    const psd_effects* fx = item_of<psd_effects>(l, PSD_ITEM_EFFECTS);
    ASSERT_NE(old_fx, nullptr);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(old_fx->master_switch, 1);
    EXPECT_EQ(old_fx->present[PSD_FX_DROP_SHADOW], 1);
    // Old-style colours have 16 bits per component, of which the high byte is kept: FF00, 8000 and
    // 0 become FF, 80 and 00 behind an opaque alpha.
    EXPECT_EQ(old_fx->drop_shadow.colour, 0xFFFF8000u);
    EXPECT_EQ(old_fx->drop_shadow.blend_mode, PSD_BLEND_MULTIPLY);
    EXPECT_EQ(old_fx->drop_shadow.opacity, 128);
    EXPECT_EQ(old_fx->drop_shadow.angle, 90);

    EXPECT_EQ(fx->master_switch, 1);
    EXPECT_EQ(fx->present[PSD_FX_DROP_SHADOW], 1);
    EXPECT_EQ(fx->present[PSD_FX_INNER_SHADOW], 0);
    // 75 percent of 255 is 191.25, kept as 191. The old block stores its opacity directly as a
    // byte, so its 128 comes back unchanged.
    EXPECT_EQ(fx->drop_shadow.opacity, 191); // 75 percent
    EXPECT_EQ(fx->drop_shadow.blend_mode, PSD_BLEND_SCREEN);
    EXPECT_EQ(fx->drop_shadow.colour, 0xFF00FF00u);
    EXPECT_EQ(fx->drop_shadow.angle, 30);
    EXPECT_EQ(fx->drop_shadow.distance, 9);
    EXPECT_EQ(fx->drop_shadow.knocks_out, 1);
    // Two smooth points at the ends of the range give a straight line, so the table has to map an
    // input to itself.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(fx->drop_shadow.contour.table[i], i) << i;
    EXPECT_EQ(fx->stroke.position, 1);
    EXPECT_EQ(fx->stroke.size, 4);
    EXPECT_EQ(fx->bevel.style, 4);
    // A peak at the corner point in the middle: rising before it, falling after.
    EXPECT_EQ(fx->bevel.contour.table[128], 255);
    EXPECT_EQ(fx->bevel.contour.table[0], 0);
    EXPECT_EQ(fx->bevel.contour.table[255], 0);
    EXPECT_LT(fx->bevel.contour.table[64], fx->bevel.contour.table[100]);
    EXPECT_GT(fx->bevel.contour.table[160], fx->bevel.contour.table[220]);
}

// Numbers that are not numbers, or beyond what they are cast to: a layer's reference point
// refuses the file as damaged; in an effect contour the damaged point ends the contour, as any
// damage ends an effect block (what was read before it is kept). Far but finite contour points
// are kept within the table.
TEST(psd_info, non_finite_numbers_are_refused) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    auto reference = [](double x, double y) { return info_block("fxrp", psd_bytes().f64(x).f64(y).data); };
    const struct {
        const char* name;
        std::string info;
        int status;
    } cases[] = {
        {"reference point", reference(12.75, -3), PSD_OK},
        {"reference point not a number", reference(nan, 0), PSD_ERR_CORRUPT},
        {"reference point infinite", reference(0, -inf), PSD_ERR_CORRUPT},
        {"reference point beyond 32 bits", reference(1e12, 0), PSD_ERR_CORRUPT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened o;
        open_bytes(&o, layer_with(c.info));
        EXPECT_EQ(o.status, c.status);
        if (c.status != PSD_OK) {
            EXPECT_EQ(o.doc, nullptr);
        }
    }
    {
        opened o;
        open_bytes(&o, layer_with(reference(12.75, -3)));
        ASSERT_EQ(o.status, PSD_OK);
        // The doubles are turned into integers by dropping the fraction, so 12.75 is kept as 12.
        // The 1e12 refused above would not fit a 32-bit integer.
        EXPECT_EQ(o.doc->layers[0].reference_x, 12);
        EXPECT_EQ(o.doc->layers[0].reference_y, -3);
    }

    // The drop shadow's contour table as read from these points.
    auto shadow_table = [](const std::vector<std::vector<double>>& points) {
        const std::string shadow = descriptor("DrSh", {item("enab", boolean(true)), item("TrnS", contour(points))});
        psd_bytes fx;
        fx.u32(0).u32(16).text(
            descriptor("null", {item("masterFXSwitch", boolean(true)), item("DrSh", object(shadow))}));
        opened o;
        open_bytes(&o, layer_with(info_block("lfx2", fx.data)));
        EXPECT_EQ(o.status, PSD_OK);
        const psd_effects* effects = o.status == PSD_OK ? item_of<psd_effects>(o.doc->layers[0], PSD_ITEM_EFFECTS)
                                                        : nullptr;
        EXPECT_NE(effects, nullptr);
        // The table is copied because the document is freed when the lambda returns. An empty
        // vector stands for a missing record; the expectation above has failed by then, so two
        // empty results that compare equal cannot let the test pass.
        return effects
                   ? std::vector<uint8_t>(effects->drop_shadow.contour.table, effects->drop_shadow.contour.table + 256)
                   : std::vector<uint8_t>();
    };
    const struct {
        const char* name;
        // The column read_as holds the points that survive, and the test compares the two tables.
        // With the points 0, nan and 255 the table must equal that of the first point alone,
        // although the last one is sound. In the third row the damage comes first, so the result
        // must match a contour without points.
        std::vector<std::vector<double>> points, read_as;
    } contours[] = {
        {"not a number", {{0, 0, 1}, {nan, 255, 1}, {255, 255, 1}}, {{0, 0, 1}}},
        {"infinite", {{0, 40, 1}, {128, inf, 1}, {255, 255, 1}}, {{0, 40, 1}}},
        {"infinite first", {{-inf, 0, 1}, {255, 255, 1}}, {}},
    };
    for (const auto& c : contours) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shadow_table(c.points), shadow_table(c.read_as));
    }
    // Far points: the curve is kept within the table's range at every input.
    const std::vector<uint8_t> far = shadow_table({{-1e300, 0, 1}, {128, 1e300, 1}, {1e300, -1e300, 1}});
    // The entries are bytes and cannot leave the range, so just the size is checked: 256 means
    // that the file was read and its effects record kept, since shadow_table returns an empty
    // vector otherwise.
    ASSERT_EQ(far.size(), 256u);
}

TEST(psd_info, effect_blocks_that_fail_the_read) {
    // The zeros give the record a body behind its version, so the version is the first thing the
    // reader can object to.
    psd_bytes shadow_v1;
    shadow_v1.u32(1).zeros(40);
    // Damage inside a contour ends an effect block quietly, but a wrong version, signature or key
    // here fails the whole read with its own status. The unknown key is refused although its
    // record gives a length of 4 that matches its data.
    const struct {
        const char* name;
        std::string info;
        int status;
    } cases[] = {
        {"old style of version 1", info_block("lrFX", psd_bytes().u16(1).u16(0).data), PSD_ERR_EFFECTS_VERSION},
        {"old style without signature",
         info_block("lrFX", psd_bytes().u16(0).u16(1).text("XBIMcmnS").u32(7).zeros(7).data), PSD_ERR_EFFECT_SIGNATURE},
        {"old style of an unknown key",
         info_block("lrFX", psd_bytes().u16(0).u16(1).text("8BIMzzzz").u32(4).u32(0).data), PSD_ERR_EFFECT_KEY},
        {"common state of version 1",
         info_block("lrFX", psd_bytes().u16(0).u16(1).text("8BIMcmnS").u32(7).u32(1).zeros(3).data),
         PSD_ERR_COMMON_STATE_VERSION},
        {"shadow of version 1",
         info_block("lrFX", psd_bytes()
                                .u16(0)
                                .u16(1)
                                .text("8BIMdsdw")
                                .u32(static_cast<uint32_t>(shadow_v1.size()))
                                .text(shadow_v1.data)
                                .data),
         PSD_ERR_SHADOW_VERSION},
        {"descriptor effects of version 1", info_block("lfx2", psd_bytes().u32(0).u32(1).data), PSD_ERR_EFFECTS_VERSION},
    };
    for (const auto& c : cases) {
        opened o;
        open_bytes(&o, layer_with(c.info));
        EXPECT_EQ(o.status, c.status) << c.name;
    }
}

TEST(psd_info, descriptors_nested_past_the_limit_stop_without_harm) {
    // An item of a kind the reader does not know, nested a thousand times deep.
    std::string nested = descriptor("leaf", {});
    // A round wraps the text so far in one more object, so the text grows from the inside outwards
    // and the reader has to descend through the levels one by one.
    for (int i = 0; i < 1000; ++i) nested = descriptor("nest", {item("Deep", object(nested))});
    psd_bytes effects;
    // The order of the two items matters. The switch is on but comes after the deep item, so
    // reading it as 0 shows that the walk ended early; placed first, it would be read before the
    // limit is reached.
    effects.u32(0).u32(16).text(
        descriptor("null", {item("Deep", object(nested)), item("masterFXSwitch", boolean(true))}));
    opened o;
    open_bytes(&o, layer_with(info_block("lfx2", effects.data)));
    ASSERT_EQ(o.status, PSD_OK);
    const psd_effects* fx = item_of<psd_effects>(o.doc->layers[0], PSD_ITEM_EFFECTS);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->master_switch, 0); // the walk stopped at the limit, before the switch
    // The stop concerns the effects alone: the file still reads, and the pixels keep the 50 that
    // layer_with stored.
    EXPECT_EQ(o.doc->layers[0].pixels[0], 50);
}

} // namespace
