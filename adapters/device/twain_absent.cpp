// The scanner half of the device library answers as the library does on a system with no TWAIN
// source manager installed: scanning is not supported and every call fails cleanly.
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

} // extern "C"
