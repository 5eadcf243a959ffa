// Placing a picture from a document file of 1000 layers of 320 x 240 (the picture pickers): the
// file flattened as it is read (BM_PlaceMergeAsRead, what the pickers do), beside reading every
// layer first and flattening them (BM_PlaceReadAllThenMerge, the preview reader's way). Each
// reports its time, the peak of the image core's live bytes and the peak resident memory of the
// process during the run (VmHWM, reset before each run through /proc/self/clear_refs).
#include "bench/bench_support.h"
#include "document/document_shell.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "image/codecs/codec_io.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int width = 320, height = 240, layers = 1000, patterns = 10;

// The file: the bottom layer a full picture, the others one of a few painted bands over
// transparency, written with the document's own layer writer.
struct thousand_layer_file {
    std::string folder, path;
    thousand_layer_file() {
        char pattern[] = "/tmp/mox-place-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/thousand.mox";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return;
        io_write_le16(file, MOX_TAG_DEFAULT_NAMES);
        for (uint32_t v : {uint32_t(width), uint32_t(height), 0u, uint32_t(layers)}) io_write_le32(file, v);
        layer_record* kinds[patterns] = {};
        for (int k = 0; k < patterns; k++) {
            layer_bitmap* b = k == 0 ? layer_bitmap_create(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                                     : layer_bitmap_create_alpha(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
            const int top = k == 0 ? 0 : (k * 23) % (height - 60);
            bench_paint_layer_rows(b, k, top, k == 0 ? height : top + 60);
            layer_bitmap_compute_painted_box(b);
            kinds[k] = layer_record_create(b, 1, k % 3 == 0 ? 1.0f : 0.6f);
        }
        for (int i = 0; i < layers; i++)
            layer_record_write(kinds[i == 0 ? 0 : 1 + (i - 1) % (patterns - 1)], file, false);
        io_write_le32(file, 0);
        io_write_le32(file, 0);
        std::fclose(file);
        for (layer_record* r : kinds) layer_record_free(r);
    }
    void remove_file() const {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

thousand_layer_file& shared() {
    static thousand_layer_file* f = new thousand_layer_file;
    static const bool removed_at_exit = std::atexit([] { f->remove_file(); }) == 0;
    (void)removed_at_exit;
    return *f;
}

// The process's peak resident memory in bytes since the last reset_resident_peak.
void reset_resident_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
int64_t resident_peak() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            int64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return 0;
}

template <typename Place> void run_placement(benchmark::State& state, Place place) {
    const std::string& path = shared().path;
    int64_t image_peak = 0, resident = 0;
    for (auto _ : state) {
        const int64_t before = mem_live_bytes();
        mem_reset_peak();
        reset_resident_peak();
        dib* picture = place(path.c_str());
        if (!picture) state.SkipWithError("the file could not be read");
        image_peak = mem_peak_bytes() - before;
        resident = resident_peak();
        dib_free(picture);
    }
    state.counters["image_peak_MB"] = double(image_peak) / 1e6;
    state.counters["resident_peak_MB"] = double(resident) / 1e6;
}

void BM_PlaceMergeAsRead(benchmark::State& state) {
    run_placement(state, [](const char* path) { return mox_compose_file(path, false, nullptr, nullptr); });
}
BENCHMARK(BM_PlaceMergeAsRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlaceReadAllThenMerge(benchmark::State& state) {
    run_placement(state, [](const char* path) -> dib* {
        mox_file_disk reader;
        return reader.read(path) ? reader.compose_preview(false, nullptr) : nullptr;
    });
}
BENCHMARK(BM_PlaceReadAllThenMerge)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
