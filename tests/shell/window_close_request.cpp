// Helper of the shell's window tests, run under Xvfb (where no window manager runs): asks
// top-level windows to close as a window manager does when their close button is pressed, by
// sending each the WM_DELETE_WINDOW client message. Takes the windows' ids; exits 0 when every
// message was sent, 2 on bad arguments, 3 without a display.
#include <cstdlib>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 3;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    int status = 0;
    for (int i = 1; i < argc; i++) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(argv[i], &end, 0);
        if (!end || *end || id == 0) {
            status = 2;
            continue;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(delete_window);
        event.xclient.data.l[1] = CurrentTime;
        if (!XSendEvent(display, id, False, NoEventMask, &event)) status = 1;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return status;
}
