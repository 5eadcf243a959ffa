#include "image/codecs/dib_png.h"

#include "image/dib_error.h"
#include "image/codecs/dib_io.h"
#include "platform/system/win_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

void png_error_to_text(png_structp png, png_const_charp message) {
    dib_set_error(message);
    png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

struct png_reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    dib* picture = nullptr;
    dib* alpha = nullptr;
    BYTE* row = nullptr;
    BYTE** rows = nullptr;
};

void release(png_reader* r, bool keep) {
    if (!keep) {
        dib_free(r->picture);
        dib_free(r->alpha);
        r->picture = r->alpha = nullptr;
    }
    mem_free_counted(r->row);
    mem_free_counted(r->rows);
    r->row = nullptr;
    r->rows = nullptr;
    png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
}

// Everything after the header; runs under the jump target set by the caller. 1 on success.
int read_pixels(png_reader* r, bool want_alpha, int64_t file_size) {
    png_structp png = r->png;
    png_infop info = r->info;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8) {
        dib_set_error(depth == 16 ? "16-bit PNG samples are not supported" : "PNG pixels below 8 bits are not supported");
        return 0;
    }
    int channels = png_get_channels(png, info);
    bool paletted = colour == PNG_COLOR_TYPE_PALETTE;
    if (!((channels == 1 && (paletted || colour == PNG_COLOR_TYPE_GRAY)) || (channels == 3 && colour == PNG_COLOR_TYPE_RGB) ||
          (channels == 4 && colour == PNG_COLOR_TYPE_RGB_ALPHA))) {
        dib_set_error("PNG grey with alpha is not supported");
        return 0;
    }
    if (!dib_size_allowed(LONG(width), LONG(height), channels == 1 ? 8 : 24)) {
        dib_set_error("the picture is too large");
        return 0;
    }
    // zlib packs at most about 1032 to 1: a file too small for its picture is refused before
    // the picture is allocated.
    if (file_size >= 0 && (int64_t(width) * channels + 1) * int64_t(height) > (file_size + 1024) * 1100) {
        dib_set_error("the PNG file is too short for its picture");
        return 0;
    }
    const int w = int(width), h = int(height);
    if (paletted) {
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &entries, &count) || count < 1) {
            dib_set_error("PNG palette missing");
            return 0;
        }
        BYTE rgb[256 * 3];
        count = count > 256 ? 256 : count;
        for (int i = 0; i < count; ++i) {
            rgb[i * 3] = entries[i].red;
            rgb[i * 3 + 1] = entries[i].green;
            rgb[i * 3 + 2] = entries[i].blue;
        }
        r->picture = dib_create_paletted(count, w, h, rgb);
    } else {
        r->picture = dib_create(w, h, channels != 1, channels == 1 ? 0 : RGB(255, 255, 255));
    }
    if (!r->picture) {
        dib_set_error("out of memory");
        return 0;
    }
    if (channels == 4 && want_alpha && !(r->alpha = dib_create(w, h, false, 0))) {
        dib_set_error("out of memory");
        return 0;
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != size_t(w) * size_t(channels)) {
        dib_set_error("unexpected PNG row size");
        return 0;
    }
    if (passes > 1) {
        // Interlaced: the passes fill in whole rows, so every row is kept until the last one.
        size_t total = row_bytes * size_t(h);
        r->row = static_cast<BYTE*>(mem_alloc_counted(total));
        r->rows = static_cast<BYTE**>(mem_alloc_counted(sizeof(BYTE*) * size_t(h)));
        if (!r->row || !r->rows) {
            dib_set_error("out of memory");
            return 0;
        }
        for (int y = 0; y < h; ++y) r->rows[y] = r->row + row_bytes * size_t(y);
        png_read_image(png, r->rows);
    } else {
        r->row = static_cast<BYTE*>(mem_alloc_counted(row_bytes));
        if (!r->row) {
            dib_set_error("out of memory");
            return 0;
        }
    }
    BYTE* bits = dib_bits(r->picture);
    BYTE* alpha_bits = r->alpha ? dib_bits(r->alpha) : nullptr;
    for (int y = 0; y < h; ++y) {
        const BYTE* in = r->row;
        if (passes > 1)
            in = r->rows[y];
        else
            png_read_row(png, r->row, nullptr);
        BYTE* to = dib_pixel_ptr_in(r->picture, bits, 0, y);
        if (channels == 1) {
            std::memcpy(to, in, size_t(w));
            continue;
        }
        BYTE* a = alpha_bits ? dib_pixel_ptr_in(r->alpha, alpha_bits, 0, y) : nullptr;
        for (int x = 0; x < w; ++x, in += channels, to += 3) {
            to[0] = in[2];
            to[1] = in[1];
            to[2] = in[0];
            if (a) a[x] = in[3];
        }
    }
    png_read_end(png, nullptr);
    return 1;
}

