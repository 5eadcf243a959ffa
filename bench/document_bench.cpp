// Saving and opening a 20-layer 1920 x 1080 document, beside zlib deflating and inflating the
// same streams (the layers' packed bitmaps at the writer's settings) in the same run, and the
// capture of one undo step (the current layer, and the whole stack).
// Compares: BM_SaveDocument with BM_ZlibDeflateSameStreams, BM_OpenDocument with
// BM_ZlibInflateSameStreams (aim: at most 1.2 times) and with BM_ZlibInflateHeldStreams, which
// keeps its blocks as a document keeps its layers.
#include "bench/bench_support.h"
#include "document/document_shell.h"
#include "document/mox_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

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
    void remove_file() const {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

// Kept for the whole run (never destroyed, so no document outlives the memory it counts on);
// its file and folder go when the program ends.
bench_document& shared() {
    static bench_document* d = new bench_document;
    static const bool removed_at_exit = std::atexit([] { d->remove_file(); }) == 0;
    (void)removed_at_exit;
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

// The packed bitmaps the document file holds: each layer's image and alpha plane.
std::vector<const dib*> document_bitmaps(bench_document& d) {
    std::vector<const dib*> out;
    for (int i = 0; i < layers; i++) {
        const layer_bitmap* b = d.doc.data->layer_bitmap(i);
        out.push_back(b->image);
        if (b->alpha) out.push_back(b->alpha);
    }
    return out;
}

void BM_ZlibDeflateSameStreams(benchmark::State& state) {
    bench_document& d = shared();
    const std::vector<const dib*> bitmaps = document_bitmaps(d);
    std::vector<Bytef> out;
    for (auto _ : state)
        for (const dib* picture : bitmaps) {
            const uLong size = uLong(dib_total_size(picture));
            uLongf packed = compressBound(size);
            out.resize(packed);
            if (compress2(out.data(), &packed, reinterpret_cast<const Bytef*>(picture), size, Z_DEFAULT_COMPRESSION) !=
                Z_OK)
                state.SkipWithError("deflate failed");
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4 * layers);
}
BENCHMARK(BM_ZlibDeflateSameStreams)->Unit(benchmark::kMillisecond);

// The document's bitmaps deflated as the writer does, with their unpacked sizes.
struct packed_streams {
    std::vector<std::vector<Bytef>> streams;
    std::vector<uLong> sizes;
    explicit packed_streams(bench_document& d) {
        for (const dib* picture : document_bitmaps(d)) {
            const uLong size = uLong(dib_total_size(picture));
            uLongf packed = compressBound(size);
            std::vector<Bytef> stream(packed);
            compress2(stream.data(), &packed, reinterpret_cast<const Bytef*>(picture), size, Z_DEFAULT_COMPRESSION);
            stream.resize(packed);
            streams.push_back(std::move(stream));
            sizes.push_back(size);
        }
    }
    // Inflates stream i into a new block.
    std::unique_ptr<Bytef[]> inflate(size_t i, benchmark::State& state) const {
        std::unique_ptr<Bytef[]> out(new Bytef[sizes[i]]);
        uLongf size = sizes[i];
        if (uncompress(out.get(), &size, streams[i].data(), uLong(streams[i].size())) != Z_OK)
            state.SkipWithError("inflate failed");
        return out;
    }
};

void BM_ZlibInflateSameStreams(benchmark::State& state) {
    const packed_streams packed(shared());
    for (auto _ : state)
        for (size_t i = 0; i < packed.streams.size(); i++) {
            // A new block each time, freed at once: the allocator hands the same memory back,
            // warm in the cache.
            std::unique_ptr<Bytef[]> out = packed.inflate(i, state);
            benchmark::DoNotOptimize(out.get());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4 * layers);
}
BENCHMARK(BM_ZlibInflateSameStreams)->Unit(benchmark::kMillisecond);

// The same, the blocks kept as an open document keeps its layers: all of one pass held until
// the next pass has inflated its own, as opening reads a document whole before the one open
// before it goes. Each pass writes into memory not touched just before, as opening does.
void BM_ZlibInflateHeldStreams(benchmark::State& state) {
    const packed_streams packed(shared());
    std::vector<std::unique_ptr<Bytef[]>> before;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Bytef[]>> blocks;
        for (size_t i = 0; i < packed.streams.size(); i++) blocks.push_back(packed.inflate(i, state));
        before = std::move(blocks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4 * layers);
}
BENCHMARK(BM_ZlibInflateHeldStreams)->Unit(benchmark::kMillisecond);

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
