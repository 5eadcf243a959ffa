// The logo, the window buttons and the undo buttons of the tool strip.
#include "shell/strip/tool_buttons.h"

#include "document/mox_file.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/system/win_shell.h"
#include "platform/text_format.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"

#include <cstring>
#include <new>

namespace {

struct button_place {
    const char* picture;
    int x, y;
};
// The position in this table is the button's number: on_release chooses its action by it and
// button_hint adds it to the hint key. Reordering the rows means changing both.
constexpr button_place window_buttons[3] = {{"Rdesktop\\hwnd\\min.jpg", 871, 2},
                                            {"Rdesktop\\hwnd\\switch.jpg", 891, 2},
                                            {"Rdesktop\\hwnd\\close.jpg", 911, 2}};
// Undo is 0 and redo is 1; refresh and on_release of mox_tool_shortcut depend on this order.
constexpr button_place undo_buttons[2] = {{"Rdesktop\\shortcut\\undo.jpg", 507, 4},
                                          {"Rdesktop\\shortcut\\redo.jpg", 531, 4}};
// Counted in calls of on_timer, so the speed of the logo follows the timer that drives it.
constexpr int logo_ticks_per_frame = 10;

void invalidate_button(HWND window, const app_common_button* button) {
    if (!window || !button) return;
    RECT r;
    button->get_rect(&r);
    InvalidateRect(window, &r, FALSE);
}

void invalidate_body(HWND window, const app_win_body* body) {
    if (!window || !body) return;
    RECT r;
    body->get_rect(&r);
    InvalidateRect(window, &r, FALSE);
}

// Loads each button as a 3-frame bitmap strip; 0 when any is missing.
template <size_t N>
int load_buttons(app_common_button* (&buttons)[N], const button_place (&places)[N], app_win_body* owner) {
    // Stops at the first failure and leaves the buttons made so far in the array; the caller has
    // to free them.
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new (std::nothrow) app_common_button_simple(owner);
        if (!buttons[i] || !buttons[i]->load_bitmap(3, places[i].picture, 0, places[i].x, places[i].y)) return 0;
    }
    return 1;
}

// Each pointer is cleared after the delete, so a second call, or the destructor after a failed
// create, finds nothing left to free.
template <size_t N> void free_buttons(app_common_button* (&buttons)[N]) {
    for (app_common_button*& b : buttons) {
        delete b;
        b = nullptr;
    }
}

// The first button at rest under the point becomes pressed; its index, or -1.
template <size_t N> int press_first(app_common_button* const (&buttons)[N], HWND window, int x, int y) {
    // Only a button at rest can be pressed; a disabled one, or one that is already down, is passed
    // over. Only the pressed button's rectangle is marked for repainting.
    for (size_t i = 0; i < N; ++i) {
        app_common_button* b = buttons[i];
        if (!b || b->state != STRIP_BUTTON_REST || !b->hit_test(x, y)) continue;
        strip_button_set(b, STRIP_BUTTON_DOWN);
        invalidate_button(window, b);
        return static_cast<int>(i);
    }
    return -1;
}

// The button states are the only record of a press, so the release finds its button by looking for
// the one that is down.
template <size_t N> int pressed_index(app_common_button* const (&buttons)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (buttons[i] && buttons[i]->state == STRIP_BUTTON_DOWN) return static_cast<int>(i);
    return -1;
}

// The hint of the first button under the point: "<prefix><index>", greyed while disabled.
template <size_t N>
int button_hint(app_common_button* const (&buttons)[N], const char* prefix, int x, int y, char* key, int* hint_x,
                int* hint_y, int* greyed) {
    // Unlike a press, a hint is also given for a disabled button, with *greyed set to 1.
    for (size_t i = 0; i < N; ++i) {
        const app_common_button* b = buttons[i];
        if (!b || !b->hit_test(x, y)) continue;
        // The caller's key buffer must hold 64 bytes. Prefix "tool_hwnd_but" and index 1 give
        // "tool_hwnd_but1".
        format_bounded(key, 64, "%s%d", {prefix, static_cast<int>(i)});
        strip_button_hint_point(b, hint_x, hint_y);
        if (greyed) *greyed = b->state == STRIP_BUTTON_OFF ? 1 : 0;
        return 1;
    }
    return 0;
}

