// The PSD exchange through libm_file.so as the main program loads it, checked against outside
// readers and writers: ImageMagick writes PSDs we read, ImageMagick and psd-tools read the PSDs
// we write.
#include "imagefile/psd_document.h"
#include "tests/imagefile/m_file_api.h"
#include "tests/imagefile/psd_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests drive pictures through the exchange in both directions and compare what comes out with
// an independent reading of the same file. Layers travel as numbered PNGs under a prefix plus a
// FilePsdInfo record of opacity and hidden flags; FilePsd_Import turns these into a PSD and
// FilePsd_Export turns a PSD back into them. MyPsd_Load gives a second view of a file, the
// document in memory, which has to be handed to MyPsd_Close. Each test gets its own fixture, so a
// name such as ours.psd in one test's folder does not meet that of another.
class psd_exchange : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies call through api
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(api.loaded()) << "libm_file.so or one of its exports is missing"; }
    m_file_api api;
    temp_folder folder;
};

// Layer numbers start at 0 for the bottom layer, so prefix "in" and layer 2 give "in_2.png". The
// library builds the same names itself from the bare prefix, so this has to stay in step with it.
std::string layer_file(const std::string& prefix, int i) { return prefix + "_" + std::to_string(i) + ".png"; }

// ---- PSD files written by ImageMagick ----

struct imagemagick_case {
    // Shown in failure messages, to tell which round of the loop failed.
    const char* name;
    // Adds the colour space switch to the command and selects the mode the loaded document must
    // report.
    bool gray;
    int depth;
    // Passed to -compress as it stands and also compared with "RLE" by the test, so its spelling
    // matters in both places.
    const char* compression;
};

// At 16 bits, RGB is tried with RLE and grayscale with raw data; the 8-bit files cover both
// pairings of each.
const imagemagick_case imagemagick_cases[] = {
    {"RGB, RLE", false, 8, "RLE"},         {"RGB, raw", false, 8, "None"},
    {"grayscale, RLE", true, 8, "RLE"},    {"grayscale, raw", true, 8, "None"},
    {"RGB 16-bit, RLE", false, 16, "RLE"}, {"grayscale 16-bit, raw", true, 16, "None"},
};

// The shell commands spell this size out as 64x48, so a change here has to be made there too.
constexpr int canvas_width = 64, canvas_height = 48;

