// The three view tools: translate drags the view, rotate turns it with a dial under the strip,
// scale zooms in or out by clicks.
#include "document/mox_file.h"
#include "framework/app_ui.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/chrome/mox_cursor.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/strip/tool_canvas.h"

#include <new>

namespace {

// Turns pointer, key and notification calls into changes of the document's view, which the
// handlers fetch through view_document(). Each tool sets opened as the last state change of a
// successful open(), and the destructors restore cursor and status text just for an opened tool.
// Translate and scale pick a row of the image cursor, while rotate drops that cursor and loads two
// pictures, back and roll. In rotate the slider and the view follow each other: dragging the dial
// sets the view from the slider, while keys and NOTIFY_VIEW set the slider from the view.
constexpr int CURSOR_ROW_TRANSLATE = 1;
constexpr int CURSOR_ROW_SCALE = 2;
constexpr POINT dial_place{300, 30};
constexpr POINT slider_from{311, 48}, slider_to{452, 48};
// Added to dial_place this spans x 460 to 500 and y 40 to 54 from the body's corner, to the right
// of the slider's end point at x 452.
constexpr RECT angle_box{160, 10, 200, 24}; // relative to the dial's place

mox_cursor* live_cursor() { return g_core.cursor && g_core.cursor->live ? g_core.cursor : nullptr; }

// A view tool closing: its image cursor hidden and freed; the system arrow until the next
// cursor is chosen.
void drop_tool_cursor(HWND window) {
    // Without a live image cursor there is nothing to hide, so closing a tool works the same when
    // none was loaded.
    if (mox_cursor* cursor = live_cursor()) {
        cursor->hide(window);
        if (cursor->tool) cursor->tool->clear();
        cursor->current = -1;
    }
}

void repaint_all(HWND window) {
    if (window) InvalidateRect(window, nullptr, FALSE);
}

} // namespace

// The inner steps bring a negative or large angle into 0 to 359; the added half turn then puts
// rotation 0 at 180 / DIAL_STEP instead of at the slider's start. For -90: 270, then 450 % 360 =
// 90, divided by DIAL_STEP. The division drops the remainder, so an angle between two stops takes
// the lower one.
int dial_position_of(int rotation) { return ((((rotation % 360) + 360) % 360 + 180) % 360) / DIAL_STEP; }
// The way back from dial_position_of: position 0 is a rotation of 180, and where DIAL_STEP *
// position is 270 the result is 450 % 360 = 90.
int dial_rotation_of(int position) { return (DIAL_STEP * position + 180) % 360; }

// ---- translate -----------------------------------------------------------------------------------

mox_tool_canvas_translate::~mox_tool_canvas_translate() {
    if (!opened) return;
    drop_tool_cursor(g_env.main_hwnd);
    set_status_text(nullptr);
}

int mox_tool_canvas_translate::open(mox_tool_canvas*, app_win_body*) {
    if (mox_cursor* cursor = live_cursor()) cursor->select_tool(g_env.main_hwnd, CURSOR_ROW_TRANSLATE);
    set_status_text("canvas_translate");
    opened = 1;
    return 1;
}

int mox_tool_canvas_translate::on_press(HWND, int x, int y) {
    dragging = 0;
    drag = view_drag{};
    // The old drag is cleared before this test, so a press beside the document leaves nothing for
    // on_move to follow.
    if (!press_on_document(x, y)) return 0;
    dragging = 1;
    drag.begin(view_document(), x, y);
    // The result is 0 even when a drag has begun; on_move goes by dragging, not by what was
    // returned here.
    return 0;
}

int mox_tool_canvas_translate::on_move(HWND window, int x, int y) {
    if (!dragging) return 0;
    return drag.follow(view_document(), window, x, y);
}

int mox_tool_canvas_translate::on_release(HWND, int, int) {
    dragging = 0;
    return 0;
}

int mox_tool_canvas_translate::on_key(HWND window, int key) {
    mox_file* doc = view_document();
    // Scroll keys are refused during a drag, so the view is moved by the pointer alone until the
    // release.
    if (dragging || !doc || !doc->view->scroll_key(key)) return 0;
    repaint_all(window);
    return 1;
}

