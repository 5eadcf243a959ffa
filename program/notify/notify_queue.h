#pragma once
#include "platform/win_types.h"
#include "program/notify/notify_keys.h"

// The queue of UI change notifications: operations post a key (one bit of NOTIFY_*) with a
// value, and the root window drains the queue after each input, timer and private message,
// handing every entry to a fixed list of receivers that redraw what they show (the shell hands
// them in at start: the desktop, the board, the tool strip, the layer panel and the popup
// buttons). Posting is cheap and allocates nothing, a key queued twice keeps its first value,
// and nothing is queued or delivered while the application does not run. UI thread only.

constexpr int NOTIFY_QUEUE_SIZE = 40;

struct notify_queue_record {
    uint16_t count;
    DWORD keys[NOTIFY_QUEUE_SIZE];
    DWORD values[NOTIFY_QUEUE_SIZE];
};

extern notify_queue_record notify_queue;

// Queues a notification: nothing while the application does not run, when the key waits
// already, or when 40 keys wait. A receiver may post during a drain: a key not seen yet in
// that drain is delivered in it, after the entries already queued; a key already delivered in
// it is kept for the next drain, so a change made while its key is handled is never lost.
void notify_post(DWORD key, DWORD value);

// Delivers every queued entry, in posting order, to each fixed receiver in turn, then to the
// test receiver; 1 when a receiver asked for a repaint. Nothing (0,
// queue untouched) while the application does not run.
int notify_dispatch(HWND window);

// Empties the queue (start-up and shutdown).
void notify_clear();

// A receiver of the entries: 1 means "repaint".
using notify_receiver = int (*)(HWND window, DWORD key, DWORD value);

// The fixed receivers, in the order they are handed every entry (at most
// NOTIFY_RECEIVERS_MAX; the list is copied). The shell sets them once at start.
constexpr int NOTIFY_RECEIVERS_MAX = 8;
void notify_set_receivers(const notify_receiver* receivers, int count);

// For tests: a receiver run with every entry after the fixed ones. Null removes it.
void notify_set_test_receiver(notify_receiver receiver);
