// The library's other exports through dlopen: the writer's layout, documents the caller holds,
// the slot table with its layer edits, and the picture conversions.
#include "imagefile/psd_document.h"
#include "tests/imagefile/m_file_api.h"
#include "tests/imagefile/psd_fixture.h"
#include "tests/support/fixture_files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <unistd.h>

namespace {

class psd_exports : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api.loaded()); }

    std::string png(const std::string& name, const rgba_picture& picture) {
        std::string path = folder.file(name);
        EXPECT_TRUE(write_png(path, picture));
        return path;
    }

    m_file_api api;
    temp_folder folder;
};

uint32_t be32(const std::string& bytes, size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
}
uint32_t be16(const std::string& bytes, size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]);
}

rgba_picture solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    rgba_picture p;
    p.width = width, p.height = height;
    for (int i = 0; i < width * height; ++i) p.pixels.insert(p.pixels.end(), {r, g, b, a});
    return p;
}

// The library shows its plain C exports and nothing else.
TEST_F(psd_exports, only_the_exports_are_visible) {
    std::string names;
    ASSERT_EQ(run_command("nm -D --defined-only " + shell_quoted(build_dir() + "/lib/libm_file.so") +
                              " | awk '{print $3}' | LC_ALL=C sort | tr '\\n' ' '",
                          &names),
              0);
    EXPECT_EQ(
        names,
        "FilePsd_Export FilePsd_ExportChecked FilePsd_Import GetImgFileSize Log_MsgNew MyPsd_Close MyPsd_ExportLayer MyPsd_Load "
        "MyPsd_New MyPsd_NewLayer MyPsd_Save Psd2Bmp Psd2Jpg Psd2Png Psd2Psd PsdCloseFile PsdCreateLayer "
        "PsdExportLayer PsdGetContext PsdGetLayers PsdLoadFile PsdNewFile PsdNewLayer PsdPreview PsdSaveFile "
        "PsdSetLayerBrightness PsdSetLayerContrast PsdSetLayerDirection pngzoom ");
}

// ---- the writer ----

