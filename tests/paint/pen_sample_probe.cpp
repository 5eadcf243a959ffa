// Helper of the pen sample test, run under Xvfb with the GTK backend and no pen device: reports
// whether the tablet interface is there ("tablet N") and the pressures a simulated-pressure pen
// gets from a stroke that moves steadily, then faster, then slower ("press P H", "steady P",
// "faster P", "slower P"). Exits 3 when the backend does not start.
#include "paint/pen/pen_sample.h"

#include "adapters/device/mm_device.h"
#include "paint/pen/pen_engine.h"
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (!platform_start(&argc, &argv)) return 3;
    std::printf("tablet %d\n", WacomTabletInit());
    wacom_tablet tablet;
    std::memset(&tablet, 0, sizeof tablet);
    std::printf("attach %d\n", WacomTabletAttach(&tablet, nullptr, 0, 0));

    platform_clock_set_virtual(10000);
    mox_pen_engine engine;
    engine.select_pen(0, 0); // old0: pressure simulated from speed
    mox_pen_wacom sample(&engine, &tablet);
    sample.press(100, 100);
    std::printf("press %.4f %d\n", sample.pressure, sample.has_pressure);
    int x = 100;
    auto stroke = [&](int step, int events) {
        for (int i = 0; i < events; ++i) {
            platform_clock_advance(20);
            x += step;
            sample.move(x, 100);
        }
        return sample.pressure;
    };
    std::printf("steady %.4f\n", stroke(12, 6));
    std::printf("faster %.4f\n", stroke(48, 6));
    std::printf("slower %.4f\n", stroke(12, 6));
    std::printf("has %d eraser %d\n", sample.has_pressure, sample.eraser);
    WacomTabletQuit();
    platform_stop();
    return 0;
}