// ---- rotate ----------------------------------------------------------------------------------------

mox_tool_canvas_rotate::~mox_tool_canvas_rotate() {
    if (opened) {
        // This must come before the deletes, because invalidate_dial finds its rectangle through
        // back.
        invalidate_dial(g_env.main_hwnd);
        set_status_text(nullptr);
    }
    // Freed outside the opened test, since open() can fail after one or both objects were made.
    delete back;
    delete roll;
}

int mox_tool_canvas_rotate::open(mox_tool_canvas*, app_win_body* strip_body) {
    body = strip_body;
    // Over the dial the system arrow is used.
    drop_tool_cursor(g_env.main_hwnd);
    back = new (std::nothrow) app_common_canvas;
    roll = new (std::nothrow) app_common_roll;
    // A failed step returns with opened unset; what was allocated stays in back and roll for the
    // destructor. The other methods rely on opened to know that both pointers can be used.
    if (!back || !roll) return 0;
    back->init_with_owner(strip_body);
    roll->init_with_owner(strip_body);
    if (!back->load("Rdesktop\\canvas\\rback.jpg", "Rdesktop\\canvas\\rbacka.bmp", dial_place.x, dial_place.y))
        return 0;
    if (!roll->load("Rdesktop\\canvas\\rroll.jpg", "Rdesktop\\canvas\\rrolla.bmp", slider_from.x, slider_from.y,
                    slider_to.x, slider_to.y, 1))
        return 0;
    roll->set_total(DIAL_POSITIONS);
    const mox_file* doc = view_document();
    roll->set_position(dial_position_of(doc ? doc->view->rotation() : 0));
    set_status_text("canvas_rotate");
    opened = 1;
    invalidate_dial(g_env.main_hwnd);
    return 1;
}

// Gives the slider's stop as a signed angle: where DIAL_STEP * position is 90 this shows -90,
// while dial_rotation_of gives 270 for the same stop.
int mox_tool_canvas_rotate::shown_angle() const { return DIAL_STEP * (roll ? roll->get_first() : 12) - 180; }

void mox_tool_canvas_rotate::invalidate_dial(HWND window) {
    RECT r;
    if (window && get_extra_rect(&r)) InvalidateRect(window, &r, FALSE);
}

int mox_tool_canvas_rotate::turn_to(HWND window, int rotation) {
    mox_file* doc = view_document();
    const int changed = doc && doc->view->set_rotation(rotation);
    // Repaints the whole window just when set_rotation reports a change; callers redraw the dial
    // themselves.
    if (changed) repaint_all(window);
    return changed;
}

int mox_tool_canvas_rotate::on_key(HWND window, int key) {
    // The virtual-key codes from VK_PRIOR to VK_DOWN are consecutive: Page Up, Page Down, End,
    // Home and the four arrows. That is why End is the one key left for the default case below.
    if (!opened || key < VK_PRIOR || key > VK_DOWN) return 0;
    mox_file* doc = view_document();
    const int now = doc ? doc->view->rotation() : 0;
    int wanted = now;
    switch (key) {
    case VK_PRIOR:
    case VK_LEFT:
    case VK_UP: wanted = now - DIAL_STEP; break;
    case VK_NEXT:
    case VK_RIGHT:
    case VK_DOWN: wanted = now + DIAL_STEP; break;
    case VK_HOME: wanted = 0; break;
    default: wanted = 360 - DIAL_STEP; break; // End
    }
    turn_to(window, wanted);
    // The position is taken from the view again, not from wanted, so the dial shows the rotation
    // the view really has after turn_to.
    roll->set_position(dial_position_of(doc ? doc->view->rotation() : 0));
    invalidate_dial(window);
    return 1;
}

int mox_tool_canvas_rotate::on_notify(HWND window, DWORD flags, DWORD) {
    if (!opened || !(flags & NOTIFY_VIEW)) return 0;
    const mox_file* doc = view_document();
    // When the slider already stands for the view's angle nothing is redrawn, which covers turns
    // that came from the dial itself.
    if (!doc || doc->view->rotation() == dial_rotation_of(roll->get_first())) return 0;
    roll->set_position(dial_position_of(doc->view->rotation()));
    invalidate_dial(window);
    return 1;
}

