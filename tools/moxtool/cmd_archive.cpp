// moxtool archive list|get: picture archives (BASE.zzi and BASE.zzd) read by the program's own
// lookup.
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/pack_archive.h"
#include "image/dib_core.h"
#include "image/dib_depth.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"
#include "tools/moxtool/moxtool_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Lists the entries of a picture archive or extracts one of them. run_archive picks the action
// from the first word and the exact argument count. Both actions read the index into a fixed
// array; get then loads the entry by name and uses its packed flag to decide whether the data is a
// picture to encode or bytes to write as they are.
int run_archive(int argc, char** argv);

const moxtool_command archive_command{
    "archive",
    "  moxtool archive list BASE                entries of BASE.zzi: name, packed flag, size, offset\n"
    "  moxtool archive get BASE NAME OUT        a packed entry as a picture (PNG or BMP by extension),\n"
    "                                           a plain entry as its bytes\n",
    run_archive};

int list(const char* base) {
    pack_entry entries[PACK_MAX_ENTRIES];
    int count = 0;
    if (!pack_read_index(base, entries, &count))
        return moxtool_fail("cannot read the archive index (missing or bad magic)");
    for (int i = 0; i < count; i++)
        std::printf("%s %d %d %d\n", entries[i].name, entries[i].packed ? 1 : 0, entries[i].size, entries[i].offset);
    return 0;
}

int get(const char* base, const char* name, const char* out) {
    pack_entry entries[PACK_MAX_ENTRIES];
    int count = 0;
    if (!pack_read_index(base, entries, &count))
        return moxtool_fail("cannot read the archive index (missing or bad magic)");
    size_t size = 0;
    // The result is an untyped pointer, and size gives the length for the plain case; the entry's
    // flag, looked up below, decides how it may be used.
    void* data = pack_load_picture(name, base, &size);
    if (!data) return moxtool_fail("no such entry, or its data cannot be read");
    // The lookup says what it found by the entry's flag.
    bool packed = false;
    // The name is lowered before the comparison, so "Tree.BMP" finds an entry stored as
    // "tree.bmp". The first match wins.
    std::string lower;
    for (const char* p = name; *p; ++p) lower += char(std::tolower(static_cast<unsigned char>(*p)));
    for (int i = 0; i < count; i++)
        if (lower == entries[i].name) {
            packed = entries[i].packed != 0;
            break;
        }
    int ok;
    if (!packed) {
        // A plain entry goes out byte for byte, and the extension of OUT plays no part.
        ok = write_file_replacing(out, data, size);
    } else {
        dib* picture = static_cast<dib*>(data);
        const std::string ext = moxtool_upper_extension(out);
        if (ext == "BMP") {
            ok = dib_save_bmp(out, picture);
        } else if (ext == "PNG") {
            // colour stays null for a picture that is already 24-bit, which is then saved
            // directly. Otherwise the converted copy is saved and freed here, while the loaded
            // picture stays owned by data.
            dib* colour = dib_is_24bit(picture) ? nullptr : dib_depth_to_24(picture);
            ok = dib_save_png(out, colour ? colour : picture, nullptr);
            dib_free(colour);
        } else {
            // Sets the text itself, because no save call ran that could have left a reason; the
            // failure message below picks it up through dib_last_error.
            dib_set_error("a picture entry is written as PNG or BMP");
            ok = 0;
        }
    }
    dib_free(data);
    if (!ok) {
        std::string text = std::string("cannot write the output: ") + dib_last_error();
        return moxtool_fail(text.c_str());
    }
    return 0;
}

int run_archive(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[0], "list") == 0) return list(argv[1]);
    if (argc == 4 && std::strcmp(argv[0], "get") == 0) return get(argv[1], argv[2], argv[3]);
    return moxtool_usage(archive_command);
}

} // namespace
