// The four view buttons of the tool strip and the routing to the active view tool.
#include "shell/strip/tool_canvas.h"

#include "document/mox_file.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/widgets/g_common_button.h"
#include "framework/windows/app_win.h"
#include "platform/text_format.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/strip/tool_buttons.h"

#include <cstdlib>
#include <new>

namespace {

// Creates the four view buttons, keeps at most one view tool active and routes input to it.
// select_tool is the single place where the tool object, the current index and the program's tool
// mode change together; the strip press, canvas press, key and notification handlers go through
// it. Strip input is offered to the buttons first and then to the active tool's dial, while canvas
// input goes to the tool or ends it. The drag helpers at the top work on the shown document's view
// and keep the grabbed document point under the pointer.
struct view_button {
    const char* picture;
    int x, y;
};
constexpr view_button view_buttons[4] = {{"Rdesktop\\canvas\\trans.jpg", 280, 3},
                                         {"Rdesktop\\canvas\\rotate.jpg", 310, 3},
                                         {"Rdesktop\\canvas\\scale.jpg", 340, 3},
                                         {"Rdesktop\\canvas\\reset.jpg", 370, 3}};
constexpr int view_button_frames = 4;
constexpr int VK_ESCAPE_KEY = 0x1B;
constexpr int VK_RETURN_KEY = 0x0D;

void invalidate_button(HWND window, const app_common_button* b) {
    if (!window || !b) return;
    RECT r;
    b->get_rect(&r);
    InvalidateRect(window, &r, FALSE);
}

} // namespace

// ---- shared view helpers -----------------------------------------------------------------------

mox_file* view_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() && doc->view && doc->view->usable() ? doc : nullptr;
}

// The tests run left to right, so the point is looked up only once the program runs and a usable
// view exists.
int press_on_document(int x, int y) { return g_core.running && view_document() && point_on_document(x, y, 1) ? 1 : 0; }

// Fixes the start of a drag: the pointer, the view's scroll and the document point beneath. follow
// measures from these values, so begin must run before it; without a document or usable view they
// fall back to 0.
void view_drag::begin(const mox_file* doc, int x, int y) {
    press_x = last_x = x;
    press_y = last_y = y;
    scroll_x = doc && doc->view && doc->view->usable() ? doc->view->scroll_x : 0;
    scroll_y = doc && doc->view && doc->view->usable() ? doc->view->scroll_y : 0;
    grab_x = doc ? doc->screen_to_doc_x(x, y) : 0;
    grab_y = doc ? doc->screen_to_doc_y(x, y) : 0;
}

// Needs a document whose view exists, as only the document pointer is checked. A motion that
// reports the last known position is dropped at once.
int view_drag::follow(mox_file* doc, HWND window, int x, int y) {
    if (!doc || (x == last_x && y == last_y)) return 0;
    last_x = x;
    last_y = y;
    LONG dx = x - press_x, dy = y - press_y;
    // The distance is the whole way from the press and is applied to the scroll held at the press,
    // so rounding in single steps cannot add up over a long drag.
    const int scrolled = doc->view->scroll_by(scroll_x, scroll_y, &dx, &dy);
    // Where a margin stopped the view, the cursor goes back onto the grabbed point. A magnified
    // view scrolls in whole document pixels, so the point may lie up to a zoom step less one
    // pixel from the pointer without any refusal: the pointer is left alone then, as a warp on
    // every motion would fight the user's own hand.
    const LONG gx = doc->doc_to_screen_x(grab_x, grab_y), gy = doc->doc_to_screen_y(grab_x, grab_y);
    // At zoom 4 the slack is 3: a point 3 pixels from the pointer is accepted, one 4 pixels away
    // moves the cursor. At zoom 1 the slack is 0.
    const LONG slack = doc->view->zoom > 1 ? doc->view->zoom - 1 : 0;
    if (std::labs(gx - last_x) > slack || std::labs(gy - last_y) > slack) {
        // The warped position is stored as the last one, so the motion message caused by moving
        // the cursor is dropped by the test at the top.
        last_x = gx;
        last_y = gy;
        set_cursor_position(gx, gy);
    }
    if (scrolled && window) InvalidateRect(window, nullptr, FALSE);
    return scrolled ? 1 : 0;
}

// ---- the view tool interface's defaults --------------------------------------------------------

