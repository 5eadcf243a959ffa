// Undo at large canvases: one short stroke of the raster brush with its undo step (pushed,
// painted, undone) and adding a layer to 19 layers (pushed, added, undone), on layers of
// 1920x1080, 4000x4000 and 8000x8000, beside copying the whole layer once, which is what every
// stroke's step cost while steps held whole layers. Each row reports the bytes the undo ring
// holds after an iteration (`ring_MB`) and the bytes undo holds besides the layers in all
// (`undo_MB`: the ring and what undo keeps of the layer being changed).
// Compares: BM_StrokeStep at every size with itself at 1920x1080 (aim: at most 2 times) and with
// BM_WholeLayerCopy of the same size; BM_FirstStrokeOfNewDocument (the first stroke after the
// document was made, its memory fresh) and BM_FirstStrokeOnAnotherLayer (a stroke after choosing
// another layer) with BM_StrokeStep of the same size (aim: at most 2 times); BM_LayerSwitch (a
// stroke on the opaque bottom layer and one on a layer with alpha, by turns) with BM_StrokeStep,
// its `peak_MB` (the most live bytes above those before, over the run) with one alpha plane;
// BM_AddLayerTo19 with BM_WholeLayerCopy (one new layer is what the change makes);
// BM_NewDocument reports the image memory of a new blank document (`doc_MB`) beside its one
// layer (`layer_MB`).
#include "bench/bench_support.h"
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "image/regions/rgn_border.h"
#include "paint/brush/mp_engine.h"
#include "platform/system/platform_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr double megabyte = 1024.0 * 1024.0;
constexpr COLORREF colour = 0x2040C0;
constexpr int stroke_diameter = 24;
constexpr float stroke_travel = 100, stroke_segment = 4;

std::string g_stock;

int side_width(const benchmark::State& state) { return int(state.range(0)); }
int side_height(const benchmark::State& state) { return int(state.range(1)); }

// A document of `layers` layers of the size, each carrying a painted band as painted layers do.
std::unique_ptr<mox_file> make_document(int width, int height, int layers) {
    auto doc = std::make_unique<mox_file>();
    doc->init();
    doc->new_document(width, height);
    for (int i = 0; i < layers; i++) {
        if (i > 0) doc->data->add_layer(true);
        const int top = (i * 97) % (height - 200);
        bench_paint_layer_rows(doc->data->layer_bitmap(i), i, top, top + 200);
    }
    doc->reset_history();
    return doc;
}

void report_memory(benchmark::State& state, const mox_file& doc, int64_t layers_bytes) {
    state.counters["ring_MB"] = double(undo_ring_bytes(doc.undo_steps)) / megabyte;
    state.counters["undo_MB"] = double(mem_live_bytes() - layers_bytes) / megabyte;
}

bool load_brush(benchmark::State& state, mp_engine& engine) {
    if (engine.init() && engine.load_brush("experimental$soft", (g_stock + "GLIB/penpat/mp").c_str())) return true;
    state.SkipWithError("the raster brush cannot be read (is the stock tree built?)");
    return false;
}

// A short stroke (100 pixels of travel, a dab of 24 pixels) on the middle of the current
// layer, its step pushed first and undone after, as a painter's stroke and undo.
void stroke_and_undo(benchmark::State& state, mp_engine& engine, mox_file& doc) {
    const float x0 = doc.width() / 2.0f - stroke_travel / 2, y = doc.height() / 2.0f;
    if (!doc.push_undo(UNDO_CURRENT_LAYER)) state.SkipWithError("push failed");
    layer_bitmap* layer = doc.current_layer_bitmap();
    engine.set_paint(colour, 1.0f, stroke_diameter / 2.0f, nullptr, nullptr, 0);
    engine.begin_stroke(x0, y, 0.8f);
    for (float x = x0 + stroke_segment; x <= x0 + stroke_travel; x += stroke_segment) {
        RECT d;
        engine.stroke_to(layer, x, y, 0.8f, 0.016f, nullptr, &d);
        doc.data->mark_dirty_rect(&d, false);
    }
    engine.stroke_started = 0;
    if (!doc.undo()) state.SkipWithError("undo failed");
}

// Strokes on one layer, one after the other (the first, outside the timing, starts undo
// following the layer).
void BM_StrokeStep(benchmark::State& state) {
    mp_engine engine;
    if (!load_brush(state, engine)) return;
    std::unique_ptr<mox_file> doc = make_document(side_width(state), side_height(state), 2);
    const int64_t layers_bytes = mem_live_bytes();
    stroke_and_undo(state, engine, *doc);
    for (auto _ : state) stroke_and_undo(state, engine, *doc);
    report_memory(state, *doc, layers_bytes);
}