void write_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

int write_pixels(png_structp png, png_infop info, const dib* picture, const dib* alpha, BYTE* row) {
    const int w = dib_width(picture), h = dib_height(picture);
    const int channels = alpha ? 4 : 3;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const BYTE* in = dib_pixel_ptr(picture, 0, y);
        const BYTE* a = alpha ? dib_pixel_ptr(alpha, 0, y) : nullptr;
        BYTE* to = row;
        for (int x = 0; x < w; ++x, in += 3, to += channels) {
            to[0] = in[2];
            to[1] = in[1];
            to[2] = in[0];
            if (a) to[3] = a[x];
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return 1;
}

// The library's errors jump back here; nothing local is changed between the jump target and
// the jump, so no value can be lost on the way back.
int read_under_jump(png_reader* r, FILE* file, bool want_alpha, int64_t file_size) {
    if (setjmp(png_jmpbuf(r->png))) return 0;
    png_set_user_limits(r->png, DIB_MAX_SIDE, DIB_MAX_SIDE);
    png_init_io(r->png, file);
    png_read_info(r->png, r->info);
    return read_pixels(r, want_alpha, file_size);
}

int write_under_jump(png_structp png, png_infop info, std::vector<BYTE>* bytes, const dib* picture, const dib* alpha,
                     BYTE* row) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_set_write_fn(png, bytes, write_to_buffer, flush_nothing);
    return write_pixels(png, info, picture, alpha, row);
}

} // namespace

dib* dib_read_png(dib** alpha, FILE* file) {
    if (alpha) *alpha = nullptr;
    dib_set_error("");
    if (!file) {
        dib_set_error("the file cannot be opened");
        return nullptr;
    }
    png_reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_to_text, png_warning_ignored);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        release(&r, false);
        std::fclose(file);
        dib_set_error("out of memory");
        return nullptr;
    }
    const int ok = read_under_jump(&r, file, alpha != nullptr, dib_file_remaining(file));
    dib* picture = nullptr;
    if (ok) {
        picture = r.picture;
        if (alpha) *alpha = r.alpha;
        r.picture = r.alpha = nullptr;
    }
    release(&r, false);
    std::fclose(file);
    return picture;
}

int dib_save_png(const char* path, const dib* picture, const dib* alpha) {
    dib_set_error("");
    if (!path || !dib_is_24bit(picture)) return 0;
    if (alpha && (dib_bytes_per_pixel(alpha) != 1 || dib_width(alpha) != dib_width(picture) ||
                  dib_height(alpha) != dib_height(picture))) {
        dib_set_error("the alpha does not fit the picture");
        return 0;
    }
    std::vector<BYTE> bytes;
    BYTE* row = static_cast<BYTE*>(mem_alloc_counted(size_t(dib_width(picture)) * 4));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_to_text, png_warning_ignored);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int ok = row && png && info && write_under_jump(png, info, &bytes, picture, alpha, row);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    mem_free_counted(row);
    if (!ok) return 0;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!write_file_replacing(path, bytes.data(), bytes.size())) {
        dib_set_error("the file cannot be written");
        return 0;
    }
    return 1;
}
