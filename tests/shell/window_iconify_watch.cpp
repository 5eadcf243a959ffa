// Helper of the shell's window tests, run under Xvfb (where no window manager runs): waits for
// a top-level window to ask to be minimised, as a program does by sending WM_CHANGE_STATE with
// IconicState to the root window, and then does what a window manager does with that request:
// unmaps the window and marks its WM_STATE iconic. Takes the window's id and the seconds to wait;
// prints "iconify-requested" and exits 0 when the request came, 1 when it did not in time, 2 on
// bad arguments, 3 without a display.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (!end || *end || id == 0) return 2;
    const long seconds = std::strtol(argv[2], &end, 10);
    if (!end || *end || seconds < 1 || seconds > 600) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 3;
    const Atom change_state = XInternAtom(display, "WM_CHANGE_STATE", False);
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    // The request goes to the root window for the clients that watch its substructure.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("watching\n");
    std::fflush(stdout);
    const time_t deadline = std::time(nullptr) + seconds;
    const int fd = ConnectionNumber(display);
    while (std::time(nullptr) < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != change_state ||
                event.xclient.window != id || event.xclient.data.l[0] != IconicState)
                continue;
            XUnmapWindow(display, id);
            const long state[2] = {IconicState, 0};
            XChangeProperty(display, id, wm_state, wm_state, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(state), 2);
            XSync(display, False);
            std::printf("iconify-requested\n");
            XCloseDisplay(display);
            return 0;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 100000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    XCloseDisplay(display);
    return 1;
}
