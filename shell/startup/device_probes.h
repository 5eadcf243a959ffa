#pragma once

// Whether the machine has a scanner and an audio input: start-up asks, to offer the commands
// that need them. Asking loads SANE's backends and GStreamer's audio plugins (some 15 MB the
// program needs only once a scan or a recording starts) and takes a good part of start-up, so
// the program asks in child processes forked as it starts, one a question, each answering by
// its exit status while the program goes on starting; the answers are taken when start-up
// needs them. Without children (a start that did not fork them, a fork that failed) the
// questions are asked in this process when answered. A child that dies answers no.

// Forks the children. Only while the process has a single thread (at the top of main).
void start_device_probes();
// The answers (1 or 0): a child's, waited for while it still asks, else asked here and now.
int scanner_probe_answer();
int audio_input_probe_answer();
// Ends and reaps children whose answers were not taken (a start that handed over to a running
// copy).
void drop_device_probes();
