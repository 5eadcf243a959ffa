#include "image/codecs/dib_load.h"
#include "image/codecs/gif_read.h"
#include "image/codecs/gif_save.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "tests/image/codecs/codec_support.h"
#include "tests/support/fixture_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace {

struct dib_deleter {
    void operator()(void* p) const { dib_free(p); }
};
using dib_ptr = std::unique_ptr<dib, dib_deleter>;
struct gif_deleter {
    void operator()(gif_anim* g) const { gif_close(g); }
};
using gif_ptr = std::unique_ptr<gif_anim, gif_deleter>;

dib_ptr picture_of(const rgba_image& image) {
    dib_ptr d(dib_create(image.width, image.height, true, 0));
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            BYTE* p = dib_pixel_ptr(d.get(), x, y);
            const uint8_t* q = image.at(x, y);
            p[0] = q[2], p[1] = q[1], p[2] = q[0];
        }
    return d;
}

// Colours whose palette entry does not depend on the dither position: channels at or below 64
// and 255 map to 64 and 224; black and white have entries of their own.
struct fixed_colour {
    uint8_t r, g, b;
    uint8_t er, eg, eb; // the palette colour it becomes
};
const fixed_colour fixed_colours[] = {
    {0, 0, 0, 0, 0, 0},       {255, 255, 255, 255, 255, 255}, {255, 0, 0, 224, 64, 64}, {0, 255, 0, 64, 224, 64},
    {0, 0, 255, 64, 64, 224}, {255, 255, 0, 224, 224, 64},    {10, 20, 30, 64, 64, 64}, {255, 40, 255, 224, 64, 224},
};

// A frame of horizontal stripes of fixed colours, shifted per frame, plus noise columns of one
// fixed colour each so that rows hold many short runs (which fill the string table).
rgba_image stripes(int w, int h, int shift) {
    rgba_image image = make_rgba(w, h);
    const int n = int(std::size(fixed_colours));
    auto noise = random_bytes(size_t(w) * h, uint32_t(shift + 1));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const fixed_colour& c = fixed_colours[x < w / 2 ? (y / 3 + shift) % n : noise[size_t(y) * w + x] % n];
            uint8_t* p = image.at(x, y);
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    return image;
}

rgba_image expected_stripes(int w, int h, int shift) {
    rgba_image image = stripes(w, h, shift);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = image.at(x, y);
            for (const auto& c : fixed_colours)
                if (p[0] == c.r && p[1] == c.g && p[2] == c.b) {
                    p[0] = c.er, p[1] = c.eg, p[2] = c.eb;
                    break;
                }
        }
    return image;
}

TEST(GifWriter, OnePixelWhiteFileIsExact) {
    temp_folder dir;
    dib_ptr white(dib_create(1, 1, true, 0xFFFFFF));
    ASSERT_EQ(dib_save_gif(white.get(), dir.file("w.gif").c_str()), 1);
    const std::string file = read_file(dir.file("w.gif"));
    ASSERT_EQ(file.size(), 13u + 768 + 19 + 10 + 1 + 5 + 1 + 1);
    EXPECT_EQ(file.substr(0, 13), std::string("GIF89a\x01\x00\x01\x00\xF7\x00\x00", 13));
    const std::string palette = file.substr(13, 768);
    EXPECT_EQ(palette.substr(0, 6), std::string("\x40\x40\x40\x40\x40\x60", 6));
    EXPECT_EQ(palette.substr(3 * 215, 3), "\xE0\xE0\xE0");
    EXPECT_EQ(palette.substr(3 * 253, 3), std::string(3, '\0'));
    EXPECT_EQ(palette.substr(3 * 254, 3), "\xFF\xFF\xFF");
    EXPECT_EQ(file.substr(781, 19), std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    EXPECT_EQ(file.substr(800, 10), std::string("\x2C\0\0\0\0\x01\0\x01\0\x07", 10));
    // Code size 8, then one sub-block with the 9-bit codes 256, 254, 257 (27 bits), 0, trailer.
    EXPECT_EQ(file.substr(810), std::string("\x08\x04\x00\xFD\x05\x04\x00\x3B", 8));
}

TEST(GifWriter, MapsColoursOntoTheFixedPalette) {
    _gifsave writer;
    struct mapping {
        int x, y;
        BYTE r, g, b;
        int index;
    } cases[] = {
        {3, 5, 0, 0, 0, 253},       {7, 1, 255, 255, 255, 254}, {0, 0, 64, 64, 64, 0}, {5, 5, 230, 230, 230, 215},
        {0, 0, 230, 230, 230, 215}, {1, 0, 100, 100, 100, 43}, // threshold 32: 8 < 32 rounds down
        {0, 0, 100, 100, 100, 86},  {4, 4, 100, 100, 100, 86}, // thresholds 0 and 1 round up
        {2, 0, 255, 0, 0, 180},     {9, 9, 0, 0, 255, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b) << " at " << c.x << ","
                                        << c.y);
        EXPECT_EQ(writer.map_colour(c.x, c.y, c.r, c.g, c.b), c.index);
    }
}

