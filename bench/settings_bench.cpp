// The program's start and quit (headless, from its entry until it has ended) with a settings
// file of the size a user's can grow to beside a normal one. The program reads its settings at
// start and writes them at quit; each run starts from a file whose first-run flag is set, so
// that the quit has a change to write.
#include "bench/program_run.h"

#include <fstream>
#include <string>

namespace {

// The settings the program keeps, as it writes them, and `megabytes` of other settings in a
// group of their own (as another program's or an old version's may pile up).
std::string settings_text(int megabytes) {
    std::string text = "[SOFTWARE]\n\n[SOFTWARE\\Varno Software]\n\n[SOFTWARE\\Varno Software\\Mox]\n"
                       "Para_FirstRun=s:1\nPara_BackGroundSeq_1=s:5\nPara_FileRecentNum=s:0\n"
                       "Para_ForeColour=s:1,2,3,4,255\nPara_Opacity=s:200\n";
    if (megabytes > 0) {
        text += "\n[SOFTWARE\\Varno Software\\Kept]\n";
        const std::string filler(100, 'x');
        for (int i = 0; text.size() < size_t(megabytes) << 20; ++i)
            text += "Entry" + std::to_string(i) + "=s:" + filler + "\n";
    }
    return text;
}

void BM_start_and_quit(benchmark::State& state) {
    scratch_world world;
    const std::string folder = world.folder() + "/config/mox", file = folder + "/machine.ini";
    std::filesystem::create_directories(folder);
    const std::string text = settings_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        program_run run;
        const auto started = clock_type::now();
        if (!run_program(&run)) {
            state.SkipWithError("the program did not reach its first frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - started).count());
    }
    state.counters["settings_MB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(BM_start_and_quit)->Arg(0)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
