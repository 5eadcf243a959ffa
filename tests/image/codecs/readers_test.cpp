/*
 * Checks the picture readers against three kinds of evidence: ImageMagick's decoding of files it
 * wrote itself, small files built byte by byte with known pixels, and damaged copies of good
 * files. The tests work in a temporary folder of their own: they write a file, load it, then look
 * at its pixels or at dib_last_error(). dib_load_file goes by the extension and is expected to
 * give 24 bits per pixel, while dib_load_file_native and the readers for one format are called
 * where the stored depth, the palette indices or the refusal itself matters. The ImageMagick tests
 * need its convert command, and the memory test needs Linux's /proc files.
 */
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_read_other.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"
#include "tests/image/codecs/codec_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

// Lets a unique_ptr own the pictures that the loaders return as raw pointers. unique_ptr does not
// call its deleter for null, so the result of a failed load can be wrapped and tested without a
// special case.
struct dib_deleter {
    void operator()(void* p) const { dib_free(p); }
};
using dib_ptr = std::unique_ptr<dib, dib_deleter>;

// A 61 x 37 picture with many colours (more than a palette holds) and an alpha ramp.
rgba_image rich_source() {
    rgba_image image = make_rgba(61, 37);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            uint8_t* p = image.at(x, y);
            // The sums run past 255 and wrap on purpose of the cast: at x = 60, y = 36 red is 648,
            // stored as 136, and green is 2160, stored as 112. Neighbouring pixels therefore
            // differ both along a row and down a column, so swapped channels, shifted rows or
            // mirrored lines show up as differences.
            p[0] = uint8_t(x * 9 + y * 3), p[1] = uint8_t(x * y), p[2] = uint8_t(255 - x * 4 + y * 5);
            p[3] = uint8_t(x * 7 + y);
        }
    return image;
}

