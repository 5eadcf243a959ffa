// Picture files of the library: 8-bit RGBA PNG (libpng), 24-bit BMP and JPEG (libjpeg), read
// into and written from RGBA pictures. Every writer builds the file in memory and puts it in
// place through a temporary file, so a failed write leaves the old file as it was.
#include "imagefile/psd_internal.h"
#include "platform/system/win_file.h"

#include <csetjmp>

#include <jpeglib.h>
#include <png.h>

namespace mfile {

namespace {

// Growing buffer that collects the bytes of a PNG. It owns its block, so png_write_rgba_rows frees
// it on every return, also the one after a jump back from libpng.
struct memory_sink {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool out_of_memory = false; // the file's bytes found no room
    ~memory_sink() { std::free(data); }
    // Allocates exactly n bytes, where append doubles. When realloc fails the old block is still
    // valid and stays owned, so data is replaced only on success.
    bool reserve(size_t n) {
        if (n <= capacity) return true;
        auto* p = static_cast<uint8_t*>(std::realloc(data, n));
        out_of_memory = out_of_memory || !p;
        if (!p) return false;
        data = p;
        capacity = n;
        return true;
    }
    bool append(const void* bytes, size_t n) {
        if (size + n > capacity) {
            // Doubling keeps the number of moves small. With 60000 of 65536 bytes used, appending
            // 100000 needs 160000, so the capacity goes through 131072 to 262144.
            size_t grown = capacity ? capacity * 2 : 65536;
            while (grown < size + n) grown *= 2;
            auto* p = static_cast<uint8_t*>(std::realloc(data, grown));
            out_of_memory = out_of_memory || !p;
            if (!p) return false;
            data = p;
            capacity = grown;
        }
        std::memcpy(data + size, bytes, n);
        size += n;
        return true;
    }
};

// The IDAT chunk size of files written for the exchange: few chunks, few writes.
constexpr size_t fast_chunk_bytes = size_t(1) << 18;

// png_error does not return: it ends in png_quiet_error, which jumps to the setjmp of
// png_write_rgba_rows. By then append has noted the cause in the sink.
void png_write_to_sink(png_structp png, png_bytep bytes, png_size_t n) {
    auto* sink = static_cast<memory_sink*>(png_get_io_ptr(png));
    if (!sink->append(bytes, n)) png_error(png, "out of memory");
}
// Must be given although it does nothing: without a flush function libpng falls back to its own,
// which takes the I/O pointer for a FILE.
void png_flush_nothing(png_structp) {}
void png_quiet_warning(png_structp, png_const_charp) {}
// Failures are results: nothing is printed, the reader or writer jumps back to its caller.
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

FILE* open_for_reading(const char* path) { return path ? crt_fopen(path, "rb") : nullptr; }

} // namespace

// Returns a block the caller releases with std::free, or null with both sizes 0. Nothing is
// converted: a PNG of another colour type or bit depth counts as a failure.
uint8_t* png_read_rgba(const char* path, int32_t* width, int32_t* height) {
    *width = *height = 0;
    FILE* file = open_for_reading(path);
    if (!file) return nullptr;
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(file);
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return nullptr;
    }
    uint8_t* volatile pixels = nullptr; // survive the jump back from libpng
    png_bytep* volatile rows = nullptr;
    // Every failure from here on arrives at this branch, the function's own png_error calls
    // included. pixels and rows may still be null, which std::free accepts.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        std::free(pixels);
        std::free(rows);
        return nullptr;
    }
    png_init_io(png, file);
    // The signature was already read from the file above; without this call libpng would look for
    // it again in the bytes that follow.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, max_side, max_side);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA ||
        !picture_fits(w, h))
        png_error(png, "not an 8-bit RGBA picture");
    // Lets libpng put the passes of an interlaced file together. It has to come before
    // png_read_update_info, which settles the form of the rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    pixels = alloc_array<uint8_t>(int64_t(w) * h * 4);
    rows = alloc_array<png_bytep>(h);
    if (!pixels || !rows) png_error(png, "out of memory");
    // The row pointers lead into the one pixel block, so rows is freed on its own and the pixels
    // stay. In a picture 10 wide, row 3 starts at byte 120.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + int64_t(y) * w * 4;
    png_read_image(png, rows);
    // Reads the chunks after the picture. An error there rejects the file even though the pixels
    // are complete.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    std::free(rows);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels;
}

int png_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height, bool fast) {
    // Checked here because the row function below would otherwise compute addresses from a null
    // pointer.
    if (!rgba) return -1;
    return png_write_rgba_rows(path, width, height, fast,
                               [rgba, width](int32_t y) { return rgba + int64_t(y) * width * 4; });
}

