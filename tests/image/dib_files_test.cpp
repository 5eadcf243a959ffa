// BMP, PNG and JPEG reading and writing, judged by ImageMagick: what it reads from a file must be
// what we read, and what we write must read back in it with the same pixels.
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "platform/crt_random.h"
#include "tests/image/image_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace image_test;

namespace {

void put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A 37 x 23 RLE4 BMP mixing encoded runs, absolute runs with and without padding, line ends
// and the end mark (ImageMagick reads RLE4 but does not write it).
std::string rle4_bmp() {
    const int width = 37, height = 23;
    std::string data;
    for (int y = 0; y < height; ++y) {
        data += char(5);
        data += char(((y % 16) << 4) | ((y + 3) % 16));
        data += char(0), data += char(7); // absolute, 7 pixels in 4 bytes
        for (int i = 0; i < 4; ++i) data += char((y * 17 + i * 29) & 0xFF);
        data += char(0), data += char(6); // absolute, 6 pixels in 3 bytes and a pad byte
        for (int i = 0; i < 3; ++i) data += char((y * 5 + i * 71) & 0xFF);
        data += char(0);
        data += char(19);
        data += char(0x9A ^ y);
        data += char(0), data += char(y == height - 1 ? 1 : 0);
    }
    std::string file = "BM";
    put32(file, unsigned(14 + 40 + 64 + data.size()));
    put32(file, 0);
    put32(file, 14 + 40 + 64);
    put32(file, 40);
    put32(file, width);
    put32(file, height);
    put16(file, 1);
    put16(file, 4);
    put32(file, 2);
    put32(file, unsigned(data.size()));
    put32(file, 0), put32(file, 0), put32(file, 16), put32(file, 0);
    for (int i = 0; i < 16; ++i) {
        file += char(i * 16), file += char(255 - i * 9), file += char((i * 77) & 0xFF), file += char(0);
    }
    return file + data;
}

struct sample_file {
    const char* name;
    const char* magick; // how ImageMagick makes it from the colour (C) or grey (G) source
    const char* info;   // what `moxtool image info` reports
    bool opaque;
};

const sample_file samples[] = {
    {"b24.bmp", "C BMP3:", "61x37 24", true},
    {"b8.bmp", "C -colors 200 -compress None BMP3:", "61x37 8", true},
    {"b8rle.bmp", "C -colors 200 -compress RLE BMP3:", "61x37 8", true},
    {"b4.bmp", "C -colors 16 -compress None BMP3:", "61x37 4", true},
    {"b1.bmp", "C -monochrome BMP3:", "61x37 1", true},
    {"b4rle.bmp", nullptr, "37x23 8", true},
    {"rgb.png", "C PNG24:", "61x37 24", true},
    {"rgba.png", "C G -alpha off -compose CopyOpacity -composite PNG32:", "61x37 32", false},
    {"grey.png", "G PNG:", "61x37 8", true},
    {"pal.png", "C PNG8:", "61x37 8", true},
    {"interlaced.png", "C -interlace PNG PNG24:", "61x37 24", true},
};

// Makes the sample in the folder and returns its path.
std::string make_sample(const temp_folder& folder, const sample_file& s, const std::string& colour,
                        const std::string& grey) {
    std::string path = folder.file(s.name);
    if (!s.magick) {
        write_file(path, rle4_bmp());
        return path;
    }
    std::string args = s.magick;
    std::string inputs;
    while (args.size() > 1 && (args[0] == 'C' || args[0] == 'G') && args[1] == ' ') {
        inputs += (args[0] == 'C' ? colour : grey) + " ";
        args = args.substr(2);
    }
    EXPECT_TRUE(shell("convert " + inputs + args + path)) << s.name;
    return path;
}

TEST(dib_files, our_reading_and_writing_match_imagemagick) {
    temp_folder folder;
    std::string colour = write_colour_source(folder), grey = write_grey_source(folder);
    for (const sample_file& s : samples) {
        std::string path = make_sample(folder, s, colour, grey);
        std::string info;
        EXPECT_TRUE(shell(moxtool() + " image info " + path, &info)) << s.name << ": " << info;
        EXPECT_EQ(info, std::string(s.info) + "\n") << s.name;
        // Read with ours, written with ours, judged by ImageMagick against its own reading.
        std::vector<std::string> outputs = {folder.file(std::string(s.name) + ".out.png")};
        if (s.opaque) outputs.push_back(folder.file(std::string(s.name) + ".out.bmp"));
        for (const std::string& out : outputs) {
            std::string log;
            ASSERT_TRUE(shell(moxtool() + " image convert " + path + " " + out, &log)) << s.name << ": " << log;
            EXPECT_EQ(magick_ae(path, out), 0) << s.name << " -> " << out;
        }
    }
}

TEST(dib_files, jpeg_reading_and_writing_stay_within_one_percent) {
    temp_folder folder;
    std::string colour = write_colour_source(folder), grey = write_grey_source(folder);
    // JPEG is meant for smooth pictures: a photo-like blend of gradients and a soft disc.
    std::string theirs = folder.file("theirs.jpg"), png = folder.file("source.png");
    ASSERT_TRUE(
        shell("convert -size 160x90 gradient:'#d02010'-'#1040e0' \\( -size 160x90 radial-gradient:'#20f060'-none \\) "
              "-composite PNG24:" +
              png + " && convert " + png + " -quality 92 " + theirs));
    struct step {
        std::string from, to, judged_against;
    };
    const step steps[] = {
        {theirs, folder.file("ours_from_theirs.png"), theirs}, // our reader
        {png, folder.file("ours.jpg"), png},                   // our writer
        {png, folder.file("ours.jpeg"), png},
    };
    for (const step& s : steps) {
        std::string log;
        ASSERT_TRUE(shell(moxtool() + " image convert " + s.from + " " + s.to, &log)) << log;
        double mae = magick_mae(s.judged_against, s.to);
        EXPECT_GE(mae, 0.0) << s.to;
        EXPECT_LT(mae, 0.01) << s.to;
    }
    // A pure red picture must stay red (blue and red never swap).
    dib* red = dib_create(16, 8, true, RGB(250, 0, 0));
    std::string red_path = folder.file("red.jpg");
    ASSERT_EQ(dib_save_jpeg(red_path.c_str(), red), 1);
    std::string pixel;
    ASSERT_TRUE(
        shell("convert " + red_path + " -format '%[fx:int(255*p{3,3}.r)] %[fx:int(255*p{3,3}.b)]' info:", &pixel));
    int r = -1, b = -1;
    ASSERT_EQ(std::sscanf(pixel.c_str(), "%d %d", &r, &b), 2) << pixel;
    EXPECT_GT(r, 240);
    EXPECT_LT(b, 10);
    // 1 x 1 round trip.
    dib* one = dib_create(1, 1, true, RGB(10, 200, 90));
    std::string one_path = folder.file("one.jpg");
    ASSERT_EQ(dib_save_jpeg(one_path.c_str(), one), 1);
    dib* back = dib_load_file(one_path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dib_width(back), 1);
    EXPECT_EQ(dib_row_stride(back), 4u);
    for (dib* d : {red, one, back}) dib_free(d);
}

// Rows as dib_read_png_rows hands them over, gathered into pictures.
struct gathered_rows : dib_png_rows {
    int width = 0, height = 0, begun = 0;
    bool alpha = false;
    std::vector<int> order;
    std::vector<BYTE> colour, alphas;
    bool begin(int w, int h, bool has_alpha) override {
        width = w, height = h, alpha = has_alpha;
        ++begun;
        return true;
    }
    void row(int y, const BYTE* bgr, const BYTE* a) override {
        order.push_back(y);
        colour.insert(colour.end(), bgr, bgr + 3 * width);
        if (alpha) alphas.insert(alphas.end(), a, a + width);
    }
};

// The rows of a picture read whole by dib_read_png, top first, without stride padding.
std::vector<BYTE> rows_of(const dib* picture, int bytes_per_pixel) {
    std::vector<BYTE> out;
    for (int y = 0; y < dib_height(picture); ++y) {
        const BYTE* row = dib_pixel_ptr(picture, 0, y);
        out.insert(out.end(), row, row + size_t(bytes_per_pixel) * size_t(dib_width(picture)));
    }
    return out;
}

// Reading RGB and RGBA files a row at a time hands over every row once, top first, with the
// samples the whole reading gives, for intact and damaged files alike; grey and paletted files
// are refused before the first row, with a reason.
TEST(dib_files, png_rows_are_the_rows_of_the_whole_picture) {
    temp_folder folder;
    std::string colour = write_colour_source(folder), grey = write_grey_source(folder);
    crt_srand(977);
    for (const sample_file& s : samples) {
        const std::string name = s.name;
        if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
        const std::string original = read_file(make_sample(folder, s, colour, grey));
        const bool rgb = name != "grey.png" && name != "pal.png";
        for (int copy = 0; copy < 12; ++copy) {
            std::string bytes = original;
            if (copy > 0 && copy < 6) bytes.resize(original.size() * size_t(copy) / 6);
            if (copy >= 6) {
                size_t at = size_t(crt_rand() * 32768 + crt_rand()) % bytes.size();
                bytes[at] = char(bytes[at] ^ (1 << (crt_rand() % 8)));
            }
            SCOPED_TRACE(name + " copy " + std::to_string(copy));
            const std::string path = folder.file("rows.png");
            write_file(path, bytes);
            dib* mask = nullptr;
            dib* whole = dib_read_png(&mask, std::fopen(path.c_str(), "rb"));
            gathered_rows rows;
            const int ok = dib_read_png_rows(std::fopen(path.c_str(), "rb"), &rows);
            if (!rgb) {
                EXPECT_EQ(ok, 0);
                EXPECT_EQ(rows.begun, 0);
                EXPECT_STRNE(dib_last_error(), "");
            } else if (!whole) {
                EXPECT_EQ(ok, 0);
                EXPECT_STRNE(dib_last_error(), "");
            } else {
                ASSERT_EQ(ok, 1) << dib_last_error();
                EXPECT_EQ(rows.begun, 1);
                EXPECT_EQ(rows.width, dib_width(whole));
                EXPECT_EQ(rows.height, dib_height(whole));
                std::vector<int> order(size_t(rows.height));
                for (int y = 0; y < rows.height; ++y) order[size_t(y)] = y;
                EXPECT_EQ(rows.order, order);
                EXPECT_EQ(rows.alpha, mask != nullptr);
                EXPECT_TRUE(rows.colour == rows_of(whole, 3));
                if (mask) {
                    EXPECT_TRUE(rows.alphas == rows_of(mask, 1));
                }
            }
            dib_free(whole);
            dib_free(mask);
        }
    }
    EXPECT_EQ(dib_read_png_rows(nullptr, nullptr), 0);
}

// A receiver that does without the checksums reads a file whose chunk CRCs and Adler-32 are
// wrong with the samples of the intact file; with them the file is refused.
TEST(dib_files, png_rows_without_checksums_skip_only_the_checksums) {
    temp_folder folder;
    std::string colour = write_colour_source(folder), grey = write_grey_source(folder);
    const std::string intact = read_file(make_sample(folder, samples[7], colour, grey)); // rgba.png
    ASSERT_EQ(std::string(samples[7].name), "rgba.png");
    // Every CRC (the 4 bytes after each chunk's data) and the Adler-32 (the last 4 bytes of
    // the image data, just before the last IDAT's CRC) flipped.
    std::string damaged = intact;
    size_t last_idat_end = 0;
    for (size_t at = 8; at + 12 <= damaged.size();) {
        const size_t length = size_t(BYTE(damaged[at])) << 24 | size_t(BYTE(damaged[at + 1])) << 16 |
                              size_t(BYTE(damaged[at + 2])) << 8 | size_t(BYTE(damaged[at + 3]));
        const size_t crc = at + 8 + length;
        if (damaged.compare(at + 4, 4, "IDAT") == 0) last_idat_end = crc;
        for (size_t i = 0; i < 4; ++i) damaged[crc + i] = char(~damaged[crc + i]);
        at = crc + 4;
    }
    ASSERT_GT(last_idat_end, 4u);
    damaged[last_idat_end - 1] = char(damaged[last_idat_end - 1] ^ 1);
    struct lenient_rows : gathered_rows {
        bool checksums() const override { return false; }
    };
    const std::string good = folder.file("good.png"), bad = folder.file("bad.png");
    write_file(good, intact);
    write_file(bad, damaged);
    gathered_rows expected, strict;
    lenient_rows lenient;
    ASSERT_EQ(dib_read_png_rows(std::fopen(good.c_str(), "rb"), &expected), 1) << dib_last_error();
    EXPECT_EQ(dib_read_png_rows(std::fopen(bad.c_str(), "rb"), &strict), 0);
    EXPECT_STRNE(dib_last_error(), "");
    ASSERT_EQ(dib_read_png_rows(std::fopen(bad.c_str(), "rb"), &lenient), 1) << dib_last_error();
    EXPECT_EQ(lenient.height, expected.height);
    EXPECT_TRUE(lenient.colour == expected.colour);
    EXPECT_TRUE(lenient.alphas == expected.alphas);
}

TEST(dib_files, refusals_come_with_a_reason) {
    temp_folder folder;
    std::string colour = write_colour_source(folder), grey = write_grey_source(folder);
    struct refusal {
        const char* name;
        const char* magick;
        const char* reason;
    };
    const refusal cases[] = {
        {"deep.png", " PNG48:", "16-bit"},
        {"grey.jpg", " -colorspace Gray -type Grayscale ", "colour JPEG"},
        {"v5.bmp", " BMP:", "header"},
        {"noext", nullptr, "unknown picture file type"},
        {"missing.png", nullptr, "cannot be opened"},
        {"short.jpg", "cut", "Premature end"},
    };
    for (const refusal& c : cases) {
        std::string path = folder.file(c.name);
        if (c.magick && std::strcmp(c.magick, "cut") == 0) {
            std::string whole = folder.file("whole.jpg");
            ASSERT_TRUE(shell("convert " + colour + " " + whole));
            std::string bytes = read_file(whole);
            write_file(path, bytes.substr(0, bytes.size() / 2));
        } else if (c.magick) {
            ASSERT_TRUE(shell("convert " + colour + c.magick + path));
        } else if (std::strcmp(c.name, "noext") == 0) {
            write_file(path, read_file(colour));
        }
        std::string log;
        EXPECT_FALSE(shell(moxtool() + " image convert " + path + " " + folder.file("out.png"), &log)) << c.name;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(dib_load_file(path.c_str()), nullptr);
    }
    EXPECT_FALSE(file_exists(folder.file("out.png")));
}

TEST(dib_files, saving_replaces_whole_files_and_reports_failure) {
    temp_folder folder;
    dib* picture = dib_create(5, 3, true, RGB(1, 2, 3));
    dib* alpha = dib_create(5, 3, false, 0);
    for (int x = 0; x < 5; ++x) *dib_pixel_ptr(alpha, x, 1) = BYTE(x * 60);
    dib* wrong_alpha = dib_create(4, 3, false, 0);

    // PNG with alpha comes back as the same picture and alpha.
    std::string png = folder.file("a.png");
    ASSERT_EQ(dib_save_png(png.c_str(), picture, alpha), 1);
    dib* mask = nullptr;
    dib* back = dib_load_file_masked(png.c_str(), &mask);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(mask, nullptr);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(std::memcmp(dib_pixel_ptr(back, 0, y), dib_pixel_ptr(picture, 0, y), 15), 0) << y;
        EXPECT_EQ(std::memcmp(dib_pixel_ptr(mask, 0, y), dib_pixel_ptr(alpha, 0, y), 5), 0) << y;
    }
    dib* plain = dib_load_file(png.c_str()); // without a mask the alpha is dropped
    EXPECT_TRUE(dib_is_24bit(plain));

