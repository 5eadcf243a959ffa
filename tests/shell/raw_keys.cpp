// Helper of the real-window keyboard tests, run under Xvfb: sends key presses and releases by
// hardware key code through the XTest extension, so that the keyboard's group and a dead key's
// state stay as the layout has them (xdotool goes back to the first group and names keys by the
// symbols they type). Each argument is a key code, tapped, or +CODE (pressed) or -CODE (let go);
// exits 0 when every event was sent, 2 on bad arguments, 3 without a display, 4 without XTest.
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 3;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display);
        return 4;
    }
    int status = 0;
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        const bool press = word[0] == '+', release = word[0] == '-';
        char* end = nullptr;
        const unsigned long code = std::strtoul(word + (press || release ? 1 : 0), &end, 10);
        if (!end || *end || code < 8 || code > 255) {
            status = 2;
            continue;
        }
        if (!release) XTestFakeKeyEvent(display, static_cast<unsigned>(code), True, CurrentTime);
        if (!press) XTestFakeKeyEvent(display, static_cast<unsigned>(code), False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return status;
}
