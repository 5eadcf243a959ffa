// The ordering rules of the message loop that the program relies on, on the headless backend
// with its virtual clock.
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_time.h"
#include "platform/window/win_input.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Queues posted messages, input, invalid areas and timers, moves the virtual clock by hand, then
// runs the loop and compares what the window received with the expected order. The windows of a
// test share one recording, rec(): its log holds the messages that arrived, and its react hook
// lets a test act while a message is being handled. Tests therefore pump and clear the log after
// making a window, so that messages from its creation are not counted.
constexpr UINT MSG_A = WM_USER + 1;
constexpr UINT MSG_B = WM_USER + 2;

class message_loop : public headless_fixture {};

// One ordering scenario: arrange only queues work and never pumps, so the order seen afterwards is
// the loop's own choice. It is a std::function because one case captures the fixture to set a
// hook.
struct order_case {
    const char* name;
    std::function<void(HWND)> arrange;
    std::vector<UINT> expected; // of WM_USER+1/+2, WM_PAINT, WM_TIMER, WM_MOUSEMOVE, WM_KEYDOWN
};

TEST_F(message_loop, posted_messages_come_before_input_paint_and_timers) {
    const std::vector<order_case> cases = {
        {"posted before paint before timer",
         [](HWND w) {
             // Set up in the reverse of the expected order, so a loop that served the oldest work
             // first would fail. The timer is due at 50 and the clock stands at 60.
             SetTimer(w, 1, 50, nullptr);
             InvalidateRect(w, nullptr, FALSE);
             platform_clock_advance(60);
             PostMessageA(w, MSG_A, 0, 0);
         },
         {MSG_A, WM_PAINT, WM_TIMER}},
        {"posted before input before paint",
         [](HWND w) {
             InvalidateRect(w, nullptr, FALSE);
             platform_input_move(10, 10);
             PostMessageA(w, MSG_A, 0, 0);
         },
         {MSG_A, WM_MOUSEMOVE, WM_PAINT}},
        {"a message posted while handling comes before the paint that was waiting",
         [this](HWND w) {
             // The window is already invalid when MSG_A arrives. The hook invalidates it again and
             // posts MSG_B, which must still overtake the paint, and the two invalidations must
             // give one WM_PAINT.
             rec().react = [](HWND hw, UINT m, WPARAM, LPARAM, LRESULT*) {
                 if (m == MSG_A) {
                     InvalidateRect(hw, nullptr, FALSE);
                     PostMessageA(hw, MSG_B, 0, 0);
                 }
                 return false;
             };
             InvalidateRect(w, nullptr, FALSE);
             PostMessageA(w, MSG_A, 0, 0);
         },
         {MSG_A, MSG_B, WM_PAINT}},
        {"input keeps its own order",
         [](HWND) {
             // The key press between the two moves keeps them from being merged: both must arrive,
             // one on each side of it.
             platform_input_move(5, 5);
             platform_input_key('K', true, "");
             platform_input_move(6, 6);
         },
         {WM_MOUSEMOVE, WM_KEYDOWN, WM_MOUSEMOVE}},
        {"a due timer waits for paint",
         [](HWND w) {
             // The timer is due exactly at 20, before the window is even invalidated, yet the
             // paint goes first.
             SetTimer(w, 7, 20, nullptr);
             platform_clock_advance(20);
             InvalidateRect(w, nullptr, FALSE);
         },
         {WM_PAINT, WM_TIMER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = make_window("rec", 0, 0, 200, 100);
        pump();
        rec().log.clear();
        c.arrange(w);
        pump();
        EXPECT_EQ(rec().only({MSG_A, MSG_B, WM_PAINT, WM_TIMER, WM_MOUSEMOVE, WM_KEYDOWN}), c.expected);
        DestroyWindow(w);
        // Drops the hook a case installed along with its log, so it cannot act on the next case's
        // messages. Coming after DestroyWindow, it also discards anything logged during
        // destruction.
        rec() = recording{};
    }
}

TEST_F(message_loop, invalid_areas_accumulate_into_one_paint) {
    HWND w = make_window("rec", 0, 0, 200, 100);
    pump();
    rec().log.clear();
    // The bounding box of all three reaches from 0,0 to 400,400; clipped to the 200 by 100 client
    // area it becomes 0,0,200,100.
    RECT a{0, 0, 10, 10}, b{20, 30, 40, 50}, outside{150, 90, 400, 400};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    InvalidateRect(w, &outside, FALSE); // clipped to the client area
    pump();
    ASSERT_EQ(rec().only({WM_PAINT}).size(), 1u);
    const RECT& p = rec().log.back().paint;
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.right, 200);
    EXPECT_EQ(p.bottom, 100);
    rec().log.clear();
    // Only the two small areas this time. The result 0,0,40,50 is their bounding box, and it also
    // shows that the earlier paint left nothing invalid behind.
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    pump();
    ASSERT_EQ(rec().only({WM_PAINT}).size(), 1u);
    EXPECT_TRUE(EqualRect(&rec().log.back().paint, std::initializer_list<RECT>{{0, 0, 40, 50}}.begin()));
}

TEST_F(message_loop, update_window_paints_at_once_and_only_when_invalid) {
    HWND w = make_window("rec", 0, 0, 200, 100);
    pump();
    rec().log.clear();
    // The pump has already painted the window, so there is nothing to update and no message may
    // arrive.
    UpdateWindow(w);
    EXPECT_TRUE(rec().log.empty());
    RECT a{5, 5, 15, 15};
    InvalidateRect(w, &a, FALSE);
    UpdateWindow(w);
    ASSERT_EQ(rec().only({WM_PAINT}).size(), 1u);
    EXPECT_TRUE(EqualRect(&rec().log.back().paint, &a));
    // The paint inside UpdateWindow made the area valid, so the loop must not paint it a second
    // time.
    pump();
    EXPECT_EQ(rec().only({WM_PAINT}).size(), 1u);
}

TEST_F(message_loop, timers_are_periodic_without_backlog) {
    HWND w = make_window("rec", 0, 0, 200, 100);
    pump();
    rec().log.clear();
    SetTimer(w, 3, 50, nullptr);
    struct step {
        DWORD advance;
        size_t timers; // WM_TIMER messages after this step
    };
    // The clock reads 49, 50, 100, 1100, 1149 and 1150 after the steps, and the timer fires at 50,
    // 100, 1100 and 1150: each period runs from the last firing.
    const std::vector<step> steps = {
        {49, 0},   // not due yet
        {1, 1},    // due at 50
        {50, 1},   // next period counts from the firing
        {1000, 1}, // twenty periods late: one message, not twenty
        {49, 0},   {1, 1},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        rec().log.clear();
        platform_clock_advance(steps[i].advance);
        pump();
        auto timers = rec().only({WM_TIMER});
        EXPECT_EQ(timers.size(), steps[i].timers);
        if (!timers.empty()) {
            EXPECT_EQ(rec().log.back().wparam, 3u);
        }
    }
    KillTimer(w, 3);
    rec().log.clear();
    platform_clock_advance(500);
    pump();
    EXPECT_TRUE(rec().only({WM_TIMER}).empty());
}

TEST_F(message_loop, second_press_becomes_a_double_click_only_when_it_should) {
    struct click_case {
        const char* name;
        const char* cls;
        DWORD gap;  // milliseconds between the clicks
        int dx;     // second click's distance
        int clicks; // number of clicks
        std::vector<UINT> expected;
    };
    const std::vector<click_case> cases = {
        {"double click", "rec_dbl", 200, 0, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"too slow", "rec_dbl", 600, 0, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"too far", "rec_dbl", 100, 10, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"class without double clicks", "rec", 100, 0, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"a third click starts again",
         "rec_dbl",
         100,
         0,
         3,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = make_window(c.cls, 100, 100, 200, 100);
        pump();
        rec().log.clear();
        for (int i = 0; i < c.clicks; ++i) {
            // Only the second click is moved; a third one lands back on the first position.
            int x = 150 + (i == 1 ? c.dx : 0);
            platform_input_button(x, 150, 0, true);
            platform_input_button(x, 150, 0, false);
            pump();
            // Press and release share one instant, so the time from one press to the next is
            // exactly the gap.
            platform_clock_advance(c.gap);
        }
        auto got = rec().only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
        EXPECT_EQ(got, c.expected);
        // Client coordinates of the first press.
        for (auto& m : rec().log) {
            if (m.message == WM_LBUTTONDOWN) {
                // The window stands at 100,100, so the screen point 150,150 is 50,50 inside it.
                // Only the first press is checked, since a second one may lie 10 further right.
                EXPECT_EQ(GET_X_LPARAM(m.lparam), 50);
                EXPECT_EQ(GET_Y_LPARAM(m.lparam), 50);
                EXPECT_TRUE(m.wparam & MK_LBUTTON);
                break;
            }
        }
        DestroyWindow(w);
        rec() = recording{};
        // Longer than the 600 that counts as too slow, so the next case's first press cannot pair
        // with this case's last one.
        platform_clock_advance(1000);
    }
}

TEST_F(message_loop, input_method_text_arrives_as_utf8_bytes_in_order) {
    HWND w = make_window("rec", 0, 0, 200, 100);
    SetFocus(w);
    pump();
    rec().log.clear();
    platform_input_text("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xA8"); // a, é, 中, 🎨
    platform_input_text("\xC3");                                  // a broken sequence is dropped
    platform_input_key('B', true, "b");
    platform_input_key('B', false, "");
    // Both key events are still queued and none has been taken, so the key does not read as down
    // yet.
    EXPECT_FALSE(GetKeyState('B') < 0);
    MSG msg;
    std::vector<unsigned> bytes;
    bool saw_b_down = false;
    // Written out instead of calling pump, because the key state has to be checked between taking
    // a message and dispatching it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == 'B') {
            EXPECT_TRUE(GetKeyState('B') < 0); // the key state follows the messages taken
            saw_b_down = true;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_TRUE(saw_b_down);
    EXPECT_FALSE(GetKeyState('B') < 0);
    for (auto& m : rec().log) {
        if (m.message == WM_CHAR) bytes.push_back(static_cast<unsigned>(m.wparam));
    }
    // One WM_CHAR for each byte: 1 + 2 + 3 + 4 from the four characters, none from the lone 0xC3,
    // then the lower-case b given with the key press.
    std::vector<unsigned> expected = {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x8E, 0xA8, 'b'};
    EXPECT_EQ(bytes, expected);
}

// A nested loop (as a modal dialog runs one) keeps serving the root window: paint, timers and
// posted messages all arrive while it runs.
TEST_F(message_loop, nested_loops_keep_serving_the_root_window) {
    HWND root = make_window("rec", 0, 0, 300, 200);
    pump();
    rec().log.clear();
    bool nested_done = false;
    std::vector<UINT> during;
    rec().react = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == MSG_A) {
            SetTimer(w, 9, 100, nullptr);
            InvalidateRect(w, nullptr, FALSE);
            PostMessageA(w, MSG_B, 0, 0);
            MSG msg;
            // The flag is tested only between messages, so setting it does not end the loop while
            // GetMessageA is waiting.
            while (!nested_done && GetMessageA(&msg, nullptr, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            return true;
        }
        // Once the nested loop is told to end nothing more is noted, so messages served by the
        // outer pump cannot pass for nested ones.
        if (!nested_done && (m == WM_PAINT || m == WM_TIMER || m == MSG_B)) during.push_back(m);
        return false;
    };
    // The driver runs whenever the nested loop is idle: it lets the clock run, then ends it.
    struct driver_state {
        int calls = 0;
        bool* done;
    } state{0, &nested_done};
    platform_set_idle_driver(
        [](void* p) {
            auto* s = static_cast<driver_state*>(p);
            // Calls 1 and 2 each move the clock by 100, one full timer period, which gives the two
            // WM_TIMER expected; call 3 ends the loop.
            if (++s->calls < 3) {
                platform_clock_advance(100);
            } else {
                *s->done = true;
                // Gives the waiting GetMessageA something to return, so that the loop gets to see
                // the flag.
                PostMessageA(nullptr, WM_NULL, 0, 0);
            }
        },
        &state);
    PostMessageA(root, MSG_A, 0, 0);
    pump();
    // The driver holds a pointer to a local variable, so it is removed before the test returns.
    platform_set_idle_driver(nullptr, nullptr);
    std::vector<UINT> expected = {MSG_B, WM_PAINT, WM_TIMER, WM_TIMER};
    EXPECT_EQ(during, expected);
}

TEST_F(message_loop, copy_data_from_another_thread_reaches_the_named_window) {
    HWND root = make_window("rec_dbl", 0, 0, 300, 200);
    make_window("rec", 0, 0, 10, 10);
    pump();
    rec().log.clear();
    std::string got;
    rec().react = [&](HWND w, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_COPYDATA) {
            EXPECT_EQ(w, root);
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            got.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        }
        return false;
    };
    const char text[] = ".mox=/tmp/a b.mox";
    // The thread is joined before anything is pumped, so posting must not wait for delivery. The
    // class name is matched ignoring case.
    std::thread([&] { platform_post_copy_data("REC_DBL", 0, text, sizeof text); }).join();
    platform_post_copy_data("no such class", 0, text, sizeof text);
    pump();
    // The length includes the closing zero: 17 characters and one more byte make 18.
    EXPECT_EQ(got, std::string(text, sizeof text));
}

// A message another thread sends (a second copy's hand-over or its "-close") is delivered by a
// peek that removes nothing, as Win32's PeekMessage delivers sent messages whatever its flags:
// a loop that peeks before it takes a message would otherwise never let it in while the queue
// holds nothing else, and the sender would wait in vain.
TEST_F(message_loop, a_message_sent_from_another_thread_is_delivered_by_a_peek_that_removes_nothing) {
    HWND root = make_window("rec", 0, 0, 300, 200);
    pump();
    const char text[] = ".mox=/tmp/a.mox";
    for (UINT message : {UINT(WM_COPYDATA), UINT(WM_CLOSE)}) {
        SCOPED_TRACE(message);
        rec().log.clear();
        rec().react = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* out) {
            // The hook answers the tested message itself, so WM_CLOSE does not destroy the window;
            // the IsWindow check at the end relies on this.
            if (m != message) return false;
            *out = 42;
            return true;
        };
        LRESULT result = 0;
        // The sender waits for the answer; the generous limit only keeps a lost message from
        // holding the test up for ever.
        std::thread sender([&] { result = platform_send_from_thread("REC", message, 1, 7, text, sizeof text, 60000); });
        // Sleeps in real time until the other thread's message is queued; a peek made earlier
        // could find nothing and prove nothing.
        for (int i = 0; i < 60000 && !platform_queue_has_work(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MSG msg{};
        // The sent message goes straight to the window during the peek and is not returned as a
        // queued one, hence the false result.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "nothing else waits";
        EXPECT_EQ(rec().only({message}), std::vector<UINT>{message});
        EXPECT_FALSE(platform_queue_has_work());
        pump(); // lets a message the peek left in reach the window, so that the sender ends
        // The other thread writes result, so it may be read only after the join.
        sender.join();
        EXPECT_EQ(result, 42);
        // Still one after the extra pump: the message was not delivered twice.
        EXPECT_EQ(rec().only({message}).size(), 1u);
    }
    EXPECT_TRUE(IsWindow(root));
}

} // namespace
