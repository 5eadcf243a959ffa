#include "image/codecs/dib_png.h"

#include "image/codecs/dib_io.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace {

void png_error_to_text(png_structp png, png_const_charp message) {
    dib_set_error(message);
    png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// How much of the image data the reader takes from the file at a time.
constexpr size_t read_piece_bytes = size_t(1) << 18;

// Where the rows of a file go: into the picture being built, or to a caller a row at a time.
class row_target {
public:
    virtual ~row_target() = default;
    // Called once the size and layout are known, before any row; 0 stops the reading (the
    // error is set). `channels` is 1 (grey, or palette indices of `palette`), 3 or 4.
    virtual int begin(int width, int height, int channels, const BYTE* palette, int palette_count) = 0;
    // Where row y's pixels go (BGR, or one byte a pixel for 1 channel) and its alpha (null:
    // not wanted); both are filled before done(y).
    virtual BYTE* colour_row(int y) = 0;
    virtual BYTE* alpha_row(int y) = 0;
    virtual void done(int) {}
    // Whether the file's checksums are worked out and compared.
    virtual bool checksums() const { return true; }
};

struct png_reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    BYTE* row = nullptr;
    BYTE** rows = nullptr;
};

void release(png_reader* r) {
    mem_free_counted(r->row);
    mem_free_counted(r->rows);
    r->row = nullptr;
    r->rows = nullptr;
    png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
}

// A whole picture: a 24-bit block for RGB and RGBA, an 8-bit one for grey and palettes, and for
// RGBA the alpha as an 8-bit block when it is wanted.
class picture_target : public row_target {
public:
    explicit picture_target(bool want_alpha) : want_alpha_(want_alpha) {}
    ~picture_target() override {
        dib_free(picture_);
        dib_free(alpha_);
    }
    picture_target(const picture_target&) = delete;
    picture_target& operator=(const picture_target&) = delete;
    int begin(int w, int h, int channels, const BYTE* palette, int palette_count) override {
        picture_ = palette ? dib_create_paletted(palette_count, w, h, palette)
                           : dib_create(w, h, channels != 1, channels == 1 ? 0 : RGB(255, 255, 255));
        if (picture_) bits_ = dib_bits(picture_);
        if (picture_ && channels == 4 && want_alpha_ && (alpha_ = dib_create(w, h, false, 0)))
            alpha_bits_ = dib_bits(alpha_);
        if (!picture_ || (channels == 4 && want_alpha_ && !alpha_)) {
            dib_set_error("out of memory");
            return 0;
        }
        return 1;
    }
    BYTE* colour_row(int y) override { return dib_pixel_ptr_in(picture_, bits_, 0, y); }
    BYTE* alpha_row(int y) override { return alpha_ ? dib_pixel_ptr_in(alpha_, alpha_bits_, 0, y) : nullptr; }
    // The picture and alpha, handed over to the caller.
    dib* take(dib** alpha) {
        dib* picture = picture_;
        if (alpha)
            *alpha = alpha_;
        else
            dib_free(alpha_);
        picture_ = alpha_ = nullptr;
        return picture;
    }

private:
    bool want_alpha_;
    dib* picture_ = nullptr;
    dib* alpha_ = nullptr;
    BYTE* bits_ = nullptr;
    BYTE* alpha_bits_ = nullptr;
};

// RGB and RGBA rows handed to the caller's dib_png_rows one at a time through two row buffers.
class streamed_target : public row_target {
public:
    explicit streamed_target(dib_png_rows* rows) : rows_(rows) {}
    int begin(int w, int h, int channels, const BYTE*, int) override {
        if (channels == 1) {
            dib_set_error("not an RGB or RGBA picture");
            return 0;
        }
        try {
            colour_.resize(size_t(w) * 3);
            if (channels == 4) alpha_.resize(size_t(w));
        } catch (...) {
            dib_set_error("out of memory");
            return 0;
        }
        if (!rows_->begin(w, h, channels == 4)) {
            if (!*dib_last_error()) dib_set_error("the picture cannot be taken");
            return 0;
        }
        return 1;
    }
    BYTE* colour_row(int) override { return colour_.data(); }
    BYTE* alpha_row(int) override { return alpha_.empty() ? nullptr : alpha_.data(); }
    void done(int y) override { rows_->row(y, colour_.data(), alpha_.empty() ? nullptr : alpha_.data()); }
    bool checksums() const override { return rows_->checksums(); }

private:
    dib_png_rows* rows_;
    std::vector<BYTE> colour_, alpha_;
};

// RGBA samples into BGR pixels and alpha bytes, pixel by pixel.
void split_rgba_pixels(const BYTE* in, BYTE* to, BYTE* alpha, int width) {
    for (int x = 0; x < width; ++x, in += 4, to += 3) {
        to[0] = in[2];
        to[1] = in[1];
        to[2] = in[0];
        alpha[x] = in[3];
    }
}

#if defined(__x86_64__) || defined(__i386__)
typedef uint8_t u8x16 __attribute__((vector_size(16)));