// Each file is read three ways: identify tells where the layers lie, MyPsd_Load must agree with it
// on boxes, depth and compression, and the exported PNGs must match what convert decodes.
TEST_F(psd_exchange, imagemagick_files_open_with_their_layers_boxes_and_pixels) {
    for (const imagemagick_case& c : imagemagick_cases) {
        std::string psd = folder.file("im.psd");
        // The first picture is ImageMagick's merged image; the others are the layers, one of them
        // hanging over the top-left corner and one over the bottom-right.
        std::string make = "convert -size 64x48 xc:'#336699' "
                           "\\( -size 30x20 gradient:'rgba(255,0,0,0.8)'-'rgba(0,0,255,0.3)' -repage -5-3 \\) "
                           "\\( -size 25x18 radial-gradient:yellow-'rgba(0,128,0,0.5)' -repage +50+36 \\) "
                           "\\( -size 16x16 pattern:checkerboard -repage +20+10 \\) ";
        // These switches follow the four pictures because -colorspace works on pictures already
        // read; placed before them it would not convert them.
        make += std::string(c.gray ? "-colorspace gray " : "") + "-depth " + std::to_string(c.depth) + " -compress " +
                c.compression + " " + shell_quoted(psd);
        std::string output;
        ASSERT_EQ(run_command(make, &output), 0) << output;

        std::string boxes;
        // One line is printed per picture in the file, offsets with their sign; reading into an
        // int accepts both "+50" and "-5".
        ASSERT_EQ(run_command("identify -format '%w %h %X %Y\\n' " + shell_quoted(psd), &boxes), 0) << boxes;
        std::istringstream lines(boxes);
        std::vector<std::vector<int>> expected;
        // Reorders each line to left, top, width, height, the order the layers are compared in
        // below: "30 20 -5 -3" becomes {-5, -3, 30, 20}.
        for (int w, h, x, y; lines >> w >> h >> x >> y;) expected.push_back({x, y, w, h});
        ASSERT_EQ(expected.size(), 4u) << c.name;
        // With the merged image gone, expected[i] and doc->layers[i] speak of the same layer.
        expected.erase(expected.begin()); // the merged image

        psd_document* doc = api.MyPsd_Load(psd.c_str());
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(doc->depth, c.depth) << c.name;
        EXPECT_EQ(doc->mode, c.gray ? PSD_MODE_GRAYSCALE : PSD_MODE_RGB) << c.name;
        ASSERT_EQ(doc->layer_count, 3) << c.name;
        for (int i = 0; i < 3; ++i) {
            const psd_layer& l = doc->layers[i];
            EXPECT_EQ((std::vector<int>{l.left, l.top, l.width, l.height}), expected[i]) << c.name << ", layer " << i;
            // In the file format 1 stands for RLE and 0 for raw data. The first channel is taken
            // as the sample for its layer.
            EXPECT_EQ(l.channels[0].compression, std::string(c.compression) == "RLE" ? 1 : 0) << c.name;
        }
        api.MyPsd_Close(doc);

        FilePsdInfo info{};
        std::string prefix = folder.file("layer");
        ASSERT_EQ(api.FilePsd_Export(&info, psd.c_str(), prefix.c_str()), 1) << c.name;
        EXPECT_EQ(info.width, canvas_width);
        EXPECT_EQ(info.height, canvas_height);
        ASSERT_EQ(info.count, 3) << c.name;
        for (int i = 0; i < 3; ++i) {
            // ImageMagick's own decoding of the layer, laid on the canvas at its place: on white
            // for the bottom layer (the exchange lays it on white), on transparency for the others.
            std::string reference = folder.file("reference.png");
            // Picture 0 of a PSD is the merged image for ImageMagick, hence i + 1: layer 0 is read
            // as "[1]". Flattening onto the 64x48 canvas applies the layer's offset and cuts off
            // what hangs over, as the export must do.
            std::string cmd = std::string("convert -size 64x48 xc:") + (i == 0 ? "white " : "none ") +
                              shell_quoted(psd) + "[" + std::to_string(i + 1) +
                              "] -background none -flatten PNG32:" + shell_quoted(reference);
            ASSERT_EQ(run_command(cmd, &output), 0) << output;
            std::string ours = layer_file(prefix, i);
            EXPECT_EQ(info.opacity[i], 255);
            EXPECT_EQ(info.hidden[i], 0);
            if (c.depth == 8) {
                std::string ae;
                // The exit status is not looked at, because compare also reports differing
                // pictures through it. The count of differing pixels, which it prints, decides.
                run_command("compare -metric AE " + shell_quoted(ours) + " " + shell_quoted(reference) + " null:", &ae);
                EXPECT_EQ(ae, "0") << c.name << ", layer " << i;
            } else {
                // 16-bit samples keep their high byte; ImageMagick rounds.
                int difference = max_difference(read_png(ours), read_png(reference));
                // The lower bound is needed beside the upper one: a negative result would
                // otherwise pass as a small difference.
                EXPECT_GE(difference, 0) << c.name << ", layer " << i;
                // A sample of 0x12FF shows why one level is allowed: its high byte is 18, while
                // 4863 / 257 = 18.9 rounds to 19.
                EXPECT_LE(difference, 1) << c.name << ", layer " << i;
            }
        }
    }
}

