#include "program/notify/notify_queue.h"

#include "platform/backends/backend.h"
#include "platform/window/win_window.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/startup/parameter_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<DWORD, DWORD>> g_seen;
// What the recording receiver posts when it sees a key: (seen key, key to post, value).
std::vector<std::tuple<DWORD, DWORD, DWORD>> g_reactions;

int record(HWND, DWORD key, DWORD value) {
    g_seen.emplace_back(key, value);
    for (auto& [when, post, v] : g_reactions) {
        if (when == key) notify_post(post, v);
    }
    return key == NOTIFY_LAYERS ? 1 : 0;
}

class notify : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_core, 0, sizeof g_core);
        g_core.running = 1;
        notify_clear();
        g_seen.clear();
        g_reactions.clear();
        notify_set_test_receiver(record);
    }
    void TearDown() override {
        notify_set_test_receiver(nullptr);
        notify_clear();
        delete g_core.desktop;
        std::memset(&g_core, 0, sizeof g_core);
    }
};

TEST_F(notify, duplicates_keep_the_first_value_and_the_41st_key_is_lost) {
    notify_post(NOTIFY_LAYERS, 1);
    notify_post(NOTIFY_LAYERS, 2);
    for (DWORD i = 0; i < 40; ++i) notify_post(0x10000000u + i, i);
    EXPECT_EQ(notify_queue.count, 40);
    EXPECT_EQ(notify_dispatch(nullptr), 1);
    ASSERT_EQ(g_seen.size(), 40u);
    EXPECT_EQ(g_seen[0], std::make_pair(NOTIFY_LAYERS, DWORD{1}));
    EXPECT_EQ(g_seen[39].first, 0x10000000u + 38); // the 41st distinct key never got in
    EXPECT_EQ(notify_queue.count, 0);
    EXPECT_EQ(notify_dispatch(nullptr), 0);
}

TEST_F(notify, nothing_is_queued_or_delivered_while_the_program_does_not_run) {
    g_core.running = 0;
    notify_post(NOTIFY_DOCUMENT, 0);
    EXPECT_EQ(notify_queue.count, 0);
    g_core.running = 1;
    notify_post(NOTIFY_DOCUMENT, 0);
    g_core.running = 0;
    EXPECT_EQ(notify_dispatch(nullptr), 0);
    EXPECT_EQ(notify_queue.count, 1); // left for a later drain
    EXPECT_TRUE(g_seen.empty());
}

// A receiver that posts a new key sees it in the same drain, after what was queued; a key it
// posts again after that key was delivered is kept for the next drain instead of being lost.
TEST_F(notify, keys_posted_during_a_drain) {
    g_reactions = {{NOTIFY_FORE_COLOUR, NOTIFY_OPACITY, 7}, {NOTIFY_OPACITY, NOTIFY_FORE_COLOUR, 9}};
    notify_post(NOTIFY_FORE_COLOUR, 1);
    notify_post(NOTIFY_BACK_COLOUR, 2);
    notify_dispatch(nullptr);
    std::vector<std::pair<DWORD, DWORD>> first = {{NOTIFY_FORE_COLOUR, 1}, {NOTIFY_BACK_COLOUR, 2}, {NOTIFY_OPACITY, 7}};
    EXPECT_EQ(g_seen, first);
    ASSERT_EQ(notify_queue.count, 1);
    g_seen.clear();
    g_reactions.clear();
    notify_dispatch(nullptr);
    std::vector<std::pair<DWORD, DWORD>> second = {{NOTIFY_FORE_COLOUR, 9}};
    EXPECT_EQ(g_seen, second);
    EXPECT_EQ(notify_queue.count, 0);
}

// The desktop takes a background choice unless it is the stock picture already shown; the
// user's picture (10) is always reloaded. A desktop without a window takes nothing. No picture
// exists in this bare world, so every reload falls back to stock picture 0 and index 0.
TEST_F(notify, background_choice_reaches_the_desktop) {
    platform_start_headless(640, 480);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "NOTIFY_TEST";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "NOTIFY_TEST", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    g_core.desktop = new mox_desktop;
    g_core.desktop->live = 1;
    struct row {
        int32_t current;
        DWORD posted;
        int changed;
        int32_t after;
    };
    const row rows[] = {{3, 3, 0, 3}, {3, 5, 1, 0}, {10, 10, 1, 0}, {2, 10, 1, 0}, {4, 12, 1, 0}};
    for (const row& r : rows) {
        g_params.background_index = r.current;
        g_core.desktop->window = nullptr;
        notify_post(NOTIFY_BACKGROUND, r.posted);
        EXPECT_EQ(notify_dispatch(window), 0);
        EXPECT_EQ(g_params.background_index, r.current);
        g_core.desktop->window = window;
        notify_post(NOTIFY_BACKGROUND, r.posted);
        EXPECT_EQ(notify_dispatch(window), r.changed) << r.current << " " << r.posted;
        EXPECT_EQ(g_params.background_index, r.after) << r.current << " " << r.posted;
    }
    g_params.background_index = 0;
    platform_stop();
}

} // namespace