// The first stroke of a new document, made anew for each run (outside the timing) so that the
// stroke meets memory nothing has touched yet: `undo_MB` is what undo holds after it.
void BM_FirstStrokeOfNewDocument(benchmark::State& state) {
    mp_engine engine;
    if (!load_brush(state, engine)) return;
    int64_t undo_bytes = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<mox_file>();
        doc->init();
        doc->new_document(side_width(state), side_height(state));
        const int64_t before = mem_live_bytes();
        mem_reset_peak();
        state.ResumeTiming();
        stroke_and_undo(state, engine, *doc);
        state.PauseTiming();
        undo_bytes = mem_live_bytes() - before;
        peak = mem_peak_bytes() - before;
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["undo_MB"] = double(undo_bytes) / megabyte;
    state.counters["peak_MB"] = double(peak) / megabyte;
}

// Strokes on the opaque bottom layer and on a layer with alpha by turns, each after the layer
// was chosen (its step pushed first), as a painter goes back and forth between them; one stroke
// on each before the timing. `peak_MB` is the most that live bytes rose above where they were
// before a switch and its stroke.
void BM_LayerSwitch(benchmark::State& state) {
    mp_engine engine;
    if (!load_brush(state, engine)) return;
    std::unique_ptr<mox_file> doc = make_document(side_width(state), side_height(state), 2);
    auto switch_and_stroke = [&] {
        doc->push_undo(UNDO_LAYER_ATTRIBUTES);
        doc->data->current = 1 - doc->data->current;
        stroke_and_undo(state, engine, *doc);
    };
    switch_and_stroke();
    switch_and_stroke();
    const int64_t layers_bytes = mem_live_bytes();
    int64_t rise = 0;
    for (auto _ : state) {
        const int64_t before = mem_live_bytes();
        mem_reset_peak();
        switch_and_stroke();
        rise = std::max(rise, mem_peak_bytes() - before);
    }
    state.counters["peak_MB"] = double(rise) / megabyte;
    report_memory(state, *doc, layers_bytes);
}

// The first stroke after another layer was chosen.
void BM_FirstStrokeOnAnotherLayer(benchmark::State& state) {
    mp_engine engine;
    if (!load_brush(state, engine)) return;
    std::unique_ptr<mox_file> doc = make_document(side_width(state), side_height(state), 3);
    const int64_t layers_bytes = mem_live_bytes();
    for (auto _ : state) {
        state.PauseTiming();
        doc->push_undo(UNDO_LAYER_ATTRIBUTES);
        doc->data->current = doc->data->current == 1 ? 2 : 1;
        state.ResumeTiming();
        stroke_and_undo(state, engine, *doc);
    }
    report_memory(state, *doc, layers_bytes);
}

// Adding a layer to 19 layers: the step of the whole stack pushed, the layer added, undone.
void BM_AddLayerTo19(benchmark::State& state) {
    const int width = side_width(state), height = side_height(state);
    std::unique_ptr<mox_file> doc = make_document(width, height, 19);
    doc->data->current = 9;
    const int64_t layers_bytes = mem_live_bytes();
    for (auto _ : state) {
        if (!doc->push_undo(UNDO_ALL_LAYERS)) state.SkipWithError("push failed");
        if (!doc->data->add_layer(false)) state.SkipWithError("add failed");
        if (!doc->undo()) state.SkipWithError("undo failed");
    }
    report_memory(state, *doc, layers_bytes);
}

// A new blank document: the image memory it holds, beside that of its one layer.
void BM_NewDocument(benchmark::State& state) {
    int64_t held = 0;
    for (auto _ : state) {
        const int64_t before = mem_live_bytes();
        auto doc = std::make_unique<mox_file>();
        doc->init();
        doc->new_document(side_width(state), side_height(state));
        held = mem_live_bytes() - before;
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["doc_MB"] = double(held) / megabyte;
    state.counters["layer_MB"] = double(int64_t(side_width(state)) * side_height(state) * 3) / megabyte;
}

// What a stroke's step cost while steps held whole layers: one copy of a layer with alpha.
void BM_WholeLayerCopy(benchmark::State& state) {
    layer_bitmap* source = layer_bitmap_create_alpha(side_width(state), side_height(state), LAYER_THUMB_WIDTH,
                                                     LAYER_THUMB_HEIGHT);
    bench_paint_layer_rows(source, 1, 0, 200);
    for (auto _ : state) {
        layer_bitmap* copy = layer_bitmap_clone(source);
        benchmark::DoNotOptimize(copy);
        layer_bitmap_free(copy);
    }
    state.counters["copy_MB"] = double(int64_t(side_width(state)) * side_height(state) * 4) / megabyte;
    layer_bitmap_free(source);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({4000, 4000})->Args({8000, 8000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_StrokeStep)->Apply(sizes);
BENCHMARK(BM_FirstStrokeOfNewDocument)->Apply(sizes)->Iterations(5);
BENCHMARK(BM_FirstStrokeOnAnotherLayer)->Apply(sizes);
BENCHMARK(BM_LayerSwitch)->Apply(sizes);
BENCHMARK(BM_AddLayerTo19)->Apply(sizes)->Iterations(4);
BENCHMARK(BM_WholeLayerCopy)->Apply(sizes);
BENCHMARK(BM_NewDocument)->Apply(sizes)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    g_stock = bench_stock_folder();
    opacity_table_init();
    platform_clock_set_virtual(7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
