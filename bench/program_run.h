#pragma once
// The program run whole on the headless backend, as it runs for users (its WinMain), in a
// scratch world of its own: what the benchmarks of start-up and the desktop share. The
// measurement happens inside its message loop, the first time the loop goes idle after the
// first frame; then the program is closed without the exit question.
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_time.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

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

    const std::string& folder() const { return folder_; }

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

inline void on_idle(void* context) {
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
inline bool run_program(program_run* run, int width = 1920, int height = 1080) {
    platform_start_headless(width, height);
    platform_set_idle_driver(on_idle, run);
    char command_line[1] = {0};
    run->started = clock_type::now();
    WinMain(platform_instance(), nullptr, command_line, SW_SHOW);
    platform_set_idle_driver(nullptr, nullptr);
    platform_stop();
    return run->measured;
}
