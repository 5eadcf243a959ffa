#pragma once
#include "platform/window/win_input.h"

// A snapshot of the keyboard layouts installed for the user, in the system's order, and the
// switch to one of them. Switching works where the display allows it (X11); elsewhere there is
// one layout and the switch does nothing.
class app_ime {
public:
    app_ime();
    virtual ~app_ime();

    // Activates the layout at the index unless it is the current one, negative or beyond the
    // snapshot.
    void activate(int index);

    HKL layouts[100];
    int32_t layout_count = 0;
};
