/*
 * Turns touch points into WM_GESTURE messages and serves the touch functions that the program
 * binds by name. Each touch change reaches on_touch, which drives one shared session: a first
 * finger picks the target window, a second starts a gesture, and later moves are compared with the
 * starting measurement to post zoom, rotate and pan. Each posted message carries a handle that
 * stays in a shared list until the receiver or the default handling closes it, or the list grows
 * too long. platform_install_touch_provider has to run first, as it registers both the entry
 * points and the listener.
 */
#include "platform/window/win_gesture.h"

#include "platform/system/win_error.h"
#include "platform/system/win_library.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

// The gesture provider behind "User32.DLL": recognition of two-finger pan, zoom and rotate
// from the touch points of the backends, the gesture handles, and the per-window gesture
// configuration. Everything runs on the UI thread (the touch listener is called there).

struct platform_gesture_info {
    // Filled once, when the message is posted; get_gesture_info copies it out.
    GESTUREINFO info;
};

namespace {

constexpr double k_pi = 3.14159265358979;
// How far the fingers must move before a pan or zoom starts (pixels), and turn before a
// rotation starts (radians), so that resting fingers make no gesture.
constexpr double k_move_dead_zone = 8.0;
constexpr double k_turn_dead_zone = 0.1;
// Handles nobody closed (their window went away before the message arrived) are dropped,
// oldest first, beyond this many.
constexpr size_t k_max_open_handles = 256;

// Which gestures a window wants: one bit per gesture id.
constexpr DWORD bit(DWORD id) { return DWORD(1) << id; }
constexpr DWORD k_default_wanted = bit(GID_ZOOM) | bit(GID_PAN) | bit(GID_TWOFINGERTAP) | bit(GID_PRESSANDTAP);
// Limits what a configuration can change. GID_BEGIN and GID_END are not in it, so they are posted
// whatever the window blocks.
constexpr DWORD k_configurable = bit(GID_ZOOM) | bit(GID_PAN) | bit(GID_ROTATE) | bit(GID_TWOFINGERTAP) |
                                 bit(GID_PRESSANDTAP);

// Owns the open handles, oldest first. Each is held by pointer because its address is the handle
// value and has to stay the same while others come and go.
std::deque<std::unique_ptr<platform_gesture_info>> g_handles;
// Keyed by the window's serial number, which is never reused.
std::map<uint64_t, DWORD> g_wanted;

// One measurement of both fingers; the difference between the current one and the starting one
// gives zoom, turn and pan.
struct finger_pair {
    double cx, cy; // centre
    double distance;
    double angle; // of the line from the first finger to the second, counter-clockwise
};

// Lasts from the first finger down until no finger is left. It can hold several gestures in turn,
// when one finger lifts and another joins the one still down.
struct session {
    HWND target = nullptr; // top-level window of the interaction, null when none runs
    // Compared along with the pointer, so that a new window at the same address is not taken for
    // the target.
    uint64_t target_serial = 0;
    DWORD instance = 0;
    bool active = false; // two fingers down: a gesture runs
    DWORD ids[2] = {0, 0};
    finger_pair start{};
    bool zooming = false, panning = false, rotating = false;
    // This and the next two hold the values last posted, so that a move which changes nothing
    // after rounding posts nothing.
    LONG last_distance = 0;
    POINTS last_centre{0, 0};
    uint64_t last_turn = 0;
    // The last centre seen. GID_END uses it, since a lifted finger can no longer be measured.
    POINTS end_centre{0, 0};
};

session g_session;
DWORD g_instances = 0;
DWORD g_sequence = 0;

// Rounds to the nearest whole number and holds it in the range of a SHORT: 40000 becomes 32767.
SHORT clamp_short(double v) { return static_cast<SHORT>(std::clamp(std::lround(v), -32768L, 32767L)); }
POINTS centre_of(const finger_pair& p) { return POINTS{clamp_short(p.cx), clamp_short(p.cy)}; }

// Screen y grows downwards, so dy is negated to make counter-clockwise positive: from (0,0) to
// (0,-10) gives atan2(10, 0), a quarter turn.
finger_pair measure(const platform_touch_point& a, const platform_touch_point& b) {
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return finger_pair{(static_cast<double>(a.x) + b.x) / 2.0, (static_cast<double>(a.y) + b.y) / 2.0,
                       std::sqrt(dx * dx + dy * dy), std::atan2(-dy, dx)};
}

// Brings the difference of two angles into (-pi, pi]. A line that goes from 3.1 to -3.1 has turned
// by about 0.08, not by -6.2.
double wrap_turn(double radians) {
    while (radians > k_pi) radians -= 2 * k_pi;
    while (radians <= -k_pi) radians += 2 * k_pi;
    return radians;
}

// A window that never configured itself gets the defaults. A dead one wants nothing, which keeps
// follow_gesture quiet.
DWORD wanted_by(HWND window) {
    if (!platform_internal::is_live(window)) return 0;
    auto it = g_wanted.find(window->serial);
    return it == g_wanted.end() ? k_default_wanted : it->second;
}

bool target_live() {
    return g_session.target && platform_internal::is_live(g_session.target) &&
           g_session.target->serial == g_session.target_serial;
}

// Erasing the entry frees the object; a pointer that is not in the list is ignored.
void close_handle(platform_gesture_info* handle) {
    auto it = std::find_if(g_handles.begin(), g_handles.end(), [&](const auto& h) { return h.get() == handle; });
    if (it != g_handles.end()) g_handles.erase(it);
}

// Fills a new handle, puts it in the list and posts its address in lParam. The list stays the
// owner, and the receiver only asks for the handle to be closed.
void post_gesture(DWORD id, DWORD flags, POINTS at, uint64_t arguments) {
    if (!target_live()) return;
    auto handle = std::make_unique<platform_gesture_info>();
    GESTUREINFO& g = handle->info;
    g.cbSize = sizeof(GESTUREINFO);
    g.dwFlags = flags;
    g.dwID = id;
    g.hwndTarget = g_session.target;
    g.ptsLocation = at;
    g.dwInstanceID = g_session.instance;
    g.dwSequenceID = ++g_sequence;
    g.ullArguments = arguments;
    g.cbExtraArgs = 0;
    platform_gesture_info* raw = handle.get();
    g_handles.push_back(std::move(handle));
    while (g_handles.size() > k_max_open_handles) g_handles.pop_front();
    // After a failed post no receiver will close the handle, so it is closed here. Trimming cannot
    // have freed it, as that takes from the front and this one is at the back.
    if (!PostMessageA(g_session.target, WM_GESTURE, id, reinterpret_cast<LPARAM>(raw))) close_handle(raw);
}

// A finger with phase 2 has lifted and counts as gone, even while it is still in the list.
const platform_touch_point* find_point(const platform_touch_point* points, size_t count, DWORD id) {
    for (size_t i = 0; i < count; ++i)
        if (points[i].id == id && points[i].phase != 2) return &points[i];
    return nullptr;
}

// Starts from a cleared session, so a finger that lands on no window leaves no target and the next
// one tries again.
void begin_interaction(HWND window, const platform_touch_point& first) {
    g_session = session{};
    if (!window || !platform_internal::is_live(window)) return;
    g_session.target = window;
    g_session.target_serial = window->serial;
    g_session.instance = ++g_instances;
    GESTURENOTIFYSTRUCT notify{sizeof(GESTURENOTIFYSTRUCT), 0, window,
                               POINTS{clamp_short(first.x), clamp_short(first.y)}, g_session.instance};
    // The session is filled before this call because the window's handler runs inside it. The
    // handler may also destroy the window, so on_touch tests the target again before it starts a
    // gesture.
    SendMessageA(window, WM_GESTURENOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// The order of the two ids sets the direction of the measured line. Later measurements must keep
// it, or the angle would jump by half a turn.
void begin_gesture(const platform_touch_point& a, const platform_touch_point& b) {
    g_session.active = true;
    g_session.ids[0] = a.id;
    g_session.ids[1] = b.id;
    g_session.start = measure(a, b);
    g_session.zooming = g_session.panning = g_session.rotating = false;
    g_session.end_centre = centre_of(g_session.start);
    post_gesture(GID_BEGIN, GF_BEGIN, g_session.end_centre, 0);
}

// The fingers moved: post what changed. Each kind starts with a message at the values of the
// gesture's start (flagged GF_BEGIN), so that receivers measure from where the fingers went down.
void follow_gesture(const finger_pair& now) {
    // Read on each move, so a configuration changed during a gesture counts from the next move.
    DWORD wanted = wanted_by(g_session.target);
    const finger_pair& start = g_session.start;
    POINTS centre = centre_of(now);
    g_session.end_centre = centre;
    if (wanted & bit(GID_ZOOM)) {
        // Held at 1 or more, which leaves 0 free to mean that no distance has been posted yet.
        LONG distance = std::max(1L, std::lround(now.distance));
        if (!g_session.zooming && std::fabs(now.distance - start.distance) >= k_move_dead_zone) {
            g_session.zooming = true;
            post_gesture(GID_ZOOM, GF_BEGIN, centre_of(start),
                         static_cast<uint64_t>(std::max(1L, std::lround(start.distance))));
            // No real distance equals 0, so the current one follows at once: fingers going from
            // 100 to 110 pixels apart post 100 with GF_BEGIN, then 110.
            g_session.last_distance = 0;
        }
        if (g_session.zooming && distance != g_session.last_distance) {
            g_session.last_distance = distance;
            post_gesture(GID_ZOOM, 0, centre, static_cast<uint64_t>(distance));
        }
    }
    if (wanted & bit(GID_ROTATE)) {
        double turn = wrap_turn(now.angle - start.angle);
        if (!g_session.rotating && std::fabs(turn) >= k_turn_dead_zone) {
            g_session.rotating = true;
            // The start message carries the angle of the line itself; those after it carry the
            // turn measured from there.
            post_gesture(GID_ROTATE, GF_BEGIN, centre_of(start), GID_ROTATE_ANGLE_TO_ARGUMENT(wrap_turn(start.angle)));
            // The conversion gives 16 bits at most, so this value matches no argument and the
            // first turn is posted.
            g_session.last_turn = ~uint64_t(0);
        }
        // No turn gives 32767, the middle of the range. One step is about 0.0002 radians, and
        // smaller changes give the same argument and are not posted.
        uint64_t argument = GID_ROTATE_ANGLE_TO_ARGUMENT(turn);
        if (g_session.rotating && argument != g_session.last_turn) {
            g_session.last_turn = argument;
            post_gesture(GID_ROTATE, 0, centre, argument);
        }
    }
    if (wanted & bit(GID_PAN)) {
        double moved = std::hypot(now.cx - start.cx, now.cy - start.cy);
        // Goes along as the argument only; a change of distance with the centre at rest posts no
        // pan.
        uint64_t spread = static_cast<uint64_t>(std::max(1L, std::lround(now.distance)));
        if (!g_session.panning && moved >= k_move_dead_zone) {
            g_session.panning = true;
            g_session.last_centre = centre_of(start);
            post_gesture(GID_PAN, GF_BEGIN, g_session.last_centre, spread);
        }
        if (g_session.panning && (centre.x != g_session.last_centre.x || centre.y != g_session.last_centre.y)) {
            g_session.last_centre = centre;
            post_gesture(GID_PAN, 0, centre, spread);
        }
    }
}

void on_touch(HWND window, const platform_touch_point& changed) {
    platform_touch_point points[16];
    size_t count = std::min(platform_touch_points(points, 16), size_t(16));
    // Counted apart from the list length because a lifted finger is still listed, with phase 2,
    // while the listener runs.
    size_t live = 0;
    for (size_t i = 0; i < count; ++i)
        if (points[i].phase != 2) ++live;

    if (changed.phase == 0) {
        // If the target died during the interaction, the window under the new finger takes its
        // place.
        if (!g_session.target || !target_live()) begin_interaction(window, changed);
        // A third finger changes nothing while a gesture runs.
        if (!g_session.active && live >= 2 && target_live()) {
            const platform_touch_point* first = nullptr;
            const platform_touch_point* second = nullptr;
            // Points are listed in the order the fingers went down, so this takes the two that
            // have been down longest.
            for (size_t i = 0; i < count && !second; ++i) {
                if (points[i].phase == 2) continue;
                (first ? second : first) = &points[i];
            }
            if (first && second) begin_gesture(*first, *second);
        }
        return;
    }
    if (g_session.active && (changed.id == g_session.ids[0] || changed.id == g_session.ids[1])) {
        if (changed.phase == 1) {
            const platform_touch_point* a = find_point(points, count, g_session.ids[0]);
            const platform_touch_point* b = find_point(points, count, g_session.ids[1]);
            if (a && b) follow_gesture(measure(*a, *b));
        } else {
            post_gesture(GID_END, GF_END, g_session.end_centre, 0);
            g_session.active = false;
        }
    }
    // Kept until the last finger is up, so a finger lifted and put down again goes on with the
    // same target and instance number.
    if (changed.phase == 2 && live == 0) g_session = session{};
}

// The entry points.

BOOL register_touch_window(HWND window, ULONG) {
    // Nothing is recorded here: gestures reach a window whether or not it registered.
    if (!platform_internal::is_live(window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL unregister_touch_window(HWND window) { return register_touch_window(window, 0); }

BOOL get_touch_input_info(HTOUCHINPUT, UINT, TOUCHINPUT*, int) {
    SetLastError(ERROR_INVALID_HANDLE); // WM_TOUCH is never delivered, so no handle exists
    return FALSE;
}

BOOL close_touch_input_handle(HTOUCHINPUT) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Compares addresses without reading through the handle, so a closed or foreign value can be
// tested too.
bool handle_open(HGESTUREINFO handle) {
    return std::any_of(g_handles.begin(), g_handles.end(), [&](const auto& h) { return h.get() == handle; });
}

// Reading leaves the handle open; the receiver still has to close it.
BOOL get_gesture_info(HGESTUREINFO handle, GESTUREINFO* info) {
    if (!handle_open(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!info || info->cbSize != sizeof(GESTUREINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = handle->info;
    return TRUE;
}

BOOL close_gesture_info_handle(HGESTUREINFO handle) {
    if (!handle_open(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close_handle(handle);
    return TRUE;
}

// Applies the entries in order on top of the window's present setting. Asking for everything with
// id 0 and then blocking GID_PAN leaves all but pan. Nothing is stored when an argument is
// refused.
BOOL set_gesture_config(HWND window, DWORD, UINT count, GESTURECONFIG* configs, UINT size) {
    if (!platform_internal::is_live(window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (size != sizeof(GESTURECONFIG) || (count > 0 && !configs)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD wanted = wanted_by(window);
    for (UINT i = 0; i < count; ++i) {
        const GESTURECONFIG& c = configs[i];
        // The test against 32 keeps the shift within a DWORD, and the mask turns other ids into no
        // bits, so an entry for GID_END changes nothing.
        DWORD which = c.dwID == 0 ? k_configurable : (c.dwID < 32 ? bit(c.dwID) & k_configurable : 0);
        DWORD on = c.dwID == 0 ? GC_ALLGESTURES : 1;
        if (c.dwWant & on) wanted |= which;
        // Comes after the want test, so a gesture both wanted and blocked ends up off.
        if (c.dwBlock & on) wanted &= ~which;
    }
    g_wanted[window->serial] = wanted;
    return TRUE;
}

// The named type F makes the compiler check each function against its declared signature before
// the cast drops it.
template <typename F> FARPROC entry(F f) { return reinterpret_cast<FARPROC>(f); }

const platform_library_entry k_user32[] = {
    {"RegisterTouchWindow", 0, entry<RegisterTouchWindow_fn>(&register_touch_window)},
    {"UnregisterTouchWindow", 0, entry<UnregisterTouchWindow_fn>(&unregister_touch_window)},
    {"GetTouchInputInfo", 0, entry<GetTouchInputInfo_fn>(&get_touch_input_info)},
    {"CloseTouchInputHandle", 0, entry<CloseTouchInputHandle_fn>(&close_touch_input_handle)},
    {"GetGestureInfo", 0, entry<GetGestureInfo_fn>(&get_gesture_info)},
    {"CloseGestureInfoHandle", 0, entry<CloseGestureInfoHandle_fn>(&close_gesture_info_handle)},
    {"SetGestureConfig", 0, entry<SetGestureConfig_fn>(&set_gesture_config)},
};

} // namespace

namespace platform_internal {

// WM_GESTURE reaching DefWindowProcA: its handle is closed, as nobody else will.
void gesture_default(LPARAM handle) {
    auto* h = reinterpret_cast<HGESTUREINFO>(handle);
    // A handle that was already closed fails the lookup and is left alone.
    if (handle_open(h)) close_handle(h);
}

} // namespace platform_internal

void platform_install_touch_provider() {
    platform_library_register("User32.DLL", k_user32, sizeof k_user32 / sizeof k_user32[0]);
    platform_set_touch_listener(&on_touch);
    // A repeated call drops the running interaction but keeps open handles and window settings.
    g_session = session{};
}

size_t platform_open_gesture_handles() { return g_handles.size(); }
