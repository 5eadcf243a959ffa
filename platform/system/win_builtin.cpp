/*
 * Passes platform_register_edit_class on as a function pointer, without calling it here, then sets
 * up the touch provider and the Wintab, TWAIN and MAPI layers in that order.
 */
#include "platform/devices/win_mapi.h"
#include "platform/devices/win_twain.h"
#include "platform/devices/win_wintab.h"
#include "platform/window/win_gesture.h"
#include "platform/window/win_internal.h"

// The classes the layer itself provides.

void platform_register_edit_class();

namespace platform_internal {

void install_builtin_classes() {
    set_builtin_classes(&platform_register_edit_class);
    platform_install_touch_provider();
    platform_wintab_register();
    platform_twain_register();
    platform_mapi_register();
}

} // namespace platform_internal