mox_tool_canvas_op::~mox_tool_canvas_op() = default;
// Unlike the other defaults this one reports success, so select_tool accepts a tool that needs no
// setup.
int mox_tool_canvas_op::open(mox_tool_canvas*, app_win_body*) { return 1; }
int mox_tool_canvas_op::on_press(HWND, int, int) { return 0; }
int mox_tool_canvas_op::on_move(HWND, int, int) { return 0; }
int mox_tool_canvas_op::on_release(HWND, int, int) { return 0; }
int mox_tool_canvas_op::on_key(HWND, int) { return 0; }
int mox_tool_canvas_op::on_notify(HWND, DWORD, DWORD) { return 0; }
int mox_tool_canvas_op::on_dial_press(HWND, int, int) { return 0; }
int mox_tool_canvas_op::on_dial_move(HWND, int, int) { return 0; }
int mox_tool_canvas_op::on_dial_release(HWND, int, int) { return 0; }
int mox_tool_canvas_op::hit_test(int, int) { return 0; }
int mox_tool_canvas_op::get_extra_rect(RECT*) { return 0; }
void mox_tool_canvas_op::paint(HDC, const RECT&, HDC) {}

// ---- the buttons ---------------------------------------------------------------------------------

mox_tool_canvas::mox_tool_canvas() = default;
mox_tool_canvas::~mox_tool_canvas() { release(); }

// Leaves every pointer null and current at -1, so it can run repeatedly, and on a half-built set
// of buttons. The owner and body pointers are kept.
void mox_tool_canvas::release() {
    delete tool;
    tool = nullptr;
    for (app_common_button*& b : buttons) {
        delete b;
        b = nullptr;
    }
    current = -1;
    created = 0;
}

// Starts from a released state, so a second call rebuilds the buttons. Returns 1 only when all
// four have loaded; otherwise the partial set is deleted.
int mox_tool_canvas::create(mox_tool* owner_strip, app_win_body* owner_body) {
    release();
    owner = owner_strip;
    body = owner_body;
    for (int i = 0; i < 4; ++i) {
        auto* b = new (std::nothrow) app_common_button_move;
        buttons[i] = b;
        if (!b) break;
        b->owner = owner_body;
        if (!b->load_bitmap(view_button_frames, view_buttons[i].picture, 0, view_buttons[i].x, view_buttons[i].y))
            break;
        // Set only after the last button has loaded. The other methods test created and then use
        // the buttons without null checks.
        if (i == 3) created = 1;
    }
    if (!created) {
        release();
        return 0;
    }
    current = -1;
    refresh_buttons();
    return 1;
}

// Puts every button back to normal before marking the current one. Reset is never current, so this
// call also ends its selected look.
void mox_tool_canvas::refresh_buttons() {
    for (app_common_button* b : buttons)
        if (b) b->set_normal();
    if (current >= 0 && current < 3 && buttons[current]) buttons[current]->set_selected();
}

// Returns 0 when the index is already current, including -1 with no tool active. Otherwise the old
// tool is deleted before the new one is made, so two tools never exist together. Any index other
// than -1 or below, TRANSLATE and ROTATE yields the scale tool.
int mox_tool_canvas::select_tool(int index, HWND window) {
    if (!created || index == current) return 0;
    if (window) InvalidateRect(window, nullptr, FALSE);
    delete tool;
    tool = nullptr;
    current = index;
    if (index < 0) {
        current = -1;
        set_tool_mode(TOOL_MODE_NORMAL);
        if (g_core.cursor && g_core.cursor->live) g_core.cursor->clear_tool(window);
    } else {
        // The mode is switched before open runs, so the failure branch below has to switch it back
        // and clear the cursor's tool.
        set_tool_mode(TOOL_MODE_VIEW);
        if (index == TRANSLATE)
            tool = new (std::nothrow) mox_tool_canvas_translate;
        else if (index == ROTATE)
            tool = new (std::nothrow) mox_tool_canvas_rotate;
        else
            tool = new (std::nothrow) mox_tool_canvas_scale;
        if (!tool || !tool->open(this, body)) {
            // A tool that cannot work leaves the normal mode.
            delete tool;
            tool = nullptr;
            current = -1;
            set_tool_mode(TOOL_MODE_NORMAL);
            if (g_core.cursor && g_core.cursor->live) g_core.cursor->clear_tool(window);
        }
    }
    refresh_buttons();
    if (body) body->invalidate();
    return 1;
}

// The key buffer must hold 64 bytes; the button at index 2 gives tool_canvas_but2. greyed may be
// null.
int mox_tool_canvas::hint_hit_test(int x, int y, int* hint_x, int* hint_y, char* key, int* greyed) {
    if (!created) return 0;
    for (int i = 0; i < 4; ++i) {
        if (!buttons[i]->hit_test(x, y)) continue;
        format_bounded(key, 64, "tool_canvas_but%d", {i});
        strip_button_hint_point(buttons[i], hint_x, hint_y);
        if (greyed) *greyed = buttons[i]->state == BUTTON_DISABLED ? 1 : 0;
        return 1;
    }
    return 0;
}