    // Read-only targets are replaced; bad inputs and missing folders fail and leave nothing.
    const std::string bmp = folder.file("ro.bmp"), jpg = folder.file("ro.jpg");
    for (const std::string& p : {bmp, jpg, png}) {
        write_file(p, "old");
        ::chmod(p.c_str(), 0444);
    }
    EXPECT_EQ(dib_save_bmp(bmp.c_str(), picture), 1);
    EXPECT_EQ(dib_save_jpeg(jpg.c_str(), picture), 1);
    EXPECT_EQ(dib_save_png(png.c_str(), picture, nullptr), 1);
    EXPECT_NE(read_file(bmp), "old");
    EXPECT_EQ(magick_ae(bmp, png), 0);

    const std::string nowhere = folder.file("no/such/folder/x");
    EXPECT_EQ(dib_save_bmp((nowhere + ".bmp").c_str(), picture), 0);
    EXPECT_EQ(dib_save_png((nowhere + ".png").c_str(), picture, nullptr), 0);
    EXPECT_EQ(dib_save_jpeg((nowhere + ".jpg").c_str(), picture), 0);
    write_file(folder.file("keep.png"), "precious");
    EXPECT_EQ(dib_save_png(folder.file("keep.png").c_str(), picture, wrong_alpha), 0);
    EXPECT_EQ(dib_save_png(folder.file("keep.png").c_str(), alpha, nullptr), 0); // not 24-bit
    EXPECT_EQ(dib_save_jpeg(folder.file("keep.png").c_str(), alpha), 0);
    EXPECT_EQ(read_file(folder.file("keep.png")), "precious");
    for (dib* d : {picture, alpha, wrong_alpha, back, mask, plain}) dib_free(d);
}

