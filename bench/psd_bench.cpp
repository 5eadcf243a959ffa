// Opening and saving a 20-layer 1920 x 1080 PSD through the exchange exports of libm_file.so
// (loaded with dlopen, as the main program loads it), beside ImageMagick doing the same
// conversions in the same run: PSD to one PNG per layer, and PNG layers to a PSD; and the whole
// open of the PSD as a document (the exchange, then the layers read back), beside ImageMagick
// reading the same file.
// Compares: BM_psd_open_document with BM_psd_read_imagemagick (aim: at most its time).
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "imagefile/m_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

namespace {

constexpr int width = 1920, height = 1080, layers = 20;

using export_fn = int (*)(FilePsdInfo*, const char*, const char*);
using import_fn = int (*)(FilePsdInfo*, const char*, const char*);

std::string library_path() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.find_last_of('/')) + "/../lib/libm_file.so";
}

// Layers of a painting: each a band of strokes over transparency, the bottom one opaque.
void write_layer(const std::string& path, int index) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            bool covered = index == 0 || std::abs((x + index * 97) % 640 - y % 480 - 80) < 60 + index * 3;
            p[0] = uint8_t(x / 8 + index * 11);
            p[1] = uint8_t(y / 5 + index * 29);
            p[2] = uint8_t((x + y) / 12 + index * 53);
            p[3] = covered ? uint8_t(index == 0 ? 255 : 160 + (x % 96)) : 0;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
}

struct fixture {
    std::string folder, prefix, psd;
    void* library = nullptr;
    export_fn exporter = nullptr;
    import_fn importer = nullptr;
    FilePsdInfo info{};

    fixture() {
        char pattern[] = "/tmp/mox-psd-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        prefix = folder + "/layer";
        psd = folder + "/painting.psd";
        library = dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library) {
            exporter = reinterpret_cast<export_fn>(dlsym(library, "FilePsd_Export"));
            importer = reinterpret_cast<import_fn>(dlsym(library, "FilePsd_Import"));
        }
        info.width = width, info.height = height, info.count = layers;
        for (int i = 0; i < layers; ++i) {
            write_layer(prefix + "_" + std::to_string(i) + ".png", i);
            info.opacity[i] = static_cast<uint8_t>(255 - i * 5);
            info.hidden[i] = i == 7;
        }
        if (importer) importer(&info, psd.c_str(), prefix.c_str());
    }
    ~fixture() {
        if (library) dlclose(library);
        std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
};

fixture& shared() {
    static fixture f;
    return f;
}

void run(benchmark::State& state, const std::string& command) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_psd_open_exchange(benchmark::State& state) {
    fixture& f = shared();
    if (!f.exporter) return state.SkipWithError("libm_file.so is not beside the benchmark");
    std::string out = f.folder + "/open";
    for (auto _ : state) {
        FilePsdInfo info{};
        if (!f.exporter(&info, f.psd.c_str(), out.c_str()) || info.count != layers)
            state.SkipWithError("export failed");
    }
}

void BM_psd_open_imagemagick(benchmark::State& state) {
    fixture& f = shared();
    // Every layer of the same file to its own PNG (the merged image dropped).
    std::string command = "convert '" + f.psd + "' -delete 0 PNG32:'" + f.folder + "/im_open_%d.png'";
    for (auto _ : state) run(state, command);
}

void BM_psd_save_exchange(benchmark::State& state) {
    fixture& f = shared();
    if (!f.importer) return state.SkipWithError("libm_file.so is not beside the benchmark");
    std::string out = f.folder + "/saved.psd";
    for (auto _ : state) {
        FilePsdInfo info = f.info;
        if (!f.importer(&info, out.c_str(), f.prefix.c_str())) state.SkipWithError("import failed");
    }
}

void BM_psd_save_imagemagick(benchmark::State& state) {
    fixture& f = shared();
    // ImageMagick writes its first picture as the merged image: the flattened layers, then each layer.
    std::string inputs;
    for (int i = 0; i < layers; ++i) inputs += " '" + f.prefix + "_" + std::to_string(i) + ".png'";
    std::string command = "convert \\(" + inputs + " -background none -flatten \\)" + inputs + " -compress None '" +
                          f.folder + "/im_saved.psd'";
    for (auto _ : state) run(state, command);
}

// The folder the document's temporary files go to while the benchmark runs.
std::string g_temp_folder;

void BM_psd_open_document(benchmark::State& state) {
    fixture& f = shared();
    g_temp_folder = f.folder + "/";
    g_document_shell.build_path = [](char* out, const char* code) {
        out[0] = 0;
        if ((code[0] == 'H' || code[0] == 'h') && (code[1] == 'T' || code[1] == 't')) {
            const std::string path = g_temp_folder + (code + 2);
            if (path.size() < 512) std::memcpy(out, path.c_str(), path.size() + 1);
        }
    };
    for (auto _ : state) {
        mox_file doc;
        if (!doc.init() || !doc.open(f.psd.c_str())) state.SkipWithError("the PSD does not open as a document");
    }
    g_document_shell.build_path = nullptr;
}

void BM_psd_read_imagemagick(benchmark::State& state) {
    fixture& f = shared();
    std::string command = "convert '" + f.psd + "' null:";
    for (auto _ : state) run(state, command);
}

BENCHMARK(BM_psd_open_document)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_psd_read_imagemagick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_psd_open_exchange)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_psd_open_imagemagick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_psd_save_exchange)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_psd_save_imagemagick)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
