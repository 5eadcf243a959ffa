// The kinds of picture file the readers refuse by design, as the README's "What it does not do"
// names them: one small file of each kind (written by PIL, or byte by byte by
// picture_kinds.py) is loaded by extension as the program loads pictures, and is refused with
// the reason the README gives; a file of the nearest accepted kind, made the same way, is read.
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "tests/image/codecs/codec_support.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// The README's "What it does not do" section with every run of white space made one space.
std::string readme_limits() {
    // Returns an empty string when the heading is missing, which the test checks for before it
    // looks at any row.
    const std::string readme = read_file(source_dir() + "/README.md");
    const size_t start = readme.find("## What it does not do");
    if (start == std::string::npos) return "";
    // The search begins one character into the heading, so it can only stop at a later one. The
    // space in the pattern matters: a "###" line does not match it, so subsections stay part of
    // the text. When this is the last section, end is npos and the rest of the README is taken.
    const size_t end = readme.find("\n## ", start + 1);
    std::string flat;
    for (char c : readme.substr(start, end == std::string::npos ? std::string::npos : end - start)) {
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        // A space is added only after a character that is not one, and never at the start. For
        // example, "16-bit", a line break, two blanks and "samples" become "16-bit samples", so a
        // phrase is found even where the README wraps it.
        if (!space || (!flat.empty() && flat.back() != ' ')) flat += space ? ' ' : c;
    }
    return flat;
}

// One row of the table. An empty reason is what marks a kind as accepted.
struct kind {
    const char* file;   // as picture_kinds.py names it
    // Must be written with single spaces and the README's exact case, since it is searched for in
    // the flattened text. Rows may share one phrase.
    const char* readme; // the words of the README that name the kind ("" for an accepted kind)
    // A part of the message is enough, as it is matched as a substring.
    const char* reason; // in the reader's error ("" when the file is read)
};

// A new row needs a file of that name written by the script and, for a refused kind, matching
// words in the README. An accepted picture must be 8 pixels wide. The last three rows are refused
// for their extension.
const kind kinds[] = {
    {"png-palette-8.png", "", ""},
    {"png-grey-8.png", "", ""},
    {"png-rgb-8.png", "", ""},
    {"png-rgba-8.png", "", ""},
    {"png-palette-4.png", "PNG: pixels below 8 bits (1-, 2- and 4-bit palette and grey pictures)", "below 8 bits"},
    {"png-palette-2.png", "PNG: pixels below 8 bits (1-, 2- and 4-bit palette and grey pictures)", "below 8 bits"},
    {"png-palette-1.png", "PNG: pixels below 8 bits (1-, 2- and 4-bit palette and grey pictures)", "below 8 bits"},
    {"png-grey-1.png", "PNG: pixels below 8 bits (1-, 2- and 4-bit palette and grey pictures)", "below 8 bits"},
    {"png-grey-4.png", "PNG: pixels below 8 bits (1-, 2- and 4-bit palette and grey pictures)", "below 8 bits"},
    {"png-grey-16.png", "16-bit samples", "16-bit PNG samples"},
    {"png-rgb-16.png", "16-bit samples", "16-bit PNG samples"},
    {"png-rgba-16.png", "16-bit samples", "16-bit PNG samples"},
    {"png-grey-alpha.png", "and grey with alpha", "grey with alpha"},
    {"jpeg-colour.jpg", "", ""},
    {"jpeg-grey.jpg", "JPEG: greyscale and CMYK files", "only colour JPEG"},
    {"jpeg-cmyk.jpg", "JPEG: greyscale and CMYK files", "only colour JPEG"},
    {"bmp-24.bmp", "", ""},
    {"bmp-pil.bmp", "", ""},
    {"bmp-os2.bmp", "BMP: the 12-byte OS/2 header", "unsupported BMP header"},
    {"bmp-v4.bmp", "the 108- and 124-byte V4 and V5 headers", "unsupported BMP header"},
    {"bmp-v5.bmp", "the 108- and 124-byte V4 and V5 headers", "unsupported BMP header"},
    {"bmp-2bit.bmp", "2-bit pixels", "unsupported BMP bit depth"},
    {"bmp-jpeg.bmp", "JPEG or PNG data inside a BMP", "unsupported BMP compression"},
    {"bmp-png.bmp", "JPEG or PNG data inside a BMP", "unsupported BMP compression"},
    {"tiff-rgb.tif", "", ""},
    {"tiff-pil.tif", "", ""},
    {"tiff-packbits.tif", "", ""},
    {"tiff-lzw.tif", "TIFF: LZW, Deflate, JPEG and fax (CCITT) compression", "LZW compression is not supported"},
    {"tiff-deflate.tif", "TIFF: LZW, Deflate, JPEG and fax (CCITT) compression", "compression is not supported"},
    {"tiff-jpeg.tif", "TIFF: LZW, Deflate, JPEG and fax (CCITT) compression", "compression is not supported"},
    {"tiff-fax.tif", "TIFF: LZW, Deflate, JPEG and fax (CCITT) compression", "compression is not supported"},
    {"tiff-predictor.tif", "predictors", "predictors are not supported"},
    {"tiff-planes.tif", "separate colour planes", "separate colour planes"},
    {"tiff-grey-16.tif", "16-bit samples, 2-bit grey", "unsupported sample layout"},
    {"tiff-rgb-16.tif", "16-bit samples, 2-bit grey", "unsupported sample layout"},
    {"tiff-grey-2.tif", "16-bit samples, 2-bit grey", "unsupported sample layout"},
    {"tiff-cmyk.tif", "the CMYK, YCbCr and Lab colour models", "unsupported sample layout"},
    {"tiff-ycbcr.tif", "the CMYK, YCbCr and Lab colour models", "unsupported sample layout"},
    {"tiff-lab.tif", "the CMYK, YCbCr and Lab colour models", "unsupported sample layout"},
    {"tga-24.tga", "", ""},
    {"tga-pil.tga", "", ""},
    {"tga-pil-rle.tga", "", ""},
    {"tga-huffman.tga", "TGA: the Huffman-coded types", "unknown image type"},
    {"tga-huffman-quadtree.tga", "TGA: the Huffman-coded types", "unknown image type"},
    {"tga-16bit-indices.tga", "colour-mapped pictures with 16-bit indices", "8-bit indices"},
    {"tga-grey-16.tga", "16-bit grey", "unsupported grey depth"},
    {"tga-8bit-colour.tga", "true colour other than 15, 16, 24 or 32 bits", "unsupported pixel depth"},
    {"pcx-pil.pcx", "", ""},
    {"pcx-256.pcx", "", ""},
    {"pcx-2bit.pcx", "such as 2- or 4-bit single planes", "unsupported layout"},
    {"pcx-4bit.pcx", "such as 2- or 4-bit single planes", "unsupported layout"},
    {"pcx-two-planes.pcx", "two 1-bit planes", "unsupported layout"},
    {"pcx-32bit.pcx", "32-bit files (four 8-bit planes)", "unsupported layout"},
    {"psd-rgb-8.psd", "", ""},
    {"psd-rgb-16.psd", "16-bit, grey, CMYK and large-document (PSB) files are refused", "only 8 bits"},
    {"psd-grey.psd", "16-bit, grey, CMYK and large-document (PSB) files are refused", "only RGB"},
    {"psd-cmyk.psd", "16-bit, grey, CMYK and large-document (PSB) files are refused", "only RGB"},
    {"psd-large.psd", "16-bit, grey, CMYK and large-document (PSB) files are refused", "only version 1"},
    {"tiff-long-name.tiff", "(a `.tiff`, `.jpe` or `.jfif` file: rename it)", "unknown picture file type"},
    {"jpeg-colour.jpe", "(a `.tiff`, `.jpe` or `.jfif` file: rename it)", "unknown picture file type"},
    {"png-rgb-8.webp", "Any other name is refused as an unknown picture file type", "unknown picture file type"},
};

