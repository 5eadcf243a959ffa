// Exports built on the picture files alone: a PSD's merged image as BMP, JPEG or PNG, a PNG
// rescaler, a size probe for picture files and the log-file opener.
#include "imagefile/psd_internal.h"
#include "platform/system/win_file.h"

#include <string>

using namespace mfile;

namespace {

// Reads a PSD's merged image; the document is the caller's to free. Nothing here reads a layer
// mask: their data are passed over (also by the size probe below).
// A layered file whose merged image was cut short opens without it: that is a short file here.
int read_merged(const char* psd_path, psd_document** doc) {
    const int status = psd_open(doc, psd_path, PSD_OPEN_ALL, false);
    if (status != PSD_OK || (*doc)->merged) return status;
    psd_free(*doc);
    *doc = nullptr;
    return PSD_ERR_SHORT;
}

struct log_record {
    char name[64];
    char directory[512];
    int32_t size_limit;
};
log_record log_file;

} // namespace

MFILE_API int Psd2Bmp(const char* psd_path, const char* bmp_path) {
    if (!psd_path || !bmp_path) return -1;
    psd_document* doc = nullptr;
    int status = read_merged(psd_path, &doc);
    if (status != PSD_OK) return status;
    status = bmp_write_rgba(bmp_path, doc->merged, doc->width, doc->height);
    psd_free(doc);
    return status == 0 ? 0 : -1;
}

MFILE_API int Psd2Jpg(const char* psd_path, const char* jpg_path) {
    if (!psd_path || !jpg_path) return -1;
    psd_document* doc = nullptr;
    int status = read_merged(psd_path, &doc);
    if (status != PSD_OK) return status;
    status = jpeg_write_rgba(jpg_path, doc->merged, doc->width, doc->height, 80);
    psd_free(doc);
    return status == 0 ? 0 : -1;
}

MFILE_API int Psd2Png(const char* psd_path, const char* png_path) {
    if (!psd_path || !png_path) return -1;
    psd_document* doc = nullptr;
    int status = read_merged(psd_path, &doc);
    if (status != PSD_OK) return status;
    status = png_write_rgba(png_path, doc->merged, doc->width, doc->height);
    psd_free(doc);
    return status;
}

MFILE_API int pngzoom(const char* png_path, int percent) {
    if (percent != 50 && percent != 100 && percent != 200) return -1;
    int32_t w, h;
    scoped_array<uint8_t> source(png_read_rgba(png_path, &w, &h));
    if (!source) return -2;
    int64_t nw = int64_t(percent) * w / 100, nh = int64_t(percent) * h / 100;
    if (!picture_fits(nw, nh)) return -3; // nothing left at half size, or past the limits at double
    scoped_array<uint8_t> result(alloc_array<uint8_t>(nw * nh * 4));
    if (!result) return -3;
    for (int64_t y = 0; y < nh; ++y)
        for (int64_t x = 0; x < nw; ++x) {
            // 50 keeps the bottom-right pixel of each 2 x 2 block; 200 repeats each pixel.
            int64_t sx = percent == 50 ? 2 * x + 1 : percent == 200 ? x / 2 : x;
            int64_t sy = percent == 50 ? 2 * y + 1 : percent == 200 ? y / 2 : y;
            std::memcpy(result.get() + (y * nw + x) * 4, source.get() + (sy * w + sx) * 4, 4);
        }
    return png_write_rgba(png_path, result.get(), static_cast<int32_t>(nw), static_cast<int32_t>(nh)) == 0 ? 0 : -3;
}

MFILE_API int GetImgFileSize(const char* path, int* width, int* height) {
    if (!width || !height) return -1;
    *width = *height = 0;
    if (!path || std::strlen(path) <= 4) return -1;
    char extension[4];
    picture_extension(path, extension);
    int32_t w = 0, h = 0;
    if (!std::strcmp(extension, "bmp")) {
        FILE* file = crt_fopen(path, "rb");
        uint8_t header[26];
        bool ok = file && std::fread(header, 1, sizeof header, file) == sizeof header && header[0] == 'B' &&
                  header[1] == 'M';
        if (file) std::fclose(file);
        if (ok) {
            w = static_cast<int32_t>(header[18] | (header[19] << 8) | (header[20] << 16) | (uint32_t(header[21]) << 24));
            h = static_cast<int32_t>(header[22] | (header[23] << 8) | (header[24] << 16) | (uint32_t(header[25]) << 24));
        }
        if (!ok || w <= 0 || h <= 0) return -2;
    } else if (!std::strcmp(extension, "png") || !std::strcmp(extension, "jpg")) {
        bool png = extension[0] == 'p';
        uint8_t* pixels = png ? png_read_rgba(path, &w, &h) : jpeg_read_rgba(path, &w, &h);
        if (!pixels) return png ? -3 : -4;
        std::free(pixels);
    } else if (!std::strcmp(extension, "psd")) {
        psd_document* doc = nullptr;
        if (psd_open(&doc, path, PSD_OPEN_ALL, false) != PSD_OK) return -5;
        w = doc->width;
        h = doc->height;
        psd_free(doc);
    } else {
        return -6;
    }
    *width = w;
    *height = h;
    return 0;
}

MFILE_API FILE* Log_MsgNew(const char* name) {
    log_file = log_record{};
    std::strcpy(log_file.name, "HDISK");
    log_file.size_limit = 5120000;
    if (!name) return nullptr;
    std::string path = std::string(log_file.directory) + name;
    return crt_fopen(path.c_str(), "w+");
}