// Our animations open in giflib and ImageMagick with their frames, delays and colours.
TEST(GifWriter, AnimationReadsInGiflibAndImageMagick) {
    temp_folder dir;
    const int w = 300, h = 40; // rows of one colour longer than the string table, and busy rows
    std::vector<std::string> inputs;
    for (int f = 0; f < 3; f++) {
        inputs.push_back(dir.file("in" + std::to_string(f) + ".png"));
        write_pam(dir.file("in.pam"), stripes(w, h, f));
        ASSERT_EQ(run_command("convert " + dir.file("in.pam") + " PNG24:" + inputs.back()), 0);
    }
    std::string command = moxtool_path() + " gif write " + dir.file("anim.gif") + " 7";
    for (const auto& in : inputs) command += " " + in;
    ASSERT_EQ(run_command(command), 0);

    std::string out;
    ASSERT_EQ(run_command("giftext " + dir.file("anim.gif"), &out), 0);
    EXPECT_NE(out.find("Image #3"), std::string::npos);
    EXPECT_EQ(out.find("Image #4"), std::string::npos);
    EXPECT_NE(out.find("GIF file terminated normally"), std::string::npos);
    ASSERT_EQ(run_command("gifbuild -d " + dir.file("anim.gif"), &out), 0);
    EXPECT_NE(out.find("netscape loop 0"), std::string::npos);
    size_t delays = 0;
    for (size_t at = out.find("delay 7"); at != std::string::npos; at = out.find("delay 7", at + 1)) delays++;
    EXPECT_EQ(delays, 3u);
    ASSERT_EQ(run_command("identify -format '%T,' " + dir.file("anim.gif"), &out), 0);
    EXPECT_EQ(out, "7,7,7,");

    for (int f = 0; f < 3; f++) {
        SCOPED_TRACE(f);
        rgba_image theirs = magick_read(dir.file("anim.gif") + "[" + std::to_string(f) + "]", dir.file("raw"));
        EXPECT_EQ(rgba_differences(theirs, expected_stripes(w, h, f)), 0);
    }
    // And our own reader agrees.
    gif_ptr gif(gif_open(dir.file("anim.gif").c_str()));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif_frame_count(gif.get()), 3);
    for (int f = 0; f < 3; f++) {
        dib_ptr frame(gif_frame_to_dib(gif.get()));
        EXPECT_EQ(gif->current->delay_ms, 70);
        EXPECT_EQ(rgba_differences(rgba_of(frame.get()), expected_stripes(w, h, f)), 0);
        gif_next_frame(gif.get());
    }
}

TEST(GifWriter, TransparencyFollowsTheFirstFramesCorner) {
    temp_folder dir;
    const std::string path = dir.file("t.gif");
    _gifsave writer;
    ASSERT_EQ(writer.open(20, path.c_str(), 30, 1, 0), 1);
    const COLORREF key = RGB(212, 211, 210);
    for (int f = 0; f < 2; f++) {
        dib_ptr frame(dib_create(30, 20, true, key));
        // Within 12 of the key on every channel stays transparent; 13 off does not.
        dib_fill(frame.get(), RGB(224, 199, 222), nullptr);
        RECT opaque{5 + f, 5, 15 + f, 15};
        dib_fill(frame.get(), RGB(255, 0, 0), &opaque);
        RECT near_miss{20, 0, 30, 5};
        dib_fill(frame.get(), RGB(225, 211, 210), &near_miss);
        if (f == 0) *reinterpret_cast<uint8_t*>(dib_pixel_ptr(frame.get(), 0, 0)) = 210; // the key itself
        if (f == 0) dib_pixel_ptr(frame.get(), 0, 0)[1] = 211, dib_pixel_ptr(frame.get(), 0, 0)[2] = 212;
        ASSERT_EQ(writer.add_frame(frame.get()), 1);
    }
    ASSERT_EQ(writer.close(), 1);
    std::string out;
    ASSERT_EQ(run_command("gifbuild -d " + path, &out), 0);
    EXPECT_NE(out.find("transparent index 255"), std::string::npos);
    EXPECT_NE(out.find("disposal mode 2"), std::string::npos);
    EXPECT_NE(out.find("netscape loop 1"), std::string::npos);
    for (int f = 0; f < 2; f++) {
        rgba_image theirs = magick_read(path + "[" + std::to_string(f) + "]", dir.file("raw"));
        ASSERT_EQ(theirs.width, 30);
        EXPECT_EQ(theirs.at(1, 1)[3], 0);
        EXPECT_EQ(theirs.at(6 + f, 6)[3], 255);
        EXPECT_EQ(theirs.at(6 + f, 6)[0], 224);
        EXPECT_EQ(theirs.at(25, 2)[3], 255);
    }
}

