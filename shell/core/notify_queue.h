#pragma once
#include "platform/win_types.h"
#include "shell/core/notify_keys.h"

// The queue of UI change notifications: operations post a key (one bit of NOTIFY_*) with a
// value, and the root window drains the queue after each input, timer and private message,
// handing every entry to a fixed list of receivers that redraw what they show. Posting is
// cheap and allocates nothing, a key queued twice keeps its first value, and nothing is queued
// or delivered while the application does not run. UI thread only.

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

// Delivers every queued entry, in posting order, to the desktop, the board, the tool strip,
// the layer panel and the popup buttons; 1 when a receiver asked for a repaint. Nothing (0,
// queue untouched) while the application does not run.
int notify_dispatch(HWND window);

// Empties the queue (start-up and shutdown).
void notify_clear();

// For tests: a receiver run with every entry after the fixed ones; 1 means "repaint". Null
// removes it.
using notify_receiver = int (*)(HWND window, DWORD key, DWORD value);
void notify_set_test_receiver(notify_receiver receiver);
