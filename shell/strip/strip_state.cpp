// The tool strip's parts in the state dump: where their buttons are and in which state, the
// active view tool with the dial, the recent tools, the floating paste, the colour picker, and
// the document point under the pointer.
#include "shell/strip/strip_state.h"

#include "document/mox_file.h"
#include "framework/widgets/app_common.h"
#include "framework/widgets/g_common_button.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/strip/tool_buttons.h"
#include "shell/strip/tool_canvas.h"
#include "shell/strip/tool_paste.h"
#include "shell/strip/tool_recent.h"

#include <string>

namespace {

std::string number(long long v) { return std::to_string(v); }

// A button as {"x", "y", "width", "height", "state"} in window coordinates (null when missing).
std::string button(const app_common_button* b, bool view_coordinates = false) {
    // The place of a missing button is still filled, so in a list the position keeps matching the
    // button's index.
    if (!b || !b->live) return "null";
    RECT r;
    b->get_rect(&r);
    // Both corners are converted before the size is taken, so width and height are in the same
    // coordinates as x and y.
    if (view_coordinates) {
        canvas_area_to_screen(&r.left, &r.top);
        canvas_area_to_screen(&r.right, &r.bottom);
    }
    return "{\"x\": " + number(r.left) + ", \"y\": " + number(r.top) + ", \"width\": " + number(r.right - r.left) +
           ", \"height\": " + number(r.bottom - r.top) + ", \"state\": " + number(b->state) + "}";
}

// Takes the array by reference, so N comes from its declaration and a list that grows is written
// in full without a change here.
template <size_t N> std::string buttons(app_common_button* const (&list)[N], bool view_coordinates = false) {
    std::string j = "[";
    for (size_t i = 0; i < N; ++i) j += (i ? ", " : "") + button(list[i], view_coordinates);
    return j + "]";
}

std::string dial(const mox_tool_canvas* canvas) {
    // The cast picks out the rotate tool. No canvas, no active tool and a tool of another type all
    // end as a null pointer and give "null".
    const auto* rotate = dynamic_cast<const mox_tool_canvas_rotate*>(canvas ? canvas->tool : nullptr);
    if (!rotate || !rotate->roll) return "null";
    RECT track;
    rotate->roll->get_track_rect(&track);
    return "{\"angle\": " + number(rotate->shown_angle()) + ", \"position\": " + number(rotate->roll->get_first()) +
           ", \"track\": [" + number(track.left) + ", " + number(track.top) + ", " + number(track.right) + ", " +
           number(track.bottom) + "]}";
}

std::string recent(const mox_tool_recent* strip) {
    std::string j = "[";
    // The test of strip is part of the loop condition, so a missing strip gives an empty list and
    // is never read.
    for (int i = 0; strip && i < strip->count; ++i) {
        const mox_tool_recent::entry& e = strip->entries[i];
        j += std::string(i ? ", " : "") + "{\"kind\": " + number(e.kind) + ", \"group\": " + number(e.group) +
             ", \"item\": " + number(e.item) + ", \"button\": " + button(e.button) + "}";
    }
    return j + "]";
}

std::string paste(const mox_tool_paste* p) {
    if (!p) return "null";
    // Works on a copy: the conversion changes its arguments, and the paste's own frame must stay
    // in view coordinates.
    RECT f = p->frame;
    canvas_area_to_screen(&f.left, &f.top);
    canvas_area_to_screen(&f.right, &f.bottom);
    return "{\"running\": " + number(p->running) + ", \"frame\": [" + number(f.left) + ", " + number(f.top) + ", " +
           number(f.right) + ", " + number(f.bottom) + "], \"buttons\": " + buttons(p->buttons, true) + "}";
}

} // namespace

// Relies on created meaning that canvas, logo, hwnd and shortcut exist, since they are used
// without a test. The recent tools, the paste and the colour picker may be null and are handled.
std::string strip_state_json() {
    const mox_tool* tool = get_tool_panel();
    if (!tool || !tool->created) return "null";
    std::string j = "{\"view_tool\": " + number(tool->canvas->current) +
                    ", \"view_buttons\": " + buttons(tool->canvas->buttons) + ", \"dial\": " + dial(tool->canvas) +
                    ", \"logo\": " + button(tool->logo->button) +
                    ", \"window_buttons\": " + buttons(tool->hwnd->buttons) +
                    ", \"undo_buttons\": " + buttons(tool->shortcut->buttons) +
                    ", \"recent\": " + recent(tool->recent) + ", \"paste\": " + paste(tool->paste) +
                    ", \"colour_picker\": " + number(tool->colour ? tool->colour->active : 0);
    // Without a document the "pointer_doc" key is absent, unlike the dial and the paste, which are
    // written as null.
    const mox_file* doc = view_document();
    if (doc) {
        // Each document coordinate is worked out from both pointer coordinates, because in a
        // turned view either one can depend on both.
        j += ", \"pointer_doc\": [" + number(doc->screen_to_doc_x(g_env.mouse_x, g_env.mouse_y)) + ", " +
             number(doc->screen_to_doc_y(g_env.mouse_x, g_env.mouse_y)) + "]";
    }
    return j + "}";
}
