// The dab engines' stroke cost per pixel of travel: every textured-tip and bitmap-tip pen at the
// smallest, middle and largest slider size, and beside each tip size the raster brush with a dab
// of the same diameter, all in the same run (bench/tip_stroke_ratio.sh prints them side by side),
// and what blending alone costs at each pen's diameter and spacing.
#include "bench/bench_support.h"
#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "paint/brush/mp_engine.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "paint/tips/dab_walk.h"
#include "platform/system/platform_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int side = 512;
constexpr float start_x = 40, end_x = side - 40, mid_y = side / 2;
constexpr float segment = 4;              // pixels of travel per pointer event
constexpr float travel = end_x - start_x; // pixels of travel per stroke
constexpr COLORREF colour = 0x2040C0;

struct bench_layer {
    bench_layer() : layer(layer_bitmap_create(side, side, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)) {}
    ~bench_layer() { layer_bitmap_free(layer); }
    layer_bitmap* layer;
};

void set_counters(benchmark::State& state, int diameter) {
    state.counters["diameter"] = diameter;
    // Seconds per pixel of travel, shown as nanoseconds by the script.
    state.counters["s/px"] = benchmark::Counter(static_cast<double>(state.iterations()) * travel,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One stroke across the layer with a pen of the table at a slider value.
void tip_stroke(benchmark::State& state, int32_t key, float value) {
    mox_pen_engine engine;
    if (!engine.select_pen(key, 0) || !engine.set_size(value)) {
        state.SkipWithError("the pen cannot be selected (is the stock tree built?)");
        return;
    }
    const int diameter = engine.pen_row->engine == PEN_ENGINE_TEXTURED_TIP ? engine.tex_state.tips.size
                                                                           : engine.tip_state.size;
    for (auto _ : state) {
        state.PauseTiming();
        bench_layer l;
        platform_clock_set_virtual(7);
        state.ResumeTiming();
        engine.begin_stroke(l.layer, start_x, mid_y, 1, 0.8f);
        for (float x = start_x + segment; x <= end_x; x += segment) {
            RECT d;
            engine.stroke_segment(1, l.layer, x, mid_y, colour, 1.0f, 0.8f, 0, 0, nullptr, nullptr, &d);
        }
        engine.end_stroke();
        state.PauseTiming();
        {
            bench_layer discard; // freed outside the timing
        }
        state.ResumeTiming();
    }
    set_counters(state, diameter);
}

std::string g_stock;

// The raster brush with dabs of the same diameter along the same path.
void raster_stroke(benchmark::State& state, int diameter) {
    mp_engine engine;
    if (!engine.init() || !engine.load_brush("experimental$soft", (g_stock + "GLIB/penpat/mp").c_str())) {
        state.SkipWithError("the raster brush cannot be read (is the stock tree built?)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bench_layer l;
        state.ResumeTiming();
        engine.set_paint(colour, 1.0f, diameter / 2.0f, nullptr, nullptr, 0);
        engine.begin_stroke(start_x, mid_y, 0.8f);
        for (float x = start_x + segment; x <= end_x; x += segment) {
            RECT d;
            engine.stroke_to(l.layer, x, mid_y, 0.8f, 0.016f, nullptr, &d);
        }
        engine.stroke_started = 0;
        state.PauseTiming();
        { bench_layer discard; }
        state.ResumeTiming();
    }
    set_counters(state, diameter);
}

// The least a tip pen can cost: a disc of its diameter blended in the pen colour at one
// opacity, a dab every `step` pixels of travel as the pen spaces them, with no tip, paper or
// opacity of its own to work out: the blending alone.
void blend_floor(benchmark::State& state, int diameter, double step) {
    std::vector<float> opacities(size_t(diameter), 0.5f);
    const double r = diameter / 2.0;
    for (auto _ : state) {
        state.PauseTiming();
        bench_layer l;
        state.ResumeTiming();
        for (double x = start_x; x <= end_x; x += step)
            for (int row = 0; row < diameter; ++row) {
                const double dy = row + 0.5 - r, half = std::sqrt(std::max(0.0, r * r - dy * dy));
                const LONG from = LONG(x - half), to = LONG(x + half);
                if (to > from)
                    layer_bitmap_blend_colour_row_at(l.layer, from, LONG(mid_y - r) + row, 0xC0, 0x40, 0x20,
                                                     opacities.data(), nullptr, to - from);
            }
        state.PauseTiming();
        { bench_layer discard; }
        state.ResumeTiming();
    }
    set_counters(state, diameter);
}

// "Gpenpat\mp" is "<stock>/GLIB/penpat/mp".
void stock_resolver(char* out, const char* name) {
    std::string path = g_stock + "GLIB/" + (name[0] ? name + 1 : name);
    for (char& c : path)
        if (c == '\\') c = '/';
    std::snprintf(out, PEN_PATH_SIZE, "%s", path.c_str());
}

// Registers each tip pen at three sizes and the raster brush at every tip diameter they use.
void register_strokes() {
    std::set<int> diameters;
    for (const pen_table_row& row : pen_table) {
        if (row.engine == PEN_ENGINE_RASTER) continue;
        for (float value : {0.0f, 0.5f, 1.0f}) {
            mox_pen_engine engine;
            if (!engine.select_pen(row.key, 0) || !engine.set_size(value)) continue;
            const int diameter = row.engine == PEN_ENGINE_TEXTURED_TIP ? engine.tex_state.tips.size
                                                                       : engine.tip_state.size;
            diameters.insert(diameter);
            const std::string name = row.name + std::string("/") + std::to_string(diameter);
            benchmark::RegisterBenchmark(("TipStroke/" + name).c_str(), tip_stroke, row.key, value)
                ->Unit(benchmark::kMicrosecond);
            const double step = row.engine == PEN_ENGINE_TEXTURED_TIP ? (diameter - 1) * engine.tex_state.spacing
                                                                      : (diameter - 1) * engine.tip_state.spacing;
            benchmark::RegisterBenchmark(("BlendFloor/" + name).c_str(), blend_floor, diameter,
                                         std::max(step, DAB_MIN_STEP))
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (int d : diameters)
        benchmark::RegisterBenchmark(("RasterStroke/" + std::to_string(d)).c_str(), raster_stroke, d)
            ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv) {
    g_stock = bench_stock_folder();
    pen_set_resource_resolver(stock_resolver);
    opacity_table_init();
    register_strokes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