int mox_tool_canvas_rotate::on_dial_press(HWND window, int x, int y) {
    if (!opened) return 0;
    RECT track;
    roll->get_track_rect(&track);
    const bool on_track = x >= track.left && x < track.right && y >= track.top && y < track.bottom;
    // press() runs first whatever on_track says, because it may take hold of the slider; a press
    // it refuses still counts as handled when it lies on the track.
    if (!roll->press(x, y) && !on_track) {
        // Beside the slider the tool closes once the notification arrives.
        notify_post(NOTIFY_CANVAS_TOOL_OFF, 0);
        return 0;
    }
    turn_to(window, dial_rotation_of(roll->get_first()));
    invalidate_dial(window);
    return 1;
}

int mox_tool_canvas_rotate::on_dial_move(HWND window, int x, int y) {
    // The view turns during the drag, not at the release, so on_dial_release has just the drag to
    // end.
    if (!opened || !roll->dragging) return 0;
    roll->drag(x, y);
    turn_to(window, dial_rotation_of(roll->get_first()));
    invalidate_dial(window);
    return 1;
}

int mox_tool_canvas_rotate::on_dial_release(HWND window, int, int) {
    if (!opened || !roll->dragging) return 0;
    roll->end_drag();
    invalidate_dial(window);
    return 1;
}

int mox_tool_canvas_rotate::hit_test(int x, int y) {
    RECT r{0, 0, 0, 0};
    if (!opened || !get_extra_rect(&r)) return 0;
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
}

int mox_tool_canvas_rotate::get_extra_rect(RECT* out) {
    // On failure out is left untouched, so callers must test the result before they read the
    // rectangle.
    if (!out || !back || !back->live) return 0;
    RECT corner;
    get_owner_body_rect(&corner, body);
    *out = RECT{back->x + corner.left, back->y + corner.top, back->x + corner.left + back->width,
                back->y + corner.top + back->height};
    return 1;
}

void mox_tool_canvas_rotate::paint(HDC reference, const RECT& clip, HDC target) {
    if (!opened) return;
    // Background, slider, then number: a later step draws over the earlier ones.
    back->draw(reference, clip, target);
    roll->draw(reference, clip, target);
    RECT corner;
    get_owner_body_rect(&corner, body);
    const RECT box{corner.left + dial_place.x + angle_box.left, corner.top + dial_place.y + angle_box.top,
                   corner.left + dial_place.x + angle_box.right, corner.top + dial_place.y + angle_box.bottom};
    RECT meet;
    if (!IntersectRect(&meet, &box, &clip)) return;
    char number[16];
    format_bounded(number, sizeof number, "%d", {shown_angle()});
    // The text gets the whole box and not the part in meet, so its place does not shift with the
    // size of the update.
    draw_text_in_rect(target, number, &box, get_font_by_role("number"));
}

// ---- scale -------------------------------------------------------------------------------------------

mox_tool_canvas_scale::~mox_tool_canvas_scale() {
    if (!opened) return;
    drop_tool_cursor(g_env.main_hwnd);
    set_status_text(nullptr);
}

int mox_tool_canvas_scale::open(mox_tool_canvas*, app_win_body*) {
    if (mox_cursor* cursor = live_cursor()) cursor->select_tool(g_env.main_hwnd, CURSOR_ROW_SCALE);
    set_status_text("canvas_scale");
    opened = 1;
    return 1;
}

int mox_tool_canvas_scale::on_press(HWND window, int x, int y) {
    if (!press_on_document(x, y)) return 0;
    pressed = 1;
    press_point = POINT{x, y};
    // The clicked point is the centre of the zoom. Without Ctrl the last argument is true, the
    // value the strip's wheel handler passes for a positive delta; holding Ctrl reverses the
    // direction. The view is used without a null test, on the strength of press_on_document's
    // answer.
    view_document()->view->zoom_step_at(x, y, !is_key_down(VK_CONTROL));
    if (g_core.running) notify_post(NOTIFY_VIEW, 0);
    repaint_all(window);
    return 1;
}

int mox_tool_canvas_scale::on_release(HWND, int, int) {
    pressed = 0;
    return 0;
}
