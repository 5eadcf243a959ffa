/*
 * Saves pictures as BMP, JPEG or PNG through a temporary file. Each writer calls open_temp, which
 * also creates the parent folders, encodes into the file, and hands it to finish, which closes it
 * and either renames it onto the target or deletes it and prints an error. The BMP writers
 * assemble the whole file in memory first, while the JPEG and PNG writers feed libjpeg and libpng
 * a row at a time. Once open_temp has succeeded, a writer must return through finish, since
 * nothing else closes the file.
 */
#include "tools/artgen/art_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <jpeglib.h>
#include <png.h>

namespace {

// In the same folder as the target, so the rename stays within one file system. The name is fixed,
// so a target may have just one writer at a time.
std::string temp_name(const std::string& path) { return path + ".part"; }

bool finish(FILE* f, const std::string& path, bool ok) {
    // Closing flushes buffered bytes, so a full disk may show up only here and has to count as a
    // failure. It also has to come before the rename, because Windows does not normally rename an
    // open file.
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp_name(path), path, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temp_name(path), ec);
    std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return false;
}

FILE* open_temp(const std::string& path) {
    if (!make_parent_folders(path)) return nullptr;
    // Binary mode keeps Windows from expanding newline bytes, and opening for writing empties a
    // temporary left by an interrupted run.
    FILE* f = std::fopen(temp_name(path).c_str(), "wb");
    if (f == nullptr) std::fprintf(stderr, "artgen: cannot create %s\n", temp_name(path).c_str());
    return f;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first, whatever the machine's own order: 19778 is 0x4D42 and comes out as 0x42,
    // 0x4D.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// File header and 40-byte bitmap header of an uncompressed bottom-up BMP.
std::vector<uint8_t> bmp_headers(int width, int height, int bits, int palette_entries, uint32_t stride) {
    const uint32_t palette_bytes = static_cast<uint32_t>(palette_entries) * 4;
    const uint32_t image_bytes = stride * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    put16(out, 19778); // "BM"
    put32(out, 14 + 40 + palette_bytes + image_bytes);
    put32(out, 0);
    // Offset of the first pixel: 54 without a palette, 1078 with 256 entries. The caller must
    // append exactly that palette next, then the rows.
    put32(out, 14 + 40 + palette_bytes);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    // A positive height is what marks the rows as bottom-up.
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bits));
    put32(out, 0); // uncompressed
    put32(out, image_bytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, static_cast<uint32_t>(palette_entries));
    put32(out, 0);
    return out;
}

bool write_all(FILE* f, const std::vector<uint8_t>& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

} // namespace

bool make_parent_folders(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::filesystem::create_directories(parent, ec);
    // create_directories also returns false when the folders already exist, so the error code
    // decides.
    return !ec;
}

bool write_grey_bmp(const std::string& path, const art_grey& mask) {
    FILE* f = open_temp(path);
    if (f == nullptr) return false;
    // Rounds up to a multiple of 4: width 5 gives 8, width 8 stays 8.
    const uint32_t stride = (static_cast<uint32_t>(mask.width) + 3u) & ~3u;
    std::vector<uint8_t> out = bmp_headers(mask.width, mask.height, 8, 256, stride);
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = static_cast<uint8_t>(i);
        out.insert(out.end(), {g, g, g, 0});
    }
    // Bytes past the width are not written below, so the padding stays zero.
    std::vector<uint8_t> row(stride, 0);
    for (int y = mask.height - 1; y >= 0; --y) {
        std::copy_n(&mask.pixels[static_cast<size_t>(y) * mask.width], mask.width, row.begin());
        out.insert(out.end(), row.begin(), row.end());
    }
    return finish(f, path, write_all(f, out));
}

bool write_rgb_bmp(const std::string& path, const art_rgb& picture) {
    FILE* f = open_temp(path);
    if (f == nullptr) return false;
    // Five pixels take 15 bytes and are padded to 16.
    const uint32_t stride = (static_cast<uint32_t>(picture.width) * 3u + 3u) & ~3u;
    std::vector<uint8_t> out = bmp_headers(picture.width, picture.height, 24, 0, stride);
    std::vector<uint8_t> row(stride, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* src = &picture.pixels[static_cast<size_t>(y) * picture.width * 3];
        for (int x = 0; x < picture.width; ++x) {
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return finish(f, path, write_all(f, out));
}

bool write_jpeg(const std::string& path, const art_rgb& picture, int quality) {
    FILE* f = open_temp(path);
    if (f == nullptr) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    // Must follow jpeg_set_defaults, which gives the first component 2 x 2 sampling and so halves
    // the colour resolution.
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &picture.pixels[static_cast<size_t>(cinfo.next_scanline) * picture.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return finish(f, path, std::ferror(f) == 0);
}

bool write_rgba_png(const std::string& path, const art_rgb& picture, const art_grey& alpha) {
    FILE* f = open_temp(path);
    if (f == nullptr) return false;
    // Declared before setjmp, so an error jump does not cross its construction.
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in the calls below by jumping back here with a non-zero value; the
    // structures are then freed and finish drops the temporary.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return finish(f, path, false);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Indexes both pictures, so alpha must have the picture's width and height. Pixel (3,
            // 2) of a picture 10 wide is i = 23: colour from byte 69, alpha at byte 23.
            const size_t i = static_cast<size_t>(y) * picture.width + x;
            row[x * 4 + 0] = picture.pixels[i * 3 + 0];
            row[x * 4 + 1] = picture.pixels[i * 3 + 1];
            row[x * 4 + 2] = picture.pixels[i * 3 + 2];
            row[x * 4 + 3] = alpha.pixels[i];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return finish(f, path, std::ferror(f) == 0);
}