TEST_F(psd_exports, a_one_layer_document_is_laid_out_field_by_field) {
    rgba_picture picture = solid(2, 1, 10, 20, 30, 255);
    picture.at(1, 0)[0] = 99;
    std::string psd = folder.file("one.psd");
    psd_document* doc = api.MyPsd_New(psd.c_str(), png("one.png", picture).c_str(), 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(file_exists(psd)); // nothing is written before the save
    ASSERT_EQ(api.MyPsd_Save(doc), 0);
    api.MyPsd_Close(doc);

    const std::string f = read_file(psd);
    // Header, empty colour data and resources, a section of one 78-byte record (its extra data
    // is an empty mask, no blending ranges and the name "Background"), 4 channels of 2 + 2
    // bytes, an empty global mask, then the merged image: 2 + 4 planes of 2 bytes.
    ASSERT_EQ(f.size(), 26u + 4 + 4 + 4 + (4 + 96 + 4) + 2 + 8);
    EXPECT_EQ(f.substr(0, 4), "8BPS");
    EXPECT_EQ(be16(f, 12), 4u); // channels
    EXPECT_EQ(be32(f, 14), 1u); // height
    EXPECT_EQ(be32(f, 18), 2u); // width
    EXPECT_EQ(be16(f, 22), 8u);
    EXPECT_EQ(be16(f, 24), 3u);
    EXPECT_EQ(be32(f, 26), 0u);
    EXPECT_EQ(be32(f, 30), 0u);
    EXPECT_EQ(be32(f, 34), 104u); // section
    EXPECT_EQ(be32(f, 38), 96u);  // layer info
    EXPECT_EQ(be16(f, 42), 1u);   // one layer
    EXPECT_EQ(be32(f, 52), 1u);   // bottom
    EXPECT_EQ(be32(f, 56), 2u);   // right
    EXPECT_EQ(be16(f, 60), 4u);   // channels 0, 1, 2, -1 of 2 + 2 bytes each
    EXPECT_EQ(be16(f, 62), 0u);
    EXPECT_EQ(be16(f, 80), 0xFFFFu);
    EXPECT_EQ(be32(f, 82), 4u);
    EXPECT_EQ(f.substr(86, 8), "8BIMnorm");
    EXPECT_EQ(uint8_t(f[94]), 255); // opacity
    EXPECT_EQ(uint8_t(f[96]), 3);   // flags: transparency protected, hidden
    EXPECT_EQ(be32(f, 98), 20u);    // extra data
    EXPECT_EQ(be32(f, 102), 0u);    // no mask
    EXPECT_EQ(be32(f, 106), 0u);    // no blending ranges
    EXPECT_EQ(f.substr(110, 11), "\x0A"
                                 "Background");
    EXPECT_EQ(be16(f, 122), 0u); // channel 0, raw
    EXPECT_EQ(uint8_t(f[124]), 10);
    EXPECT_EQ(uint8_t(f[125]), 99);
    EXPECT_EQ(be32(f, 138), 0u); // global layer mask
    EXPECT_EQ(be16(f, 142), 0u); // merged image, raw
    // The only layer is hidden: the merged image is transparent.
    EXPECT_EQ(f.substr(f.size() - 8), std::string(8, '\0'));
}

TEST_F(psd_exports, the_merged_image_is_the_composite_of_visible_layers) {
    std::string psd = folder.file("stack.psd");
    psd_document* doc = api.MyPsd_New(psd.c_str(), png("white.png", solid(4, 2, 255, 255, 255, 255)).c_str(), 0);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(api.MyPsd_NewLayer(doc, -1, png("half.png", solid(2, 2, 0, 100, 200, 128)).c_str(), 0, 0, 255, 0), 0);
    ASSERT_EQ(api.MyPsd_NewLayer(doc, -1, png("faint.png", solid(1, 1, 0, 0, 0, 255)).c_str(), 1, 3, 51, 0), 0);
    ASSERT_EQ(api.MyPsd_NewLayer(doc, -1, png("hidden.png", solid(4, 2, 9, 9, 9, 255)).c_str(), 0, 0, 255, 1), 0);
    ASSERT_EQ(api.MyPsd_Save(doc), 0);
    api.MyPsd_Close(doc);

    psd_document* back = api.MyPsd_Load(psd.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->layer_count, 4);
    EXPECT_STREQ(back->layers[1].name, "Layer 1");
    EXPECT_EQ(back->layers[3].hidden, 1);
    const uint8_t* m = back->merged;
    auto pixel = [&](int x, int y) { return std::vector<int>(m + (y * 4 + x) * 4, m + (y * 4 + x) * 4 + 4); };
    // Half-transparent blue over white, rounded to the nearest level.
    double x = 128 / 255.0;
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{int(std::lround(255 * (1 - x))), int(std::lround(100 * x + 255 * (1 - x))),
                                             int(std::lround(200 * x + 255 * (1 - x))), 255}));
    EXPECT_EQ(pixel(2, 0), (std::vector<int>{255, 255, 255, 255})); // the hidden layer shows nowhere
    EXPECT_EQ(pixel(3, 1), (std::vector<int>{204, 204, 204, 255})); // black at opacity 51 over white
    api.MyPsd_Close(back);
}

// ---- documents the caller holds ----