TEST(GifWriter, RefusesBadUseAndKeepsTheOldFile) {
    temp_folder dir;
    const std::string path = dir.file("old.gif");
    write_file(path, "old contents");
    dib_ptr frame(dib_create(8, 8, true, 0x123456));
    dib_ptr other(dib_create(9, 8, true, 0));
    dib_ptr grey(dib_create(8, 8, false, 0));
    {
        _gifsave writer;
        EXPECT_EQ(writer.add_frame(frame.get()), 0); // before open
        EXPECT_EQ(writer.close(), 0);
        EXPECT_EQ(writer.open(8, (dir.file("missing") + "/x.gif").c_str(), 8, 0, 1), 0);
        EXPECT_EQ(writer.open(8, dir.path().c_str(), 8, 0, 1), 0); // a folder
        EXPECT_EQ(writer.open(70000, path.c_str(), 8, 0, 1), 0);
        EXPECT_EQ(writer.open(8, path.c_str(), 0, 0, 1), 0);
        ASSERT_EQ(writer.open(8, path.c_str(), 8, 0, 1), 1);
        EXPECT_EQ(writer.add_frame(other.get()), 0);
        EXPECT_EQ(writer.add_frame(grey.get()), 0);
        EXPECT_EQ(writer.add_frame(nullptr), 0);
        EXPECT_EQ(writer.add_frame(frame.get()), 1);
        // Abandoned without close: the old file stays.
    }
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_EQ(dib_save_gif(frame.get(), path.c_str()), 1);
    EXPECT_EQ(read_file(path).substr(0, 6), "GIF89a");
    EXPECT_EQ(dib_save_gif(nullptr, path.c_str()), 0);
}

// ---- reading what ImageMagick writes --------------------------------------------------------

// Each frame we compose equals ImageMagick's decoding; transparent pixels are white in our
// picture and 0 in our mask.
void expect_frames_match(const std::string& gif_path, const std::string& scratch, bool coalesce,
                         const std::vector<int>& delays_cs) {
    gif_ptr gif(gif_open(gif_path.c_str()));
    ASSERT_TRUE(gif) << dib_last_error();
    ASSERT_EQ(gif_frame_count(gif.get()), int(delays_cs.size()));
    if (coalesce) {
        ASSERT_EQ(run_command("convert " + gif_path + " -coalesce +adjoin " + scratch + "-%d.pam"), 0);
    }
    for (size_t f = 0; f < delays_cs.size(); f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(gif->current->delay_ms, delays_cs[f] * 10);
        dib_ptr picture(gif_frame_to_dib(gif.get()));
        dib_ptr mask(gif_frame_mask(gif.get()));
        rgba_image ours = rgba_of(picture.get(), mask.get());
        const std::string frame = std::to_string(f);
        rgba_image theirs = magick_read(coalesce ? scratch + "-" + frame + ".pam" : gif_path + "[" + frame + "]",
                                        scratch);
        ASSERT_GT(theirs.width, 0);
        EXPECT_EQ(rgba_differences(ours, theirs), 0);
        for (int y = 0; y < ours.height; y++)
            for (int x = 0; x < ours.width; x++)
                if (ours.at(x, y)[3] == 0) {
                    ASSERT_EQ(std::memcmp(ours.at(x, y), "\xFF\xFF\xFF", 3), 0);
                }
        gif_next_frame(gif.get());
    }
}