// Truncated and bit-flipped copies of every sample: each either fails with a reason or reads as
// a valid picture; nothing leaks.
TEST(dib_files, damaged_files_fail_cleanly) {
    temp_folder folder;
    std::string colour = write_colour_source(folder), grey = write_grey_source(folder);
    std::vector<std::string> paths;
    for (const sample_file& s : samples) paths.push_back(make_sample(folder, s, colour, grey));
    paths.push_back(folder.file("photo.jpg"));
    ASSERT_TRUE(shell("convert " + colour + " " + paths.back()));
    paths.push_back(folder.file("progressive.jpg"));
    ASSERT_TRUE(shell("convert " + colour + " -interlace JPEG " + paths.back()));

    crt_srand(4242);
    const int64_t blocks = mem_live_blocks(), bytes = mem_live_bytes();
    int failed = 0, read = 0;
    for (const std::string& path : paths) {
        const std::string original = read_file(path);
        const std::string ext = path.substr(path.rfind('.'));
        for (int copy = 0; copy < 24; ++copy) {
            std::string damaged = original;
            if (copy < 8) {
                damaged.resize(original.size() * size_t(copy) / 8 + size_t(copy * 3));
            } else {
                int flips = 1 + copy % 4;
                for (int f = 0; f < flips; ++f) {
                    size_t at = size_t(crt_rand() * 32768 + crt_rand()) % damaged.size();
                    // Headers are where damage matters most: half the flips land in the first 128 bytes.
                    if (f % 2 == 0) at %= std::min<size_t>(128, damaged.size());
                    damaged[at] = char(damaged[at] ^ (1 << (crt_rand() % 8)));
                }
            }
            std::string damaged_path = folder.file("damaged" + ext);
            write_file(damaged_path, damaged);
            dib* mask = nullptr;
            dib* picture = dib_load_file_masked(damaged_path.c_str(), &mask);
            if (!picture) {
                EXPECT_STRNE(dib_last_error(), "") << path << " copy " << copy;
                EXPECT_EQ(mask, nullptr);
                ++failed;
                continue;
            }
            ++read;
            EXPECT_TRUE(dib_is_24bit(picture));
            EXPECT_EQ(dib_total_size(picture), 40 + dib_row_stride(picture) * size_t(dib_height(picture)));
            if (mask) {
                EXPECT_EQ(dib_width(mask), dib_width(picture));
            }
            dib_free(picture);
            dib_free(mask);
        }
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(read, 0);
    EXPECT_EQ(mem_live_blocks(), blocks);
    EXPECT_EQ(mem_live_bytes(), bytes);
}

} // namespace