// psd-tools writes flat files in every compression, ZIP with and without prediction included.
TEST_F(psd_exchange, psd_tools_files_of_every_compression_open) {
    rgba_picture picture = pattern_picture(37, 21, 4, true);
    std::string source = folder.file("source.png");
    ASSERT_TRUE(write_png(source, picture));
    // The exchange lays the only (bottom) layer on white.
    rgba_picture on_white = picture;
    // Blends each RGBA pixel over white. A channel of 100 at alpha 128 becomes 100 * 0.502 + 255 *
    // 0.498 = 177.2, stored as 177.
    for (size_t i = 0; i < on_white.pixels.size(); i += 4) {
        double a = on_white.pixels[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c)
            on_white.pixels[i + c] = static_cast<uint8_t>(std::lround(on_white.pixels[i + c] * a + 255 * (1 - a)));
        // White lies under the whole picture, so the exported layer has no transparency left.
        on_white.pixels[i + 3] = 255;
    }
    for (const char* compression : {"raw", "rle", "zip", "zip-prediction"}) {
        // File and prefix carry the compression's name, so a round cannot pass on the output of
        // the one before.
        std::string psd = folder.file(std::string(compression) + ".psd"), output;
        // The full path picks the system's interpreter whatever PATH says, and source_dir() makes
        // the script independent of the working directory.
        ASSERT_EQ(run_command("/usr/bin/python3 " + shell_quoted(source_dir() + "/tests/imagefile/psd_tools_writer.py") +
                                  " " + shell_quoted(psd) + " " + compression + " " + shell_quoted(source),
                              &output),
                  0)
            << output;
        psd_document* doc = api.MyPsd_Load(psd.c_str());
        ASSERT_NE(doc, nullptr) << compression;
        // The codes follow the order of the loop: raw 0, rle 1, zip 2, and zip-prediction falls
        // through to 3.
        EXPECT_EQ(doc->merged_compression, std::string(compression) == "raw"   ? 0
                                           : std::string(compression) == "rle" ? 1
                                           : std::string(compression) == "zip" ? 2
                                                                               : 3);
        ASSERT_NE(doc->merged, nullptr);
        // The document keeps the transparency, so it is compared with the original picture and not
        // with on_white. The test expects packed RGBA rows: 37 * 21 * 4 = 3108 bytes.
        EXPECT_EQ(std::memcmp(doc->merged, picture.pixels.data(), picture.pixels.size()), 0) << compression;
        api.MyPsd_Close(doc);
        FilePsdInfo info{};
        std::string prefix = folder.file(compression);
        ASSERT_EQ(api.FilePsd_Export(&info, psd.c_str(), prefix.c_str()), 1) << compression;
        EXPECT_EQ(info.count, 1);
        int difference = max_difference(read_png(layer_file(prefix, 0)), on_white);
        EXPECT_GE(difference, 0) << compression;
        // One level of slack leaves room for a different rounding in the blend with white.
        EXPECT_LE(difference, 1) << compression;
    }
}

// ---- PSD files we write ----

struct written_layer {
    rgba_picture picture;
    // From 0, clear, to 255, opaque; it applies to the layer as a whole, on top of the picture's
    // own alpha.
    uint8_t opacity;
    // 1 keeps the layer in the file but out of the merged image.
    uint8_t hidden;
};

// Listed from the bottom up; the first picture has the canvas size, 48 x 40. The tests lean on
// these sizes: the second layer ends at column 29, so to its right the background, the hidden
// layer and the half-clear top layer can be judged without it.
std::vector<written_layer> sample_layers() {
    return {
        {pattern_picture(48, 40, 0, false), 255, 0},
        {pattern_picture(30, 20, 1, true), 128, 0},
        {pattern_picture(48, 40, 2, true), 255, 1},
        {pattern_picture(60, 50, 3, true), 200, 0}, // larger than the canvas
    };
}

// Writes the layers' PNGs and builds the PSD through the exchange export.
void import_layers(m_file_api& api, const std::vector<written_layer>& layers, const std::string& prefix,
                   const std::string& psd, FilePsdInfo* info) {
    *info = FilePsdInfo{};
    // The record has room for 20 layers, so a longer list would write past its arrays in the loop
    // below.
    info->count = static_cast<int32_t>(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        // ASSERT_TRUE returns without a value, so this helper has to stay void and hands the
        // record back through info.
        ASSERT_TRUE(write_png(layer_file(prefix, static_cast<int>(i)), layers[i].picture));
        info->opacity[i] = layers[i].opacity;
        info->hidden[i] = layers[i].hidden;
    }
    ASSERT_EQ(api.FilePsd_Import(info, psd.c_str(), prefix.c_str()), 1);
}