TEST(GifReader, ReadsWhatImageMagickWrites) {
    temp_folder dir;
    const int w = 61, h = 37;
    auto frame_file = [&](int k, bool holes) {
        rgba_image image = make_rgba(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t* p = image.at(x, y);
                p[0] = uint8_t(x * 4 + k * 40), p[1] = uint8_t(y * 6), p[2] = uint8_t((x ^ y) * 3 + k * 17);
                if (holes && (x - 20 - k * 5) * (x - 20 - k * 5) + (y - 18) * (y - 18) < 80) p[3] = 0;
            }
        std::string path = dir.file("f" + std::to_string(k) + (holes ? "t" : "") + ".pam");
        write_pam(path, image);
        return path;
    };
    const std::string f0 = frame_file(0, false), f1 = frame_file(1, false), f2 = frame_file(2, false);
    const std::string t0 = frame_file(0, true), t1 = frame_file(1, true);
    struct made {
        const char* name;
        std::string command; // writes dir/x.gif
        bool coalesce;
        std::vector<int> delays;
    } cases[] = {
        {"single", "convert " + f0 + " ", false, {0}},
        {"interlaced", "convert " + f1 + " -interlace GIF ", false, {0}},
        {"three frames", "convert -delay 12 " + f0 + " -delay 30 " + f1 + " " + f2 + " ", false, {12, 30, 30}},
        {"transparent", "convert " + t0 + " ", false, {0}},
        {"transparent frames, background disposal",
         "convert -dispose Background -delay 5 " + t0 + " " + t1 + " ",
         false,
         {5, 5}},
        {"small second frame, no disposal",
         "convert -dispose None " + f0 + " \\( " + f2 + " -crop 20x10+7+9 \\) ",
         true,
         {0, 0}},
        {"sixteen grey levels", "convert " + f0 + " -colorspace gray -colors 16 ", false, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("x.gif");
        ASSERT_EQ(run_command(c.command + path), 0) << c.command;
        expect_frames_match(path, dir.file("raw"), c.coalesce, c.delays);
    }
}

// Hand-made files for what ImageMagick does not write.
std::string gif_header(int w, int h, int global_bits, const std::string& table) {
    std::string s = "GIF89a";
    s += char(w & 0xFF), s += char(w >> 8), s += char(h & 0xFF), s += char(h >> 8);
    s += char(global_bits ? 0x80 | (global_bits - 1) : 0);
    s += '\0', s += '\0';
    return s + table;
}

std::string image_block(int left, int top, int w, int h, int packed, int code_size, const std::string& data,
                        const std::string& local_table = "") {
    std::string s = "\x2C";
    for (int v : {left, top, w, h}) s += char(v & 0xFF), s += char(v >> 8);
    s += char(packed);
    s += local_table;
    s += char(code_size);
    for (size_t i = 0; i < data.size(); i += 255) {
        std::string piece = data.substr(i, 255);
        s += char(piece.size());
        s += piece;
    }
    return s + '\0';
}

// Packs codes of a fixed width, least significant bit first.
std::string pack_codes(const std::vector<int>& codes, int width) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (int c : codes) {
        bits |= uint32_t(c) << count;
        count += width;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count) out += char(bits & 0xFF);
    return out;
}

gif_ptr open_bytes(const temp_folder& dir, const std::string& bytes) {
    write_file(dir.file("h.gif"), bytes);
    return gif_ptr(gif_open(dir.file("h.gif").c_str()));
}

