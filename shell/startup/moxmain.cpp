// moxmain: the program. The code lives in the shell's libraries; this starts the display
// backend, runs WinMain with the command line and returns its exit code.
#include "platform/backends/backend.h"
#include "platform/system/close_signals.h"
#include "shell/startup/device_probes.h"
#include "shell/startup/parameter_store.h"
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
    if (switches_only) {
        setenv("MOX_BACKEND", "headless", 1);
    } else {
        // A start that may show the program asks about the devices while it starts (forking is
        // safe here: the display has not started any thread yet).
        start_device_probes();
        // It ends as "-close" ends it when the session or the terminal asks it to (SIGTERM,
        // SIGHUP, SIGINT), and keeps its settings when the display goes away.
        platform_catch_close_signals();
        platform_on_display_lost(keep_settings_without_display);
    }
    const int code = platform_run_program(argc, argv, WinMain);
    drop_device_probes();
    return code;
}