// The probe script reports each layer's properties as text and writes its pixels as PNGs. The test
// checks both, then compares the stored merged image with psd-tools' own composite and with a
// blend worked out here.
TEST_F(psd_exchange, our_files_open_in_psd_tools_with_their_layers_and_a_true_merged_image) {
    std::vector<written_layer> layers = sample_layers();
    std::string psd = folder.file("ours.psd"), prefix = folder.file("in");
    FilePsdInfo info;
    import_layers(api, layers, prefix, psd, &info);

    std::string out = folder.file("probe");
    // The folder must exist before the probe runs, as its pictures are read back from there.
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    std::string report;
    ASSERT_EQ(run_command("/usr/bin/python3 " + shell_quoted(source_dir() + "/tests/imagefile/psd_tools_probe.py") +
                              " " + shell_quoted(psd) + " " + shell_quoted(out),
                          &report),
              0)
        << report;
    // The report starts with "size", width, height and depth; then comes a word and seven numbers
    // for each layer.
    std::istringstream lines(report);
    std::string word;
    int width = 0, height = 0, depth = 0;
    lines >> word >> width >> height >> depth;
    EXPECT_EQ(word, "size");
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(depth, 8);
    size_t seen = 0;
    // Reading stops quietly at the first row that does not parse, so the count in seen is what
    // reveals a short or damaged report.
    for (int index, opacity, visible, left, top, right, bottom;
         lines >> word >> index >> opacity >> visible >> left >> top >> right >> bottom; ++seen) {
        // The cast turns a negative index into a huge one, so this one check guards both ends
        // before layers is indexed.
        ASSERT_LT(static_cast<size_t>(index), layers.size());
        const written_layer& l = layers[index];
        EXPECT_EQ(opacity, index == 0 ? 255 : l.opacity) << "layer " << index;
        // The record says hidden and the probe says visible, so the value is turned round.
        EXPECT_EQ(visible, l.hidden ? 0 : 1) << "layer " << index;
        // Right and bottom lie one past the last pixel. The fourth layer must come back as {0, 0,
        // 60, 50}: the file keeps it whole though the canvas ends at 48 x 40.
        EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
                  (std::vector<int>{0, 0, l.picture.width, l.picture.height}))
            << "layer " << index;
        EXPECT_EQ(max_difference(read_png(out + "/layer_" + std::to_string(index) + ".png"), l.picture), 0)
            << "layer " << index;
    }
    EXPECT_EQ(seen, layers.size());
    // The merged image stored in the file is the composite psd-tools makes of the layers.
    rgba_picture merged = read_png(out + "/merged.png"), composite = read_png(out + "/composite.png");
    int difference = max_difference(merged, composite);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 1);
    // Right of the second layer: where the hidden third layer is opaque and the fourth clear,
    // the background shows; where the fourth is opaque, it shows at its opacity of 200.
    int hidden_checked = 0, opacity_checked = 0;
    // Columns 30 to 47 are what the 30-pixel-wide second layer leaves free.
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 48; ++x) {
            const uint8_t* bg = layers[0].picture.at(x, y);
            const uint8_t* top = layers[3].picture.at(x, y);
            const uint8_t* m = merged.at(x, y);
            // Were the hidden layer drawn by mistake, its opaque pixel would cover the background
            // here, and with the top layer clear nothing would mask the error.
            if (layers[2].picture.at(x, y)[3] == 255 && top[3] == 0) {
                ++hidden_checked;
                EXPECT_EQ((std::vector<uint8_t>(m, m + 4)), (std::vector<uint8_t>(bg, bg + 4))) << x << "," << y;
            }
            if (top[3] == 255) {
                ++opacity_checked;
                // The weights are 200 for the top and 255 - 200 = 55 for the background. With a
                // background of 100 and a top of 200 the result is 45500 / 255 = 178.4, so 178 and
                // 179 pass.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(m[c], (bg[c] * 55 + top[c] * 200) / 255.0, 1.0) << x << "," << y;
            }
        }
    // Without these two counts the loop would pass unnoticed if the patterns held no pixel of
    // either kind.
    EXPECT_GT(hidden_checked, 0);
    EXPECT_GT(opacity_checked, 0);
}