TEST_F(psd_exports, layers_go_where_they_are_asked) {
    std::string psd = folder.file("held.psd");
    std::string bottom = png("bottom.png", solid(100, 20, 1, 1, 1, 255));
    EXPECT_EQ(api.MyPsd_New(nullptr, bottom.c_str(), 0), nullptr);
    EXPECT_EQ(api.MyPsd_New(psd.c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(api.MyPsd_New(psd.c_str(), folder.file("missing.png").c_str(), 0), nullptr);
    EXPECT_EQ(api.MyPsd_New(folder.file("no/such/folder.psd").c_str(), bottom.c_str(), 0), nullptr);
    EXPECT_FALSE(file_exists(psd));

    psd_document* doc = api.MyPsd_New(psd.c_str(), bottom.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    std::string wide = png("wide.png", solid(50, 5, 7, 8, 9, 255));
    EXPECT_EQ(api.MyPsd_NewLayer(doc, -1, nullptr, 0, 0, 255, 0), 1);
    EXPECT_EQ(api.MyPsd_NewLayer(nullptr, -1, wide.c_str(), 0, 0, 255, 0), 2);
    EXPECT_EQ(api.MyPsd_NewLayer(doc, -1, folder.file("missing.png").c_str(), 0, 0, 255, 0), 3);
    ASSERT_EQ(api.MyPsd_NewLayer(doc, -1, wide.c_str(), 3, 90, 255, 0), 0); // on top, overhanging
    ASSERT_EQ(api.MyPsd_NewLayer(doc, 0, png("under.png", solid(4, 4, 5, 5, 5, 255)).c_str(), -1, -2, 40, 1), 0);
    ASSERT_EQ(doc->layer_count, 3);
    EXPECT_EQ(doc->layers[0].width, 4); // inserted below the bottom layer
    EXPECT_STREQ(doc->layers[0].name, "Layer 2");
    EXPECT_STREQ(doc->layers[1].name, "Background");
    EXPECT_STREQ(doc->layers[2].name, "Layer 1");

    std::string out = folder.file("out.png");
    EXPECT_EQ(api.MyPsd_ExportLayer(doc, 3, out.c_str()), 3);
    EXPECT_EQ(api.MyPsd_ExportLayer(doc, -1, out.c_str()), 3);
    EXPECT_EQ(api.MyPsd_ExportLayer(doc, 0, nullptr), 1);
    EXPECT_EQ(api.MyPsd_ExportLayer(nullptr, 0, out.c_str()), 2);
    // The layer over the right edge gives its left 10 columns.
    ASSERT_EQ(api.MyPsd_ExportLayer(doc, 2, out.c_str()), 0);
    rgba_picture right = read_png(out);
    ASSERT_EQ(right.width, 100);
    EXPECT_EQ(right.at(89, 3)[3], 0);
    EXPECT_EQ(right.at(90, 3)[0], 7);
    EXPECT_EQ(right.at(99, 7)[3], 255);
    EXPECT_EQ(right.at(99, 8)[3], 0);
    // The layer over the top-left corner is clipped, not refused; the bottom one lies on white.
    ASSERT_EQ(api.MyPsd_ExportLayer(doc, 0, out.c_str()), 0);
    rgba_picture corner = read_png(out);
    EXPECT_EQ((std::vector<uint8_t>(corner.at(1, 2), corner.at(1, 2) + 4)), (std::vector<uint8_t>{5, 5, 5, 255}));
    EXPECT_EQ((std::vector<uint8_t>(corner.at(2, 0), corner.at(2, 0) + 4)), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(api.MyPsd_Save(nullptr), 1);
    EXPECT_EQ(api.MyPsd_Close(doc), 0);
    EXPECT_EQ(api.MyPsd_Close(nullptr), 1);
}

// ---- the slot table ----

TEST_F(psd_exports, slots_are_taken_and_given_back) {
    std::string picture = png("p.png", solid(6, 4, 10, 20, 30, 255));
    std::string upper = folder.file("P.PNG");
    std::string mixed = folder.file("p.Png");
    ASSERT_EQ(::link(picture.c_str(), upper.c_str()), 0);
    ASSERT_EQ(::link(picture.c_str(), mixed.c_str()), 0);
    std::string psd = folder.file("slot.psd");

    EXPECT_EQ(api.PsdNewFile(nullptr, picture.c_str()), -1);
    EXPECT_EQ(api.PsdNewFile(folder.file("none/x.psd").c_str(), picture.c_str()), -3);
    EXPECT_EQ(api.PsdNewFile(psd.c_str(), "a.pn"), -4);
    EXPECT_EQ(api.PsdNewFile(psd.c_str(), mixed.c_str()), -7);
    EXPECT_EQ(api.PsdNewFile(psd.c_str(), folder.file("missing.png").c_str()), -6);
    std::vector<int> slots;
    for (int i = 0; i < 20; ++i) {
        slots.push_back(api.PsdNewFile(psd.c_str(), i % 2 ? upper.c_str() : picture.c_str()));
        EXPECT_EQ(slots.back(), i);
    }
    EXPECT_EQ(api.PsdNewFile(psd.c_str(), picture.c_str()), -5);
    EXPECT_EQ(api.PsdCloseFile(3), 0);
    EXPECT_EQ(api.PsdCloseFile(3), -1);
    EXPECT_EQ(api.PsdGetContext(3), nullptr);
    EXPECT_EQ(api.PsdNewFile(psd.c_str(), picture.c_str()), 3);
    EXPECT_EQ(api.PsdCloseFile(20), -1);
    EXPECT_EQ(api.PsdGetContext(-1), nullptr);
    psd_document* doc = api.PsdGetContext(19);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->width, 6);
    for (int slot : slots) EXPECT_EQ(api.PsdCloseFile(slot), 0);
    EXPECT_FALSE(file_exists(psd)); // no slot was saved

    // Documents start from every picture kind, a PSD included.
    std::string bmp = folder.file("p.bmp"), jpg = folder.file("p.jpg");
    ASSERT_EQ(run_command("convert " + shell_quoted(picture) + " -type TrueColor BMP3:" + shell_quoted(bmp)), 0);
    ASSERT_EQ(run_command("convert " + shell_quoted(picture) + " " + shell_quoted(jpg)), 0);
    for (const std::string& source : {bmp, jpg, picture}) {
        int slot = api.PsdNewFile(psd.c_str(), source.c_str());
        ASSERT_EQ(slot, 0) << source;
        EXPECT_EQ(api.PsdSaveFile(slot), 0);
        EXPECT_EQ(api.PsdCloseFile(slot), 0);
    }
    std::string copy = folder.file("copy.psd");
    int slot = api.PsdNewFile(copy.c_str(), psd.c_str());
    ASSERT_EQ(slot, 0);
    doc = api.PsdGetContext(slot);
    EXPECT_EQ(doc->layers[0].pixels[0], 10);
    EXPECT_EQ(api.PsdCloseFile(slot), 0);
    EXPECT_EQ(api.Psd2Psd(psd.c_str()), 0);
    EXPECT_EQ(api.PsdLoadFile(psd.c_str()), 0);
    EXPECT_EQ(api.PsdGetLayers(psd.c_str()), 0);
    write_file(folder.file("text.psd"), "plain text, not a picture");
    EXPECT_EQ(api.Psd2Psd(folder.file("text.psd").c_str()), -2);
    EXPECT_EQ(api.Psd2Psd(nullptr), -1);
}

TEST_F(psd_exports, slot_layers_are_added_turned_and_edited) {
    temp_folder cwd;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(cwd.path().c_str()), 0);

    std::string psd = folder.file("edit.psd");
    int slot = api.PsdNewFile(psd.c_str(), png("base.png", solid(20, 10, 100, 50, 20, 255)).c_str());
    ASSERT_GE(slot, 0);
    rgba_picture three_by_two = pattern_picture(3, 2, 1, false);
    std::string small = png("small.png", three_by_two);
    EXPECT_EQ(api.PsdNewLayer(slot, small.c_str(), 7, 5, 0, 255), -1);
    EXPECT_EQ(api.PsdNewLayer(slot, nullptr, 7, 5, 1, 255), -1);
    EXPECT_EQ(api.PsdNewLayer(slot + 1, small.c_str(), 7, 5, 1, 255), -2);
    EXPECT_EQ(api.PsdNewLayer(-1, small.c_str(), 7, 5, 1, 255), -1);
    EXPECT_EQ(api.PsdNewLayer(slot, folder.file("missing.png").c_str(), 7, 5, 1, 255), -3);
    ASSERT_EQ(api.PsdNewLayer(slot, small.c_str(), 7, 5, 200, 255), 0); // past the top: on top
    ASSERT_EQ(api.PsdCreateLayer(slot, png("big.png", pattern_picture(30, 30, 2, true)).c_str(), 15, 6, 10, 10, 200,
                                 128),
              0);
    EXPECT_EQ(api.PsdCreateLayer(slot, small.c_str(), 20, 0, 5, 5, 1, 255), -4); // nothing left on the canvas
    psd_document* doc = api.PsdGetContext(slot);
    ASSERT_EQ(doc->layer_count, 3);
    EXPECT_EQ(doc->layers[2].width, 5); // clamped to the canvas
    EXPECT_EQ(doc->layers[2].height, 4);
    EXPECT_EQ(doc->layers[2].opacity, 128);

    // A quarter turn of the 3 x 2 layer at top 5, left 7: 2 x 3 at top 7, left 5.
    EXPECT_EQ(api.PsdSetLayerDirection(slot, 3, 0), -2);
    EXPECT_EQ(api.PsdSetLayerDirection(slot + 1, 1, 0), -1);
    ASSERT_EQ(api.PsdSetLayerDirection(slot, 1, 0), 0);
    psd_layer* l = &doc->layers[1];
    EXPECT_EQ((std::vector<int>{l->width, l->height, l->top, l->left}), (std::vector<int>{2, 3, 7, 5}));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(std::memcmp(l->pixels + (i * 2 + j) * 4, three_by_two.at(i, 1 - j), 4), 0) << i << "," << j;
    ASSERT_EQ(api.PsdSetLayerDirection(slot, 1, 1), 0);
    EXPECT_EQ(std::memcmp(l->pixels, three_by_two.pixels.data(), three_by_two.pixels.size()), 0);
    ASSERT_EQ(api.PsdSetLayerDirection(slot, 1, 3), 0); // mirrored
    EXPECT_EQ(std::memcmp(l->pixels, three_by_two.at(2, 0), 4), 0);
    ASSERT_EQ(api.PsdSetLayerDirection(slot, 1, 2), 0); // flipped
    EXPECT_EQ(std::memcmp(l->pixels, three_by_two.at(2, 1), 4), 0);
    // Brightness starts again from the pristine pixels, which turn with the layer.
    ASSERT_EQ(api.PsdSetLayerBrightness(slot, 1, 0), 0);
    ASSERT_EQ(api.PsdSetLayerDirection(slot, 1, 0), 0);
    ASSERT_EQ(api.PsdSetLayerBrightness(slot, 1, 0), 0);
    EXPECT_EQ((std::vector<int>{l->width, l->height}), (std::vector<int>{2, 3}));
    EXPECT_EQ(std::memcmp(l->pixels, three_by_two.at(2, 0), 4), 0);

    // The bottom layer had no pristine copy; a level of 100 scales by 355 / 255 unless a
    // channel would reach 255.
    ASSERT_EQ(api.PsdSetLayerBrightness(slot, 0, 100), 0);
    EXPECT_EQ((std::vector<int>(doc->layers[0].pixels, doc->layers[0].pixels + 4)),
              (std::vector<int>{139, 69, 27, 255}));
    ASSERT_EQ(api.PsdSetLayerBrightness(slot, 0, 0), 0);
    EXPECT_EQ((std::vector<int>(doc->layers[0].pixels, doc->layers[0].pixels + 4)),
              (std::vector<int>{100, 50, 20, 255}));
    EXPECT_EQ(api.PsdSetLayerBrightness(slot, 9, 0), -2);
    ASSERT_EQ(api.PsdSetLayerContrast(slot, 0, 0), 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(doc->layers[0].pixels[c], (std::vector<int>{100, 50, 20})[c], 2) << c;
    ASSERT_EQ(api.PsdSetLayerContrast(slot, 0, 100), 0);
    EXPECT_LT(doc->layers[0].pixels[0], 100); // pushed away from the middle grey
    EXPECT_EQ(api.PsdSetLayerContrast(slot, 9, 0), -2);

    std::string out = folder.file("layer.png");
    EXPECT_EQ(api.PsdExportLayer(slot, 0, nullptr), -1);
    EXPECT_EQ(api.PsdExportLayer(slot + 1, 0, out.c_str()), -2);
    EXPECT_EQ(api.PsdExportLayer(slot, 3, out.c_str()), -3);
    ASSERT_EQ(api.PsdExportLayer(slot, 2, out.c_str()), 0);
    rgba_picture exported = read_png(out);
    ASSERT_EQ(exported.width, 20);
    EXPECT_EQ(exported.at(0, 0)[3], 0); // no white under any layer here
    EXPECT_EQ(std::memcmp(exported.at(15, 6), pattern_picture(30, 30, 2, true).at(0, 0), 4), 0);

    std::string bmp = folder.file("preview.bmp");
    ASSERT_EQ(api.PsdPreview(slot, bmp.c_str()), 0);
    std::string size;
    ASSERT_EQ(run_command("identify -format '%w %h' " + shell_quoted(bmp), &size), 0);
    EXPECT_EQ(size, "20 10");
    EXPECT_EQ(read_file(bmp).size(), 54u + 60 * 10);
    ASSERT_EQ(api.PsdSaveFile(slot), 0);
    EXPECT_EQ(api.PsdSaveFile(slot + 1), -1);
    EXPECT_EQ(api.PsdCloseFile(slot), 0);
    psd_document* back = api.MyPsd_Load(psd.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->layer_count, 3);
    EXPECT_EQ(back->layers[1].width, 2);
    api.MyPsd_Close(back);

    EXPECT_TRUE(folder_files(cwd.path()).empty()); // no cropped picture left behind
    ASSERT_EQ(::chdir(previous), 0);
}

// ---- picture conversions ----

TEST_F(psd_exports, pictures_convert_and_rescale) {
    // A flat PSD three pixels wide: rows of 9 bytes must not skew.
    fixture_psd flat;
    flat.width = 3, flat.height = 2, flat.layer_section = false;
    const std::vector<uint8_t> grey = {0, 128, 255, 255, 128, 0};
    flat.merged = {grey, grey, grey};
    flat.merged[2][1] = 100; // one pixel with colour, to see the channel order
    std::string psd = folder.file("flat.psd");
    write_file(psd, build_psd(flat));
    std::string reference = folder.file("reference.png");
    ASSERT_EQ(api.Psd2Png(psd.c_str(), reference.c_str()), 0);
    rgba_picture merged = read_png(reference);
    ASSERT_EQ(merged.width, 3);
    EXPECT_EQ((std::vector<uint8_t>(merged.at(1, 0), merged.at(1, 0) + 4)), (std::vector<uint8_t>{128, 128, 100, 255}));

    std::string bmp = folder.file("flat.bmp"), jpg = folder.file("flat.jpg");
    ASSERT_EQ(api.Psd2Bmp(psd.c_str(), bmp.c_str()), 0);
    const std::string b = read_file(bmp);
    ASSERT_EQ(b.size(), 54u + 24);
    EXPECT_EQ(b.substr(54 + 9, 3), std::string(3, '\0'));                // row padding
    EXPECT_EQ(b.substr(54, 3), std::string("\xFF\xFF\xFF", 3));          // bottom row first
    EXPECT_EQ(b.substr(54 + 12 + 3, 3), std::string("\x64\x80\x80", 3)); // B, G, R
    std::string ae;
    run_command("compare -metric AE " + shell_quoted(bmp) + " " + shell_quoted(reference) + " null:", &ae);
    EXPECT_EQ(ae, "0");
    ASSERT_EQ(api.Psd2Jpg(psd.c_str(), jpg.c_str()), 0);
    // Each pixel keeps its own brightness: a skewed row would move the dark and light ones.
    ASSERT_EQ(run_command("convert " + shell_quoted(jpg) + " PNG32:" + shell_quoted(folder.file("jpg.png"))), 0);
    rgba_picture decoded = read_png(folder.file("jpg.png"));
    ASSERT_EQ(decoded.width, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_NEAR(decoded.at(x, y)[1], grey[y * 3 + x], 24) << x << "," << y;
    EXPECT_EQ(api.Psd2Png(nullptr, jpg.c_str()), -1);
    EXPECT_EQ(api.Psd2Bmp(folder.file("none.psd").c_str(), bmp.c_str()), PSD_ERR_OPEN);
    write_file(folder.file("bad.psd"), "8BPS\0\2");
    EXPECT_EQ(api.Psd2Jpg(folder.file("bad.psd").c_str(), jpg.c_str()), PSD_ERR_SHORT);

    // pngzoom: half keeps the bottom-right pixel of each 2 x 2 block; double repeats pixels.
    rgba_picture five = pattern_picture(5, 5, 3, true);
    std::string zoom = png("zoom.png", five);
    ASSERT_EQ(api.pngzoom(zoom.c_str(), 50), 0);
    rgba_picture half = read_png(zoom);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(std::memcmp(half.at(x, y), five.at(2 * x + 1, 2 * y + 1), 4), 0);
    std::string one = png("one.png", solid(1, 1, 1, 2, 3, 4));
    ASSERT_EQ(api.pngzoom(one.c_str(), 200), 0);
    EXPECT_EQ(max_difference(read_png(one), solid(2, 2, 1, 2, 3, 4)), 0);
    const std::string before = read_file(one);
    EXPECT_EQ(api.pngzoom(one.c_str(), 150), -1);
    EXPECT_EQ(read_file(one), before);
    ASSERT_EQ(api.pngzoom(one.c_str(), 100), 0);
    EXPECT_EQ(max_difference(read_png(one), solid(2, 2, 1, 2, 3, 4)), 0);
    EXPECT_EQ(api.pngzoom(folder.file("missing.png").c_str(), 50), -2);

    // GetImgFileSize by extension, all upper or all lower case.
    std::string deep = folder.file("deep.png"), upper = folder.file("p.JPG"), mixed = folder.file("p.Jpg");
    ASSERT_EQ(run_command("convert -size 7x3 gradient: -depth 16 PNG48:" + shell_quoted(deep)), 0);
    ASSERT_EQ(run_command("convert -size 9x4 xc:red " + shell_quoted("JPG:" + upper)), 0);
    ASSERT_EQ(::link(upper.c_str(), mixed.c_str()), 0);
    struct size_case {
        std::string path;
        int result, width, height;
    };
    const size_case cases[] = {
        {bmp, 0, 3, 2},
        {reference, 0, 3, 2},
        {upper, 0, 9, 4},
        {psd, 0, 3, 2},
        {mixed, -6, 0, 0},
        {deep, -3, 0, 0},
        {folder.file("none.bmp"), -2, 0, 0},
        {folder.file("none.jpg"), -4, 0, 0},
        {folder.file("bad.psd"), -5, 0, 0},
        {"a.bm", -1, 0, 0},
        {folder.file("x.gif"), -6, 0, 0},
    };
    for (const size_case& c : cases) {
        int width = 99, height = 99;
        EXPECT_EQ(api.GetImgFileSize(c.path.c_str(), &width, &height), c.result) << c.path;
        EXPECT_EQ(width, c.width) << c.path;
        EXPECT_EQ(height, c.height) << c.path;
    }
    int width;
    EXPECT_EQ(api.GetImgFileSize(psd.c_str(), &width, nullptr), -1);
}

// What a layer mask costs is what is kept of it. A 100 x 100 canvas whose layer has a mask of
// 16000 x 16000 hanging over it (ZIP zeros around a pattern, some 250 KB) costs each way in, one
// call in a process of its own, at most 16 MB more at its peak resident memory than the same file
// without the mask: MyPsd_Load keeps the mask's part on the canvas, and the calls that never read
// a mask pass over its data. One row for each way the library reads a PSD: the document handed
// out, the exchange, the merged image's conversions, the size probe, the slot table and the probes.
TEST_F(psd_exports, masks_far_larger_than_the_canvas_cost_what_is_kept_of_them) {
    const std::string masked = folder.file("masked.psd"), plain = folder.file("plain.psd");
    ASSERT_TRUE(make_canvas_psd(masked, 100, 100, {"0,0,100,100/-7950,-10,16000,16000"}));
    ASSERT_TRUE(make_canvas_psd(plain, 100, 100, {"0,0,100,100"}));
    ASSERT_LT(read_file(masked).size(), 400u << 10);
    struct run {
        int result = -99;
        long long peak_kb = -1;
    };
    const auto call = [&](const std::string& name, const std::string& psd) {
        const std::string out = folder.file(name + "-" + psd.substr(psd.find_last_of('/') + 1));
        std::string said;
        run r;
        EXPECT_EQ(run_command("mkdir -p " + shell_quoted(out) + " && " +
                                  shell_quoted(build_dir() + "/bin/imagefile_export_peak") + " " + name + " " +
                                  shell_quoted(psd) + " " + shell_quoted(out),
                              &said),
                  0)
            << said;
        std::sscanf(said.c_str(), "result %d peak %lld", &r.result, &r.peak_kb);
        return r;
    };
    constexpr long long margin_kb = 16 * 1024;
    struct row {
        const char* name;
        int result;
    };
    for (const row& r : {row{"MyPsd_Load", 1}, row{"FilePsd_Export", 1}, row{"Psd2Png", 0}, row{"GetImgFileSize", 0},
                         row{"PsdNewFile", 0}, row{"PsdGetLayers", 0}}) {
        SCOPED_TRACE(r.name);
        const run with = call(r.name, masked), without = call(r.name, plain);
        EXPECT_EQ(with.result, r.result);
        EXPECT_EQ(without.result, r.result);
        ASSERT_GT(with.peak_kb, 0);
        ASSERT_GT(without.peak_kb, 0);
        EXPECT_LE(with.peak_kb, without.peak_kb + margin_kb) << "without the mask: " << without.peak_kb << " KB";
    }
}

TEST_F(psd_exports, the_log_file_opens_where_it_is_named) {
    std::string path = folder.file("m_file.log");
    FILE* log = api.Log_MsgNew(path.c_str());
    ASSERT_NE(log, nullptr);
    std::fputs("line\n", log);
    std::fclose(log);
    EXPECT_EQ(read_file(path), "line\n");
    EXPECT_EQ(api.Log_MsgNew(nullptr), nullptr);
    EXPECT_EQ(api.Log_MsgNew(folder.file("no/such.log").c_str()), nullptr);
}

} // namespace
