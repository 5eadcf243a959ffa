// moxtool block pack|unpack: a picture to one tagged bitmap block (the zlib form the program
// writes) and any tagged block back to a picture file.
#include "image/codecs/dib_block.h"
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/dib_depth.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts a picture file to one tagged bitmap block and back. pack loads the picture, writes the
// block to a temporary file and copies those bytes to the output; unpack reads a block from the
// start of its file and saves it in the format of the output's extension. Each function frees its
// picture before it returns, and run_block only matches the action word and argument count.
int run_block(int argc, char** argv);

const moxtool_command block_command{
    "block",
    "  moxtool block pack IN OUT                a picture (read by extension) to a tagged bitmap block\n"
    "  moxtool block unpack IN OUT              a tagged bitmap block (any tag) to a picture (BMP, PNG,\n"
    "                                           JPEG, GIF by extension)\n",
    run_block};

int pack(const char* in, const char* out) {
    dib* picture = dib_load_file(in);
    if (!picture) return moxtool_fail_with_reason("cannot read the picture");
    // The block is built in a scratch file, then replaces the output whole.
    FILE* scratch = std::tmpfile();
    // A count of 0 stands for both a missing scratch file and a failed write, so one test below
    // covers the two.
    size_t written = scratch ? dib_block_write(picture, scratch) : 0;
    dib_free(picture);
    std::vector<char> bytes(written);
    // written is tested first, so a null scratch never reaches fseek. The rewind is needed because
    // writing left the position at the end of the block.
    bool ok = written && std::fseek(scratch, 0, SEEK_SET) == 0 &&
              std::fread(bytes.data(), 1, written, scratch) == written;
    if (scratch) std::fclose(scratch);
    if (!ok) return moxtool_fail("cannot pack the picture");
    // The output is touched only after the whole block has been read back, so a failed pack leaves
    // an existing file as it was.
    return write_file_replacing(out, bytes.data(), bytes.size()) ? 0 : moxtool_fail("cannot write the block");
}

int unpack(const char* in, const char* out) {
    FILE* file = std::fopen(in, "rb");
    if (!file) return moxtool_fail("cannot open the block file");
    dib* picture = dib_block_read(file);
    std::fclose(file);
    if (!picture) return moxtool_fail("not a sound tagged bitmap block");
    // Only BMP output receives the picture at its stored depth; the other formats get a 24-bit
    // copy.
    if (!dib_is_24bit(picture) && moxtool_upper_extension(out) != "BMP") {
        // Grey, paletted and packed pictures are written through their colours.
        dib* colour = dib_depth_to_24(picture);
        dib_free(picture);
        // The original is already freed, so picture must take the new pointer even when it is
        // null, which the next test reports.
        picture = colour;
        if (!picture) return moxtool_fail("cannot convert the picture");
    }
    int saved = moxtool_save_by_extension(out, picture, nullptr, true);
    dib_free(picture);
    return saved ? 0 : moxtool_fail_with_reason("cannot write the picture");
}

int run_block(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[0], "pack") == 0) return pack(argv[1], argv[2]);
    if (argc == 3 && std::strcmp(argv[0], "unpack") == 0) return unpack(argv[1], argv[2]);
    return moxtool_usage(block_command);
}

} // namespace