// Opacity and visibility are read as ImageMagick's layer properties, the pixels through convert,
// one layer at a time.
TEST_F(psd_exchange, our_files_open_in_imagemagick_with_their_layers) {
    std::vector<written_layer> layers = sample_layers();
    std::string psd = folder.file("ours.psd"), prefix = folder.file("in");
    FilePsdInfo info;
    import_layers(api, layers, prefix, psd, &info);

    std::string count;
    // Layers without a property make identify warn on stderr: only its output is read.
    ASSERT_EQ(run_command("{ identify -format '%[psd:layer.opacity] %[psd:layer.invisible]x\\n' " + shell_quoted(psd) +
                              " 2>/dev/null; }",
                          &count),
              0)
        << count;
    std::istringstream lines(count);
    // The "x" closing the format marks the end of a row, so a missing invisible property still
    // leaves a row that can be compared exactly.
    std::vector<std::string> rows;
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), layers.size() + 1) << count; // the merged image, then the layers
    for (size_t i = 0; i < layers.size(); ++i) {
        int opacity = i == 0 ? 255 : layers[i].opacity;
        // ImageMagick gives the opacity on a 16-bit scale, and 255 * 257 = 65535. The second layer
        // reads "32896 x", from 128 * 257, and the hidden third one "65535 truex".
        EXPECT_EQ(rows[i + 1], std::to_string(opacity * 257) + (layers[i].hidden ? " truex" : " x")) << "layer " << i;
        // ImageMagick multiplies the layer's opacity into its transparency.
        std::string decoded = folder.file("im.png");
        std::string output;
        ASSERT_EQ(run_command("convert " + shell_quoted(psd) + "[" + std::to_string(i + 1) +
                                  "] PNG32:" + shell_quoted(decoded),
                              &output),
                  0)
            << output;
        rgba_picture expected = layers[i].picture;
        // Starts at 3 to touch the alpha bytes alone. Adding 127 rounds to the nearest level:
        // alpha 200 at opacity 200 gives 40127 / 255 = 157, where plain division would give 156.
        for (size_t p = 3; p < expected.pixels.size(); p += 4)
            expected.pixels[p] = static_cast<uint8_t>((expected.pixels[p] * opacity + 127) / 255);
        int difference = max_difference(read_png(decoded), expected);
        EXPECT_GE(difference, 0) << "layer " << i;
        // At opacity 255 the multiplication leaves the alpha as it was, so those layers must match
        // exactly; the others may differ by one rounding step.
        EXPECT_LE(difference, opacity == 255 ? 0 : 1) << "layer " << i;
    }
}

