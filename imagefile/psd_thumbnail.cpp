// The JPEG thumbnail of the image resources, decoded with libjpeg from memory.
#include "imagefile/psd_internal.h"

#include <csetjmp>

#include <jpeglib.h>

namespace mfile {

namespace {

// Thumbnails are small; a larger picture here is a lie that would only cost memory.
constexpr JDIMENSION max_thumbnail_side = 4096;

// The manager must stay the first member, since on_jpeg_error casts libjpeg's pointer to it back
// to the whole struct.
struct jpeg_failure {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg requires that error_exit doesn't return, and its default ends the process; the jump
// leads back to the setjmp in decode instead.
void on_jpeg_error(j_common_ptr info) { longjmp(reinterpret_cast<jpeg_failure*>(info->err)->jump, 1); }
void on_jpeg_message(j_common_ptr) {}

// Decodes into `pixels` (allocated here, freed by the caller on failure too).
bool decode(const uint8_t* data, int64_t size, uint32_t** pixels, int32_t* width, int32_t* height) {
    jpeg_decompress_struct info;
    jpeg_failure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_jpeg_error;
    failure.manager.output_message = on_jpeg_message;
    uint8_t* volatile row = nullptr; // survives the jump back from libjpeg
    // Set before the first libjpeg call that can fail. An error comes back here with a nonzero
    // value; a pixel array already allocated stays in *pixels for the caller to free.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Checked before the decoder sizes its buffers by the picture.
    if (info.image_width > max_thumbnail_side || info.image_height > max_thumbnail_side) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    JDIMENSION w = info.output_width, h = info.output_height;
    int components = info.output_components;
    // The output size and component count are settled by jpeg_start_decompress, so they are
    // checked again; the loop below handles just 1, 3 and 4 components.
    if (w == 0 || h == 0 || w > max_thumbnail_side || h > max_thumbnail_side ||
        (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Matters for four components: files with the Adobe marker store their CMYK samples inverted.
    bool inverted = info.saw_Adobe_marker;
    row = alloc_array<uint8_t>(int64_t(w) * components);
    *pixels = alloc_array<uint32_t>(int64_t(w) * h);
    if (!row || !*pixels) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        return false;
    }
    while (info.output_scanline < h) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        JDIMENSION y = info.output_scanline;
        JSAMPROW rows[1] = {const_cast<uint8_t*>(row)};
        // After a break, jpeg_finish_decompress finds rows missing and raises an error, so the
        // function still ends in the failure branch.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint32_t* out = *pixels + int64_t(y) * w;
        for (JDIMENSION x = 0; x < w; ++x) {
            const uint8_t* p = row + int64_t(x) * components;
            int r, g, b;
            if (components == 1) {
                r = g = b = p[0];
            } else if (components == 3) {
                r = p[0], g = p[1], b = p[2];
            } else if (inverted) {
                // Inverted samples already say how much light is left: 200 with black 128 gives
                // 200 * 128 / 255 = 100. The branch below subtracts from 255 first, so 55 and 127
                // give the same 100.
                r = p[0] * p[3] / 255, g = p[1] * p[3] / 255, b = p[2] * p[3] / 255;
            } else {
                r = (255 - p[0]) * (255 - p[3]) / 255, g = (255 - p[1]) * (255 - p[3]) / 255,
                b = (255 - p[2]) * (255 - p[3]) / 255;
            }
            out[x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

} // namespace

// Takes the compressed bytes from the stream before decoding, so the stream has moved past them
// even if the picture turns out bad.
int decode_thumbnail(psd_document* doc, int64_t compressed_size) {
    if (compressed_size <= 0) return PSD_ERR_THUMBNAIL;
    scoped_array<uint8_t> data(alloc_array<uint8_t>(compressed_size));
    if (!data) return PSD_ERR_MEMORY;
    int64_t got = stream_read(doc, data.get(), compressed_size);
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    // Only the bytes that really arrived are passed on, not the zeros filled in after them. A
    // failure leaves an earlier thumbnail in place.
    if (!decode(data.get(), got, &pixels, &width, &height)) {
        std::free(pixels);
        return PSD_ERR_THUMBNAIL;
    }
    psd_thumbnail& t = doc->res.thumbnail;
    // A second thumbnail replaces the first, whose pixels would leak otherwise.
    std::free(t.pixels);
    t.pixels = pixels;
    t.width = width; // the decoded size, which the pixels have
    t.height = height;
    return PSD_OK;
}

} // namespace mfile
