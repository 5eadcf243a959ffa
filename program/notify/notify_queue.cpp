/*
 * Keeps pending key and value pairs in a fixed array and hands them to the registered receivers.
 * notify_post appends, notify_dispatch walks the array by index while receivers may still append,
 * and keys posted again after their delivery are parked in the deferred arrays, which become the
 * queue when the walk ends. The state is plain globals without locking.
 */
#include "program/notify/notify_queue.h"

#include "program/records/core_record.h"

#include <cstring>

notify_queue_record notify_queue;

namespace {

notify_receiver g_receivers[NOTIFY_RECEIVERS_MAX] = {};
int g_receiver_count = 0;
notify_receiver g_test_receiver = nullptr;

// While a drain runs: entries below `delivered` have been handed out. Keys posted again in
// that time wait in `deferred` for the next drain.
bool g_draining = false;
int g_delivered = 0;
int g_deferred_count = 0;
DWORD g_deferred_keys[NOTIFY_QUEUE_SIZE];
DWORD g_deferred_values[NOTIFY_QUEUE_SIZE];

int deliver(HWND window, DWORD key, DWORD value) {
    int changed = 0;
    // The |= calls each receiver even after one has returned nonzero; a short-circuiting || would
    // skip the rest.
    for (int i = 0; i < g_receiver_count; ++i) changed |= g_receivers[i](window, key, value);
    if (g_test_receiver) changed |= g_test_receiver(window, key, value);
    return changed ? 1 : 0;
}

} // namespace

void notify_post(DWORD key, DWORD value) {
    if (!g_core.running) return;
    // During a drain only the entries not yet handed out count as waiting, since a key among them
    // will still reach the receivers.
    for (int i = g_draining ? g_delivered : 0; i < notify_queue.count; ++i) {
        if (notify_queue.keys[i] == key) return;
    }
    // With A and B queued and A being delivered, g_delivered is 1: a post of B is dropped above, A
    // is deferred, and a new key C is appended and delivered in this drain.
    if (g_draining) {
        for (int i = 0; i < g_delivered && i < notify_queue.count; ++i) {
            if (notify_queue.keys[i] != key) continue;
            // Delivered already in this drain: keep it for the next one.
            for (int j = 0; j < g_deferred_count; ++j) {
                if (g_deferred_keys[j] == key) return;
            }
            if (g_deferred_count < NOTIFY_QUEUE_SIZE) {
                g_deferred_keys[g_deferred_count] = key;
                g_deferred_values[g_deferred_count] = value;
                ++g_deferred_count;
            }
            return;
        }
    }
    if (notify_queue.count >= NOTIFY_QUEUE_SIZE) return;
    notify_queue.keys[notify_queue.count] = key;
    notify_queue.values[notify_queue.count] = value;
    ++notify_queue.count;
}

int notify_dispatch(HWND window) {
    // A receiver that calls back into dispatch gets 0 here, so drains do not nest.
    if (!g_core.running || g_draining) return 0;
    g_draining = true;
    g_delivered = 0;
    g_deferred_count = 0;
    int changed = 0;
    // The count is read afresh on each pass, so entries appended by receivers are delivered too.
    // g_delivered rises before the call, so that a receiver posting the key in hand has it
    // deferred instead of looping on it.
    while (g_delivered < notify_queue.count) {
        DWORD key = notify_queue.keys[g_delivered];
        DWORD value = notify_queue.values[g_delivered];
        ++g_delivered;
        changed |= deliver(window, key, value);
    }
    notify_queue.count = static_cast<uint16_t>(g_deferred_count);
    for (int i = 0; i < g_deferred_count; ++i) {
        notify_queue.keys[i] = g_deferred_keys[i];
        notify_queue.values[i] = g_deferred_values[i];
    }
    g_draining = false;
    g_delivered = 0;
    g_deferred_count = 0;
    return changed;
}

void notify_clear() {
    std::memset(&notify_queue, 0, sizeof notify_queue);
    g_deferred_count = 0;
}

void notify_set_receivers(const notify_receiver* receivers, int count) {
    // A null list or a negative count leaves no fixed receivers.
    if (!receivers || count < 0) count = 0;
    if (count > NOTIFY_RECEIVERS_MAX) count = NOTIFY_RECEIVERS_MAX;
    for (int i = 0; i < count; ++i) g_receivers[i] = receivers[i];
    g_receiver_count = count;
}

void notify_set_test_receiver(notify_receiver receiver) { g_test_receiver = receiver; }