TEST(GifReader, HandMadeFiles) {
    temp_folder dir;
    const std::string table4 = std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
    // 4 colours, code size 2: clear 4, end 5, codes 3 bits wide.
    const std::string red_row = pack_codes({4, 1, 1, 1, 5}, 3);

    { // Without a global table the background is white; GIF87a opens, GIF88a does not.
        std::string file = gif_header(3, 1, 0, "") + image_block(0, 0, 3, 1, 0x81, 2, red_row, table4) + ";";
        gif_ptr gif = open_bytes(dir, file);
        ASSERT_TRUE(gif) << dib_last_error();
        EXPECT_EQ(gif->background, 0xFFFFFFu);
        dib_ptr picture(gif_frame_to_dib(gif.get()));
        EXPECT_EQ(dib_get_pixel(picture.get(), 2, 0), 0x0000FFu);
        file[4] = '7';
        EXPECT_TRUE(open_bytes(dir, file));
        file[4] = '8';
        EXPECT_FALSE(open_bytes(dir, file));
    }
    { // Interlaced rows land in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9: row k carries colour k % 4.
        std::vector<int> codes = {4};
        const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
        for (int row : order) codes.push_back(row % 4), codes.push_back(4);
        codes.back() = 5;
        // One pixel per row; clear codes keep every code 3 bits wide.
        gif_ptr gif = open_bytes(dir, gif_header(1, 10, 2, table4) +
                                          image_block(0, 0, 1, 10, 0x40, 2, pack_codes(codes, 3)) + ";");
        ASSERT_TRUE(gif);
        dib_ptr picture(gif_frame_to_dib(gif.get()));
        const COLORREF colours[4] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
        for (int y = 0; y < 10; y++) EXPECT_EQ(dib_get_pixel(picture.get(), 0, y), colours[y % 4]) << y;
    }
    { // A graphic control block belongs to the next image only; the transparent colour also
        // found at another index stays opaque there.
        const std::string table = std::string("\x00\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\x00\xFF", 12);
        const std::string control = std::string("\x21\xF9\x04\x05\x0A\x00\x01\x00", 8); // disposal 1, index 1
        const std::string row = pack_codes({4, 1, 2, 3, 5}, 3);
        gif_ptr gif = open_bytes(dir, gif_header(3, 1, 2, table) + control + image_block(0, 0, 3, 1, 0, 2, row) +
                                          image_block(0, 0, 3, 1, 0, 2, row) + ";");
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif_frame_count(gif.get()), 2);
        EXPECT_EQ(gif->first->disposal, 1);
        EXPECT_EQ(gif->first->delay_ms, 100);
        EXPECT_TRUE(gif->first->transparent);
        EXPECT_EQ(gif->first->next->disposal, 0);
        EXPECT_EQ(gif->first->next->delay_ms, 0);
        EXPECT_FALSE(gif->first->next->transparent);
        // Disposal 1: no mask; the composition keeps the frame. Index 2 (also red) is opaque.
        EXPECT_FALSE(gif_frame_mask(gif.get()));
        dib_ptr first(gif_frame_to_dib(gif.get()));
        EXPECT_EQ(dib_get_pixel(first.get(), 0, 0), 0x000000u); // the background colour shows
        EXPECT_EQ(dib_get_pixel(first.get(), 1, 0), 0x0000FFu);
        EXPECT_EQ(gif_next_frame(gif.get()), 1);
        EXPECT_EQ(gif_next_frame(gif.get()), 1);
        EXPECT_EQ(gif->current, gif->first); // wraps
    }
    { // A frame with transparency and disposal 0 gives a mask through the loader.
        const std::string control = std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
        write_file(dir.file("m.gif"), gif_header(3, 1, 2, table4) + control +
                                          image_block(0, 0, 3, 1, 0, 2, pack_codes({4, 0, 1, 0, 5}, 3)) + ";");
        dib* mask = nullptr;
        dib_ptr picture(dib_load_file_masked(dir.file("m.gif").c_str(), &mask));
        dib_ptr owned_mask(mask);
        ASSERT_TRUE(picture);
        ASSERT_TRUE(mask);
        EXPECT_EQ(dib_pixel_ptr(mask, 0, 0)[0], 0);
        EXPECT_EQ(dib_pixel_ptr(mask, 1, 0)[0], 255);
        EXPECT_EQ(dib_get_pixel(picture.get(), 0, 0), 0xFFFFFFu);
        dib_ptr plain(dib_load_file(dir.file("m.gif").c_str()));
        EXPECT_TRUE(dib_is_24bit(plain.get()));
    }
}

TEST(GifReader, RefusesHostileFiles) {
    temp_folder dir;
    const std::string table4 = std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
    const std::string good = pack_codes({4, 1, 1, 1, 5}, 3);
    struct hostile {
        const char* name;
        std::string file;
    } cases[] = {
        {"code beyond the table",
         gif_header(3, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 2, pack_codes({4, 1, 7, 5}, 3)) + ";"},
        {"first code not a root",
         gif_header(3, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 2, pack_codes({4, 6, 5}, 3)) + ";"},
        {"empty frame", gif_header(3, 1, 2, table4) + image_block(0, 0, 0, 1, 0, 2, good) + ";"},
        {"code size 1", gif_header(3, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 1, good) + ";"},
        {"code size 12", gif_header(3, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 12, good) + ";"},
        {"empty screen", gif_header(0, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 2, good) + ";"},
        {"screen too large", gif_header(65535, 65535, 2, table4) + image_block(0, 0, 3, 1, 0, 2, good) + ";"},
        {"colour table cut short", gif_header(3, 1, 8, table4)},
        {"no image", gif_header(3, 1, 2, table4) + ";"},
        {"not a GIF", "GIF89"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t before = mem_live_bytes();
        EXPECT_FALSE(open_bytes(dir, c.file));
        EXPECT_STRNE(dib_last_error(), "");
        EXPECT_EQ(mem_live_bytes(), before);
    }
    // A frame reaching past the screen keeps the part on it; a damaged later frame ends the chain.
    gif_ptr gif = open_bytes(dir, gif_header(2, 1, 2, table4) + image_block(1, 0, 3, 1, 0, 2, good) +
                                      image_block(0, 0, 3, 1, 0, 2, pack_codes({4, 1, 7, 5}, 3)) + ";");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif_frame_count(gif.get()), 1);
    dib_ptr picture(gif_frame_to_dib(gif.get()));
    EXPECT_EQ(dib_get_pixel(picture.get(), 1, 0), 0x0000FFu);
}

