#pragma once
// The library as the main program reaches it: libm_file.so from the build's lib folder through
// dlopen, each export bound by name. Also small PNG helpers of the tests' own (libpng directly).

#include "imagefile/m_file.h"

#include <cstdint>
#include <string>
#include <vector>

struct m_file_api {
    m_file_api();
    ~m_file_api();
    m_file_api(const m_file_api&) = delete;
    m_file_api& operator=(const m_file_api&) = delete;
    bool loaded() const;

    void* handle = nullptr;
    int (*FilePsd_Export)(FilePsdInfo*, const char*, const char*) = nullptr;
    int (*FilePsd_ExportChecked)(FilePsdInfo*, const char*, const char*, int32_t*, int32_t*) = nullptr;
    int (*FilePsd_Import)(FilePsdInfo*, const char*, const char*) = nullptr;
    psd_document* (*MyPsd_Load)(const char*) = nullptr;
    psd_document* (*MyPsd_New)(const char*, const char*, int) = nullptr;
    int (*MyPsd_NewLayer)(psd_document*, int, const char*, int, int, int, int) = nullptr;
    int (*MyPsd_ExportLayer)(psd_document*, int, const char*) = nullptr;
    int (*MyPsd_Save)(psd_document*) = nullptr;
    int (*MyPsd_Close)(psd_document*) = nullptr;
    int (*PsdNewFile)(const char*, const char*) = nullptr;
    int (*PsdCloseFile)(int) = nullptr;
    int (*PsdSaveFile)(int) = nullptr;
    int (*PsdPreview)(int, const char*) = nullptr;
    int (*PsdNewLayer)(int, const char*, int, int, int, int) = nullptr;
    int (*PsdCreateLayer)(int, const char*, int, int, int, int, int, int) = nullptr;
    int (*PsdSetLayerDirection)(int, int, int) = nullptr;
    int (*PsdSetLayerBrightness)(int, int, int) = nullptr;
    int (*PsdSetLayerContrast)(int, int, int) = nullptr;
    psd_document* (*PsdGetContext)(int) = nullptr;
    int (*PsdExportLayer)(int, int, const char*) = nullptr;
    int (*Psd2Psd)(const char*) = nullptr;
    int (*PsdLoadFile)(const char*) = nullptr;
    int (*PsdGetLayers)(const char*) = nullptr;
    int (*Psd2Bmp)(const char*, const char*) = nullptr;
    int (*Psd2Jpg)(const char*, const char*) = nullptr;
    int (*Psd2Png)(const char*, const char*) = nullptr;
    int (*pngzoom)(const char*, int) = nullptr;
    int (*GetImgFileSize)(const char*, int*, int*) = nullptr;
    FILE* (*Log_MsgNew)(const char*) = nullptr;
};

struct rgba_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // top-down rows of R, G, B, A

    const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
    uint8_t* at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Any PNG read as 8-bit RGBA; an empty picture when it cannot be read.
rgba_picture read_png(const std::string& path);
bool write_png(const std::string& path, const rgba_picture& picture);
// A picture of a size filled by a rule of its own seed (with varied transparency when asked).
rgba_picture pattern_picture(int width, int height, int seed, bool transparent);
// The largest difference of any channel of any pixel; -1 when the sizes differ.
int max_difference(const rgba_picture& a, const rgba_picture& b);
// Text quoted for the shell.
std::string shell_quoted(const std::string& text);
// The names of the files in a folder.
std::vector<std::string> folder_files(const std::string& folder);
