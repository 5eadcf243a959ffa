#pragma once
// A small skin tree of the test's own: pictures and masks written into a temporary folder that
// the toolkit's host takes as both trees (install and stock), a headless screen and a root window
// to draw into and read back.
#include "framework/host/app_host.h"
#include "image/dib_core.h"
#include "platform/win_types.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

// The host the toolkit asks while a test runs: trees and language of the test's choosing, the
// pointer's state flags, the managers the test makes, the board texts it gives, and the modal
// depth and the cursor clip as the toolkit's calls leave them.
class test_host : public app_host {
public:
    const char* install_base() override { return install.c_str(); }
    const char* stock_base() override { return stock.c_str(); }
    const char* language() override { return lang.c_str(); }
    int cursor_clipped() override { return clipped; }
    int panel_pressed() override { return pressed; }
    void set_panel_pressed(int value) override { pressed = value; }
    int menu_open() override { return menu; }
    void set_menu_open(int value) override { menu = value; }
    int normal_tool_mode() override { return normal_mode; }
    app_win_manager* win_manager() override { return windows; }
    app_dlg_manager* dlg_manager() override { return dialogs; }
    void enter_modal(HWND) override { ++modal; }
    void leave_modal(HWND) override { --modal; }
    void clip_cursor() override { clipped = 1; }
    void release_cursor() override { clipped = 0; }
    int board_text(char* out, const char* key) override {
        std::memset(out, 0, 128);
        auto text = board.find(key);
        if (text == board.end()) return 0;
        std::strncpy(out, text->second.c_str(), 127);
        return 1;
    }

    std::string install, stock, lang;
    int32_t clipped = 0, pressed = 0, menu = 0, normal_mode = 0, modal = 0;
    app_win_manager* windows = nullptr;
    app_dlg_manager* dialogs = nullptr;
    std::map<std::string, std::string> board;
};

class skin_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A 24-bit picture w x h whose pixel (x, y) is colour(x, y), saved under a short name
    // ("Rskin\back.bmp" is RES/skin/back.bmp) or, for a name with '/', at that path in the
    // tree; ".jpg" names are saved as JPEG at quality 100.
    void picture(const char* short_name, int w, int h, const std::function<COLORREF(int, int)>& colour);
    // An 8-bit grey mask w x h whose pixel (x, y) is value(x, y).
    void mask(const char* short_name, int w, int h, const std::function<int(int, int)>& value);
    // A top-level window of the given client size on the headless screen.
    HWND window(int w, int h);
    // The pixel (x, y) of a window's picture as 0x00RRGGBB.
    uint32_t pixel(HWND w, int x, int y);

    temp_folder folder_;
    test_host host_;
};

// 0x00RRGGBB of a COLORREF, for comparing with pixels read back.
constexpr uint32_t rgb_of(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