// The way is import, export, import, export. The first export is checked against the sample
// layers, the second against the first.
TEST_F(psd_exchange, export_then_import_keeps_every_layer) {
    std::vector<written_layer> layers = sample_layers();
    std::string psd = folder.file("ours.psd"), prefix = folder.file("in"), out = folder.file("out");
    FilePsdInfo info;
    import_layers(api, layers, prefix, psd, &info);

    FilePsdInfo exported;
    // Filled with a pattern rather than zeros, so a field the export forgets to set shows up in
    // the checks below.
    std::memset(&exported, 0xAB, sizeof exported);
    ASSERT_EQ(api.FilePsd_Export(&exported, psd.c_str(), out.c_str()), 1);
    EXPECT_EQ(exported.width, 48);
    EXPECT_EQ(exported.height, 40);
    EXPECT_EQ(exported.target_layer, 0);
    ASSERT_EQ(exported.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(exported.opacity[i], i == 0 ? 255 : layers[i].opacity) << i;
        EXPECT_EQ(exported.hidden[i], layers[i].hidden) << i;
        // Each file is canvas size: the picture at the top-left corner, clipped; the bottom one
        // is opaque already.
        rgba_picture expected;
        expected.width = 48, expected.height = 40;
        expected.pixels.assign(48 * 40 * 4, 0);
        // Both limits are needed: the 30 x 20 layer leaves the rest of the canvas clear, and the
        // 60 x 50 layer is cut at 48 x 40.
        for (int y = 0; y < 40 && y < layers[i].picture.height; ++y)
            for (int x = 0; x < 48 && x < layers[i].picture.width; ++x)
                std::memcpy(expected.at(x, y), layers[i].picture.at(x, y), 4);
        EXPECT_EQ(max_difference(read_png(layer_file(out, i)), expected), 0) << i;
    }
    // The entries past the last layer must have been cleared, since they began as 0xAB.
    for (int i = 4; i < 20; ++i) EXPECT_EQ(exported.opacity[i] + exported.hidden[i], 0) << i;

    // And back again: the same files come out a second time.
    std::string again = folder.file("again.psd"), out2 = folder.file("out2");
    // The exported record goes back in unchanged, together with the files the export wrote.
    ASSERT_EQ(api.FilePsd_Import(&exported, again.c_str(), out.c_str()), 1);
    FilePsdInfo second{};
    ASSERT_EQ(api.FilePsd_Export(&second, again.c_str(), out2.c_str()), 1);
    // Compares whole records byte by byte. One began as 0xAB and the other as zeros, so the export
    // has to set the complete record for them to agree.
    EXPECT_EQ(std::memcmp(&second, &exported, sizeof second), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(max_difference(read_png(layer_file(out, i)), read_png(layer_file(out2, i))), 0) << i;
}

// ---- edges of the exchange, on files made by the tests ----

std::string fixture_layers_file(int count, int second_top, const std::string& resources = "") {
    // Builds layers of 6 x 5 pixels on a 10 x 8 canvas whose values tell them apart, so that a
    // mixed-up layer or channel is noticed.
    fixture_psd psd;
    psd.width = 10, psd.height = 8;
    psd.resources = resources;
    for (int i = 0; i < count; ++i) {
        fixture_layer layer;
        // The second layer takes its top from the caller, who uses it to push the layer over an
        // edge; the others start at row 0, 1 or 2.
        layer.top = i == 1 ? second_top : i % 3;
        layer.left = i % 4;
        layer.bottom = layer.top + 5, layer.right = layer.left + 6;
        // The opacity names the layer: number 19 has 29.
        layer.opacity = static_cast<uint8_t>(10 + i);
        // Flag 2 means hidden, so the odd layers are hidden.
        layer.flags = i % 2 ? 2 : 0;
        // Channel -1 is the alpha, 0 to 2 are red, green and blue. The seed i * 4 + id never
        // repeats: layer 1 uses 3 to 6, layer 2 uses 7 to 10.
        for (int id = -1; id <= 2; ++id)
            layer.channels.push_back({static_cast<int16_t>(id), filled_plane(6, 5, 8, i * 4 + id), 1, {}});
        psd.layers.push_back(layer);
    }
    return build_psd(psd);
}

// The steps share edge.psd, the prefix and, except at the end, whatever info holds from the step
// before. Each step writes its file anew before exporting it.
TEST_F(psd_exchange, exchange_edges) {
    std::string psd = folder.file("edge.psd"), prefix = folder.file("e");

    // 25 layers: the bottom 20 are exchanged.
    write_file(psd, fixture_layers_file(25, 1));
    FilePsdInfo info{};
    ASSERT_EQ(api.FilePsd_Export(&info, psd.c_str(), prefix.c_str()), 1);
    EXPECT_EQ(info.count, 20);
    EXPECT_EQ(info.opacity[19], 29);
    EXPECT_EQ(info.hidden[19], 1);
    EXPECT_TRUE(file_exists(layer_file(prefix, 19)));
    EXPECT_FALSE(file_exists(layer_file(prefix, 20)));

    // A layer hanging over the top edge is clipped, not dropped; the target layer comes along.
    write_file(psd, fixture_layers_file(3, -2, resource_block(1024, std::string("\0\2", 2))));
    ASSERT_EQ(api.FilePsd_Export(&info, psd.c_str(), prefix.c_str()), 1);
    EXPECT_EQ(info.count, 3);
    // The resource holds the bytes 0 and 2, a big-endian 2. Its length is given explicitly because
    // the text starts with a zero byte and would otherwise end there.
    EXPECT_EQ(info.target_layer, 2);
    EXPECT_EQ(info.opacity[1], 11);
    rgba_picture second = read_png(layer_file(prefix, 1));
    ASSERT_EQ(second.width, 10);
    // Layer 1 sits at left 1, top -2: its rows 2..4 show on canvas rows 0..2.
    std::vector<uint8_t> red = filled_plane(6, 5, 8, 4 + 0);
    // Canvas pixel (1, 0) is column 0 of the layer's row 2, so index 12 of its plane; (6, 2) is
    // column 5 of row 4, index 29.
    EXPECT_EQ(second.at(1, 0)[0], red[2 * 6 + 0]);
    EXPECT_EQ(second.at(6, 2)[0], red[4 * 6 + 5]);
    // The layer ends at -2 + 5 = 3, so canvas row 3 is already clear.
    EXPECT_EQ(second.at(1, 3)[3], 0);

    // A layer wholly below the canvas is an empty layer in its place; the one above it reads
    // whole after it.
    write_file(psd, fixture_layers_file(3, 8));
    // Set to -1 so that a value the call leaves untouched cannot pass for a real answer.
    int32_t layers_in_file = -1, status = -1;
    ASSERT_EQ(api.FilePsd_ExportChecked(&info, psd.c_str(), prefix.c_str(), &layers_in_file, &status), 1);
    EXPECT_EQ(status, PSD_OK);
    EXPECT_EQ(layers_in_file, 3);
    EXPECT_EQ(info.count, 3);
    // The empty layer keeps its own opacity, 10 + 1, at its own index; dropping it would shift the
    // layer above down.
    EXPECT_EQ(info.opacity[1], 11);
    rgba_picture outside = read_png(layer_file(prefix, 1));
    ASSERT_EQ(outside.width, 10);
    EXPECT_EQ(outside.pixels, std::vector<uint8_t>(10 * 8 * 4, 0));
    rgba_picture third = read_png(layer_file(prefix, 2));
    ASSERT_EQ(third.width, 10);
    // Layer 2 sits at left 2, top 2.
    EXPECT_EQ(third.at(2, 2)[0], filled_plane(6, 5, 8, 2 * 4 + 0)[0]);
    // This is the last pixel of the layer, column 5 of row 4, taken from the alpha plane with seed
    // 7.
    EXPECT_EQ(third.at(7, 6)[3], filled_plane(6, 5, 8, 2 * 4 - 1)[4 * 6 + 5]);
    // The checked export tells the reader's status of a file it cannot read.
    EXPECT_EQ(api.FilePsd_ExportChecked(&info, folder.file("missing.psd").c_str(), prefix.c_str(), &layers_in_file,
                                        &status),
              0);
    EXPECT_EQ(status, PSD_ERR_OPEN);
    // The count still held 3 from the good file, so a failing call has to reset it.
    EXPECT_EQ(layers_in_file, 0);
    write_file(folder.file("text.psd"), "no PSD here, only a line of text that is long enough");
    // The layer count may be left out by passing null; the status is still given.
    EXPECT_EQ(api.FilePsd_ExportChecked(&info, folder.file("text.psd").c_str(), prefix.c_str(), nullptr, &status), 0);
    EXPECT_EQ(status, PSD_ERR_SIGNATURE);

    // A flat file is one layer on opaque white.
    fixture_psd flat;
    flat.channels = 4, flat.width = 3, flat.height = 2, flat.layer_section = false;
    // One plane per channel, six samples each for 3 x 2 pixels; the last is the alpha, clear and
    // opaque in turn.
    flat.merged = {{10, 20, 30, 40, 50, 60}, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {0, 255, 0, 255, 0, 255}};
    write_file(psd, build_psd(flat));
    ASSERT_EQ(api.FilePsd_Export(&info, psd.c_str(), prefix.c_str()), 1);
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.opacity[0], 255);
    EXPECT_EQ(info.hidden[0], 0);
    rgba_picture only = read_png(layer_file(prefix, 0));
    ASSERT_EQ(only.width, 3);
    // The first pixel has alpha 0 and turns white whatever its colour; the second has 255 and
    // keeps 20, 1, 2.
    EXPECT_EQ((std::vector<uint8_t>(only.at(0, 0), only.at(0, 0) + 4)), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<uint8_t>(only.at(1, 0), only.at(1, 0) + 4)), (std::vector<uint8_t>{20, 1, 2, 255}));

    // Groups are not layers of their own; a hidden group hides what it holds.
    fixture_psd grouped;
    grouped.width = 4, grouped.height = 4;
    fixture_layer end, inside, group, above;
    // Records run from the bottom up, so a group's end marker (type 3) comes before its contents
    // and the group itself (type 1) after them. The length of 4 keeps the leading zero bytes.
    end.info = info_block("lsct", std::string("\0\0\0\3", 4));
    group.info = info_block("lsct", std::string("\0\0\0\1", 4));
    group.flags = 2;
    // The two real layers get a 2 x 2 box and planes of four samples; the group's markers carry no
    // pixels.
    for (fixture_layer* l : {&inside, &above}) {
        l->bottom = l->right = 2;
        for (int id = 0; id <= 2; ++id)
            l->channels.push_back({static_cast<int16_t>(id), std::vector<uint8_t>(4, 9), 0, {}});
    }
    grouped.layers = {end, inside, group, above};
    write_file(psd, build_psd(grouped));
    ASSERT_EQ(api.FilePsd_Export(&info, psd.c_str(), prefix.c_str()), 1);
    EXPECT_EQ(info.count, 2);
    // Nothing here hides the inner layer itself, so the 1 must come from the group around it.
    EXPECT_EQ(info.hidden[0], 1);
    EXPECT_EQ(info.hidden[1], 0);

    // A file that cannot be read gives 0 and a zeroed record; null arguments touch nothing.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(api.FilePsd_Export(&info, folder.file("missing.psd").c_str(), prefix.c_str()), 0);
    EXPECT_EQ(info.width + info.height + info.count + info.target_layer, 0);
    // The failed call before has zeroed the record, so it is filled again to show that the next
    // one leaves it alone.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(api.FilePsd_Export(&info, nullptr, prefix.c_str()), 0);
    EXPECT_EQ(info.count, static_cast<int32_t>(0xABABABAB));
    EXPECT_EQ(api.FilePsd_Export(nullptr, psd.c_str(), prefix.c_str()), 0);
}

