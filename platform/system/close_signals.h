#pragma once

// SIGTERM, SIGHUP and SIGINT (a session's logout, a closed terminal, Ctrl+C) as requests to
// close the program the way "-close" closes it. The handler only marks the request and writes a
// byte into a pipe that the backends' waits watch; the message queue turns the request into the
// WM_CLOSE (wParam 1) that "-close" sends, delivered on the UI thread to the window "-close"
// reaches (win_message.cpp). Nothing else runs inside the handler.

// Installs the handlers (once). A signal that was ignored when the program started (as nohup
// leaves SIGHUP) stays ignored. False when the pipe cannot be made; the signals then keep their
// default action.
bool platform_catch_close_signals();

// Whether a close request waits, without taking it.
bool platform_close_requested();
// Takes the waiting close request (and empties the pipe); true when there was one.
bool platform_take_close_request();

// The pipe's end that turns readable when a signal came, for a wait to watch; made on first use
// (never inside a handler); -1 when it cannot be made.
int platform_close_request_fd();
// Empties that pipe; the request itself stays until taken.
void platform_drain_close_request_fd();
