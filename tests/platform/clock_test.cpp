#include "platform/system/platform_clock.h"
#include "platform/system/win_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The virtual clock moves only when told, and by Sleep on the UI thread; Sleep on another
// thread is real and leaves it alone. Runs as one test because the clock is process-wide.
TEST(clock, virtual_mode_moves_only_when_told) {
    DWORD real_before = GetTickCount();
    Sleep(20);
    EXPECT_GE(GetTickCount() - real_before, 20u); // real mode: a real sleep

    platform_clock_set_ui_thread();
    platform_clock_set_virtual(0xFFFFFF00u);
    EXPECT_TRUE(platform_clock_is_virtual());
    EXPECT_TRUE(platform_clock_waits_virtually());
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);

    struct step {
        const char* what;
        DWORD advance;
        DWORD sleep;
        DWORD expected;
    };
    const step steps[] = {
        {"nothing happens", 0, 0, 0xFFFFFF00u},
        {"advance", 0x80, 0, 0xFFFFFF80u},
        // Passes 2^32 and wraps, as Windows' tick count does.
        {"sleep on the UI thread advances, no real wait", 0, 60000, 60000u - 0x80u},
    };
    for (const step& s : steps) {
        auto start = std::chrono::steady_clock::now();
        platform_clock_advance(s.advance);
        Sleep(s.sleep);
        EXPECT_EQ(GetTickCount(), s.expected) << s.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << s.what;
    }

    // Another thread: not the UI thread, real sleeps, the clock stays.
    DWORD before = GetTickCount();
    bool other_virtual = true;
    auto start = std::chrono::steady_clock::now();
    std::thread([&] {
        other_virtual = platform_clock_waits_virtually();
        Sleep(30);
    }).join();
    EXPECT_FALSE(other_virtual);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(GetTickCount(), before);
    platform_clock_set_real();
}

} // namespace