// Asks rows for each line once, from 0 downwards, and hands it to libpng before asking for the
// next, so the caller may build lines one at a time in a single buffer.
int png_write_rgba_rows(const char* path, int32_t width, int32_t height, bool fast, const rgba_rows& rows,
                        bool* out_of_memory) {
    // Cleared first, so that a refusal of the arguments is not taken for a lack of memory.
    if (out_of_memory) *out_of_memory = false;
    if (!path || width <= 0 || height <= 0) return -1;
    memory_sink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // libpng makes its structures or fails for want of memory.
        if (out_of_memory) *out_of_memory = true;
        png_destroy_write_struct(&png, nullptr);
        return png ? -3 : -2;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (out_of_memory) *out_of_memory = sink.out_of_memory;
        return -1;
    }
    png_set_write_fn(png, &sink, png_write_to_sink, png_flush_nothing);
    if (fast) {
        // Files read back at once: stored without compression (deflating costs far more than
        // the bytes it saves cost to write and read), no filter, in large chunks, and not
        // synced to the disk. The file is sized before it is built, so the buffer is never
        // moved while it grows.
        png_set_compression_level(png, 0);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_buffer_size(png, fast_chunk_bytes);
        // Four bytes a pixel and one filter byte a row, plus spare room for what the format adds.
        // For 100 x 50 that is 20050 + 19 + 4096 = 24165 bytes. Should it fall short, append still
        // grows the buffer.
        const int64_t data = (int64_t(width) * 4 + 1) * height;
        if (!sink.reserve(size_t(data + data / 1024 + 4096))) png_error(png, "out of memory");
    }
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rows(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // The target is touched only now, when png_write_end has completed the file in memory.
    return write_file_replacing(path, sink.data, sink.size, !fast) ? 0 : -1;
}

// Takes uncompressed 24-bit files only. The result is released with std::free; on failure it is
// null and both sizes are 0.
uint8_t* bmp_read_rgba(const char* path, int32_t* width, int32_t* height) {
    *width = *height = 0;
    FILE* file = open_for_reading(path);
    if (!file) return nullptr;
    uint8_t h[54];
    bool ok = std::fread(h, 1, sizeof h, file) == sizeof h && h[0] == 'B' && h[1] == 'M';
    auto u32 = [&](int at) {
        return uint32_t(h[at]) | (uint32_t(h[at + 1]) << 8) | (uint32_t(h[at + 2]) << 16) | (uint32_t(h[at + 3]) << 24);
    };
    int64_t w = static_cast<int32_t>(u32(18)), ht = static_cast<int32_t>(u32(22));
    int bits = h[28] | (h[29] << 8);
    uint32_t offset = u32(10);
    ok = ok && bits == 24 && u32(30) == 0 && picture_fits(w, ht);
    // The pixels cannot start inside the 54 header bytes, so a smaller offset is raised to the end
    // of the header.
    if (offset < sizeof h) offset = sizeof h;
    // Rows in the file are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored
    // in 16.
    int64_t stride = (w * 3 + 3) & ~int64_t(3);
    uint8_t* pixels = ok ? alloc_array<uint8_t>(w * ht * 4) : nullptr;
    uint8_t* row = ok ? alloc_array<uint8_t>(stride) : nullptr;
    // This also carries the header check along: a rejected header left both pointers null.
    ok = pixels && row && fseeko(file, offset, SEEK_SET) == 0;
    for (int64_t y = 0; ok && y < ht; ++y) {
        ok = std::fread(row, 1, static_cast<size_t>(stride), file) == static_cast<size_t>(stride);
        // The file starts with the bottom row. With ht = 10 the first row read goes to row 9 of
        // the picture.
        uint8_t* out = pixels + (ht - 1 - y) * w * 4;
        for (int64_t x = 0; ok && x < w; ++x) {
            out[4 * x] = row[3 * x + 2];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x];
            out[4 * x + 3] = 255;
        }
    }
    std::fclose(file);
    std::free(row);
    if (!ok) {
        std::free(pixels);
        return nullptr;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(ht);
    return pixels;
}

// Alpha is dropped. Returns 0 on success, -2 when the file's buffer cannot be allocated and -1 for
// other failures.
int bmp_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height) {
    if (!path || !rgba || width <= 0 || height <= 0) return -1;
    int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    int64_t data = stride * height;
    // The file size is stored in a 32-bit header field, so a larger file cannot be described.
    if (data + 54 > UINT32_MAX) return -1;
    uint8_t* file = alloc_array<uint8_t>(54 + data);
    if (!file) return -2;
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, static_cast<uint32_t>(54 + data));
    // The pixels follow the 14-byte file header and the 40-byte information header, hence 54.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, which is why the loop below takes the
    // picture's last row first.
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = rgba + (height - 1 - y) * int64_t(width) * 4;
        uint8_t* out = file + 54 + y * stride;
        for (int64_t x = 0; x < width; ++x) {
            out[3 * x] = in[4 * x + 2];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x];
        }
    }
    bool written = write_file_replacing(path, file, static_cast<size_t>(54 + data));
    std::free(file);
    return written ? 0 : -1;
}

