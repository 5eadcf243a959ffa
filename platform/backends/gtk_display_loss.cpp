#include "platform/backends/gtk_display_loss.h"

#include "platform/backends/backend.h"

#include <cstdio>

#include <gdk/gdkx.h>
#include <unistd.h>

namespace {

platform_display_lost_handler g_handler = nullptr;
bool g_ending = false;

// Xlib calls it when the connection broke; it must not return (Xlib would end the process
// itself). Nothing in it may talk to the display.
int display_lost(Display* display) {
    // A handler that reaches the display after all would come back here: end at once then.
    if (!g_ending) {
        g_ending = true;
        const char* name = display ? DisplayString(display) : nullptr;
        std::fprintf(stderr, "mox: lost the connection to the display %s; Mox writes its settings and ends\n",
                     name && *name ? name : "(unknown)");
        std::fflush(stderr);
        if (g_handler) g_handler();
    }
    std::fflush(stderr);
    // No exit handlers or destructors: they would reach for the display that is gone.
    _exit(1);
}

} // namespace

void platform_on_display_lost(platform_display_lost_handler handler) { g_handler = handler; }

void platform_watch_display_loss() {
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(display_lost);
}
