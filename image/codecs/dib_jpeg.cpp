#include "image/codecs/dib_jpeg.h"

#include "image/codecs/dib_io.h"
#include "image/dib_error.h"
#include "platform/system/win_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr int save_quality = 100;

// The library's error manager with a way back: the error exit keeps the message and jumps to
// the caller instead of ending the program.
struct jpeg_error_jump_mgr {
    jpeg_error_mgr pub;
    jmp_buf target;
};

void jpeg_error_jump(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    dib_set_error(text);
    std::longjmp(reinterpret_cast<jpeg_error_jump_mgr*>(info->err)->target, 1);
}

// Warnings pass, except that a file that ends before its picture does is an error.
void jpeg_message_filter(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) info->err->error_exit(info);
}

void install_errors(jpeg_error_jump_mgr* err) {
    jpeg_std_error(&err->pub);
    err->pub.error_exit = jpeg_error_jump;
    err->pub.emit_message = jpeg_message_filter;
}

// The body of the reader under the caller's jump target; returns the block or null.
BYTE* decode(jpeg_decompress_struct* info, FILE* file, BYTE** block_slot, int* width, int* height) {
    const int64_t file_size = dib_file_remaining(file);
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    if (info->num_components != 3) {
        dib_set_error("only colour JPEG files are supported");
        return nullptr;
    }
    if (!dib_size_allowed(LONG(info->image_width), LONG(info->image_height), 24)) {
        dib_set_error("the picture is too large");
        return nullptr;
    }
    // A picture far larger than its file could ever code is refused before it is allocated.
    if (file_size >= 0 && int64_t(info->image_width) * info->image_height * 3 > (file_size + 1024) * 4096) {
        dib_set_error("the JPEG file is too short for its picture");
        return nullptr;
    }
    info->out_color_space = JCS_EXT_BGR; // our pixel order, so no swap per row
    jpeg_start_decompress(info);
    if (info->output_components != 3) {
        dib_set_error("only colour JPEG files are supported");
        return nullptr;
    }
    const int w = int(info->output_width), h = int(info->output_height);
    const size_t stride = dib_stride_for(w, 24);
    *block_slot = static_cast<BYTE*>(mem_alloc_counted(40 + stride * size_t(h)));
    if (!*block_slot) {
        dib_set_error("out of memory");
        return nullptr;
    }
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = *block_slot + 40 + stride * size_t(h - 1 - int(info->output_scanline));
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    *width = w;
    *height = h;
    return *block_slot;
}

struct memory_target {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

int encode(jpeg_compress_struct* info, memory_target* out, const dib* picture) {
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &out->bytes, &out->size);
    info->image_width = JDIMENSION(dib_width(picture));
    info->image_height = JDIMENSION(dib_height(picture));
    info->input_components = 3;
    info->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, save_quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const BYTE* bits = dib_bits(picture);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<BYTE*>(
            dib_pixel_ptr_in(picture, const_cast<BYTE*>(bits), 0, int(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return 1;
}

} // namespace

namespace {

// The library's errors jump back here; nothing local is changed between the jump target and
// the jump. The block, when one was allocated, is left in *block for the caller to free.
BYTE* read_under_jump(jpeg_decompress_struct* info, jpeg_error_jump_mgr* err, FILE* file, BYTE** block, int* w, int* h) {
    if (setjmp(err->target)) return nullptr;
    return decode(info, file, block, w, h);
}

int write_under_jump(jpeg_compress_struct* info, jpeg_error_jump_mgr* err, memory_target* out, const dib* picture) {
    if (setjmp(err->target)) return 0;
    return encode(info, out, picture);
}

} // namespace

BYTE* jpeg_read_pixels(const char* path, int* width, int* height, short* components) {
    dib_set_error("");
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) {
        dib_set_error("the file cannot be opened");
        return nullptr;
    }
    jpeg_decompress_struct info;
    jpeg_error_jump_mgr err;
    std::memset(&info, 0, sizeof info);
    install_errors(&err);
    info.err = &err.pub;
    BYTE* block = nullptr;
    int w = 0, h = 0;
    BYTE* result = read_under_jump(&info, &err, file, &block, &w, &h);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!result) {
        mem_free_counted(block);
        return nullptr;
    }
    if (width) *width = w;
    if (height) *height = h;
    if (components) *components = 3;
    return result;
}

dib* dib_read_jpeg(const char* path) {
    int w = 0, h = 0;
    short components = 0;
    BYTE* block = jpeg_read_pixels(path, &w, &h, &components);
    if (!block) return nullptr;
    dib* d = reinterpret_cast<dib*>(block);
    d->header.biSize = 40;
    d->header.biWidth = w;
    d->header.biHeight = h;
    d->header.biPlanes = 1;
    d->header.biBitCount = WORD(8 * components);
    return d;
}

int dib_save_jpeg(const char* path, const dib* picture) {
    dib_set_error("");
    if (!path || !dib_is_24bit(picture)) return 0;
    jpeg_compress_struct info;
    jpeg_error_jump_mgr err;
    std::memset(&info, 0, sizeof info);
    install_errors(&err);
    info.err = &err.pub;
    memory_target out;
    int ok = write_under_jump(&info, &err, &out, picture);
    jpeg_destroy_compress(&info);
    if (ok) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        ok = write_file_replacing(path, out.bytes, out.size) ? 1 : 0;
        if (!ok) dib_set_error("the file cannot be written");
    }
    std::free(out.bytes);
    return ok;
}
