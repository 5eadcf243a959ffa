/*
 * Keeps pending UI notifications in fixed arrays and hands them, oldest first, to a fixed chain of
 * receivers. notify_post appends to notify_queue, or to the deferred arrays when the key has
 * already gone out in the running drain. notify_dispatch walks the queue by index, so entries
 * appended by a receiver are reached in the same pass, and then makes the deferred entries the new
 * queue. Both share the drain state through plain file-level variables without a lock.
 */
#include "shell/core/notify_queue.h"
#include "framework/app_win.h"
#include "platform/window/win_window.h"
#include "shell/core/app_core.h"
#include "shell/startup/app_parameters.h"
#include "shell/core/core_objects.h"
#include "shell/services/services_panels.h"

#include <cstring>

notify_queue_record notify_queue;

namespace {

notify_receiver g_test_receiver = nullptr;

// While a drain runs: entries below `delivered` have been handed out. Keys posted again in
// that time wait in `deferred` for the next drain.
bool g_draining = false;
int g_delivered = 0;
int g_deferred_count = 0;
DWORD g_deferred_keys[NOTIFY_QUEUE_SIZE];
DWORD g_deferred_values[NOTIFY_QUEUE_SIZE];

int desktop_receives(HWND window, DWORD key, DWORD value) {
    mox_desktop* desktop = g_core.desktop;
    if (!desktop || !desktop->live || !desktop->window || !(key & NOTIFY_BACKGROUND)) return 0;
    // A built-in index equal to the current one needs no reload. BACKGROUND_USER passes this test
    // even when it is already set, because the user's picture file may have been replaced under
    // the same index.
    if (value < BACKGROUND_USER && static_cast<int32_t>(value) == g_params.background_index) return 0;
    g_params.background_index = value > BACKGROUND_USER ? BACKGROUND_USER : static_cast<int32_t>(value);
    desktop->load_background();
    InvalidateRect(window, nullptr, FALSE);
    return 1;
}

int board_receives(HWND window, DWORD key, DWORD value) {
    mox_board* board = get_board_panel();
    if (!board || !board->active || !board->list) return 0;
    int changed = board->color ? board->color->on_notify(window, key) : 0;
    // A separate |= rather than || makes the list see the key even when the colour part has
    // already reported a change.
    changed |= board->list->dispatch_notify(window, key, value);
    return changed;
}

int deliver(HWND window, DWORD key, DWORD value) {
    int changed = desktop_receives(window, key, value);
    changed |= board_receives(window, key, value);
    if (mox_tool* tool = get_tool_panel()) changed |= tool->on_notify(window, key, value);
    if (mox_layer* layer = get_layer_panel()) changed |= layer->on_notify(window, key, value);
    if (g_core.popup) changed |= g_core.popup->on_notify(key);
    if (g_test_receiver) changed |= g_test_receiver(window, key, value);
    return changed ? 1 : 0;
}

} // namespace

void notify_post(DWORD key, DWORD value) {
    if (!g_core.running) return;
    // Entries below g_delivered no longer count as waiting, so during a drain the duplicate search
    // starts after them.
    for (int i = g_draining ? g_delivered : 0; i < notify_queue.count; ++i) {
        if (notify_queue.keys[i] == key) return;
    }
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
    // Delivered slots are not reused until the drain ends, so during one they still count towards
    // the 40.
    if (notify_queue.count >= NOTIFY_QUEUE_SIZE) return;
    notify_queue.keys[notify_queue.count] = key;
    notify_queue.values[notify_queue.count] = value;
    ++notify_queue.count;
}

int notify_dispatch(HWND window) {
    if (!g_core.running || g_draining) return 0;
    g_draining = true;
    g_delivered = 0;
    g_deferred_count = 0;
    int changed = 0;
    // The count is read again on each pass because receivers may append. With A and B queued, and
    // A's receiver posting C and then A, this drain delivers A, B, C and leaves A for the next.
    while (g_delivered < notify_queue.count) {
        DWORD key = notify_queue.keys[g_delivered];
        DWORD value = notify_queue.values[g_delivered];
        // Must come before deliver: a receiver that posts this same key has to find it among the
        // delivered ones, or notify_post would drop it as a duplicate.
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

void notify_set_test_receiver(notify_receiver receiver) { g_test_receiver = receiver; }