template <size_t N>
void paint_buttons(app_common_button* const (&buttons)[N], HDC reference, const RECT& clip, HDC target) {
    for (const app_common_button* b : buttons)
        if (b) b->draw(reference, clip, target, b->frame);
}

} // namespace

// The state doubles as the frame number. A picture with too few frames shows frame 0 instead, but
// the state is kept: with one frame, state 2 still counts as 2 and draws frame 0.
void strip_button_set(app_common_button* button, int32_t state) {
    if (!button) return;
    button->state = state;
    button->frame = state < button->frames ? state : 0;
}

// The button must not be null; the callers here pass one that has just passed its hit test.
void strip_button_hint_point(const app_common_button* button, int* x, int* y) {
    RECT r;
    button->get_rect(&r);
    rect_bottom_center(&r, x, y);
}

// ---- logo ----------------------------------------------------------------------------------

mox_tool_logo::mox_tool_logo() = default;
mox_tool_logo::~mox_tool_logo() { delete button; }

int mox_tool_logo::create(app_win_body* owner_body) {
    delete button;
    button = new (std::nothrow) app_common_button_loop(owner_body);
    if (!button || !button->load_bitmap(1, "Rdesktop\\logo\\but.jpg", 0, 8, 7)) return 0;
    created = 1;
    return 1;
}

int mox_tool_logo::hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y) {
    if (!created || !button->hit_test(x, y)) return 0;
    copy_bounded(key, 64, "tool_logo");
    strip_button_hint_point(button, hint_x, hint_y);
    return 1;
}

int mox_tool_logo::on_press(int x, int y) {
    if (!created || !button->hit_test(x, y)) return 0;
    // Only the maker's address from the settings, and only as a web link; none by default.
    char address[512];
    web_address(address, "oururl");
    if (std::strncmp(address, "http://", 7) == 0 || std::strncmp(address, "https://", 8) == 0)
        ShellExecuteA(g_env.main_hwnd, "open", address, nullptr, nullptr, SW_SHOW);
    // The press counts as taken even when the address is not a web link and nothing was opened.
    return 1;
}

int mox_tool_logo::on_timer(HWND window) {
    if (!created) return 0;
    // The first nine calls only count; the tenth starts the count again and moves to the next
    // frame.
    if (++ticks < logo_ticks_per_frame) return 0;
    ticks = 0;
    // A picture with a single frame has nothing to animate, so it is never marked for repainting.
    if (button->frames < 2) return 0;
    // Wraps at the end: three frames run 0, 1, 2 and then 0 again.
    button->frame = (button->frame + 1) % button->frames;
    invalidate_button(window, button);
    return 1;
}

void mox_tool_logo::paint(HDC reference, const RECT& clip, HDC target) const {
    if (created) button->draw(reference, clip, target, button->frame);
}

// ---- window buttons ------------------------------------------------------------------------

mox_tool_hwnd::mox_tool_hwnd() = default;
mox_tool_hwnd::~mox_tool_hwnd() { free_buttons(buttons); }

int mox_tool_hwnd::create(app_win_body* owner_body) {
    free_buttons(buttons);
    owner = owner_body;
    if (!load_buttons(buttons, window_buttons, owner_body)) {
        // The strip has either all its buttons or none, so those loaded before the failure are
        // dropped as well.
        free_buttons(buttons);
        return 0;
    }
    reset();
    created = 1;
    return 1;
}

void mox_tool_hwnd::reset() {
    for (app_common_button* b : buttons) strip_button_set(b, STRIP_BUTTON_REST);
}

int mox_tool_hwnd::hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y, int* greyed) {
    return created && button_hint(buttons, "tool_hwnd_but", x, y, key, hint_x, hint_y, greyed);
}

int mox_tool_hwnd::on_press(HWND window, int x, int y) {
    return created && press_first(buttons, window, x, y) >= 0 ? 1 : 0;
}

