/*
 * Looks up the library's exports at run time and gives the tests PNG, shell and folder helpers
 * that do not go through that library. Constructing m_file_api fills its pointers without
 * reporting failure, so a test asks loaded() before calling through them. The picture helpers
 * share one layout, tightly packed RGBA rows from the top, so their results can be compared byte
 * by byte.
 */
#include "tests/imagefile/m_file_api.h"

#include "tests/support/test_paths.h"

#include <algorithm>
#include <cstdlib>

#include <dirent.h>
#include <dlfcn.h>
#include <png.h>

namespace {
// F is deduced from the member, so the cast takes its signature from the header. dlsym knows names
// only: a declaration that disagrees with the library still binds and goes wrong at the call.
template <class F> void bind(void* handle, F& function, const char* name) {
    function = handle ? reinterpret_cast<F>(::dlsym(handle, name)) : nullptr;
}
} // namespace

m_file_api::m_file_api() {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // instead of a later call. RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    handle = ::dlopen((build_dir() + "/lib/libm_file.so").c_str(), RTLD_NOW | RTLD_LOCAL);
#define MOX_BIND(name) bind(handle, name, #name)
    MOX_BIND(FilePsd_Export);
    MOX_BIND(FilePsd_ExportChecked);
    MOX_BIND(FilePsd_Import);
    MOX_BIND(MyPsd_Load);
    MOX_BIND(MyPsd_New);
    MOX_BIND(MyPsd_NewLayer);
    MOX_BIND(MyPsd_ExportLayer);
    MOX_BIND(MyPsd_Save);
    MOX_BIND(MyPsd_Close);
    MOX_BIND(PsdNewFile);
    MOX_BIND(PsdCloseFile);
    MOX_BIND(PsdSaveFile);
    MOX_BIND(PsdPreview);
    MOX_BIND(PsdNewLayer);
    MOX_BIND(PsdCreateLayer);
    MOX_BIND(PsdSetLayerDirection);
    MOX_BIND(PsdSetLayerBrightness);
    MOX_BIND(PsdSetLayerContrast);
    MOX_BIND(PsdGetContext);
    MOX_BIND(PsdExportLayer);
    MOX_BIND(Psd2Psd);
    MOX_BIND(PsdLoadFile);
    MOX_BIND(PsdGetLayers);
    MOX_BIND(Psd2Bmp);
    MOX_BIND(Psd2Jpg);
    MOX_BIND(Psd2Png);
    MOX_BIND(pngzoom);
    MOX_BIND(GetImgFileSize);
    MOX_BIND(Log_MsgNew);
#undef MOX_BIND
}

m_file_api::~m_file_api() {
    if (handle) ::dlclose(handle);
}

// A new export needs its member, its MOX_BIND line and a term here; without the term, a missing
// symbol stays null unnoticed until it is called.
bool m_file_api::loaded() const {
    return handle && FilePsd_Export && FilePsd_ExportChecked && FilePsd_Import && MyPsd_Load && MyPsd_New &&
           MyPsd_NewLayer && MyPsd_ExportLayer && MyPsd_Save && MyPsd_Close && PsdNewFile && PsdCloseFile &&
           PsdSaveFile && PsdPreview && PsdNewLayer && PsdCreateLayer && PsdSetLayerDirection &&
           PsdSetLayerBrightness && PsdSetLayerContrast && PsdGetContext && PsdExportLayer && Psd2Psd && PsdLoadFile &&
           PsdGetLayers && Psd2Bmp && Psd2Jpg && Psd2Png && pngzoom && GetImgFileSize && Log_MsgNew;
}

rgba_picture read_png(const std::string& path) {
    rgba_picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // The picture is filled only on success, so a file that breaks off halfway comes back as 0 x
    // 0.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
        picture.pixels = std::move(pixels);
    }
    png_image_free(&image);
    return picture;
}

bool write_png(const std::string& path, const rgba_picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

rgba_picture pattern_picture(int width, int height, int seed, bool transparent) {
    rgba_picture p;
    p.width = width, p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = static_cast<uint8_t>(x * 5 + seed * 40);
            px[1] = static_cast<uint8_t>(y * 7 + seed * 70);
            px[2] = static_cast<uint8_t>((x + y) * 3 + seed * 90);
            // Alpha takes four levels, 0, 85, 170 and 255, in blocks 3 wide and 2 high: x = 4, y =
            // 3, seed 1 gives (1 + 1 + 1) % 4 = 3, so 255.
            px[3] = transparent ? static_cast<uint8_t>(((x / 3 + y / 2 + seed) % 4) * 85) : 255;
        }
    return p;
}

int max_difference(const rgba_picture& a, const rgba_picture& b) {
    // Two empty pictures give 0, so a match alone does not prove that either was read.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // A single quote can't be escaped inside single quotes, so the text closes, adds \' and
    // reopens: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> folder_files(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        ::closedir(dir);
    }
    // readdir promises no order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
