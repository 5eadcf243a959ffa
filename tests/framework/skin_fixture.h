#pragma once
// A small skin tree of the test's own: pictures and masks written into a temporary folder that
// the environment takes as both trees (install and stock), a headless screen and a root window
// to draw into and read back.
#include "image/dib_core.h"
#include "platform/win_types.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
};

// 0x00RRGGBB of a COLORREF, for comparing with pixels read back.
constexpr uint32_t rgb_of(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