// A frame wholly off the screen is kept and draws nothing; the frames after it follow. Its data
// are still decoded as far as its rows reach down the screen: damaged there, they end the chain;
// a frame wholly below the screen is not decoded (its data are skipped, counted as sound). Read
// as a stream, frame by frame, the same frames come in the same order. Frames past the budget of
// frame pixels are left out, and the open says so.
TEST(GifReader, FramesOffTheScreenAndPastTheLimitKeepTheRest) {
    temp_folder dir;
    const std::string table4 = std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
    const std::string red = pack_codes({4, 1, 1, 1, 5}, 3), green = pack_codes({4, 2, 2, 2, 5}, 3);
    const std::string damaged = pack_codes({4, 1, 7, 5}, 3);
    struct row {
        const char* what;
        std::string images;
        int frames;
        std::vector<COLORREF> middle; // (1, 0) of each frame as drawn
    } rows[] = {
        {"off to the right",
         image_block(0, 0, 3, 1, 0, 2, red) + image_block(3, 0, 3, 1, 0, 2, red) + image_block(0, 0, 3, 1, 0, 2, green),
         3,
         {0x0000FF, 0x000000, 0x00FF00}},
        {"far below",
         image_block(0, 0, 3, 1, 0, 2, red) + image_block(0, 60000, 3, 1, 0, 2, red) +
             image_block(0, 0, 3, 1, 0, 2, green),
         3,
         {0x0000FF, 0x000000, 0x00FF00}},
        {"the only frame", image_block(5, 5, 3, 1, 0, 2, red), 1, {0x000000}},
        {"off the screen and damaged",
         image_block(0, 0, 3, 1, 0, 2, red) + image_block(3, 0, 3, 1, 0, 2, damaged) +
             image_block(0, 0, 3, 1, 0, 2, green),
         1,
         {0x0000FF}},
        {"below the screen and damaged",
         image_block(0, 0, 3, 1, 0, 2, red) + image_block(0, 1, 3, 1, 0, 2, damaged) +
             image_block(0, 0, 3, 1, 0, 2, green),
         3,
         {0x0000FF, 0x000000, 0x00FF00}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gif_ptr gif = open_bytes(dir, gif_header(3, 1, 2, table4) + r.images + ";");
        ASSERT_TRUE(gif) << dib_last_error();
        ASSERT_EQ(gif_frame_count(gif.get()), r.frames);
        EXPECT_EQ(gif->cut, 0);
        for (int f = 0; f < r.frames; f++) {
            dib_ptr picture(gif_frame_to_dib(gif.get()));
            ASSERT_TRUE(picture);
            EXPECT_EQ(dib_get_pixel(picture.get(), 1, 0), r.middle[size_t(f)]) << "frame " << f;
            gif_next_frame(gif.get());
        }
        gif_ptr stream(gif_open_stream(dir.file("h.gif").c_str()));
        ASSERT_TRUE(stream) << dib_last_error();
        for (int f = 0; f < r.frames; f++) {
            ASSERT_EQ(gif_frame_count(stream.get()), f + 1);
            dib_ptr picture(gif_frame_to_dib(stream.get()));
            ASSERT_TRUE(picture);
            EXPECT_EQ(dib_get_pixel(picture.get(), 1, 0), r.middle[size_t(f)]) << "streamed frame " << f;
            EXPECT_EQ(gif_read_next_frame(stream.get()), f + 1 < r.frames ? 1 : 0);
        }
        EXPECT_EQ(gif_read_next_frame(stream.get()), 0);
    }
    // Every frame takes the logical screen's pixels of the budget, one off the screen too (it is
    // shown as a whole picture like the others): under a budget of nine pixels three frames of
    // the 3 x 1 screen are kept, the fourth is left out, and the open says why.
    gif_set_pixel_limit(9);
    gif_ptr cut = open_bytes(dir, gif_header(3, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 2, red) +
                                      image_block(3, 0, 3, 1, 0, 2, red) + image_block(0, 0, 3, 1, 0, 2, green) +
                                      image_block(0, 0, 3, 1, 0, 2, red) + ";");
    const std::string reason = dib_last_error();
    gif_set_pixel_limit(0);
    ASSERT_TRUE(cut);
    EXPECT_EQ(gif_frame_count(cut.get()), 3);
    EXPECT_EQ(cut->cut, 1);
    EXPECT_NE(reason.find("budget"), std::string::npos) << reason;
    gif_ptr whole = open_bytes(dir, gif_header(3, 1, 2, table4) + image_block(0, 0, 3, 1, 0, 2, red) + ";");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->cut, 0);
    EXPECT_STREQ(dib_last_error(), "");
}

