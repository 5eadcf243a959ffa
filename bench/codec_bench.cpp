// Stream coders, bitmap blocks, GIF encode and decode, and every adjustment and filter on a
// 1920 x 1080 picture. bench/codec_vs_tools.sh times the nearest outside tools (pigz and
// python's zlib, ImageMagick) on the same work in the same run.
#include "bench/bench_support.h"
#include "image/codecs/dib_block.h"
#include "image/codecs/gif_read.h"
#include "image/codecs/gif_save.h"
#include "image/codecs/lzari.h"
#include "image/dib_core.h"
#include "image/filters/dib_filter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A 24-bit row is 1920 * 3 = 5760 bytes, already a multiple of 4, so the pixels alone come to 5760
// * 1080 = 6,220,800 bytes; read the millisecond figures against that size.
constexpr int width = 1920, height = 1080;

// Built on the first call and kept until the program ends. The benchmarks share this one picture,
// so it is handed out const: code that changes pixels must work on a clone, as run_filter does,
// and no caller may free it.
const dib* picture() {
    static dib* d = bench_photo_picture(width, height);
    return d;
}

// The folder is made once, on the first call, so a file written under a name is found again under
// the same name later in the run. mkdtemp replaces the X's inside the array it is given, which is
// why pattern is a writable array and is itself the result. If no folder can be made, names fall
// directly under /tmp.
std::string scratch(const char* name) {
    static std::string folder = [] {
        char pattern[] = "/tmp/mox-codec-bench-XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    return folder + "/" + name;
}

void BM_LzariPack(benchmark::State& state) {
    const dib* d = picture();
    for (auto _ : state) {
        // A new coder each time, so no iteration starts from state left by the one before.
        LZARI coder;
        uint8_t* out = nullptr;
        size_t size = 0;
        // The input starts at the dib pointer itself, not at its pixel bits, and runs for
        // dib_total_size bytes.
        coder.encode(reinterpret_cast<const uint8_t*>(d), dib_total_size(d), &out, &size);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dib_total_size(d)));
}
BENCHMARK(BM_LzariPack)->Unit(benchmark::kMillisecond);

void BM_LzariUnpack(benchmark::State& state) {
    const dib* d = picture();
    LZARI packer;
    uint8_t* packed = nullptr;
    size_t packed_size = 0;
    // Packed once before the loop, so only decoding is timed.
    packer.encode(reinterpret_cast<const uint8_t*>(d), dib_total_size(d), &packed, &packed_size);
    for (auto _ : state) {
        LZARI coder;
        uint8_t* out = nullptr;
        size_t size = 0;
        coder.decode(packed, packed_size, &out, &size);
        benchmark::DoNotOptimize(out);
    }
    // Counts unpacked bytes, as BM_LzariPack does, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dib_total_size(d)));
}
BENCHMARK(BM_LzariUnpack)->Unit(benchmark::kMillisecond);

void BM_BlockWrite(benchmark::State& state) {
    for (auto _ : state) {
        // Mode "wb" empties the file on opening, so it does not grow from one iteration to the
        // next. Opening and closing are part of the measured time.
        FILE* f = std::fopen(scratch("block").c_str(), "wb");
        benchmark::DoNotOptimize(dib_block_write(picture(), f));
        std::fclose(f);
    }
}
BENCHMARK(BM_BlockWrite)->Unit(benchmark::kMillisecond);

void BM_BlockRead(benchmark::State& state) {
    // Writes its own input, so this benchmark also works when a filter on the command line leaves
    // BM_BlockWrite out. The file must be closed before the loop: until then some bytes may still
    // sit in the stream's buffer, where a second handle can't see them.
    FILE* f = std::fopen(scratch("block").c_str(), "wb");
    dib_block_write(picture(), f);
    std::fclose(f);
    for (auto _ : state) {
        f = std::fopen(scratch("block").c_str(), "rb");
        dib* d = dib_block_read(f);
        std::fclose(f);
        dib_free(d);
    }
}
BENCHMARK(BM_BlockRead)->Unit(benchmark::kMillisecond);

