// moxmain: the program. The code lives in the shell's libraries; this starts the display
// backend, runs WinMain with the command line and returns its exit code.
#include "platform/backends/backend.h"
#include "shell/startup/device_probes.h"
#include "shell/startup/shell_entry.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // A command line of the program's switches alone ("-install", "-check", ...) shows no
    // window: it runs without a display, so it also works where none is open.
    bool switches_only = argc > 1;
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const char* name : {"-install", "-uninstall", "-check", "-close"})
            known = known || std::strcmp(argv[i], name) == 0;
        switches_only = switches_only && known;
    }
    if (switches_only) setenv("MOX_BACKEND", "headless", 1);
    // A start that may show the program asks about the devices while it starts (forking is
    // safe here: the display has not started any thread yet).
    if (!switches_only) start_device_probes();
    const int code = platform_run_program(argc, argv, WinMain);
    drop_device_probes();
    return code;
}
