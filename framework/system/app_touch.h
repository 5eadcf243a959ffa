#pragma once
#include "platform/win_types.h"
#include "platform/window/win_gesture.h"

// Touch and gestures: the touch and gesture functions of "User32.DLL", bound at run time only
// when all of them exist; the touch state that records whether touch is available; the
// tracking state of the gesture in progress, and the decoding of one WM_GESTURE message into a
// pan, zoom or rotate result.

// Binds RegisterTouchWindow, UnregisterTouchWindow, GetTouchInputInfo, CloseTouchInputHandle,
// GetGestureInfo, CloseGestureInfoHandle and SetGestureConfig; 1 when all seven exist (the
// library then stays loaded), 0 otherwise (nothing stays bound). Calling it again while bound
// does nothing and returns 1.
int load_touch_api();
// Releases the library and forgets the functions.
void free_touch_api();
int touch_api_bound();
// The bound SetGestureConfig for the window; 0 while unbound.
int touch_set_gesture_config(HWND window, UINT count, GESTURECONFIG* configs);

// The owned record of the touch state: two values kept from the touch set-up.
struct app_touch_tick {
    int32_t limit = 5000;
    int32_t value = 0;
};

// Whether touch is available.
class app_touch_event {
public:
    app_touch_event();
    virtual ~app_touch_event();
    app_touch_event(const app_touch_event&) = delete;
    app_touch_event& operator=(const app_touch_event&) = delete;
    // Clears the state, makes the tick record and sets enabled to whether the functions are
    // bound; 1 (0 only when the record cannot be made).
    int enable();

    int32_t enabled = 0;
    app_touch_tick* tick = nullptr;
    unsigned char inputs[120] = {};
    unsigned char points[400] = {};
    int32_t input_count = 0;
    int32_t point_count = 0;
    int32_t last_id = -1;
};

// Gesture kinds.
constexpr int32_t GESTURE_NONE = 0;
constexpr int32_t GESTURE_PAN = 1;
constexpr int32_t GESTURE_ZOOM = 2;
constexpr int32_t GESTURE_ROTATE = 3;

// The tracking state of the gesture in progress. Its kind is fixed by the first pan, zoom or
// rotate message after a begin; messages of the other kinds still update their own fields.
class app_gesture_event {
public:
    app_gesture_event();
    virtual ~app_gesture_event();
    void reset(); // kind 0, points 0, distances 1, angles 0

    int32_t enabled = 1;
    int32_t kind = GESTURE_NONE;
    int32_t start_x = 0, start_y = 0;
    int32_t start_distance = 1;
    int32_t start_angle = 0;
    int32_t x = 0, y = 0;
    int32_t distance = 1;
    int32_t angle = 0;
};

// One decoded gesture.
struct app_gesture_result {
    int32_t kind;             // 1 pan, 2 zoom, 3 rotate
    int32_t start_x, start_y; // client point where the gesture began
    int32_t x, y;             // latest pan point
    float scale;              // sqrt(distance / start distance), 0.2..5
    int32_t angle;            // latest rotation, degrees 0..359
    int32_t began;            // 1 on the message that fixed the kind
    int32_t ended;            // 1 on the end message
};

// Decodes one WM_GESTURE for the window into out; 1 when a result was produced. The handle is
// closed once its information was read.
int decode_gesture(HWND window, app_gesture_event* state, app_gesture_result* out, HGESTUREINFO handle);
// The degrees of a rotate message's argument: (argument / 65535) x 4 pi - 2 pi radians in
// single precision, through angle_to_degrees.
int32_t rotate_argument_to_degrees(uint64_t argument);
// Truncated degrees of an angle in radians, reduced into 0..359.
int32_t angle_to_degrees(float radians);
float sqrt_f(float value);
