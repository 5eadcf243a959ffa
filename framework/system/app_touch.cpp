/*
 * Binds the touch and gesture functions of User32 at run time and turns WM_GESTURE messages into
 * pan, zoom or rotate results. load_touch_api has to succeed first: enable copies its outcome into
 * the touch state, and decode_gesture returns 0 while nothing is bound. A gesture then runs from a
 * begin message, which resets the tracking state, through updates that are compared with that
 * state, to an end message that reports the last values.
 */
#include "framework/system/app_touch.h"

#include "platform/system/win_library.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float k_pi = 3.1415925f; // the single-precision value just below pi
constexpr float k_min_scale = 0.2f;
constexpr float k_max_scale = 5.0f;

// Doubles as the bound flag: it is set only after every function was found, so callers test this
// handle and not the single table entries.
HMODULE g_user32 = nullptr;
struct bound_functions {
    RegisterTouchWindow_fn register_touch_window;
    UnregisterTouchWindow_fn unregister_touch_window;
    GetTouchInputInfo_fn get_touch_input_info;
    CloseTouchInputHandle_fn close_touch_input_handle;
    GetGestureInfo_fn get_gesture_info;
    CloseGestureInfoHandle_fn close_gesture_info_handle;
    SetGestureConfig_fn set_gesture_config;
};
bound_functions g_functions{};

template <typename F> bool bind(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(GetProcAddress(module, name));
    return *out != nullptr;
}

} // namespace

int load_touch_api() {
    if (g_user32) return 1;
    HMODULE module = LoadLibraryA("User32.DLL");
    if (!module) return 0;
    // The lookups fill a local table, so a failure halfway leaves g_functions untouched.
    bound_functions found{};
    bool all = bind(module, "RegisterTouchWindow", &found.register_touch_window) &&
               bind(module, "UnregisterTouchWindow", &found.unregister_touch_window) &&
               bind(module, "GetTouchInputInfo", &found.get_touch_input_info) &&
               bind(module, "CloseTouchInputHandle", &found.close_touch_input_handle) &&
               bind(module, "GetGestureInfo", &found.get_gesture_info) &&
               bind(module, "CloseGestureInfoHandle", &found.close_gesture_info_handle) &&
               bind(module, "SetGestureConfig", &found.set_gesture_config);
    if (!all) {
        FreeLibrary(module);
        return 0;
    }
    g_user32 = module;
    g_functions = found;
    return 1;
}

void free_touch_api() {
    if (g_user32) FreeLibrary(g_user32);
    g_user32 = nullptr;
    g_functions = bound_functions{};
}

int touch_api_bound() { return g_user32 ? 1 : 0; }

int touch_set_gesture_config(HWND window, UINT count, GESTURECONFIG* configs) {
    if (!g_user32) return 0;
    return g_functions.set_gesture_config(window, 0, count, configs, sizeof(GESTURECONFIG)) ? 1 : 0;
}

app_touch_event::app_touch_event() = default;
app_touch_event::~app_touch_event() { delete tick; }

int app_touch_event::enable() {
    delete tick;
    tick = nullptr;
    std::memset(inputs, 0, sizeof inputs);
    std::memset(points, 0, sizeof points);
    input_count = point_count = 0;
    last_id = -1;
    tick = new (std::nothrow) app_touch_tick;
    if (!tick) return 0;
    // A snapshot: loading or freeing the functions afterwards does not change enabled until the
    // next call.
    enabled = touch_api_bound();
    return 1;
}

app_gesture_event::app_gesture_event() = default;
app_gesture_event::~app_gesture_event() = default;

void app_gesture_event::reset() {
    kind = GESTURE_NONE;
    start_x = start_y = x = y = 0;
    // Equal distances of 1 stand for a scale of 1 and keep the divisor in decode_gesture above
    // zero.
    start_distance = distance = 1;
    start_angle = angle = 0;
}

