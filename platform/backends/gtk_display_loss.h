#pragma once

// The end of the program when its X display goes away (the X server ended, the session closed).
// GDK's own X I/O error handler would end the process at once, so that nothing the user changed
// could be kept; ours runs the program's handler (platform_on_display_lost, backend.h), says why
// on the error output and ends the process with exit code 1.

// Puts our handler in place of GDK's; called once GDK has opened the display. Does nothing
// when the display is not an X11 one.
void platform_watch_display_loss();
