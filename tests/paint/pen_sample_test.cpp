// Pen samples: tablet pressure, the eraser end and buffered packets through the tablet adapter
// on the headless backend's scripted pen; and, under Xvfb with no pen device, a tablet that
// reports itself absent and pressure simulated from the pointer's speed.
#include "paint/pen/pen_sample.h"

#include "adapters/device/mm_device.h"
#include "document/layers/layer_bitmap.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_input.h"
#include "tests/paint/pen_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The document stand-in: the canvas starts 10 pixels right of and 20 below the screen origin.
bool shifted(int x, int y, int* dx, int* dy) {
    *dx = x - 10;
    *dy = y - 20;
    return true;
}

TEST(PenSample, TabletPressureEraserEndAndPackets) {
    platform_start_headless(800, 600);
    pen_test_stock() = build_dir() + "/share/mox/";
    pen_set_resource_resolver(pen_test_resolver);
    pen_set_document_mapper(shifted);
    platform_input_pen(1, 1, 0.0f, false, false); // a pen is there
    ASSERT_EQ(WacomTabletInit(), 1);
    wacom_tablet tablet;
    std::memset(&tablet, 0, sizeof tablet);
    ASSERT_EQ(WacomTabletAttach(&tablet, nullptr, 0, 0), 1);

    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(44, 0), 1);
    ASSERT_EQ(engine.set_size(0.5f), 1);
    mox_pen_wacom sample(&engine, &tablet);
    EXPECT_EQ(sample.tablet_attached, 1);

    platform_input_pen(60, 70, 0.6f, false, true);
    sample.press(60, 70);
    EXPECT_EQ(sample.has_pressure, 1);
    EXPECT_NEAR(sample.pressure, 0.6f, 0.001f);
    EXPECT_EQ(sample.eraser, 0);
    EXPECT_EQ(sample.doc_x(), 50);
    EXPECT_EQ(sample.doc_y(), 50);

    layer_bitmap* layer = layer_bitmap_create(200, 200, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    engine.begin_stroke(layer, static_cast<float>(sample.doc_x()), static_cast<float>(sample.doc_y()),
                        sample.has_pressure, sample.pressure);
    for (int i = 1; i <= 3; ++i) platform_input_pen(60 + 10 * i, 70 + 5 * i, 0.2f * i, false, true);
    platform_clock_advance(30);
    sample.move(90, 85);
    ASSERT_EQ(sample.packet_count, 3);
    EXPECT_EQ(sample.packet_x(0), 60);
    EXPECT_EQ(sample.packet_y(2), 65);
    EXPECT_NEAR(sample.packet_pressure(1), 0.4f, 0.001f);
    EXPECT_EQ(sample.packet_x(7), sample.doc_x()); // beyond the packets: the event point
    RECT dirty;
    EXPECT_EQ(sample.replay_move(layer, 0, 1.0f, nullptr, nullptr, &dirty), 1);
    EXPECT_LE(dirty.left, 55);
    EXPECT_GE(dirty.right, 80);
    engine.end_stroke();

    // The stylus flipped: the eraser end is read at the press, and the page's pen follows it.
    platform_input_pen(100, 100, 0.8f, true, true);
    sample.press(100, 100);
    EXPECT_EQ(sample.eraser, 1);
    ASSERT_EQ(engine.select_pen(44, sample.eraser), 1);
    EXPECT_EQ(engine.erasing, 1);
    platform_input_pen(100, 100, 0.8f, false, true);
    sample.press(100, 100);
    EXPECT_EQ(sample.eraser, 0);
    ASSERT_EQ(engine.select_pen(44, sample.eraser), 1);
    EXPECT_EQ(engine.erasing, 0);

    // With tablet pressure a simulated-pressure pen takes the tablet's.
    ASSERT_EQ(engine.select_pen(0, 0), 1);
    platform_input_pen(100, 100, 0.3f, false, true);
    sample.press(100, 100);
    EXPECT_NEAR(sample.pressure, 0.3f, 0.001f);

    // A pen lifted from the tablet leaves its last reading behind: a mouse press after it has no
    // pressure, so the mouse's moves are the same stroke as the press.
    ASSERT_EQ(engine.select_pen(44, 0), 1);
    platform_input_pen(100, 100, 0.0f, false, false);
    sample.press(100, 100);
    EXPECT_EQ(sample.has_pressure, 0);
    EXPECT_FLOAT_EQ(sample.pressure, 1.0f);
    EXPECT_EQ(sample.eraser, 0);

    // Without a document every point maps to the origin.
    pen_set_document_mapper(nullptr);
    EXPECT_EQ(sample.doc_x(), 0);
    EXPECT_EQ(sample.doc_y(), 0);

    layer_bitmap_free(layer);
    WacomTabletUnAttach(&tablet);
    WacomTabletQuit();
    pen_set_resource_resolver(nullptr);
    platform_stop();
}

TEST(PenSample, WithoutAPenDevicePressureIsSimulatedFromSpeed) {
    if (run_command("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    std::string out;
    const int status = run_command("MOX_BACKEND=gtk ASAN_OPTIONS=detect_leaks=0 timeout 90 xvfb-run -a -s '-screen 0 "
                                   "1920x1080x24' " +
                                       build_dir() + "/bin/pen_sample_probe",
                                   &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("tablet 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("attach 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("press 0.5000 1\n"), std::string::npos) << out;
    float steady = 0, faster = 0, slower = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("steady"), "steady %f\nfaster %f\nslower %f", &steady, &faster,
                          &slower),
              3)
        << out;
    EXPECT_LT(faster, steady * 0.8f) << out;
    EXPECT_GT(slower, faster * 1.2f) << out;
    EXPECT_NE(out.find("has 1 eraser 0"), std::string::npos) << out;
}

} // namespace
