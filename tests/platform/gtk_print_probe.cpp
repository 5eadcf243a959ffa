// Helper of the GTK test, run under Xvfb: asks the backend for a printer as the program does at
// start (PrintDlgA with PD_RETURNDEFAULT, which enables the print command) and prints
// "printer NAME", or "no printer" (exit 6). Exits 3 when the backend does not start.
#include "platform/backends/backend.h"
#include "platform/devices/win_print.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (!platform_start(&argc, &argv)) return 3;
    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    request.Flags = PD_RETURNDEFAULT;
    const bool found = PrintDlgA(&request) != FALSE;
    std::string name;
    if (found && request.hDevNames) {
        if (const auto* text = static_cast<const char*>(GlobalLock(request.hDevNames))) name = text;
        GlobalUnlock(request.hDevNames);
    }
    if (request.hDevMode) GlobalFree(request.hDevMode);
    if (request.hDevNames) GlobalFree(request.hDevNames);
    platform_stop();
    if (!found) {
        std::printf("no printer\n");
        return 6;
    }
    std::printf("printer %s\n", name.c_str());
    return 0;
}
