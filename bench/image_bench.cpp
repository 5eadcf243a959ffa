// Decode and encode of BMP, PNG and JPEG and resize and rotate of a 1920 x 1080 picture.
// bench/image_vs_magick.sh runs the same work through ImageMagick and prints the ratios.
#include "bench/bench_support.h"
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Times the reading and writing of three picture formats and two geometry operations on one
// generated 1920 x 1080 picture. The decode benchmarks read files that inputs() writes once, on
// first use, into a temporary folder; the encode benchmarks make their own picture and write the
// same output file there in each round. Resize and rotate work in memory on a new clone per round.
// The files are removed when the static object behind inputs() is destroyed at exit.
constexpr int width = 1920, height = 1080;

struct files {
    std::string folder, bmp, png, jpg;
    files() {
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
        // If it fails, the files go straight into /tmp.
        char pattern[] = "/tmp/mox-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        bmp = folder + "/in.bmp";
        png = folder + "/in.png";
        jpg = folder + "/in.jpg";
        dib* d = bench_photo_picture(width, height);
        dib_save_bmp(bmp.c_str(), d);
        dib_save_png(png.c_str(), d, nullptr);
        dib_save_jpeg(jpg.c_str(), d);
        dib_free(d);
    }
    ~files() {
        // The output name of each encode benchmark has to be in this list too, since rmdir removes
        // only an empty folder. For a file that a filtered run never wrote, remove just fails and
        // the result is ignored.
        for (const std::string& f : {bmp, png, jpg, folder + "/out.bmp", folder + "/out.png", folder + "/out.jpg"})
            std::remove(f.c_str());
        rmdir(folder.c_str());
    }
};

files& inputs() {
    static files f;
    return f;
}

// Callers evaluate inputs() before the loop starts, so writing the files is not timed. A round
// covers loading and freeing.
void decode(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        dib* d = dib_load_file(path.c_str());
        if (!d) state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(d);
        dib_free(d);
    }
}

void BM_bmp_decode(benchmark::State& s) { decode(s, inputs().bmp); }
void BM_png_decode(benchmark::State& s) { decode(s, inputs().png); }
void BM_jpeg_decode(benchmark::State& s) { decode(s, inputs().jpg); }

template <int (*Save)(const char*, const dib*)> void encode(benchmark::State& state, const char* name) {
    dib* d = bench_photo_picture(width, height);
    std::string out = inputs().folder + "/" + name;
    for (auto _ : state)
        if (!Save(out.c_str(), d)) state.SkipWithError("cannot write");
    dib_free(d);
}

// encode takes a function of exactly two parameters as its template argument, so the third one of
// dib_save_png is fixed here.
int save_png_plain(const char* path, const dib* d) { return dib_save_png(path, d, nullptr); }

void BM_bmp_encode(benchmark::State& s) { encode<dib_save_bmp>(s, "out.bmp"); }
void BM_png_encode(benchmark::State& s) { encode<save_png_plain>(s, "out.png"); }
void BM_jpeg_encode(benchmark::State& s) { encode<dib_save_jpeg>(s, "out.jpg"); }

void BM_resize_to_1280x720(benchmark::State& state) {
    dib* d = bench_photo_picture(width, height);
    for (auto _ : state) {
        // The clone is made inside the loop and so counts towards the time, as it does in the
        // rotation below.
        dib* copy = dib_clone(d);
        dib* out = dib_resize(copy, 1280, 720);
        benchmark::DoNotOptimize(out);
        dib_free(out);
    }
    dib_free(d);
}

void BM_rotate_30_degrees(benchmark::State& state) {
    dib* d = bench_photo_picture(width, height);
    for (auto _ : state) {
        dib* out = dib_rotate(dib_clone(d), 30.0f, RGB(0, 255, 0));
        benchmark::DoNotOptimize(out);
        dib_free(out);
    }
    dib_free(d);
}

BENCHMARK(BM_bmp_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bmp_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize_to_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_30_degrees)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
