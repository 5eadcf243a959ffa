// One export of libm_file.so, loaded from the build as the program loads it, called once on a PSD
// file in a process of its own, which then prints the call's result and its own peak resident
// memory (VmHWM), so that a test can tell what that one call cost:
//   imagefile_export_peak EXPORT FILE.psd OUTDIR
// EXPORT is MyPsd_Load (result 1 for a document), FilePsd_Export, Psd2Png, GetImgFileSize,
// PsdNewFile or PsdGetLayers; what the call writes goes into OUTDIR. Prints "result N" and
// "peak KB"; exits 2 when it cannot make the call.
#include "imagefile/m_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::string library_path() {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = 0;
    std::string folder(exe);
    folder.erase(folder.find_last_of('/'));
    return folder + "/../lib/libm_file.so";
}

long long peak_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

int call(void* library, const std::string& name, const char* psd, const std::string& out, int* result) {
    void* symbol = ::dlsym(library, name.c_str());
    if (!symbol) return 2;
    if (name == "MyPsd_Load") {
        auto close = reinterpret_cast<int (*)(psd_document*)>(::dlsym(library, "MyPsd_Close"));
        if (!close) return 2;
        psd_document* doc = reinterpret_cast<psd_document* (*)(const char*)>(symbol)(psd);
        *result = doc ? 1 : 0;
        if (doc) close(doc);
    } else if (name == "FilePsd_Export") {
        FilePsdInfo info{};
        *result = reinterpret_cast<int (*)(FilePsdInfo*, const char*, const char*)>(symbol)(&info, psd,
                                                                                            (out + "/layer").c_str());
    } else if (name == "Psd2Png") {
        *result = reinterpret_cast<int (*)(const char*, const char*)>(symbol)(psd, (out + "/merged.png").c_str());
    } else if (name == "GetImgFileSize") {
        int width = 0, height = 0;
        *result = reinterpret_cast<int (*)(const char*, int*, int*)>(symbol)(psd, &width, &height);
    } else if (name == "PsdNewFile") {
        auto close = reinterpret_cast<int (*)(int)>(::dlsym(library, "PsdCloseFile"));
        if (!close) return 2;
        *result = reinterpret_cast<int (*)(const char*, const char*)>(symbol)((out + "/new.psd").c_str(), psd);
        if (*result >= 0) close(*result);
    } else if (name == "PsdGetLayers") {
        *result = reinterpret_cast<int (*)(const char*)>(symbol)(psd);
    } else {
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: imagefile_export_peak EXPORT FILE.psd OUTDIR\n");
        return 2;
    }
    void* library = ::dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "libm_file.so: %s\n", ::dlerror());
        return 2;
    }
    int result = 0;
    if (call(library, argv[1], argv[2], argv[3], &result) != 0) {
        std::fprintf(stderr, "no such export: %s\n", argv[1]);
        return 2;
    }
    std::printf("result %d\npeak %lld\n", result, peak_kb());
    ::dlclose(library);
    return 0;
}