// ImageMagick writes each file from the rich source; we read it by extension and compare with
// ImageMagick's own decoding of the same file.
TEST(Readers, ReadWhatImageMagickWritesAsImageMagickDecodesIt) {
    temp_folder dir;
    // The PPM has no alpha channel and the PAM has one, so the choice of source decides whether
    // ImageMagick is handed alpha to write into the file.
    write_ppm(dir.file("src.ppm"), rich_source());
    write_pam(dir.file("alpha.pam"), rich_source());
    // One file to make and read. The extension picks both the format ImageMagick writes and the
    // reader that dib_load_file uses; a decode value of "source" is no ImageMagick option but a
    // marker to compare with rich_source() itself.
    struct made {
        const char* name;
        const char* source;  // "src.ppm" or "alpha.pam"
        std::string options; // for convert, before the output
        std::string ext;
        int bits;           // the depth our reader reports
        std::string decode; // extra options for ImageMagick's decoding
    } cases[] = {
        {"tiff none 1-bit", "src.ppm", "-monochrome -depth 1 -compress none", "tif", 1, ""},
        {"tiff packbits 1-bit", "src.ppm", "-monochrome -depth 1 -compress rle", "tif", 1, ""},
        {"tiff none 1-bit white is zero", "src.ppm",
         "-monochrome -depth 1 -define quantum:polarity=min-is-white -compress none", "tif", 1, ""},
        {"tiff none grey", "src.ppm", "-colorspace gray -compress none", "tif", 8, ""},
        {"tiff packbits grey", "src.ppm", "-colorspace gray -compress rle", "tif", 8, ""},
        {"tiff none 4-bit grey", "src.ppm", "-colorspace gray -depth 4 -compress none", "tif", 4, ""},
        {"tiff none palette", "src.ppm", "-type palette -compress none", "tif", 8, ""},
        {"tiff packbits palette", "src.ppm", "-type palette -compress rle", "tif", 8, ""},
        {"tiff none 24", "src.ppm", "-type truecolor -compress none", "tif", 24, ""},
        {"tiff packbits 24", "src.ppm", "-type truecolor -compress rle", "tif", 24, ""},
        {"tiff none 32", "alpha.pam", "-compress none", "tif", 24, ""},
        {"tiff packbits 32", "alpha.pam", "-compress rle", "tif", 24, ""},
        {"tiff big-endian strips of 5 rows", "src.ppm", "-endian MSB -define tiff:rows-per-strip=5 -compress rle",
         "tif", 24, ""},
        {"tga raw 8 palette", "src.ppm", "-type palette -compress none", "tga", 8, "-auto-orient"},
        {"tga rle 8 palette", "src.ppm", "-type palette -compress rle", "tga", 8, "-auto-orient"},
        {"tga raw 8 grey", "src.ppm", "-colorspace gray -compress none", "tga", 8, "-auto-orient"},
        {"tga rle 8 grey", "src.ppm", "-colorspace gray -compress rle", "tga", 8, "-auto-orient"},
        {"tga raw 24", "src.ppm", "-compress none", "tga", 24, "-auto-orient"},
        {"tga rle 24", "src.ppm", "-compress rle", "tga", 24, "-auto-orient"},
        {"tga raw 32", "alpha.pam", "-compress none", "tga", 24, "-auto-orient"},
        {"tga rle 32", "alpha.pam", "-compress rle", "tga", 24, "-auto-orient"},
        {"pcx 8", "src.ppm", "-type palette", "pcx", 8, ""},
        {"pcx 24", "src.ppm", "-type truecolor", "pcx", 24, ""},
        {"psd rgb packbits", "src.ppm", "", "psd", 24, ""},
        {"psd rgb raw", "src.ppm", "-compress none", "psd", 24, ""},
        // ImageMagick stores this composite raw, with the colours as given, but decodes it shifted
        // (psd-tools too): the stored colours are the judge here.
        {"psd rgb with alpha", "alpha.pam", "", "psd", 24, "source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string("x.") + c.ext);
        // An ASSERT here ends the whole test, not just this case: without a freshly written file
        // the checks below would look at the file of an earlier case with the same extension.
        ASSERT_EQ(run_command("convert " + dir.file(c.source) + " " + c.options + " " + file), 0);
        dib* mask = nullptr;
        dib_ptr native(dib_load_file_native(file.c_str(), &mask));
        ASSERT_TRUE(native) << dib_last_error();
        // Files with alpha are among the cases, and they too must come back without a mask and, by
        // the bits column, as 24-bit pictures.
        EXPECT_FALSE(mask);
        EXPECT_EQ(dib_bits_per_pixel(native.get()), c.bits);
        // The same file is loaded a second time because the native picture may hold 1, 4 or 8
        // bits, while the comparison needs colours.
        dib_ptr ours(dib_load_file(file.c_str()));
        ASSERT_TRUE(dib_is_24bit(ours.get()));
        // ImageMagick's decoding of the same file (its first image: a PSD also holds layers),
        // the alpha left out.
        rgba_image theirs = c.decode == "source" ? rich_source()
                                                 : magick_read(file + "[0]", dir.file("raw"), c.decode + " -alpha off");
        // A width of 0 means that there is no decoding to compare with, so the test stops before
        // the pixels are used.
        ASSERT_GT(theirs.width, 0);
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. It is
        // set to opaque because rich_source() brings its alpha ramp along, and the 24-bit picture
        // has no alpha to match it.
        for (size_t i = 3; i < theirs.pixels.size(); i += 4) theirs.pixels[i] = 255;
        EXPECT_EQ(rgba_differences(rgba_of(ours.get()), theirs), 0);
    }
}

// Each case must be turned down for its own reason: the words in reason have to occur in the error
// text, so a refusal on other grounds fails the test.
TEST(Readers, PsdDepthsAndModesTheReaderRefuses) {
    temp_folder dir;
    write_ppm(dir.file("src.ppm"), rich_source());
    struct made {
        const char* name;
        std::string options;
        const char* reason;
    } cases[] = {
        {"16 bits per channel", "-depth 16", "8 bits"},
        {"grey", "-colorspace gray", "RGB"},
        {"CMYK", "-colorspace cmyk", "RGB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("x.psd");
        ASSERT_EQ(run_command("convert " + dir.file("src.ppm") + " " + c.options + " " + file), 0);
        EXPECT_FALSE(dib_read_psd_composite(file.c_str()));
        EXPECT_NE(std::string(dib_last_error()).find(c.reason), std::string::npos) << dib_last_error();
    }
}

// Opens a read-only file and checks that its mode and its bytes are the same afterwards. The bytes
// are compared as well because a process run as root can write to a file in spite of mode 0444.
TEST(Readers, ReadingAPsdLeavesTheFileAlone) {
    temp_folder dir;
    write_ppm(dir.file("src.ppm"), rich_source());
    const std::string file = dir.file("ro.psd");
    ASSERT_EQ(run_command("convert " + dir.file("src.ppm") + " " + file), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const std::string before = read_file(file);
    dib_ptr picture(dib_read_psd_composite(file.c_str()));
    EXPECT_TRUE(picture);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the nine permission bits that chmod
    // set.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(read_file(file), before);
}

// ---- hand-made TIFF files ---------------------------------------------------------------------

struct tiff_tag {
    uint16_t type;
    std::vector<uint32_t> values;
};

// A one-directory TIFF with the given tags (StripOffsets filled in when its value is empty) and
// pixel data right after the header.
std::string make_tiff(bool big_endian, std::map<uint16_t, tiff_tag> tags, const std::string& data) {
    auto u16 = [&](uint32_t v) {
        return big_endian ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
    };
    auto u32 = [&](uint32_t v) {
        std::string s;
        // The shift picks the byte for place i: big-endian starts at 24 and goes down,
        // little-endian starts at 0 and goes up. The value 258 becomes 00 00 01 02 or 02 01 00 00.
        for (int i = 0; i < 4; i++) s += char((v >> (big_endian ? 24 - 8 * i : 8 * i)) & 0xFF);
        return s;
    };
    const uint32_t data_at = 8;
    // count() is asked first because tags[273] would insert the entry when it is absent, and the
    // case without strip offsets would then get some after all.
    if (tags.count(273) && tags[273].values.empty()) tags[273].values = {data_at};
    std::string out = std::string(big_endian ? "MM" : "II") + u16(42) + u32(uint32_t(8 + data.size())) + data;
    std::string extra; // values that do not fit an entry
    const uint32_t directory_at = uint32_t(out.size());
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one. With 8
    // bytes of data and 8 tags it starts at 16, so the long values start at 16 + 2 + 96 + 4 = 118.
    // This sum must agree with the order in which the parts are joined at the end.
    const uint32_t extra_at = directory_at + 2 + 12 * uint32_t(tags.size()) + 4;
    std::string directory = u16(uint32_t(tags.size()));
    for (const auto& [tag, t] : tags) {
        const int size = t.type == 3 ? 2 : 4;
        std::string bytes;
        for (uint32_t v : t.values) bytes += size == 2 ? u16(v) : u32(v);
        directory += u16(tag) + u16(t.type) + u32(uint32_t(t.values.size()));
        // An entry has four bytes for its values. One SHORT fits and is padded with zeros behind
        // it, in either byte order; two LONGs need eight bytes, so they go to the extra part and
        // the entry holds their file offset instead.
        if (bytes.size() <= 4) {
            directory += bytes + std::string(4 - bytes.size(), '\0');
        } else {
            directory += u32(extra_at + uint32_t(extra.size()));
            extra += bytes;
        }
    }
    // The zero is the link to a next directory, which says that there is none.
    return out + directory + u32(0) + extra;
}

// Inside this namespace these names hide the Windows types SHORT and LONG, which is why variables
// of the Windows type are declared as ::LONG further down.
constexpr uint16_t SHORT = 3, LONG = 4;

// A 4 x 2 picture, 8-bit grey, rows 00 40 80 C0 and FF BF 7F 3F.
std::map<uint16_t, tiff_tag> grey_tags() {
    // Tag 273 is left empty for make_tiff to fill with 8, where the data begins. There is no tag
    // 278 for the rows per strip, so the whole picture is one strip, and tag 279 gives its 8
    // bytes.
    return {{256, {SHORT, {4}}}, {257, {SHORT, {2}}}, {258, {SHORT, {8}}}, {259, {SHORT, {1}}},
            {262, {SHORT, {1}}}, {273, {LONG, {}}},   {277, {SHORT, {1}}}, {279, {LONG, {8}}}};
}
// The length is spelled out because the first byte is zero, and a string made from the literal
// alone would end there. The same goes for the other byte strings here that are given a length.
const std::string grey_data("\x00\x40\x80\xC0\xFF\xBF\x7F\x3F", 8);

// Takes the low byte of each COLORREF, which is red; in a grey 24-bit picture that is the grey
// level. The result is in reading order, so it can be compared directly with a string of expected
// levels.
std::string grey_rows(const dib* d) {
    std::string s;
    for (int y = 0; y < dib_height(d); y++)
        for (int x = 0; x < dib_width(d); x++) s += char(dib_get_pixel(d, x, y) & 0xFF);
    return s;
}

TEST(Readers, HandMadeTiffFiles) {
    temp_folder dir;
    const std::string path = dir.file("h.tif");
    // Changes a copy of the tags and returns it, so calls can be nested and each case starts again
    // from grey_tags().
    auto with = [](std::map<uint16_t, tiff_tag> tags, uint16_t tag, tiff_tag value) {
        tags[tag] = value;
        return tags;
    };
    auto without = [](std::map<uint16_t, tiff_tag> tags, uint16_t tag) {
        tags.erase(tag);
        return tags;
    };
    // A file with the levels it must give. In the packbits case 01 00 40 is two literal bytes, FF
    // 80 repeats 80 twice, the lone 80 does nothing and FD 11 repeats 11 four times, giving rows
    // 00 40 80 80 and 11 11 11 11. In the 1-bit cases A0 is 1010 in its upper half, and the lower
    // four bits are padding, since a row is 4 pixels wide but starts on a whole byte.
    struct good {
        const char* name;
        std::string file;
        std::string rows; // grey levels of the 24-bit result, row by row from the top
    } goods[] = {
        {"little-endian", make_tiff(false, grey_tags(), grey_data), grey_data},
        {"big-endian", make_tiff(true, grey_tags(), grey_data), grey_data},
        {"no compression tag", make_tiff(false, without(grey_tags(), 259), grey_data), grey_data},
        {"white is zero", make_tiff(false, with(grey_tags(), 262, {SHORT, {0}}), grey_data),
         std::string("\xFF\xBF\x7F\x3F\x00\x40\x80\xC0", 8)},
        {"two strips",
         make_tiff(false, with(with(with(grey_tags(), 278, {SHORT, {1}}), 279, {LONG, {4, 4}}), 273, {LONG, {8, 12}}),
                   grey_data),
         grey_data},
        {"no strip byte counts",
         make_tiff(false, with(with(without(grey_tags(), 279), 278, {SHORT, {1}}), 273, {LONG, {8, 12}}), grey_data),
         grey_data},
        {"orientation 2 mirrors", make_tiff(false, with(grey_tags(), 274, {SHORT, {2}}), grey_data),
         std::string("\xC0\x80\x40\x00\x3F\x7F\xBF\xFF", 8)},
        {"orientation 4 flips", make_tiff(false, with(grey_tags(), 274, {SHORT, {4}}), grey_data),
         std::string("\xFF\xBF\x7F\x3F\x00\x40\x80\xC0", 8)},
        {"packbits",
         make_tiff(false, with(with(grey_tags(), 259, {SHORT, {32773}}), 279, {LONG, {8}}),
                   std::string("\x01\x00\x40\xFF\x80\x80\xFD\x11", 8)),
         std::string("\x00\x40\x80\x80\x11\x11\x11\x11", 8)},
        // 4-bit grey spans 0..255: levels 0, 5, 10, 15 are 0, 85, 170, 255.
        {"4-bit grey",
         make_tiff(false, with(with(grey_tags(), 258, {SHORT, {4}}), 279, {LONG, {4}}),
                   std::string("\x05\xAF\xF0\x50", 4)),
         std::string("\x00\x55\xAA\xFF\xFF\x00\x55\x00", 8)},
        // 1-bit black is zero: 1 is white.
        {"1-bit black is zero",
         make_tiff(false, with(with(grey_tags(), 258, {SHORT, {1}}), 279, {LONG, {2}}), std::string("\xA0\x50", 2)),
         std::string("\xFF\x00\xFF\x00\x00\xFF\x00\xFF", 8)},
        {"1-bit white is zero",
         make_tiff(false, with(with(with(grey_tags(), 258, {SHORT, {1}}), 279, {LONG, {2}}), 262, {SHORT, {0}}),
                   std::string("\xA0\x50", 2)),
         std::string("\x00\xFF\x00\xFF\xFF\x00\xFF\x00", 8)},
    };
    for (const auto& g : goods) {
        SCOPED_TRACE(g.name);
        write_file(path, g.file);
        // The load goes through dib_load_file, so stored depths of 1 and 4 bits are compared as
        // the 24-bit levels that they stand for.
        dib_ptr picture(dib_load_file(path.c_str()));
        ASSERT_TRUE(picture) << dib_last_error();
        EXPECT_EQ(grey_rows(picture.get()), g.rows);
    }
    { // RGBA samples are red, green, blue, alpha: the alpha is dropped, the colours kept.
        auto tags = grey_tags();
        // Four SHORTs take 8 bytes and so do not fit the entry; this case also makes the reader
        // follow an offset to find the bits per sample.
        tags[258] = {SHORT, {8, 8, 8, 8}};
        tags[262] = {SHORT, {2}};
        tags[277] = {SHORT, {4}};
        tags[257] = {SHORT, {1}};
        // One row of 4 pixels with 4 samples of one byte each is 16 bytes, so this count has to
        // change together with the height and the samples per pixel.
        tags[279] = {LONG, {16}};
        write_file(path, make_tiff(false, tags,
                                   std::string("\x10\x20\x30\x00\x40\x50\x60\xFF\x70\x80\x90\x80\xA0\xB0\xC0\x01", 16)));
        dib_ptr picture(dib_load_file(path.c_str()));
        ASSERT_TRUE(picture) << dib_last_error();
        // This pixel's alpha is 0 and the one checked next has alpha 1, so colours multiplied by
        // their alpha would come out as black or nearly so.
        EXPECT_EQ(dib_get_pixel(picture.get(), 0, 0), RGB(0x10, 0x20, 0x30));
        EXPECT_EQ(dib_get_pixel(picture.get(), 3, 0), RGB(0xA0, 0xB0, 0xC0));
    }
    // A file that must be refused, with a word its error text must contain. Most cases change one
    // tag of the good grey picture, so that tag alone is the ground for the refusal.
    struct bad {
        const char* name;
        std::string file;
        const char* reason;
    } bads[] = {
        {"LZW", make_tiff(false, with(grey_tags(), 259, {SHORT, {5}}), grey_data), "LZW"},
        {"CCITT", make_tiff(false, with(grey_tags(), 259, {SHORT, {2}}), grey_data), "compression"},
        {"JPEG", make_tiff(false, with(grey_tags(), 259, {SHORT, {7}}), grey_data), "compression"},
        {"deflate", make_tiff(false, with(grey_tags(), 259, {SHORT, {8}}), grey_data), "compression"},
        {"planes apart", make_tiff(false, with(grey_tags(), 284, {SHORT, {2}}), grey_data), "planes"},
        {"predictor", make_tiff(false, with(grey_tags(), 317, {SHORT, {2}}), grey_data), "predictor"},
        {"16-bit samples", make_tiff(false, with(grey_tags(), 258, {SHORT, {16}}), grey_data), "sample"},
        {"CMYK", make_tiff(false, with(with(grey_tags(), 262, {SHORT, {5}}), 277, {SHORT, {4}}), grey_data), "sample"},
        {"byte counts do not match the strips", make_tiff(false, with(grey_tags(), 279, {LONG, {4, 4}}), grey_data),
         "strip"},
        {"no strip offsets", make_tiff(false, without(grey_tags(), 273), grey_data), "strip"},
        {"strip offsets outside the file",
         make_tiff(false, with(grey_tags(), 273, {LONG, {8, 9, 10, 11, 12, 13}}), grey_data), "strip"},
        {"palette without a map", make_tiff(false, with(grey_tags(), 262, {SHORT, {3}}), grey_data), "colour map"},
        {"no width", make_tiff(false, without(grey_tags(), 256), grey_data), "size"},
        {"too wide", make_tiff(false, with(grey_tags(), 256, {LONG, {40000}}), grey_data), "limits"},
        {"not a TIFF", "II*\0", "TIFF"},
        {"directory beyond the file", std::string("II*\0\xFF\xFF\x00\x00", 8), "directory"},
    };
    for (const auto& b : bads) {
        SCOPED_TRACE(b.name);
        write_file(path, b.file);
        // Taken after the file is written and compared after the refusal: whatever the reader
        // allocated before it gave up must have been freed by then.
        int64_t before = mem_live_bytes();
        EXPECT_FALSE(dib_read_tiff(path.c_str()));
        EXPECT_NE(std::string(dib_last_error()).find(b.reason), std::string::npos) << dib_last_error();
        EXPECT_EQ(mem_live_bytes(), before);
    }
}

// The peak of the process's resident memory (VmHWM, in KB), and its reset to what is resident now.
long peak_resident_kb() {
    const std::string status = read_file("/proc/self/status");
    const size_t at = status.find("VmHWM:");
    // The 6 is the length of "VmHWM:". atol skips the blanks before the number and stops at the
    // unit behind it; -1 means that the line is absent.
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}
bool reset_peak_resident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    // Writing 5 to clear_refs is how Linux is told to set the peak back to the present resident
    // size. The result is false where the file cannot be opened, and the test then stops instead
    // of comparing peaks that mean nothing.
    const bool ok = f && std::fputs("5", f) >= 0;
    if (f) std::fclose(f);
    return ok;
}

// A tag's count is checked against the file before its values are given memory: a TIFF of 10 x 1
// pixels under 1 KB whose strip offsets or byte counts say 2^24 values (64 MiB) is refused and
// costs no more memory than the plain picture does.
TEST(Readers, ATiffTagsValuesMustLieInTheFileBeforeTheyAreGivenMemory) {
    temp_folder dir;
    auto tags = grey_tags();
    tags[256] = {SHORT, {10}};
    tags[257] = {SHORT, {1}};
    tags[279] = {LONG, {10}};
    const std::string plain = make_tiff(false, tags, "0123456789");
    write_file(dir.file("plain.tif"), plain);
    ASSERT_TRUE(reset_peak_resident()) << "the peak of resident memory cannot be reset here";
    // The peak is read while the picture is still held, and the lambda's end then frees it before
    // the altered files are tried. The figure covers the whole process, so it serves as a baseline
    // for the later peaks and not as the cost of one picture.
    const long plain_peak = [&] {
        dib_ptr picture(dib_read_tiff(dir.file("plain.tif").c_str()));
        EXPECT_TRUE(picture) << dib_last_error();
        return peak_resident_kb();
    }();
    for (const uint16_t tag : {uint16_t(273), uint16_t(279)}) {
        SCOPED_TRACE(tag);
        // The entry's count becomes 2^24; its value, read as an offset, points into the file.
        std::string hostile = plain;
        // The directory follows the 8-byte header and the 10 pixel bytes; its first entry comes
        // after the 2-byte count.
        const size_t directory = 8 + 10;
        for (size_t e = directory + 2; e + 12 <= hostile.size(); e += 12) {
            // The file is little-endian, so the tag's low byte comes first: 273 is 0x0111 and is
            // stored as 11 01, 279 is 0x0117 and is stored as 17 01.
            if (uint8_t(hostile[e]) != (tag & 0xFF) || uint8_t(hostile[e + 1]) != tag >> 8) continue;
            // The count sits at bytes 4 to 7 of an entry, after the tag and the type. 00 00 00 01
            // reads as 0x01000000, which is 2^24 values; at 4 bytes each they would take 64 MiB.
            hostile.replace(e + 4, 4, std::string("\x00\x00\x00\x01", 4));
            break;
        }
        // Makes sure that the loop found its entry: without a change the file would be the plain
        // one.
        ASSERT_NE(hostile, plain);
        ASSERT_LT(hostile.size(), 1024u);
        write_file(dir.file("hostile.tif"), hostile);
        // The peak does not fall by itself, so it is reset before each read; otherwise the second
        // tag would be measured against what the first one left.
        ASSERT_TRUE(reset_peak_resident());
        EXPECT_FALSE(dib_read_tiff(dir.file("hostile.tif").c_str()));
        EXPECT_NE(std::string(dib_last_error()).find("strip"), std::string::npos) << dib_last_error();
        // The 4096 KB leave room for ordinary variation and are still far below the 65536 KB that
        // the stated count would take if its pages were touched.
        EXPECT_LT(peak_resident_kb(), plain_peak + 4096) << "KB at the peak, against " << plain_peak;
    }
}

// ---- hand-made TGA and PCX files ---------------------------------------------------------------

std::string tga_header(int type, int map_type, int map_first, int map_length, int map_bits, int w, int h, int depth,
                       int descriptor) {
    // Bytes not set below stay zero, among them the length of the ID field, so the colour map or
    // the pixels follow directly at byte 18. Numbers of two bytes are stored low byte first: a map
    // length of 300 is 2C 01.
    std::string s(18, '\0');
    s[1] = char(map_type), s[2] = char(type);
    s[3] = char(map_first & 0xFF), s[4] = char(map_first >> 8);
    s[5] = char(map_length & 0xFF), s[6] = char(map_length >> 8), s[7] = char(map_bits);
    s[12] = char(w & 0xFF), s[13] = char(w >> 8), s[14] = char(h & 0xFF), s[15] = char(h >> 8);
    s[16] = char(depth), s[17] = char(descriptor);
    return s;
}

TEST(Readers, HandMadeTgaFiles) {
    temp_folder dir;
    const std::string path = dir.file("h.tga");
    // TGA stores blue, green, red, alpha. The 24-bit cases cut off the fourth byte with substr(0,
    // 3).
    const std::string red("\x00\x00\xFF\x80", 4), green("\x00\xFF\x00\x80", 4), blue("\xFF\x00\x00\x80", 4);
    // The expected pixels are COLORREFs, with red in the low byte. In the first case 83 means 3 +
    // 1 = 4 reds, which fill the bottom row and begin the top one; 01 means two raw pixels, green
    // and blue. Descriptor 0x20 puts the top row first and 0x10 adds right to left. In 16-bit
    // pixels the full level 31 becomes 0xF8, and the top bit makes no difference: 7FFF and FFFF
    // give the same white.
    struct good {
        const char* name;
        std::string file;
        std::vector<COLORREF> pixels; // 3 x 2, rows from the top
    } goods[] = {
        // One run of 4 crossing from the bottom row into the top row, then raw pixels.
        {"rle packet across rows",
         tga_header(10, 0, 0, 0, 0, 3, 2, 32, 0) + "\x83" + red + "\x01" + green + blue,
         {0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF}},
        {"top row first",
         tga_header(2, 0, 0, 0, 0, 3, 2, 24, 0x20) + red.substr(0, 3) + red.substr(0, 3) + red.substr(0, 3) +
             green.substr(0, 3) + green.substr(0, 3) + blue.substr(0, 3),
         {0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 0xFF0000}},
        {"right to left",
         tga_header(2, 0, 0, 0, 0, 3, 2, 24, 0x30) + red.substr(0, 3) + green.substr(0, 3) + blue.substr(0, 3) +
             blue.substr(0, 3) + blue.substr(0, 3) + green.substr(0, 3),
         {0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000}},
        // A map starting at entry 2; index 0 has no entry and is black.
        {"colour map from entry 2",
         tga_header(1, 1, 2, 2, 24, 3, 2, 8, 0x20) + red.substr(0, 3) + blue.substr(0, 3) +
             std::string("\x02\x03\x00\x03\x03\x02", 6),
         {0x0000FF, 0xFF0000, 0x000000, 0xFF0000, 0xFF0000, 0x0000FF}},
        {"16-bit pixels",
         tga_header(2, 0, 0, 0, 0, 3, 2, 16, 0x20) + std::string("\x00\x7C\xE0\x03\x1F\x00\xFF\x7F\xFF\xFF\x00\x00", 12),
         {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8, 0xF8F8F8, 0x000000}},
    };
    for (const auto& g : goods) {
        SCOPED_TRACE(g.name);
        write_file(path, g.file);
        dib_ptr picture(dib_load_file(path.c_str()));
        ASSERT_TRUE(picture) << dib_last_error();
        for (int i = 0; i < 6; i++) EXPECT_EQ(dib_get_pixel(picture.get(), i % 3, i / 3), g.pixels[i]) << i;
    }
    // Headers that do not describe a readable picture, or whose data is too short for them: a map
    // of 300 entries at 3 bytes needs 900 bytes, and 18 are there.
    struct bad {
        const char* name;
        std::string file;
    } bads[] = {
        {"unknown type", tga_header(4, 0, 0, 0, 0, 3, 2, 24, 0) + std::string(18, 'x')},
        {"type 0", tga_header(0, 0, 0, 0, 0, 3, 2, 24, 0) + std::string(18, 'x')},
        {"colour map without a map", tga_header(1, 0, 0, 0, 0, 3, 2, 8, 0) + std::string(6, 'x')},
        {"16-bit indices", tga_header(1, 1, 0, 2, 24, 3, 2, 16, 0) + std::string(18, 'x')},
        {"12-bit pixels", tga_header(2, 0, 0, 0, 0, 3, 2, 12, 0) + std::string(18, 'x')},
        {"16-bit grey", tga_header(3, 0, 0, 0, 0, 3, 2, 16, 0) + std::string(18, 'x')},
        {"odd map entries", tga_header(1, 1, 0, 2, 20, 3, 2, 8, 0) + std::string(18, 'x')},
        {"map cut short", tga_header(1, 1, 0, 300, 24, 3, 2, 8, 0) + std::string(18, 'x')},
        {"empty", tga_header(2, 0, 0, 0, 0, 0, 2, 24, 0)},
        {"short header", "\0\0\x02"},
    };
    for (const auto& b : bads) {
        SCOPED_TRACE(b.name);
        write_file(path, b.file);
        // The TGA reader is called directly, so the refusal is its own and not that of a later
        // conversion to 24 bits.
        EXPECT_FALSE(dib_read_tga(path.c_str()));
        EXPECT_STRNE(dib_last_error(), "");
    }
}

std::string pcx_header(int bits, int planes, int w, int h, int bytes_per_line, const std::string& palette16 = "") {
    std::string s(128, '\0');
    s[0] = 10, s[1] = 5, s[2] = 1, s[3] = char(bits);
    // PCX states the last column and row, not the size, so a width of 4 is stored as 3. The
    // minimum fields before them stay zero.
    s[8] = char((w - 1) & 0xFF), s[9] = char((w - 1) >> 8), s[10] = char((h - 1) & 0xFF), s[11] = char((h - 1) >> 8);
    // Replaces as many bytes as it puts in, so the header keeps its 128 bytes. Sixteen entries of
    // three bytes fill 16 to 63, just short of the plane count at 65; an empty palette leaves
    // zeros.
    s.replace(16, palette16.size(), palette16);
    s[65] = char(planes), s[66] = char(bytes_per_line & 0xFF), s[67] = char(bytes_per_line >> 8);
    return s;
}

TEST(Readers, HandMadePcxFiles) {
    temp_folder dir;
    const std::string path = dir.file("h.pcx");
    std::string palette16;
    for (int i = 0; i < 16; i++) palette16 += std::string{char(i * 16), char(255 - i * 16), char(i)};
    // 4 planes of 1 bit: pixel x takes bit k from plane k. Row 0: indices 1, 2, 4, 8; row 1: 15, 0, 0, 0.
    const std::string planes = std::string("\x80\x40\x20\x10", 4) + std::string("\x80\x80\x80\x80", 4);
    {
        write_file(path, pcx_header(1, 4, 4, 2, 1, palette16) + planes);
        dib_ptr native(dib_read_pcx(path.c_str()));
        ASSERT_TRUE(native) << dib_last_error();
        EXPECT_EQ(dib_bits_per_pixel(native.get()), 4);
        const int expected[8] = {1, 2, 4, 8, 15, 0, 0, 0};
        // On a palette picture dib_get_pixel gives the index, not the colour, which lets the
        // joining of the planes be checked apart from the palette.
        for (int i = 0; i < 8; i++) EXPECT_EQ(int(dib_get_pixel(native.get(), i % 4, i / 4)), expected[i]) << i;
        dib_ptr colour(dib_load_file(path.c_str()));
        // Index 1 has the palette entry 1 * 16, 255 - 1 * 16, 1, so the converted pixel is 16,
        // 239, 1.
        EXPECT_EQ(dib_get_pixel(colour.get(), 0, 0), RGB(16, 239, 1));
    }
    { // A run longer than its line stops at the line's end.
        std::string palette(768, '\0');
        // Each entry has three bytes, so this is the red of entry 7; all other entries are black.
        palette[3 * 7] = char(200);
        // C5 asks for 5 copies of index 7, but a line has 3 bytes. If the other two ran on into
        // the second row, pixel (0, 1) would be red and not black. The marker 0C must stand right
        // before the last 768 bytes, where the palette of an 8-bit PCX is looked for.
        write_file(path, pcx_header(8, 1, 3, 2, 3) + "\xC5\x07" + "\xC3\x00" + "\x0C" + palette);
        dib_ptr picture(dib_load_file(path.c_str()));
        ASSERT_TRUE(picture) << dib_last_error();
        EXPECT_EQ(dib_get_pixel(picture.get(), 2, 0), RGB(200, 0, 0));
        EXPECT_EQ(dib_get_pixel(picture.get(), 0, 1), 0u);
    }
    // Most cases state layouts that the reader must turn down, or lines too short for the width: a
    // 24-bit row of 30 pixels needs 30 bytes in each plane, and the header gives 29.
    struct bad {
        const char* name;
        std::string file;
    } bads[] = {
        {"not a PCX", std::string(128, '\x05')},
        {"palette marker missing", pcx_header(8, 1, 3, 2, 3) + "\xC3\x07\xC3\x00" + std::string(769, '\0')},
        {"line shorter than the row", pcx_header(8, 1, 30, 2, 3) + "\xC3\x07\xC3\x00" + "\x0C" + std::string(768, '\0')},
        {"24-bit line shorter than the row", pcx_header(8, 3, 30, 2, 29) + std::string(200, '\0')},
        {"two planes of 1 bit", pcx_header(1, 2, 8, 2, 1) + std::string(8, '\0')},
        {"one plane of 4 bits", pcx_header(4, 1, 8, 2, 4) + std::string(8, '\0')},
        {"16-bit planes", pcx_header(16, 3, 8, 2, 16) + std::string(8, '\0')},
        {"header cut short", pcx_header(8, 1, 3, 2, 3).substr(0, 100)},
    };
    for (const auto& b : bads) {
        SCOPED_TRACE(b.name);
        write_file(path, b.file);
        EXPECT_FALSE(dib_read_pcx(path.c_str()));
        EXPECT_STRNE(dib_last_error(), "");
    }
}

TEST(Readers, PsdChannelsAreChecked) {
    temp_folder dir;
    const std::string path = dir.file("h.psd");
    // Builds a PSD with 8 bits per channel in RGB mode and nothing between the header and the
    // composite picture. PSD numbers are big-endian and the height comes before the width, hence
    // the order {h, w} in the loop.
    auto psd = [](int channels, int w, int h, int compression, const std::string& data) {
        std::string s = "8BPS";
        s += std::string("\x00\x01", 2) + std::string(6, '\0');
        s += char(channels >> 8), s += char(channels & 0xFF);
        for (int v : {h, w})
            s += char(v >> 24), s += char(v >> 16 & 0xFF), s += char(v >> 8 & 0xFF), s += char(v & 0xFF);
        s += std::string("\x00\x08\x00\x03", 4);
        s += std::string(12, '\0'); // three empty sections
        s += char(0), s += char(compression);
        return s + data;
    };
    // 2 x 1 raw, five channels (red, green, blue, alpha, a spot channel).
    write_file(path, psd(5, 2, 1, 0, std::string("\x10\x11\x20\x21\x30\x31\xFF\xFF\x55\x55", 10)));
    dib_ptr picture(dib_load_file(path.c_str()));
    ASSERT_TRUE(picture) << dib_last_error();
    // The channels are stored one after the other, two bytes each at this width, so pixel 0 takes
    // bytes 0, 2 and 4 of the data. The alpha and the spot channel behind them must not change the
    // colours.
    EXPECT_EQ(dib_get_pixel(picture.get(), 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(dib_get_pixel(picture.get(), 1, 0), RGB(0x11, 0x21, 0x31));
    // PackBits with the row counts: channel data found through them.
    write_file(path, psd(3, 2, 1, 1,
                         std::string("\x00\x02\x00\x03\x00\x02", 6) + std::string("\xFF\x44", 2) +
                             std::string("\x01\x50\x51", 3) + std::string("\xFF\x66", 2)));
    picture.reset(dib_load_file(path.c_str()));
    ASSERT_TRUE(picture) << dib_last_error();
    // The three counts 2, 3 and 2 say how long each channel's packed row is. FF 44 gives 44 44, 01
    // 50 51 gives 50 51 and FF 66 gives 66 66, so pixel 1 is 44, 51, 66.
    EXPECT_EQ(dib_get_pixel(picture.get(), 1, 0), RGB(0x44, 0x51, 0x66));
    // In turn: too few channels, none, too many, an unsupported compression, no width, a width
    // over the limit, and PackBits data without its row counts.
    for (const std::string& bad : {psd(2, 2, 1, 0, std::string(4, '\0')), psd(0, 2, 1, 0, ""), psd(60, 2, 1, 0, ""),
                                   psd(3, 2, 1, 2, std::string(6, '\0')), psd(3, 0, 1, 0, ""), psd(3, 40000, 1, 0, ""),
                                   psd(3, 2, 1, 1, "\x00")}) {
        write_file(path, bad);
        EXPECT_FALSE(dib_read_psd_composite(path.c_str()));
        EXPECT_STRNE(dib_last_error(), "");
    }
}

// Damaged copies of every format either fail with a reason or give a sound 24-bit picture.
TEST(Readers, DamagedCopiesFailWithAReasonOrReadAsValidPictures) {
    temp_folder dir;
    write_ppm(dir.file("src.ppm"), rich_source());
    write_pam(dir.file("alpha.pam"), rich_source());
    // The second part begins with the source's name and goes on with options; it is glued to the
    // folder's path to form the first half of the convert command.
    const std::pair<const char*, const char*> files[] = {
        {"a.tif", "src.ppm -compress rle"},
        {"b.tif", "src.ppm -type palette -compress none"},
        {"c.tif", "src.ppm -monochrome -depth 1 -endian MSB"},
        {"d.tga", "alpha.pam -compress rle"},
        {"e.tga", "src.ppm -type palette"},
        {"f.pcx", "src.ppm -type truecolor"},
        {"g.pcx", "src.ppm -type palette"},
        {"h.psd", "alpha.pam"},
    };
    // A fixed start, raised by one per file, gives each file its own seed and keeps the seeds the
    // same from run to run.
    uint32_t seed = 70;
    for (const auto& [name, how] : files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_command("convert " + dir.file("") + how + " " + dir.file(name)), 0);
        const std::string ext = std::string(name).substr(1);
        int opened = 0;
        // The original is read once, before the first pass. Writing a copy over it, as happens
        // with d.tga, therefore does not affect the copies still to come.
        for (const auto& copy : damaged_copies(bytes_of(read_file(dir.file(name))), 120, seed++)) {
            write_file(dir.file("d" + ext), string_of(copy));
            dib_ptr picture(dib_load_file(dir.file("d" + ext).c_str()));
            if (picture) {
                opened++;
                ASSERT_TRUE(dib_is_24bit(picture.get()));
            } else {
                EXPECT_STRNE(dib_last_error(), "");
            }
        }
        // Guards against a test that proves nothing: if a reader refused nearly every copy, the
        // check of the pictures that do open would hardly be made.
        EXPECT_GT(opened, 10);
    }
}

// The size a file's header states, read without decoding, is the size its reader decodes, for
// every format the loader reads (ImageMagick writes the files; a PNG and a BMP are also written
// by hand below); damaged copies either state no size or state the size they decode to.
TEST(Readers, HeaderSizesAreTheSizesTheReadersDecode) {
    temp_folder dir;
    write_ppm(dir.file("src.ppm"), rich_source());
    const std::pair<const char*, const char*> files[] = {
        {"a.bmp", ""},
        {"b.rle", "-compress rle -type palette"},
        {"c.jpg", ""},
        {"d.jpeg", "-interlace plane"},
        {"e.png", ""},
        {"f.gif", ""},
        {"g.pcx", ""},
        {"h.tga", ""},
        {"i.tif", "-compress rle"},
        {"j.tif", "-endian MSB -compress none"},
        {"k.psd", ""},
    };
    uint32_t seed = 90;
    for (const auto& [name, options] : files) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name);
        // The prefix names the output format for ImageMagick, which would otherwise go by the
        // extension; the file must be a BMP although its name ends in rle.
        const std::string format = std::string(name).substr(2) == "rle" ? "BMP3:" : "";
        ASSERT_EQ(run_command("convert " + dir.file("src.ppm") + " " + options + " " + format + file), 0);
        ::LONG w = 0, h = 0;
        ASSERT_TRUE(dib_file_picture_size(file.c_str(), &w, &h));
        EXPECT_EQ(w, 61);
        EXPECT_EQ(h, 37);
        const std::string ext = std::string(name).substr(1);
        int stated = 0;
        for (const auto& copy : damaged_copies(bytes_of(read_file(file)), 60, seed++)) {
            write_file(dir.file("d" + ext), string_of(copy));
            // Stating no size is an accepted answer for a damaged file, as is a stated size whose
            // picture then fails to load. What is not accepted is a picture that loads with
            // another size than the one stated.
            if (!dib_file_picture_size(dir.file("d" + ext).c_str(), &w, &h)) continue;
            stated++;
            dib_ptr picture(dib_load_file(dir.file("d" + ext).c_str()));
            if (!picture) continue;
            EXPECT_EQ(dib_width(picture.get()), w);
            EXPECT_EQ(dib_height(picture.get()), h);
        }
        EXPECT_GT(stated, 10);
    }
    // A top-down BMP states its height as a negative number.
    std::string bmp = read_file(dir.file("a.bmp"));
    const int32_t top_down = -37;
    // The height lies at byte 22 of a BMP, after the 14-byte file header and 8 bytes of the next
    // one. memcpy is used because that place in the string need not be aligned for a 32-bit write.
    std::memcpy(&bmp[22], &top_down, 4);
    write_file(dir.file("top.bmp"), bmp);
    ::LONG w = 0, h = 0;
    ASSERT_TRUE(dib_file_picture_size(dir.file("top.bmp").c_str(), &w, &h));
    // The sign gives the row order, so the size reported must be 37 and not -37.
    EXPECT_EQ(h, 37);
    // No size: an unknown extension, a missing file, a header cut short, another kind of file.
    write_file(dir.file("cut.png"), read_file(dir.file("e.png")).substr(0, 20));
    write_file(dir.file("text.gif"), "GIF? not really");
    // src.ppm is a good picture, so what rules it out is its extension; text.gif has a known
    // extension but not the content to go with it.
    for (const std::string& path :
         {dir.file("src.ppm"), dir.file("missing.png"), dir.file("cut.png"), dir.file("text.gif")})
        EXPECT_FALSE(dib_file_picture_size(path.c_str(), &w, &h)) << path;
}

} // namespace