int mox_tool_canvas::on_strip_press(HWND window, int x, int y) {
    if (!created) return 0;
    app_common_button* reset = buttons[RESET];
    // Reset only takes its selected state here; the view is fitted on release.
    if (reset->hit_test(x, y) && reset->state < BUTTON_SELECTED) {
        reset->set_selected();
        invalidate_button(window, reset);
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]->hit_test(x, y)) continue;
        // A press on the selected button switches its tool off: with rotate active, pressing
        // rotate again passes -1.
        select_tool(buttons[i]->state == BUTTON_SELECTED ? -1 : i, window);
        return 1;
    }
    return tool ? tool->on_dial_press(window, x, y) : 0;
}

int mox_tool_canvas::on_strip_move(HWND window, int x, int y) {
    if (!created) return 0;
    int changed = 0;
    // The loop does not stop at the first change, because one motion can leave one button and
    // enter another, and both need repainting.
    for (app_common_button* b : buttons)
        if (common_button_track(x, y, b)) {
            invalidate_button(window, b);
            changed = 1;
        }
    if (tool && tool->on_dial_move(window, x, y)) changed = 1;
    return changed;
}

int mox_tool_canvas::on_strip_release(HWND window, int x, int y) {
    if (!created) return 0;
    // The release point is not tested, so a pressed reset acts wherever the pointer is let go. The
    // active tool stays, and refresh_buttons marks its button again.
    if (buttons[RESET]->state == BUTTON_SELECTED) {
        if (mox_file* doc = view_document()) doc->view->fit_to_view();
        refresh_buttons();
        if (g_core.running) notify_post(NOTIFY_VIEW, 0);
        if (window) InvalidateRect(window, nullptr, FALSE);
        return 1;
    }
    return tool ? tool->on_dial_release(window, x, y) : 0;
}

int mox_tool_canvas::on_timer(HWND window) {
    if (!created) return 0;
    int changed = 0;
    for (app_common_button* b : buttons)
        if ((b->state == BUTTON_PRESSING || b->state == BUTTON_RELEASING) && b->tick()) {
            invalidate_button(window, b);
            changed = 1;
        }
    return changed;
}

void mox_tool_canvas::paint(HDC reference, const RECT& clip, HDC target) {
    if (!created) return;
    for (const app_common_button* b : buttons) b->draw(reference, clip, target, b->frame);
    if (tool) tool->paint(reference, clip, target);
}

// The tool gets presses on the document and, while the strip body is open, on the strip or its
// content.
int mox_tool_canvas::on_canvas_press(HWND window, int x, int y) {
    if (!created) return 0;
    bool for_tool = false;
    if (g_core.running) {
        if (press_on_document(x, y)) {
            for_tool = true;
        } else if (body && body->state == BODY_STATE_OPEN &&
                   (body->hit_test(x, y) || (owner && owner->hit_content(x, y, nullptr)))) {
            for_tool = true;
        }
    }
    if (for_tool) return tool ? tool->on_press(window, x, y) : 0;
    // Anywhere else the view tool ends and the press acts as an ordinary one.
    if (!select_tool(-1, window)) return 0;
    if (window) PostMessageA(window, WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
    return 1;
}

int mox_tool_canvas::on_canvas_move(HWND window, int x, int y) {
    return created && tool ? tool->on_move(window, x, y) : 0;
}

int mox_tool_canvas::on_canvas_release(HWND window, int x, int y) {
    return created && tool ? tool->on_release(window, x, y) : 0;
}

int mox_tool_canvas::on_key(HWND window, int key) {
    if (!created) return 0;
    // Both keys end the tool before it can see them, and give 0 when none was active.
    if (key == VK_ESCAPE_KEY || key == VK_RETURN_KEY) return select_tool(-1, window);
    return tool ? tool->on_key(window, key) : 0;
}

int mox_tool_canvas::on_notify(HWND window, DWORD flags, DWORD value) {
    if (!created) return 0;
    int changed = 0;
    // Ending the tool here leaves it null, so the notification that ended it is not passed on
    // below.
    if (flags & (NOTIFY_DOCUMENT | NOTIFY_RELAYOUT | NOTIFY_CANVAS_TOOL_OFF)) changed = select_tool(-1, window);
    if (tool && tool->on_notify(window, flags, value)) changed = 1;
    return changed;
}
