#include "platform/system/platform_clock.h"
#include "platform/system/win_error.h"
#include "platform/system/win_sync.h"
#include "platform/system/win_thread.h"
#include "platform/system/win_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

// Each row: an event's kind and starting state, then a sequence of waits with timeout 0 and
// what each returns. An auto-reset event's signal is consumed by the first successful poll.
TEST(sync, zero_timeout_polls_of_events) {
    struct row {
        const char* what;
        BOOL manual;
        BOOL initial;
        bool set_before;
        DWORD first, second;
    };
    const row rows[] = {
        {"auto-reset, signalled: the first poll consumes it", FALSE, TRUE, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"auto-reset, set later: likewise", FALSE, FALSE, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"auto-reset, never set", FALSE, FALSE, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"manual-reset stays signalled", TRUE, TRUE, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"manual-reset, set later", TRUE, FALSE, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
    };
    for (const row& r : rows) {
        HANDLE event = CreateEventA(nullptr, r.manual, r.initial, nullptr);
        ASSERT_NE(event, nullptr) << r.what;
        if (r.set_before) {
            EXPECT_TRUE(SetEvent(event)) << r.what;
        }
        EXPECT_TRUE(platform_event_peek(event) == (r.first == WAIT_OBJECT_0)) << r.what; // peeking consumes nothing
        EXPECT_EQ(WaitForSingleObject(event, 0), r.first) << r.what;
        EXPECT_EQ(WaitForSingleObject(event, 0), r.second) << r.what;
        if (r.manual) {
            ResetEvent(event);
            EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << r.what;
        }
        EXPECT_TRUE(CloseHandle(event)) << r.what;
    }
}

TEST(sync, waits_across_threads_and_timeouts) {
    // A worker signals after a while; the waiter wakes for it, well before its long timeout.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::thread signaller([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(event);
    });
    auto start = clock_type::now();
    EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(15));
    signaller.join();

    // Nobody signals: a real timeout of about the asked length.
    start = clock_type::now();
    EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
    EXPECT_GE(clock_type::now() - start, std::chrono::milliseconds(60));

    // Waiting for any of several answers the first signalled; waiting for all needs every one.
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[2] = {event, second};
    SetEvent(second);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT); // the wait for all consumed it

    // Handles that are not live objects fail cleanly.
    CloseHandle(event);
    CloseHandle(second);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
}

// The virtual clock: a timed wait on the UI thread that times out moves the clock by its
// timeout (and a signalled wait does not); a worker thread's waits stay real.
TEST(sync, timed_waits_on_the_virtual_clock) {
    platform_clock_set_ui_thread();
    platform_clock_set_virtual(1000);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 250), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1250u);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 1250u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 1250u);

    // A thread signals while the UI thread waits: the wait ends with the signal.
    std::thread worker([event] {
        EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT); // real, leaves the clock alone
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(GetTickCount(), 1250u);
    CloseHandle(event);
    platform_clock_set_real();
}

unsigned add_to_counter(void* argument) {
    auto* counter = static_cast<volatile LONG*>(argument);
    for (int i = 0; i < 1000; ++i) InterlockedIncrement(counter);
    return 7;
}

// Threads end as signalled objects with their result; counters and critical sections hold
// under contention.
TEST(sync, threads_counters_and_critical_sections) {
    volatile LONG counter = 0;
    HANDLE threads[4];
    unsigned ids[4];
    for (int i = 0; i < 4; ++i) {
        threads[i] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, add_to_counter, (void*)&counter, 0, &ids[i]));
        ASSERT_NE(threads[i], nullptr);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(counter, 4000);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(threads[2], &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(WaitForSingleObject(threads[0], 0), WAIT_OBJECT_0); // stays signalled
    for (HANDLE thread : threads) EXPECT_TRUE(CloseHandle(thread));

    // The handle may be closed while the thread still runs.
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct pair {
        HANDLE gate, done;
    } events{gate, done};
    HANDLE early = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* e = static_cast<pair*>(p);
            WaitForSingleObject(e->gate, INFINITE);
            SetEvent(e->done);
            return 0;
        },
        &events, 0, nullptr);
    ASSERT_NE(early, nullptr);
    DWORD still = 0;
    EXPECT_TRUE(GetExitCodeThread(early, &still));
    EXPECT_EQ(still, STILL_ACTIVE);
    EXPECT_TRUE(CloseHandle(early));
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
    CloseHandle(gate);
    CloseHandle(done);

    volatile LONG value = 5;
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 5); // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 5), 5);
    EXPECT_EQ(InterlockedExchange(&value, 1), 9);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 1);
    EXPECT_EQ(InterlockedDecrement(&value), 10);

    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    long plain = 0;
    std::thread a([&] {
        for (int i = 0; i < 2000; ++i) {
            EnterCriticalSection(&section);
            EnterCriticalSection(&section); // recursive
            ++plain;
            LeaveCriticalSection(&section);
            LeaveCriticalSection(&section);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(&section);
        ++plain;
        LeaveCriticalSection(&section);
    }
    a.join();
    EXPECT_EQ(plain, 4000);
    DeleteCriticalSection(&section);
}

} // namespace
