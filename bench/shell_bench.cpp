// The desktop's frame on the headless backend at 1920 x 1080: composing the whole frame (the
// background, every panel body, the back buffer copied out in one BitBlt), composing a small
// update rectangle, and the program's start-up up to its first frame. The program runs as it
// does for users (its WinMain); the measurement happens inside its message loop, the first
// time the loop goes idle after the first frame.
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_message.h"
#include "platform/system/win_time.h"
#include "platform/window/win_window.h"
#include "shell/core/app_core.h"
#include "shell/startup/app_environment.h"
#include "shell/startup/shell_entry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int k_width = 1920, k_height = 1080;

// The user's folders in a scratch folder of this run, so the benchmark touches nothing of the
// user's own.
class scratch_world {
public:
    scratch_world() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mox-bench-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) folder_ = made;
        for (const char* sub : {"data", "config", "run"}) std::filesystem::create_directories(folder_ + "/" + sub);
        std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
        ::setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
        ::setenv("HOME", folder_.c_str(), 1);
    }
    ~scratch_world() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

using clock_type = std::chrono::steady_clock;

struct program_run {
    // Called once, on the first idle wait after the first frame; null measures nothing.
    void (*measure)(program_run* run, HWND window) = nullptr;
    benchmark::State* state = nullptr;
    clock_type::time_point started{};
    double first_frame_seconds = 0;
    bool measured = false;
};

void on_idle(void* context) {
    auto* run = static_cast<program_run*>(context);
    HWND window = g_env.main_hwnd;
    if (!run->measured && window && g_core.main_mode) {
        run->measured = true;
        run->first_frame_seconds = std::chrono::duration<double>(clock_type::now() - run->started).count();
        if (run->measure) run->measure(run, window);
    }
    // Close without the exit question. Start-up may wait before the window exists (for the
    // splash thread): the clock then runs on.
    if (window) {
        PostMessageA(window, WM_CLOSE, 1, 0);
    } else {
        int next = platform_next_timer_ms();
        platform_clock_advance(static_cast<DWORD>(next > 0 ? next : 10));
    }
}

// Runs the program once on a fresh headless screen; false when it did not reach its first frame.
bool run_program(program_run* run) {
    platform_start_headless(k_width, k_height);
    platform_set_idle_driver(on_idle, run);
    char command_line[1] = {0};
    run->started = clock_type::now();
    WinMain(platform_instance(), nullptr, command_line, SW_SHOW);
    platform_set_idle_driver(nullptr, nullptr);
    platform_stop();
    return run->measured;
}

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
    if (!run_program(&run)) state.SkipWithError("the program did not reach its first frame");
    state.SetItemsProcessed(state.iterations() * k_width * k_height);
}
BENCHMARK(BM_compose_full_frame)->Unit(benchmark::kMillisecond);

void BM_compose_small_update(benchmark::State& state) {
    scratch_world world;
    program_run run;
    run.measure = measure_small_update;
    run.state = &state;
    if (!run_program(&run)) state.SkipWithError("the program did not reach its first frame");
}
BENCHMARK(BM_compose_small_update)->Unit(benchmark::kMicrosecond);

// From the program's entry to its first frame on the screen (the splash's 1500 ms pass on the
// virtual clock); the user's tree already exists, as on every start but the first.
void BM_start_up_to_first_frame(benchmark::State& state) {
    scratch_world world;
    program_run seed;
    run_program(&seed);
    for (auto _ : state) {
        program_run run;
        if (!run_program(&run)) {
            state.SkipWithError("the program did not reach its first frame");
            break;
        }
        state.SetIterationTime(run.first_frame_seconds);
    }
}
BENCHMARK(BM_start_up_to_first_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