// Takes no pointer position: the button that went down acts wherever the pointer is released.
int mox_tool_hwnd::on_release(HWND window) {
    if (!created) return 0;
    const int pressed = pressed_index(buttons);
    if (pressed < 0) return 0;
    // Comes after pressed_index, because it wipes the pressed state that the index is read from,
    // and before the action, which may minimise or rearrange the window.
    reset();
    invalidate_body(window, owner);
    switch (pressed) {
    case 0: ShowWindow(window, SW_MINIMIZE); break;
    case 1:
        // The pages that draw over a fixed layout keep it while they are open.
        if (!g_params.board_selection.lock_layout) {
            // Switched before attach_to_window, which then gives the window the place the new
            // setting calls for.
            g_env.full_screen = g_env.full_screen ? 0 : 1;
            attach_to_window(window, 1, 1);
        }
        break;
    // Posted instead of sent, so that closing starts only after this method has returned and not
    // while the strip's own code is still running.
    default: PostMessageA(window, WM_CLOSE, 0, 0); break;
    }
    return 1;
}

void mox_tool_hwnd::paint(HDC reference, const RECT& clip, HDC target) const {
    if (created) paint_buttons(buttons, reference, clip, target);
}

// ---- undo and redo ---------------------------------------------------------------------------

mox_tool_shortcut::mox_tool_shortcut() = default;
mox_tool_shortcut::~mox_tool_shortcut() { free_buttons(buttons); }

int mox_tool_shortcut::create(app_win_body* owner_body) {
    free_buttons(buttons);
    owner = owner_body;
    if (!load_buttons(buttons, undo_buttons, owner_body)) {
        free_buttons(buttons);
        return 0;
    }
    created = 1;
    // Has to follow the line that sets created, since refresh does nothing before that.
    refresh(0);
    return 1;
}

// Derives both button states from the document's undo ring; without an open document that has
// layers, both are off. With only_changes set, the result tells whether anything needs repainting;
// otherwise both buttons are set and it is 1.
int mox_tool_shortcut::refresh(int only_changes) {
    if (!created) return 0;
    const mox_file* doc = g_core.document;
    const undo_ring* ring = doc && doc->is_open && doc->has_layers() ? doc->undo_steps : nullptr;
    const bool undo_on = ring && ring->oldest >= 0;
    // With oldest 0, redo_limit 4 and cursor 2 both buttons are on; once cursor reaches 4 redo
    // goes off. With oldest below 0 undo is off, but redo stays on as long as redo_limit is not
    // -1.
    const bool redo_on = ring && ring->redo_limit != -1 && (ring->oldest < 0 || ring->redo_limit != ring->cursor);
    int changed = 0;
    const bool wanted[2] = {undo_on, redo_on};
    for (int i = 0; i < 2; ++i) {
        const int32_t state = wanted[i] ? STRIP_BUTTON_REST : STRIP_BUTTON_OFF;
        // Compares only off against not off, so a button held down that is still available stays
        // down instead of jumping back to rest.
        if (only_changes && (buttons[i]->state == STRIP_BUTTON_OFF) == !wanted[i]) continue;
        strip_button_set(buttons[i], state);
        changed = 1;
    }
    return changed;
}

int mox_tool_shortcut::hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y, int* greyed) {
    return created && button_hint(buttons, "tool_shortcut_but", x, y, key, hint_x, hint_y, greyed);
}

int mox_tool_shortcut::on_press(HWND window, int x, int y) {
    return created && press_first(buttons, window, x, y) >= 0 ? 1 : 0;
}

int mox_tool_shortcut::on_release(HWND window) {
    if (!created) return 0;
    const int pressed = pressed_index(buttons);
    if (pressed < 0) return 0;
    strip_button_set(buttons[pressed], STRIP_BUTTON_REST);
    if (mox_file* doc = g_core.document) {
        if (pressed == 0)
            undo_document();
        else
            doc->redo();
        // A step can change any part of the picture, so the whole window is repainted and not just
        // the strip.
        if (window) InvalidateRect(window, nullptr, FALSE);
    }
    // The step has moved the ring, so both buttons are worked out again; the one released may now
    // have to be off.
    refresh(0);
    invalidate_body(window, owner);
    return 1;
}

int mox_tool_shortcut::on_notify(HWND window, DWORD flags) {
    if (!created || !(flags & NOTIFY_UNDO)) return 0;
    // Repaints only when a button really changed, but the notification counts as handled either
    // way.
    if (refresh(1)) invalidate_body(window, owner);
    return 1;
}

void mox_tool_shortcut::paint(HDC reference, const RECT& clip, HDC target) const {
    if (created) paint_buttons(buttons, reference, clip, target);
}