// Runs the script once to fill a temporary folder, then checks each row twice: its words against
// the README, and its file against the loader.
TEST(PictureKinds, EachKindTheReadmeNamesIsRefusedWithItsReason) {
    temp_folder dir;
    std::string out;
    ASSERT_EQ(run_command(python() + " " + shell_quoted(source_dir() + "/tests/image/codecs/picture_kinds.py") + " " +
                              shell_quoted(dir.path()),
                          &out),
              0)
        << out;
    const std::string limits = readme_limits();
    // Without this stop, a renamed heading would show up as one failure for each refused row.
    ASSERT_FALSE(limits.empty());
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.file);
        // An empty phrase is found at position 0, so accepted rows pass this check.
        EXPECT_NE(limits.find(k.readme), std::string::npos) << "the README does not name: " << k.readme;
        const std::string path = dir.file(k.file);
        // A missing file ends the whole test here, so it can't be mistaken for a picture the
        // reader turned down.
        ASSERT_TRUE(file_exists(path));
        dib* picture = dib_load_file(path.c_str());
        // Copied straight after the load, before the other dib calls below.
        const std::string error = dib_last_error();
        // True when the first character is the terminator, that is, for an empty reason.
        if (!*k.reason) {
            EXPECT_TRUE(picture) << error;
            // EXPECT_TRUE does not leave the test on failure, so a null picture has to be kept
            // away from dib_width.
            if (picture) {
                EXPECT_EQ(dib_width(picture), 8);
            }
        } else {
            EXPECT_FALSE(picture);
            // A null result alone would also pass for a refusal on other grounds. The LZW row, for
            // instance, asks for "LZW compression is not supported", while the Deflate row takes
            // the shorter "compression is not supported".
            EXPECT_NE(error.find(k.reason), std::string::npos) << error;
        }
        // Reached on both branches, so it gets null for a refused file and also frees a picture
        // that was loaded against expectation.
        dib_free(picture);
    }
}

} // namespace
