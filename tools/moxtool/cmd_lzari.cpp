// moxtool lzari pack|unpack: the program's LZARI coder over whole files. The output is the
// coder's own stream (its 32-bit length header and the coded bits), nothing around it.
#include "image/codecs/lzari.h"
#include "platform/system/win_file.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Packs or unpacks a whole file through the LZARI coder, entirely in memory. run_lzari reads the
// input with read_whole, runs encode or decode, and passes the result to write_file_replacing in
// one piece, so the output file is touched only after the coding has succeeded.
int run_lzari(int argc, char** argv);

const moxtool_command lzari_command{"lzari",
                                    "  moxtool lzari pack IN OUT                pack a file into an LZARI stream\n"
                                    "  moxtool lzari unpack IN OUT              unpack an LZARI stream\n",
                                    run_lzari};

bool read_whole(const char* path, std::vector<uint8_t>* data) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data->insert(data->end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error, so ferror tells them apart. An
    // empty file counts as a success with no bytes.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

int run_lzari(int argc, char** argv) {
    bool packing = std::strcmp(argv[0], "pack") == 0;
    // packing is false for any word but pack, so unpack has to be checked by name as well.
    if (argc != 3 || (!packing && std::strcmp(argv[0], "unpack") != 0)) return moxtool_usage(lzari_command);
    std::vector<uint8_t> in;
    if (!read_whole(argv[1], &in)) return moxtool_fail("cannot read the input file");
    LZARI coder;
    uint8_t* out = nullptr;
    size_t size = 0;
    if (packing) {
        if (!coder.encode(in.data(), in.size(), &out, &size)) return moxtool_fail("cannot pack: out of memory");
    } else if (!coder.decode(in.data(), in.size(), &out, &size)) {
        return moxtool_fail("not a sound LZARI stream (damaged, cut short or too long)");
    }
    if (!write_file_replacing(argv[2], out, size)) return moxtool_fail("cannot write the output file");
    return 0;
}

} // namespace