int32_t angle_to_degrees(float radians) {
    const float degrees = radians / k_pi * 180.0f;
    // Casting a float outside the int32_t range is undefined, so NaN, infinities and magnitudes
    // above 2e9 give 0 first.
    if (!std::isfinite(degrees) || std::fabs(degrees) > 2e9f) return 0;
    const int32_t v = static_cast<int32_t>(degrees);
    // Remainders keep the sign of the dividend, so negative angles count down from 359 instead: -1
    // gives 359 - 0 = 359, -360 gives 359 - 359 = 0, and -361 gives 359 again.
    return v >= 0 ? v % 360 : 359 - ((-(v + 1)) % 360);
}

float sqrt_f(float value) { return std::sqrt(value); }

int32_t rotate_argument_to_degrees(uint64_t argument) {
    // Maps 0..65535 to -2 pi..2 pi. An argument of 16384 gives about -3.14154 radians, which
    // truncates to -179 degrees and comes out as 181.
    const float radians = static_cast<float>(argument) / 65535.0f * 4.0f * 3.14159265f - 6.2831853f;
    return angle_to_degrees(radians);
}

int decode_gesture(HWND window, app_gesture_event* state, app_gesture_result* out, HGESTUREINFO handle) {
    if (!state || !state->enabled || !out || !g_user32) return 0;
    std::memset(out, 0, sizeof *out);
    GESTUREINFO info{};
    info.cbSize = sizeof info;
    if (!g_functions.get_gesture_info(handle, &info)) return 0;

    POINT at{info.ptsLocation.x, info.ptsLocation.y};
    ScreenToClient(window, &at);
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // Limits only the updates: the first message of a gesture fixes the kind even when its point
    // lies outside the client area.
    const bool inside = at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom;

    bool result = false;
    int32_t began = 0, ended = 0;
    switch (info.dwID) {
    case GID_BEGIN:
        state->reset();
        state->start_x = state->x = at.x;
        state->start_y = state->y = at.y;
        break;
    case GID_END:
        ended = 1;
        // An end that follows a begin directly has no kind and gives no result. The kind stays set
        // until the next begin.
        result = state->kind != GESTURE_NONE;
        break;
    case GID_ZOOM: {
        // Takes the low 32 bits as a signed number and raises anything below 1 to 1, so the ratio
        // below never divides by zero.
        const int32_t d = std::max<int32_t>(1, static_cast<int32_t>(static_cast<uint32_t>(info.ullArguments)));
        if (state->kind == GESTURE_NONE) {
            began = 1;
            state->start_distance = state->distance = d;
            state->kind = GESTURE_ZOOM;
            result = true;
        } else if (inside && d != state->distance) {
            state->distance = d;
            result = true;
        }
        break;
    }
    case GID_PAN:
        if (state->kind == GESTURE_NONE) {
            began = 1;
            state->x = at.x;
            state->y = at.y;
            state->kind = GESTURE_PAN;
            result = true;
        } else if (inside && (at.x != state->x || at.y != state->y)) {
            state->x = at.x;
            state->y = at.y;
            result = true;
        }
        break;
    case GID_ROTATE: {
        const int32_t degrees = rotate_argument_to_degrees(info.ullArguments);
        if (state->kind == GESTURE_NONE) {
            began = 1;
            state->kind = GESTURE_ROTATE;
            state->start_angle = degrees;
            state->angle = 0;
            result = true;
        } else if (inside && degrees != state->angle) {
            state->angle = degrees;
            result = true;
        }
        break;
    }
    default: break;
    }
    // Runs for each gesture id, with or without a result; the handle must not be used afterwards.
    g_functions.close_gesture_info_handle(handle);

    if (!result || state->kind == GESTURE_NONE || state->distance < 1 || state->start_distance < 1) return 0;
    out->kind = state->kind;
    out->start_x = state->start_x;
    out->start_y = state->start_y;
    out->x = state->x;
    out->y = state->y;
    // A distance that grows from 100 to 400 gives sqrt(4) = 2; one that shrinks from 100 to 1
    // gives 0.1, which is raised to 0.2.
    out->scale = std::clamp(sqrt_f(static_cast<float>(state->distance) / static_cast<float>(state->start_distance)),
                            k_min_scale, k_max_scale);
    out->angle = state->angle;
    out->began = began;
    out->ended = ended;
    return 1;
}
