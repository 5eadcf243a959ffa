/*
 * Loads a picture with the reader chosen by the file name's extension, not by the file's contents.
 * read_native finds the row in readers, runs it and makes sure that a failure leaves an error
 * text. load builds on it and converts the result to 24-bit, except when a mask came back. Size
 * queries use the same table but call the row's size function, so no picture is decoded through
 * its reader.
 */
#include "image/codecs/dib_load.h"

#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/dib_read_other.h"
#include "image/codecs/gif_read.h"
#include "image/codecs/picture_size.h"
#include "image/dib_depth.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cctype>
#include <cstring>

namespace {

// A reader gets the path and, for the masked load, where a mask may go (null otherwise).
using picture_reader = dib* (*)(const char* path, dib** mask);

dib* read_bmp(const char* path, dib**) { return dib_read_bmp_close(crt_fopen(path, "rb")); }
dib* read_jpeg(const char* path, dib**) { return dib_read_jpeg(path); }
dib* read_png(const char* path, dib** mask) { return dib_read_png(mask, crt_fopen(path, "rb")); }
dib* read_gif(const char* path, dib** mask) { return gif_load_with_mask(path, mask); }
dib* read_pcx(const char* path, dib**) { return dib_read_pcx(path); }
dib* read_tga(const char* path, dib**) { return dib_read_tga(path); }
dib* read_tiff(const char* path, dib**) { return dib_read_tiff(path); }
dib* read_psd(const char* path, dib**) { return dib_read_psd_composite(path); }

// Reads the size a file's header states (picture_size.h).
using size_reader = bool (*)(FILE* file, LONG* width, LONG* height);

struct reader_row {
    const char* extension;
    picture_reader read;
    size_reader size;
};

// Other formats join this table as their readers arrive.
const reader_row readers[] = {
    {"BMP", read_bmp, bmp_picture_size},    {"RLE", read_bmp, bmp_picture_size}, {"JPG", read_jpeg, jpeg_picture_size},
    {"JPEG", read_jpeg, jpeg_picture_size}, {"PNG", read_png, png_picture_size}, {"GIF", read_gif, gif_picture_size},
    {"PCX", read_pcx, pcx_picture_size},    {"TGA", read_tga, tga_picture_size}, {"TIF", read_tiff, tiff_picture_size},
    {"PSD", read_psd, psd_picture_size},
};

// Takes what follows the last dot, so a.b.jpeg is looked up as JPEG. No dot, nothing after it, or
// more than 15 characters gives null.
const reader_row* find_reader(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return nullptr;
    char extension[16];
    size_t n = std::strlen(dot + 1);
    if (n == 0 || n >= sizeof extension) return nullptr;
    // i runs up to and including n so that the terminator is copied too.
    for (size_t i = 0; i <= n; ++i) extension[i] = char(std::toupper(static_cast<unsigned char>(dot[1 + i])));
    for (const reader_row& row : readers)
        if (std::strcmp(row.extension, extension) == 0) return &row;
    return nullptr;
}

dib* read_native(const char* path, dib** mask) {
    if (mask) *mask = nullptr;
    dib_set_error("");
    const reader_row* row = find_reader(path);
    picture_reader read = row ? row->read : nullptr;
    if (!read) {
        dib_set_error("unknown picture file type");
        return nullptr;
    }
    dib* picture = read(path, mask);
    // Keeps the reader's own message and sets the general one only when the reader left none.
    if (!picture && !*dib_last_error()) dib_set_error("the picture cannot be read");
    return picture;
}

dib* load(const char* path, dib** mask) {
    dib* picture = read_native(path, mask);
    if (!picture) return nullptr;
    // With a mask the picture keeps its native depth, and the caller gets both.
    if (mask && *mask) return picture;
    if (dib_is_24bit(picture)) return picture;
    dib* converted = dib_depth_to_24(picture);
    // The native dib is released whether or not the conversion worked, so only the converted one
    // can leave.
    dib_free(picture);
    if (!converted) dib_set_error("the picture cannot be converted");
    return converted;
}

} // namespace

dib* dib_load_file_native(const char* path, dib** mask) { return read_native(path, mask); }

dib* dib_load_file(const char* path) { return load(path, nullptr); }

dib* dib_load_file_masked(const char* path, dib** mask) { return load(path, mask); }

bool dib_file_picture_size(const char* path, LONG* width, LONG* height) {
    const reader_row* row = find_reader(path);
    FILE* file = row && width && height ? crt_fopen(path, "rb") : nullptr;
    if (!file) return false;
    const bool read = row->size(file, width, height);
    std::fclose(file);
    return read;
}

// Meant to be called in a loop: with 10000 bytes remaining and a chunk of 4096, *remaining goes to
// 5904, then 1808, and the third call cuts *chunk to 1808 and sets *end. That last call leaves
// *remaining as it is. *end is not cleared here, so the caller has to set it to 0 first.
int fread_chunk(DWORD* remaining, WORD* chunk, FILE* file, void* buffer, int* end) {
    if (*chunk < *remaining) {
        *remaining -= *chunk;
    } else {
        *chunk = WORD(*remaining);
        *end = 1;
    }
    std::fread(buffer, 1, *chunk, file);
    return 0;
}
