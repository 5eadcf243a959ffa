#pragma once
// A recording window for the platform layer's tests: every message it receives is logged.
#include "platform/backends/backend.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct logged_message {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    RECT paint; // WM_PAINT: the paint rectangle
};

// The log and the reactions of the recording windows (one set per test).
struct recording {
    std::vector<logged_message> log;
    // Called for every message after logging; returns true when it handled it (result in *out).
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> react;
    std::vector<UINT> messages() const {
        std::vector<UINT> out;
        for (auto& m : log) out.push_back(m.message);
        return out;
    }
    // Only the messages of interest, in order.
    std::vector<UINT> only(std::initializer_list<UINT> wanted) const {
        std::vector<UINT> out;
        for (auto& m : log) {
            for (UINT w : wanted) {
                if (m.message == w) out.push_back(m.message);
            }
        }
        return out;
    }
};

recording& current_recording();
LRESULT recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Starts a headless screen, registers the recording classes ("rec" and "rec_dbl" with
// CS_DBLCLKS) and stops everything at the end.
class headless_fixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND make_window(const char* cls, int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE,
                     HWND parent = nullptr);
    // Takes and dispatches messages until none is left (PeekMessage, as an idle loop would).
    void pump();
    recording& rec() { return current_recording(); }
};