// A still picture is the first frame: the picture loader decodes it alone, whatever follows
// it, so it costs a few screens of memory (one of the 300 frames here is 768 KB as a picture;
// all of them, 75 MB as the reader keeps them). A reader that keeps the frames stops at the
// budget of frame pixels: 256 frames of 512 x 512 fill 64 Mi.
TEST(GifReader, AStillPictureIsItsFirstFrameAndKeptFramesStopAtTheBudget) {
    temp_folder dir;
    const std::string path = dir.file("many.gif");
    ASSERT_TRUE(make_flat_animated_gif(path, 512, 512, 300, 100));
    const int64_t screen = 512 * 512 * 3;
    mem_reset_peak();
    const int64_t before = mem_live_bytes();
    dib* mask = nullptr;
    dib_ptr still(dib_load_file_masked(path.c_str(), &mask));
    ASSERT_TRUE(still) << dib_last_error();
    EXPECT_EQ(mask, nullptr);
    EXPECT_LT(mem_peak_bytes() - before, 4 * screen);
    EXPECT_EQ(dib_get_pixel(still.get(), 100, 100), RGB(0x30, 0x60, 0xC0)) << "the first frame's colour";
    gif_ptr kept(gif_open(path.c_str()));
    ASSERT_TRUE(kept);
    EXPECT_EQ(gif_frame_count(kept.get()), 256);
    EXPECT_EQ(kept->cut, 1);
}

// A small file may state frames of 65535 x 65535 whose data expand to some 2,700 pixels a byte:
// every index the data expand to counts against the budget of frame pixels, off the screen
// included, so the decoding costs what the screen shows, never the frames' billions. A frame
// stored row after row stops at the screen's bottom edge and opens; an interlaced one cannot and
// meets the budget: the first frame is refused, a later one cut off, saying so. Kept (gif_open),
// streamed and as a still picture alike; the counter of expanded indices shows the cost.
TEST(GifReader, HugeFramesOfASmallFileCostWhatTheScreenShows) {
    temp_folder dir;
    const std::string path = dir.file("huge.gif");
    constexpr uint64_t side = EXPANDING_FRAME_SIDE, whole = side * side, longest_string = 4091;
    constexpr size_t small_budget = size_t(1) << 22;
    struct row {
        const char* what;
        int screen_width, screen_height;
        std::vector<expanding_frame> frames;
        size_t budget;         // 0: the program's own
        int frames_kept;       // 0: refused
        uint64_t most_indices; // what the decoding may expand to, all of it
    } rows[] = {
        {"1.6 MB: a 1 x 1 screen, one frame of 65535 x 65535", 1, 1, {{whole, false}}, 0, 1, side + longest_string},
        {"2 MB: a 16 x 16 screen, two frames of 65535 x 65535 whose data fill 40000 rows",
         16,
         16,
         {{side * 40000, false}, {side * 40000, false}},
         0,
         2,
         2 * (16 * side + longest_string)},
        {"an interlaced frame", 1, 1, {{whole, true}}, small_budget, 0, small_budget},
        {"an interlaced frame after one stored in order",
         16,
         16,
         {{whole, false}, {whole, true}},
         small_budget,
         1,
         small_budget},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(make_expanding_gif(path, r.screen_width, r.screen_height, r.frames));
        gif_set_pixel_limit(r.budget);
        uint64_t before = gif_expanded_indices();
        gif_ptr kept(gif_open(path.c_str()));
        const std::string kept_reason = dib_last_error();
        EXPECT_LE(gif_expanded_indices() - before, r.most_indices) << "kept";
        before = gif_expanded_indices();
        gif_ptr stream(gif_open_stream(path.c_str()));
        int streamed = stream ? 1 : 0;
        while (stream && gif_read_next_frame(stream.get())) streamed++;
        const std::string stream_reason = dib_last_error();
        EXPECT_LE(gif_expanded_indices() - before, r.most_indices) << "streamed";
        before = gif_expanded_indices();
        dib_ptr still(dib_load_file(path.c_str()));
        EXPECT_LE(gif_expanded_indices() - before, r.most_indices) << "still";
        gif_set_pixel_limit(0);

        EXPECT_EQ(streamed, r.frames_kept);
        EXPECT_EQ(bool(still), r.frames_kept > 0);
        if (r.frames_kept == 0) {
            EXPECT_FALSE(kept);
            EXPECT_NE(kept_reason.find("budget"), std::string::npos) << kept_reason;
            EXPECT_NE(stream_reason.find("budget"), std::string::npos) << stream_reason;
            continue;
        }
        ASSERT_TRUE(kept) << kept_reason;
        EXPECT_EQ(gif_frame_count(kept.get()), r.frames_kept);
        const bool cut = r.frames_kept < int(r.frames.size());
        EXPECT_EQ(kept->cut, cut ? 1 : 0);
        EXPECT_EQ(stream->cut, cut ? 1 : 0);
        if (cut) {
            EXPECT_NE(kept_reason.find("budget"), std::string::npos) << kept_reason;
            EXPECT_NE(stream_reason.find("budget"), std::string::npos) << stream_reason;
        }
        ASSERT_TRUE(still);
        EXPECT_EQ(dib_width(still.get()), r.screen_width);
        EXPECT_EQ(dib_height(still.get()), r.screen_height);
        EXPECT_EQ(dib_get_pixel(still.get(), r.screen_width - 1, r.screen_height - 1), 0x000000u);
    }
}

