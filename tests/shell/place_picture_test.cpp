// Layer > Place a picture with a document file of 1000 layers, in the running program: every
// layer of the file counts (not only the first 20 a document holds), merged bottom first, and
// the placed pixels are those of merging all of them.
#include "tests/shell/files_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace files_probe;

namespace {

constexpr int width = 40, height = 30, layers = 1000;

// A packed bitmap (40-byte header, the grey palette for 8 bits, rows bottom-up padded to 4) as
// a stored bitmap block: tag -4 with equal unpacked and stored sizes.
std::string block(int bits, const std::string& rows) {
    const uint32_t colours = bits == 8 ? 256 : 0;
    std::string bitmap = le32(40) + le32(width) + le32(height) + le16(1) + le16(uint16_t(bits)) + le32(0) +
                         le32(uint32_t(rows.size())) + le32(0) + le32(0) + le32(colours) + le32(0);
    for (uint32_t i = 0; i < colours; ++i) bitmap += std::string{char(i), char(i), char(i), 0};
    bitmap += rows;
    return le16(0xFFFC) + le32(uint32_t(bitmap.size())) + le32(uint32_t(bitmap.size())) + bitmap;
}

// Layer i's colour, its column (layer 0 is the white background), and whether it shows.
uint8_t red(int i) { return uint8_t(i); }
uint8_t green(int i) { return uint8_t(i * 3); }
uint8_t blue(int i) { return uint8_t(255 - i); }
int column(int i) { return i % width; }
bool shows(int i) { return i == 0 || i % 7 != 0; }

// Layer i of the file: the bottom one opaque white, every other one fully covering its column
// with its colour and transparent elsewhere (painted box the column).
std::string layer_record(int i) {
    const std::string visible = le32(shows(i) ? 1 : 0), opacity("\x00\x00\x80\x3f", 4);
    const int stride24 = (width * 3 + 3) & ~3, stride8 = (width + 3) & ~3;
    if (i == 0)
        return visible + opacity + le16(0) + le32(width) + le32(height) +
               block(24, std::string(size_t(stride24) * height, char(255))) + le16(0xFFFF);
    std::string image(size_t(stride24) * height, 0), alpha(size_t(stride8) * height, 0);
    for (int y = 0; y < height; ++y) {
        const size_t p = size_t(y) * stride24 + size_t(column(i)) * 3;
        image[p] = char(blue(i));
        image[p + 1] = char(green(i));
        image[p + 2] = char(red(i));
        alpha[size_t(y) * stride8 + size_t(column(i))] = char(255);
    }
    return visible + opacity + le16(1) + le32(width) + le32(height) + block(24, image) + block(8, alpha) +
           le32(uint32_t(column(i))) + le32(0) + le32(uint32_t(column(i) + 1)) + le32(height) + le16(0xFFFF);
}

} // namespace

// The document is as large as the file's picture, so it is placed unscaled at (0, 0): each
// column is the colour of the last shown layer that covers it, also when that layer is far past
// the 20th.
TEST(place_picture, a_document_file_of_a_thousand_layers_places_the_merge_of_all_of_them) {
    temp_folder t;
    const std::string many = t.file("many.mox"), doc = t.file("doc.mox"), placed = t.file("placed.png");
    std::string file = le16(1063) + le32(width) + le32(height) + le32(0) + le32(layers);
    for (int i = 0; i < layers; ++i) file += layer_record(i);
    write_file(many, file + le32(0) + le32(0));
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new " + std::to_string(width) + " " + std::to_string(height) +
                              " '" + doc + "'",
                          &out),
              0)
        << out;
    // Layer > Place a picture (the Layer menu's eighth row) on a 1280 x 800 screen.
    const std::string script = "wait 2000\nmove 640 400\nanswer-file " + many +
                               "\nmove 330 17\ndown 330 17\nup 330 17\nwait 100\nmove 370 202\ndown 370 202\nup 370 202\n"
                               "wait 500\nlayer 0 " +
                               placed + "\nquit\n";
    write_file(t.file("script.txt"), script);
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") +
                              "' '" + doc + "'",
                          &out),
              0)
        << out;
    std::string expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int top = 0;
            for (int i = 1; i < layers; ++i)
                if (shows(i) && column(i) == x) top = i;
            expected += top == 0 ? std::string(3, char(255))
                                 : std::string{char(red(top)), char(green(top)), char(blue(top))};
        }
    ASSERT_EQ(run_command("convert '" + placed + "' -alpha off rgb:-", &out), 0) << out;
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "the placed pixels differ from the merge of all layers";
}
