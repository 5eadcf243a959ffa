#pragma once
#include "platform/win_types.h"

// Touch gestures, reached the way the program reaches them: through the touch functions of
// "User32.DLL", bound at run time with LoadLibraryA and GetProcAddress. The layer's provider
// of that name turns the touch sequences the backends keep (GDK touch events, moxprobe's
// touch command) into WM_GESTURE messages:
//
// - when the first finger of an interaction goes down, the top-level window under it is sent
//   WM_GESTURENOTIFY (lParam a GESTURENOTIFYSTRUCT), so that it can change its configuration
//   with SetGestureConfig before anything else arrives;
// - when a second finger joins, GID_BEGIN is posted at the centre of the two fingers;
// - while both move, GID_ZOOM (the finger distance), GID_ROTATE (the turn since the rotation
//   began, counter-clockwise on the screen positive) and GID_PAN (the centre, the finger
//   distance as argument) are posted as each changes beyond a small dead zone, the first
//   message of each kind flagged GF_BEGIN; rotation is off until the window asks for it,
//   zoom and pan are on;
// - when either finger lifts, GID_END is posted and the gesture is over.
// One finger alone makes no gesture (the backend's pointer emulation serves it), and neither
// the two-finger tap nor press-and-tap is recognised. WM_TOUCH is not delivered, so no touch
// input handle ever exists.
//
// WM_GESTURE carries the gesture id in wParam and a gesture handle in lParam; the receiver
// reads it with GetGestureInfo and closes it with CloseGestureInfoHandle, or passes the message
// to DefWindowProcA, which closes it. Locations are screen coordinates.

constexpr DWORD GID_BEGIN = 1;
constexpr DWORD GID_END = 2;
constexpr DWORD GID_ZOOM = 3;
constexpr DWORD GID_PAN = 4;
constexpr DWORD GID_ROTATE = 5;
constexpr DWORD GID_TWOFINGERTAP = 6;
constexpr DWORD GID_PRESSANDTAP = 7;

constexpr DWORD GF_BEGIN = 0x1;
constexpr DWORD GF_INERTIA = 0x2;
constexpr DWORD GF_END = 0x4;

// dwWant and dwBlock bits: GC_ALLGESTURES for id 0, and 1 for zoom, rotate and the taps; pan
// has finer bits, of which the layer only reads "pan at all" (GC_PAN).
constexpr DWORD GC_ALLGESTURES = 0x1;
constexpr DWORD GC_ZOOM = 0x1;
constexpr DWORD GC_PAN = 0x1;
constexpr DWORD GC_ROTATE = 0x1;

struct POINTS {
    SHORT x;
    SHORT y;
};

struct platform_gesture_info;
using HGESTUREINFO = platform_gesture_info*;
struct platform_touch_input;
using HTOUCHINPUT = platform_touch_input*;

struct GESTUREINFO {
    UINT cbSize; // set to sizeof(GESTUREINFO) by the caller
    DWORD dwFlags;
    DWORD dwID;
    HWND hwndTarget;
    POINTS ptsLocation;
    DWORD dwInstanceID;
    DWORD dwSequenceID;
    uint64_t ullArguments;
    UINT cbExtraArgs;
};

struct GESTURENOTIFYSTRUCT {
    UINT cbSize;
    DWORD dwFlags;
    HWND hwndTarget;
    POINTS ptsLocation;
    DWORD dwInstanceID;
};

struct GESTURECONFIG {
    DWORD dwID; // 0 for every gesture, else a GID_*
    DWORD dwWant;
    DWORD dwBlock;
};

struct TOUCHINPUT {
    LONG x; // hundredths of a pixel, screen coordinates
    LONG y;
    HANDLE hSource;
    DWORD dwID;
    DWORD dwFlags;
    DWORD dwMask;
    DWORD dwTime;
    ULONG_PTR dwExtraInfo;
    DWORD cxContact;
    DWORD cyContact;
};

// The rotation argument: radians in [-2 pi, 2 pi] scaled into 0..65535.
inline uint64_t GID_ROTATE_ANGLE_TO_ARGUMENT(double radians) {
    return static_cast<uint64_t>(static_cast<WORD>((radians + 2.0 * 3.14159265) / (4.0 * 3.14159265) * 65535.0));
}
inline double GID_ROTATE_ANGLE_FROM_ARGUMENT(uint64_t argument) {
    return static_cast<double>(argument) / 65535.0 * 4.0 * 3.14159265 - 2.0 * 3.14159265;
}

// The entry points of the provider, by the names the program binds.
using RegisterTouchWindow_fn = BOOL (*)(HWND window, ULONG flags);
using UnregisterTouchWindow_fn = BOOL (*)(HWND window);
using GetTouchInputInfo_fn = BOOL (*)(HTOUCHINPUT input, UINT count, TOUCHINPUT* inputs, int size);
using CloseTouchInputHandle_fn = BOOL (*)(HTOUCHINPUT input);
using GetGestureInfo_fn = BOOL (*)(HGESTUREINFO gesture, GESTUREINFO* info);
using CloseGestureInfoHandle_fn = BOOL (*)(HGESTUREINFO gesture);
using SetGestureConfig_fn = BOOL (*)(HWND window, DWORD reserved, UINT count, GESTURECONFIG* configs, UINT size);

// Registers the "User32.DLL" provider and listens to the backends' touch points; the backends
// call it when they start.
void platform_install_touch_provider();
// How many gesture handles are open (for tests: every handle a window took is closed again).
size_t platform_open_gesture_handles();
