/*
 * Looks up seven User32 functions by name at run time instead of linking to them. The module
 * handle and the pointer table are shared state that changes together: a non-null handle means the
 * table is full. Loading must come before app_touch_event::enable(), which copies the bound state
 * once and does not follow later changes.
 */
#include "framework/app_touch.h"
#include "platform/win_library.h"

namespace {
HMODULE g_user32 = nullptr;
FARPROC g_functions[7] = {};
const char* const k_names[7] = {"RegisterTouchWindow", "UnregisterTouchWindow", "GetTouchInputInfo",
                                "CloseTouchInputHandle", "GetGestureInfo", "CloseGestureInfoHandle",
                                "SetGestureConfig"};
} // namespace

int load_touch_api() {
    if (g_user32) return 1;
    HMODULE module = LoadLibraryA("User32.DLL");
    if (!module) return 0;
    // Collected locally first, so a missing name leaves the shared table untouched.
    FARPROC found[7] = {};
    for (int i = 0; i < 7; ++i) {
        found[i] = GetProcAddress(module, k_names[i]);
        if (!found[i]) {
            FreeLibrary(module);
            return 0;
        }
    }
    g_user32 = module;
    for (int i = 0; i < 7; ++i) g_functions[i] = found[i];
    return 1;
}

void free_touch_api() {
    if (g_user32) FreeLibrary(g_user32);
    g_user32 = nullptr;
    for (FARPROC& f : g_functions) f = nullptr;
}

int touch_api_bound() { return g_user32 ? 1 : 0; }

app_touch_event::app_touch_event() = default;
app_touch_event::~app_touch_event() = default;
int app_touch_event::enable() {
    enabled = touch_api_bound();
    return 1;
}

app_gesture_event::app_gesture_event() = default;
app_gesture_event::~app_gesture_event() = default;