void BM_GifEncode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dib_save_gif(picture(), scratch("out.gif").c_str()));
}
BENCHMARK(BM_GifEncode)->Unit(benchmark::kMillisecond);

void BM_GifDecode(benchmark::State& state) {
    // Encoded before the loop and under a name BM_GifEncode does not use, so decoding can run
    // alone.
    dib_save_gif(picture(), scratch("in.gif").c_str());
    for (auto _ : state) {
        gif_anim* gif = gif_open(scratch("in.gif").c_str());
        dib* d = gif_frame_to_dib(gif);
        gif_close(gif);
        dib_free(d);
    }
}
BENCHMARK(BM_GifDecode)->Unit(benchmark::kMillisecond);

// Each adjustment and filter on a fresh copy of the picture (the copy is not timed).
template <class F> void run_filter(benchmark::State& state, F filter) {
    for (auto _ : state) {
        state.PauseTiming();
        // The clone is made while the clock is stopped, and so is the shared picture if this is
        // its first use.
        dib* d = dib_clone(picture());
        state.ResumeTiming();
        filter(d);
        state.PauseTiming();
        dib_free(d);
        state.ResumeTiming();
    }
}

// Column x holds blue 255 - x, green x / 2 and red x, so column 0 is (255, 0, 0) and column 200 is
// (55, 100, 200). Built once and kept, so callers must not free it.
dib* gradient_palette() {
    static dib* palette = [] {
        dib* p = dib_create(256, 1, true, 0);
        for (int x = 0; x < 256; x++) {
            BYTE* q = dib_pixel_ptr(p, x, 0);
            q[0] = BYTE(255 - x), q[1] = BYTE(x / 2), q[2] = BYTE(x);
        }
        return p;
    }();
    return palette;
}

// Nine equal weights adding up to 1, so a flat area keeps its level: nine pixels of 90 give 9 * 10
// = 90.
const float blur_kernel[9] = {1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f};

void BM_Grey(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_grey(d, nullptr, nullptr); });
}
void BM_Threshold(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_threshold(d, nullptr, nullptr); });
}
void BM_Hsv(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_hsv(d, nullptr, nullptr, 40, 10, -10); });
}
void BM_BrightnessContrast(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_brightness_contrast(d, nullptr, nullptr, 20, 30); });
}
void BM_ChannelPercent(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_channel_percent(d, nullptr, nullptr, 10, 20, -30); });
}
void BM_Brightness(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_brightness(d, 30); });
}
void BM_Invert(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_invert(d, nullptr, nullptr); });
}
void BM_GradientMap(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_gradient_map(d, nullptr, nullptr, gradient_palette(), 0, 255); });
}
void BM_ReplaceColour(benchmark::State& s) {
    run_filter(s,
               [](dib* d) { dib_filter_replace_colour(d, nullptr, nullptr, RGB(100, 100, 100), RGB(255, 0, 0), 60); });
}
void BM_ChannelOffset(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_channel_offset(d, nullptr, nullptr, 10, -20, 30); });
}
void BM_AutoLevels(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_auto_levels(d, nullptr, nullptr); });
}
void BM_Mosaic(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_mosaic(d, nullptr, nullptr, 8); });
}
void BM_Scatter(benchmark::State& s) {
    run_filter(s, [](dib* d) { dib_filter_scatter_seeded(d, nullptr, nullptr, 5, 1); });
}
void BM_Convolve3x3(benchmark::State& s) {
    // The convolution returns a dib of its own, which must be freed here, inside the timed call; d
    // still belongs to run_filter.
    run_filter(s, [](dib* d) { dib_free(dib_filter_convolve(d, nullptr, nullptr, blur_kernel, 3, 3, 1.0f, 0)); });
}
BENCHMARK(BM_Grey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrightnessContrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelPercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Brightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mosaic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scatter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolve3x3)->Unit(benchmark::kMillisecond);

} // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
