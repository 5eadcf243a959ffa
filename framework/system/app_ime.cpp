/*
 * Records the installed keyboard layouts once at construction and switches the calling thread to
 * one of them by its index.
 */
#include "framework/system/app_ime.h"

#include "platform/system/win_thread.h"

app_ime::app_ime() : layouts{} {
    int n = GetKeyboardLayoutList(100, layouts);
    // The count stays within 0 to 100, so an index that passes the check in activate() lies inside
    // the array.
    layout_count = n < 0 ? 0 : (n > 100 ? 100 : n);
}

app_ime::~app_ime() = default;

void app_ime::activate(int index) {
    if (index < 0 || index >= layout_count) return;
    HKL current = GetKeyboardLayout(GetCurrentThreadId());
    if (layouts[index] == current) return;
    ActivateKeyboardLayout(layouts[index], 0);
}
