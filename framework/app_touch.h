#pragma once
#include "platform/win_types.h"

// Touch and gestures: the touch and gesture functions of the system, bound at run time only
// when all of them exist, and the two records start-up creates.

// Binds RegisterTouchWindow, UnregisterTouchWindow, GetTouchInputInfo, CloseTouchInputHandle,
// GetGestureInfo, CloseGestureInfoHandle and SetGestureConfig; 1 when all seven exist (the
// library then stays loaded), 0 otherwise (nothing stays bound). Calling it again while bound
// does nothing and returns 1.
int load_touch_api();
// Releases the library and forgets the functions.
void free_touch_api();
int touch_api_bound();

// Whether touch is available (the functions are bound).
class app_touch_event {
public:
    app_touch_event();
    virtual ~app_touch_event();
    // 1: the record is usable; enabled says whether touch works.
    int enable();

    int32_t enabled = 0;
    int32_t last_id = -1;
};

// The state of the gesture in progress.
class app_gesture_event {
public:
    app_gesture_event();
    virtual ~app_gesture_event();

    int32_t enabled = 1;
    int32_t begun = 0;
};
