// A second copy of a program hands a document path over the single-instance socket; the first
// copy's window receives it as WM_COPYDATA (and a close as WM_CLOSE with wParam 1). A peer of
// another user is refused.
#include "platform/system/single_instance.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

class hand_over : public headless_fixture {
protected:
    void SetUp() override {
        headless_fixture::SetUp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved_ = old ? old : "";
        had_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        platform_enable_hand_over(true);
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_procedure;
        wc.lpszClassName = "MOX_HANDOVER_TEST";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        headless_fixture::TearDown();
        UnregisterClassA("MOX_HANDOVER_TEST", nullptr);
        platform_enable_hand_over(false);
        single_instance_set_uid_check(nullptr);
        if (had_) {
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    // Runs the sender while this thread keeps the message loop going.
    std::string send(const std::string& what) {
        std::string out;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            run_command("timeout 30 " + build_dir() + "/bin/platform_hand_over_sender MOX_HANDOVER_TEST " + what, &out);
            done = true;
        });
        while (!done) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sender.join();
        pump();
        return out;
    }
    temp_folder runtime_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(hand_over, a_second_copy_reaches_the_first_copys_window) {
    HWND w = make_window("MOX_HANDOVER_TEST", 0, 0, 100, 100);
    std::string received;
    rec().react = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* out) {
        if (m == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
            *out = 77;
            return true;
        }
        return false;
    };
    EXPECT_NE(send("copy '/home/u/My Pictures/a.mox'").find("result 77"), std::string::npos);
    EXPECT_EQ(received, std::string(".mox=/home/u/My Pictures/a.mox\0", 31));

    // A close with wParam 1 (the "-close" switch).
    send("close -");
    bool closed = false;
    for (auto& m : rec().log) closed = closed || (m.message == WM_CLOSE && m.wparam == 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(w)); // the default procedure destroyed it, and the listener stopped
    EXPECT_NE(send("copy /x.mox").find("none"), std::string::npos);
}

TEST_F(hand_over, a_peer_of_another_user_is_refused) {
    make_window("MOX_HANDOVER_TEST", 0, 0, 100, 100);
    // Stand for a sender of another uid: the listener refuses whoever connects.
    single_instance_set_uid_check([](uid_t, bool checking_listener) { return checking_listener; });
    std::string out = send("copy /x.mox");
    EXPECT_EQ(rec().only({WM_COPYDATA}).size(), 0u);
    EXPECT_EQ(out.find("result 77"), std::string::npos);
}

} // namespace