TEST(GifReader, DamagedCopiesFailOrReadAsValidPictures) {
    temp_folder dir;
    rgba_image image = make_rgba(40, 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            uint8_t* p = image.at(x, y);
            p[0] = uint8_t(x * 6), p[1] = uint8_t(y * 8), p[2] = uint8_t(x * y), p[3] = (x + y) % 7 ? 255 : 0;
        }
    write_pam(dir.file("a.pam"), image);
    ASSERT_EQ(run_command("convert -delay 4 " + dir.file("a.pam") + " \\( " + dir.file("a.pam") +
                          " -flop \\) -interlace GIF " + dir.file("a.gif")),
              0);
    dib_ptr ours(picture_of(stripes(50, 20, 1)));
    ASSERT_EQ(dib_save_gif(ours.get(), dir.file("b.gif").c_str()), 1);
    int opened = 0, refused = 0;
    uint32_t seed = 40;
    for (const char* name : {"a.gif", "b.gif"}) {
        for (const auto& copy : damaged_copies(bytes_of(read_file(dir.file(name))), 200, seed++)) {
            write_file(dir.file("d.gif"), string_of(copy));
            gif_ptr gif(gif_open(dir.file("d.gif").c_str()));
            if (!gif) {
                refused++;
                EXPECT_STRNE(dib_last_error(), "");
                continue;
            }
            opened++;
            for (int f = 0; f < gif_frame_count(gif.get()); f++) {
                dib_ptr picture(gif_frame_to_dib(gif.get()));
                dib_ptr mask(gif_frame_mask(gif.get()));
                ASSERT_TRUE(dib_is_24bit(picture.get()));
                ASSERT_EQ(dib_width(picture.get()), gif->width);
                gif_next_frame(gif.get());
            }
        }
    }
    EXPECT_GT(opened, 50);
    EXPECT_GT(refused, 20);
}

TEST(GifTool, FramesComeOutAsPngs) {
    temp_folder dir;
    rgba_image a = stripes(20, 10, 0), b = stripes(20, 10, 3);
    write_pam(dir.file("a.pam"), a);
    write_pam(dir.file("b.pam"), b);
    ASSERT_EQ(run_command("convert " + dir.file("a.pam") + " PNG24:" + dir.file("a.png") + " && convert " +
                          dir.file("b.pam") + " PNG24:" + dir.file("b.png")),
              0);
    ASSERT_EQ(run_command(moxtool_path() + " gif write " + dir.file("x.gif") + " 25 " + dir.file("a.png") + " " +
                          dir.file("b.png")),
              0);
    std::string out;
    ASSERT_EQ(run_command(moxtool_path() + " gif frames " + dir.file("x.gif") + " " + dir.path(), &out), 0);
    EXPECT_EQ(out, "frame_001.png 250\nframe_002.png 250\n");
    EXPECT_EQ(rgba_differences(magick_read(dir.file("frame_002.png"), dir.file("raw")), expected_stripes(20, 10, 3)), 0);
    // Pictures of different sizes, a bad delay and a missing file are refused with a message.
    write_pam(dir.file("c.pam"), stripes(21, 10, 0));
    ASSERT_EQ(run_command("convert " + dir.file("c.pam") + " PNG24:" + dir.file("c.png")), 0);
    for (const std::string& args :
         {" gif write " + dir.file("y.gif") + " 5 " + dir.file("a.png") + " " + dir.file("c.png"),
          " gif write " + dir.file("y.gif") + " -1 " + dir.file("a.png"),
          " gif frames " + dir.file("nothing.gif") + " " + dir.path()}) {
        EXPECT_NE(run_command(moxtool_path() + args, &out), 0) << args;
        EXPECT_NE(out.find("moxtool:"), std::string::npos);
    }
}

} // namespace