// Four pixels a step with one byte shuffle (SSSE3): B, G, R of each, then the four alphas. The
// number of pixels done is returned.
__attribute__((target("ssse3"))) int split_rgba_steps(const BYTE* in, BYTE* to, BYTE* alpha, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, in += 16, to += 12) {
        u8x16 v;
        std::memcpy(&v, in, sizeof v);
        const u8x16 out = __builtin_shufflevector(v, v, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
        std::memcpy(to, &out, 12);
        std::memcpy(alpha + x, reinterpret_cast<const BYTE*>(&out) + 12, 4);
    }
    return x;
}

bool has_byte_shuffle() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

void split_rgba(const BYTE* in, BYTE* to, BYTE* alpha, int width) {
    int done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (has_byte_shuffle()) done = split_rgba_steps(in, to, alpha, width);
#endif
    split_rgba_pixels(in + 4 * done, to + 3 * done, alpha + done, width - done);
}

// Everything after the header; runs under the jump target set by the caller. 1 on success.
int read_pixels(png_reader* r, row_target* target, int64_t file_size) {
    png_structp png = r->png;
    png_infop info = r->info;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8) {
        dib_set_error(depth == 16 ? "16-bit PNG samples are not supported"
                                  : "PNG pixels below 8 bits are not supported");
        return 0;
    }
    int channels = png_get_channels(png, info);
    bool paletted = colour == PNG_COLOR_TYPE_PALETTE;
    if (!((channels == 1 && (paletted || colour == PNG_COLOR_TYPE_GRAY)) ||
          (channels == 3 && colour == PNG_COLOR_TYPE_RGB) || (channels == 4 && colour == PNG_COLOR_TYPE_RGB_ALPHA))) {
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
    BYTE rgb[256 * 3];
    int count = 0;
    if (paletted) {
        png_colorp entries = nullptr;
        if (!png_get_PLTE(png, info, &entries, &count) || count < 1) {
            dib_set_error("PNG palette missing");
            return 0;
        }
        count = count > 256 ? 256 : count;
        for (int i = 0; i < count; ++i) {
            rgb[i * 3] = entries[i].red;
            rgb[i * 3 + 1] = entries[i].green;
            rgb[i * 3 + 2] = entries[i].blue;
        }
    }
    if (!target->begin(w, h, channels, paletted ? rgb : nullptr, count)) return 0;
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
    for (int y = 0; y < h; ++y) {
        const BYTE* in = r->row;
        if (passes > 1)
            in = r->rows[y];
        else
            png_read_row(png, r->row, nullptr);
        BYTE* to = target->colour_row(y);
        if (channels == 1)
            std::memcpy(to, in, size_t(w));
        else if (BYTE* a = target->alpha_row(y); a && channels == 4)
            split_rgba(in, to, a, w);
        else
            for (int x = 0; x < w; ++x, in += channels, to += 3) {
                to[0] = in[2];
                to[1] = in[1];
                to[2] = in[0];
            }
        target->done(y);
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
int read_under_jump(png_reader* r, FILE* file, row_target* target, int64_t file_size) {
    if (setjmp(png_jmpbuf(r->png))) return 0;
    png_set_user_limits(r->png, DIB_MAX_SIDE, DIB_MAX_SIDE);
    png_init_io(r->png, file);
    // Large reads of the image data: few calls into the file for a big picture.
    png_set_compression_buffer_size(r->png, read_piece_bytes);
    if (!target->checksums()) {
        png_set_crc_action(r->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(r->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_read_info(r->png, r->info);
    return read_pixels(r, target, file_size);
}

// Reads the file into the target and closes it; 1 on success.
int read_into(FILE* file, row_target* target) {
    dib_set_error("");
    if (!file) {
        dib_set_error("the file cannot be opened");
        return 0;
    }
    png_reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_to_text, png_warning_ignored);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        release(&r);
        std::fclose(file);
        dib_set_error("out of memory");
        return 0;
    }
    const int ok = read_under_jump(&r, file, target, dib_file_remaining(file));
    release(&r);
    std::fclose(file);
    return ok;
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
    picture_target target(alpha != nullptr);
    return read_into(file, &target) ? target.take(alpha) : nullptr;
}

int dib_read_png_rows(FILE* file, dib_png_rows* rows) {
    if (!rows) {
        if (file) std::fclose(file);
        return 0;
    }
    streamed_target target(rows);
    return read_into(file, &target);
}

int dib_encode_png(const dib* picture, const dib* alpha, std::vector<BYTE>* bytes) {
    dib_set_error("");
    if (!bytes || !dib_is_24bit(picture)) return 0;
    bytes->clear();
    if (alpha && (dib_bytes_per_pixel(alpha) != 1 || dib_width(alpha) != dib_width(picture) ||
                  dib_height(alpha) != dib_height(picture))) {
        dib_set_error("the alpha does not fit the picture");
        return 0;
    }
    BYTE* row = static_cast<BYTE*>(mem_alloc_counted(size_t(dib_width(picture)) * 4));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_to_text, png_warning_ignored);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int ok = row && png && info && write_under_jump(png, info, bytes, picture, alpha, row);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    mem_free_counted(row);
    return ok;
}

int dib_save_png(const char* path, const dib* picture, const dib* alpha) {
    if (!path) {
        dib_set_error("");
        return 0;
    }
    std::vector<BYTE> bytes;
    if (!dib_encode_png(picture, alpha, &bytes)) return 0;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!write_file_replacing(path, bytes.data(), bytes.size())) {
        dib_set_error("the file cannot be written");
        return 0;
    }
    return 1;
}
