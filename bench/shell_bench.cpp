// The desktop's frame on the headless backend at 1920 x 1080: composing the whole frame (the
// background, every panel body, the back buffer copied out in one BitBlt), composing a small
// update rectangle, and the program's start-up up to its first frame. The program runs as it
// does for users (its WinMain); the measurement happens inside its message loop, the first
// time the loop goes idle after the first frame.
#include "bench/program_run.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;

void measure_full_frame(program_run* run, HWND window) {
    for (auto _ : *run->state) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}

void measure_small_update(program_run* run, HWND window) {
    // A 64 x 64 square in the middle of the canvas, as a brush dab or a cursor move leaves.
    const RECT square{k_width / 2 - 32, k_height / 2 - 32, k_width / 2 + 32, k_height / 2 + 32};
    for (auto _ : *run->state) {
        InvalidateRect(window, &square, FALSE);
        UpdateWindow(window);
    }
}

void BM_compose_full_frame(benchmark::State& state) {
    scratch_world world;
    program_run run;
    run.measure = measure_full_frame;
    run.state = &state;
    if (!run_program(&run, k_width, k_height)) state.SkipWithError("the program did not reach its first frame");
    state.SetItemsProcessed(state.iterations() * k_width * k_height);
}
BENCHMARK(BM_compose_full_frame)->Unit(benchmark::kMillisecond);

void BM_compose_small_update(benchmark::State& state) {
    scratch_world world;
    program_run run;
    run.measure = measure_small_update;
    run.state = &state;
    if (!run_program(&run, k_width, k_height)) state.SkipWithError("the program did not reach its first frame");
}
BENCHMARK(BM_compose_small_update)->Unit(benchmark::kMicrosecond);

// From the program's entry to its first frame on the screen (the splash's 1500 ms pass on the
// virtual clock); the user's tree already exists, as on every start but the first.
void BM_start_up_to_first_frame(benchmark::State& state) {
    scratch_world world;
    program_run seed;
    run_program(&seed, k_width, k_height);
    for (auto _ : state) {
        program_run run;
        if (!run_program(&run, k_width, k_height)) {
            state.SkipWithError("the program did not reach its first frame");
            break;
        }
        state.SetIterationTime(run.first_frame_seconds);
    }
}
BENCHMARK(BM_start_up_to_first_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