// Each failing save must return 0, keep the old file's bytes and leave no new file behind, neither
// beside the target nor in the working directory.
TEST_F(psd_exchange, saving_never_destroys_the_old_file) {
    // Run inside an empty folder of our own so stray files would show.
    temp_folder cwd;
    // The working directory belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(cwd.path().c_str()), 0);

    std::string psd = folder.file("keep.psd"), prefix = folder.file("in");
    const std::string old_bytes = "the user's old file";
    write_file(psd, old_bytes);
    // Three pictures, numbered 0 to 2, so a save of four fails at the last one, after the others
    // were there to be read.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(write_png(layer_file(prefix, i), pattern_picture(8, 6, i, true)));
    // The 16-bit picture is number 1, behind a good number 0, so the set is not wrong from its
    // first picture on.
    ASSERT_EQ(run_command("convert -size 8x6 gradient: -depth 16 PNG48:" + shell_quoted(folder.file("deep_1.png"))), 0);
    ASSERT_TRUE(write_png(folder.file("deep_0.png"), pattern_picture(8, 6, 0, false)));
    // Taken once the inputs are in place and before the first save, so a temporary file left by a
    // save shows as a difference.
    std::vector<std::string> before = folder_files(folder.path());

    struct failing_save {
        const char* name;
        int count;
        std::string prefix;
        std::string target;
    };
    const failing_save cases[] = {
        {"a missing picture", 4, prefix, psd},
        {"a 16-bit picture", 2, folder.file("deep"), psd},
        {"no pictures", 0, prefix, psd},
        {"more than 20 layers", 21, prefix, psd},
        {"a folder in the way", 2, prefix, folder.path()},
        {"a folder that does not exist", 2, prefix, folder.file("none/x.psd")},
    };
    // The old bytes are checked even where the target is another path, since no failing save may
    // touch that file.
    for (const failing_save& c : cases) {
        FilePsdInfo info{};
        info.count = c.count;
        EXPECT_EQ(api.FilePsd_Import(&info, c.target.c_str(), c.prefix.c_str()), 0) << c.name;
        EXPECT_EQ(read_file(psd), old_bytes) << c.name;
        EXPECT_EQ(folder_files(folder.path()), before) << c.name;
    }

    // A document read from a file is never written back.
    FilePsdInfo info{};
    // With two good pictures the same call replaces the old file, which shows that the refusals
    // came from the cases and not from the setup.
    info.count = 2;
    ASSERT_EQ(api.FilePsd_Import(&info, psd.c_str(), prefix.c_str()), 1);
    std::string written = read_file(psd);
    psd_document* doc = api.MyPsd_Load(psd.c_str());
    ASSERT_NE(doc, nullptr);
    // A document from MyPsd_Load is refused with 2, and the file must keep the bytes the import
    // wrote.
    EXPECT_EQ(api.MyPsd_Save(doc), 2);
    api.MyPsd_Close(doc);
    EXPECT_EQ(read_file(psd), written);

    EXPECT_TRUE(folder_files(cwd.path()).empty());
    ASSERT_EQ(::chdir(previous), 0);
}

} // namespace
