// Saving and opening a 20-layer 1920 x 1080 document, and the capture of one undo step (the
// current layer, and the whole stack).
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int width = 1920, height = 1080, layers = 20;

// Each layer carries a painted band of gradients with some detail over a transparent rest, as
// painted layers do; the bottom one is a full picture.
void paint_layer(layer_bitmap* b, int index) {
    const int top = index == 0 ? 0 : (index * 47) % (height - 300);
    bench_paint_layer_rows(b, index, top, index == 0 ? height : top + 300);
}

struct bench_document {
    std::string folder, path;
    mox_file doc;
    bench_document() {
        char pattern[] = "/tmp/mox-doc-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/bench.mox";
        doc.init();
        doc.new_document(width, height);
        paint_layer(doc.data->layer_bitmap(0), 0);
        for (int i = 1; i < layers; i++) {
            doc.data->add_layer(true);
            paint_layer(doc.data->layer_bitmap(i), i);
        }
        doc.save(path.c_str());
    }
    ~bench_document() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

bench_document& shared() {
    static bench_document* d = new bench_document; // kept for the whole run
    return *d;
}

void BM_SaveDocument(benchmark::State& state) {
    bench_document& d = shared();
    for (auto _ : state)
        if (!d.doc.save(d.path.c_str())) state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4 * layers);
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
    bench_document& d = shared();
    mox_file reader;
    reader.init();
    for (auto _ : state)
        if (!reader.open(d.path.c_str())) state.SkipWithError("open failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4 * layers);
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

void BM_UndoCaptureCurrentLayer(benchmark::State& state) {
    bench_document& d = shared();
    d.doc.data->current = layers / 2;
    for (auto _ : state)
        if (!d.doc.push_undo(UNDO_CURRENT_LAYER)) state.SkipWithError("push failed");
}
BENCHMARK(BM_UndoCaptureCurrentLayer)->Unit(benchmark::kMillisecond);

void BM_UndoCaptureAllLayers(benchmark::State& state) {
    bench_document& d = shared();
    for (auto _ : state)
        if (!d.doc.push_undo(UNDO_ALL_LAYERS)) state.SkipWithError("push failed");
}
BENCHMARK(BM_UndoCaptureAllLayers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
