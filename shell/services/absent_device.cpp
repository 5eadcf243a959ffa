// Stands in for the device adapter library while it is not part of the build: no TWAIN
// manager and no Wintab, exactly as the library reports them when they are not installed.
#include "shell/services/services_device.h"

#include <cstring>

extern "C" {

int TWScannerIsSupport() { return 0; }
int TWScannerStart(tw_scanner* scanner, HWND, int) {
    if (scanner) std::memset(scanner, 0, sizeof *scanner);
    return 0;
}
int TWScannerProcess(tw_scanner*, MSG*) { return 0; }
int TWScannerEnd(tw_scanner* scanner) {
    if (scanner) std::memset(scanner, 0, sizeof *scanner);
    return 0;
}

int WacomTabletInit() { return 0; }
int WacomTabletQuit() { return 0; }
int WacomTabletInUse() { return 0; }
int WacomTabletDeviceName(char* name) {
    if (name) name[0] = 0;
    return 0;
}
int WacomTabletAttach(wacom_tablet*, HWND, int, int) { return 0; }
int WacomTabletUnAttach(wacom_tablet*) { return 0; }
int WacomTableInfoWhenPress(wacom_tablet* tablet) {
    if (tablet) tablet->pressure = 1.0f;
    return 0;
}
int WacomTableInfoWhenMove(wacom_tablet* tablet) {
    if (tablet) {
        tablet->pressure = 1.0f;
        tablet->packet_count = 0;
    }
    return 0;
}
int WacomTableIsRubber(wacom_tablet*) { return 0; }
int WacomTableRemoveEvent(wacom_tablet*) { return 0; }
int WacomTabletFocus(wacom_tablet*, int) { return 0; }
int WacomTabletInfoChanged(wacom_tablet*) { return 0; }

} // extern "C"