namespace {

// manager has to stay the first member: libjpeg knows only its address, and on_jpeg_error casts
// that back to the whole record to reach jump.
struct jpeg_failure {
    jpeg_error_mgr manager;
    jmp_buf jump;
};
// libjpeg expects this handler not to return, and its default one ends the process. The jump needs
// a live setjmp in the calling reader or writer.
void on_jpeg_error(j_common_ptr info) { longjmp(reinterpret_cast<jpeg_failure*>(info->err)->jump, 1); }
// Warnings are dropped here and decoding goes on; only errors end it.
void on_jpeg_message(j_common_ptr) {}

} // namespace

uint8_t* jpeg_read_rgba(const char* path, int32_t* width, int32_t* height) {
    *width = *height = 0;
    FILE* file = open_for_reading(path);
    if (!file) return nullptr;
    jpeg_decompress_struct info;
    jpeg_failure failure;
    // The error manager is set before the decoder is created, since creating it can already fail.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_jpeg_error;
    failure.manager.output_message = on_jpeg_message;
    uint8_t* volatile pixels = nullptr; // survive the jump back from libjpeg
    uint8_t* volatile row = nullptr;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        std::free(pixels);
        std::free(row);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Checked before the decoder sizes its buffers by the picture.
    if (!picture_fits(info.image_width, info.image_height)) longjmp(failure.jump, 1);
    // libjpeg has no conversion from these four-channel colour spaces to RGB, so such files are
    // refused.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) longjmp(failure.jump, 1);
    // Three-component files come out as RGB whatever they store. Gray files keep one component,
    // which the pixel loop spreads: 90 becomes 90, 90, 90, 255.
    if (info.num_components == 3) info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    JDIMENSION w = info.output_width, h = info.output_height;
    int components = info.output_components;
    if (!picture_fits(w, h) || (components != 1 && components != 3)) longjmp(failure.jump, 1);
    pixels = alloc_array<uint8_t>(int64_t(w) * h * 4);
    row = alloc_array<uint8_t>(int64_t(w) * components);
    if (!pixels || !row) longjmp(failure.jump, 1);
    while (info.output_scanline < h) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        JDIMENSION y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) longjmp(failure.jump, 1);
        uint8_t* out = pixels + int64_t(y) * w * 4;
        for (JDIMENSION x = 0; x < w; ++x) {
            const uint8_t* p = row + int64_t(x) * components;
            out[4 * x] = p[0];
            out[4 * x + 1] = components == 3 ? p[1] : p[0];
            out[4 * x + 2] = components == 3 ? p[2] : p[0];
            out[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    std::free(row);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels;
}

// Alpha is dropped, not blended. libjpeg brings a quality outside 1 to 100 into that range.
int jpeg_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height, int quality) {
    if (!path || !rgba || width <= 0 || height <= 0) return -1;
    jpeg_compress_struct info;
    jpeg_failure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_jpeg_error;
    failure.manager.output_message = on_jpeg_message;
    // The encoder's output block; its address is handed to libjpeg, so it lives in memory and
    // keeps its value across the jump back.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    uint8_t* volatile row = nullptr;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        std::free(row);
        return -1;
    }
    jpeg_create_compress(&info);
    // With a null buffer and size 0 libjpeg allocates the output itself and enlarges it as needed;
    // the block is released here with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before, and they would overwrite the
    // quality, so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    row = alloc_array<uint8_t>(int64_t(width) * 3);
    if (!row) longjmp(failure.jump, 1);
    while (info.next_scanline < info.image_height) {
        // next_scanline is moved on by jpeg_write_scanlines, so it serves as both row index and
        // loop counter.
        const uint8_t* in = rgba + int64_t(info.next_scanline) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = in[4 * x];
            row[3 * x + 1] = in[4 * x + 1];
            row[3 * x + 2] = in[4 * x + 2];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out the last bytes and settles buffer and size, so neither is used for the file
    // before this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(row);
    bool written = write_file_replacing(path, buffer, size);
    std::free(buffer);
    return written ? 0 : -1;
}

// Puts the last three characters into out in lower case, or an empty string when the path is null,
// too short or its ending does not qualify. out is also the result.
const char* picture_extension(const char* path, char out[4]) {
    out[0] = 0;
    size_t n = path ? std::strlen(path) : 0;
    if (n < 3) return out;
    const char* e = path + n - 3;
    bool upper = true, lower = true;
    // The three must be letters of one case: "PNG" gives "png" and "jpg" stays, while "Png" and
    // "mp3" clear both flags and give the empty string.
    for (int i = 0; i < 3; ++i) {
        upper = upper && e[i] >= 'A' && e[i] <= 'Z';
        lower = lower && e[i] >= 'a' && e[i] <= 'z';
    }
    if (!upper && !lower) return out;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<char>(upper ? e[i] - 'A' + 'a' : e[i]);
    out[3] = 0;
    return out;
}

} // namespace mfile
