// The text page's own panel: the face box with its popup list, the previous and next buttons,
// the size slider, the ten style toggles and the texture chooser.
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/text/mox_paint_font_enum.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"

#include <algorithm>

namespace {

// Runs the text page's panel: it routes presses, moves and releases to the controls, draws them,
// and refreshes the text on the canvas when a choice changes it. While the popup list is open it
// takes the mouse first: a press on a row picks that font, and a press outside the list only
// closes it. A new font or a style toggle follows one order: invalidate the text, change the
// setting, lay out again, invalidate once more, so that both the old and the new area are
// repainted. The panel_ handlers do nothing until built is set.
RECT placed(const RECT& r, const app_win* window) {
    RECT out = r;
    if (window) window->offset_to_body(&out);
    return out;
}

} // namespace

// With three fonts, index 0 disables the previous button and index 2 the next one. The count test
// keeps the previous button off for an empty list whatever the index. The frames set here are what
// panel_paint draws.
void mox_paint_font_enum::update_buttons() {
    if (!built) return;
    tool_button_enable(previous_button, fonts.count > 0 && current_font > 0);
    tool_button_enable(next_button, current_font < fonts.count - 1);
    for (int i = 0; i < TEXT_TOGGLES; ++i) toggles[i]->frame = toggle_on[i];
}

RECT mox_paint_font_enum::popup_rect() const {
    if (!popup || !popup->live) return RECT{0, 0, 0, 0};
    return placed(RECT{popup->x, popup->y, popup->x + popup->width, popup->y + popup->height}, tool_leaf_window());
}

// An index out of range or already current is ignored, so the arrows can pass current_font - 1 or
// + 1 without checking it.
void mox_paint_font_enum::set_font(HWND hwnd, int index) {
    if (index < 0 || index >= fonts.count || index == current_font) return;
    invalidate_text(hwnd);
    current_font = index;
    update_buttons();
    layout();
    invalidate_text(hwnd);
    // The face box in the panel shows the current face too, so the panel's body is repainted as
    // well as the canvas text.
    if (app_win* w = tool_leaf_window()) w->body->invalidate();
}

void mox_paint_font_enum::open_list(HWND hwnd) {
    list_open = 1;
    popup_roll->set_position(0);
    // The current font goes to the top row unless that would leave empty rows at the end. With 40
    // fonts and 10 rows, font 12 gives position 12 but font 35 gives 30. A list shorter than the
    // popup stays at 0.
    popup_roll->set_position(std::min(current_font, std::max(fonts.count - popup_rows, 0)));
    const RECT r = popup_rect();
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
}

void mox_paint_font_enum::close_list(HWND hwnd) {
    if (!list_open) return;
    list_open = 0;
    popup_roll->end_drag();
    const RECT r = popup_rect();
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
}

int mox_paint_font_enum::panel_closed(HWND hwnd) {
    if (!built) return 0;
    close_list(hwnd);
    return 1;
}

int mox_paint_font_enum::panel_content_hit(int x, int y, app_win*) {
    // The open list lies above the panel: its presses are the page's, not the canvas's.
    return built && list_open && tool_point_in(popup_rect(), x, y) ? 1 : 0;
}

int mox_paint_font_enum::panel_extra_rect(RECT* out, app_win*) {
    if (!built || !list_open || !out) return 0;
    *out = popup_rect();
    return 1;
}

int mox_paint_font_enum::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) {
    if (!built) return 0;
    if (textures->tooltip(x, y, hint_x, hint_y, text, style)) return 1;
    if (size_roll->hint_key(x, y, "paint_font_size", text_size(), hint_x, hint_y, text, style)) return 1;
    // Fills in the hint for one control and returns 1, so that each caller can return its result
    // directly.
    auto give = [&](const RECT& r, const char* key) {
        set_hint_text(text, key);
        hint_below(r, hint_x, hint_y);
        if (style) *style = 0;
        return 1;
    };
    RECT r;
    // With the list open the arrows and the face box give no hint, while the toggles below still
    // do.
    if (!list_open) {
        if (previous_button->state != BUTTON_DISABLED && previous_button->hit_test(x, y)) {
            previous_button->get_rect(&r);
            return give(r, "paint_font_listup");
        }
        if (next_button->state != BUTTON_DISABLED && next_button->hit_test(x, y)) {
            next_button->get_rect(&r);
            return give(r, "paint_font_listdown");
        }
        r = placed(font_box, window);
        if (tool_point_in(r, x, y)) return give(r, "paint_font_display");
    }
    for (int i = 0; i < TEXT_TOGGLES; ++i) {
        if (!toggles[i]->hit_test(x, y)) continue;
        char key[32];
        text_format(key, sizeof key, "paint_font_attrib%d", {i});
        toggles[i]->get_rect(&r);
        return give(r, key);
    }
    return 0;
}

int mox_paint_font_enum::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    if (list_open) {
        const RECT list = popup_rect();
        if (tool_point_in(list, x, y)) {
            if (popup_roll->press(x, y)) {
                if (hwnd) InvalidateRect(hwnd, &list, FALSE);
                return 1;
            }
            for (int row = 0; row < popup_rows; ++row) {
                // Rows start 7 pixels inside the popup and repeat every 22, so row 2 begins at
                // list.top + 51. panel_paint uses the same arithmetic; the two must change
                // together or presses will miss the names drawn.
                const RECT cell{list.left + 7, list.top + 7 + 22 * row, list.left + 7 + row_width,
                                list.top + 7 + 22 * row + row_height};
                const int index = popup_roll->get_first() + row;
                if (!tool_point_in(cell, x, y) || index >= fonts.count) continue;
                close_list(hwnd);
                set_font(hwnd, index);
                update_buttons();
                return 1;
            }
            // A press inside the popup that meets no font, such as one on its border or below the
            // last name, is swallowed and leaves the list open.
            return 1;
        }
        close_list(hwnd);
        return 1;
    }
    if (textures->on_mouse_down(window, x, y, hwnd)) return 1;
    // The press only marks an arrow as pressing; the font changes on release, in panel_mouse_up.
    app_common_button* const arrows[2] = {previous_button, next_button};
    if (tool_buttons_press(arrows, 2, hwnd, x, y)) return 1;
    if (tool_point_in(placed(font_box, window), x, y)) {
        open_list(hwnd);
        return 1;
    }
    for (int i = 0; i < TEXT_TOGGLES; ++i) {
        if (!toggles[i]->hit_test(x, y)) continue;
        invalidate_text(hwnd);
        toggle_on[i] = toggle_on[i] ? 0 : 1;
        toggles[i]->state = toggle_on[i];
        toggles[i]->frame = toggle_on[i];
        invalidate_button(hwnd, *toggles[i]);
        layout();
        invalidate_text(hwnd);
        return 1;
    }
    // The slider may change the size before the old text area has been invalidated, so everything
    // is invalidated here instead of the text alone.
    if (size_roll->on_mouse_down(hwnd, x, y)) {
        layout();
        tool_invalidate_all(hwnd);
        return 1;
    }
    return 0;
}

int mox_paint_font_enum::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    if (list_open) {
        if (!popup_roll->drag(x, y)) return 0;
        const RECT list = popup_rect();
        if (hwnd) InvalidateRect(hwnd, &list, FALSE);
        return 1;
    }
    if (!size_roll->roll || !size_roll->roll->dragging) return 0;
    // Done before the slider takes the move, while the layout still describes the old size.
    invalidate_text(hwnd);
    if (!size_roll->on_mouse_move(hwnd, x, y)) return 0;
    layout();
    invalidate_text(hwnd);
    return 1;
}

int mox_paint_font_enum::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    if (list_open) return popup_roll->end_drag();
    if (textures->on_mouse_up(hwnd, window)) return 1;
    if (previous_button->state == BUTTON_PRESSING || next_button->state == BUTTON_PRESSING) {
        // The direction is read before set_normal clears the pressing state it depends on.
        const int step = previous_button->state == BUTTON_PRESSING ? -1 : 1;
        previous_button->set_normal();
        next_button->set_normal();
        set_font(hwnd, current_font + step);
        // set_font returns early for an index it refuses, so the arrows' enabled state is worked
        // out again here after set_normal.
        update_buttons();
        invalidate_button(hwnd, *previous_button);
        invalidate_button(hwnd, *next_button);
        return 1;
    }
    return size_roll->on_mouse_up(window ? window->body : nullptr);
}

void mox_paint_font_enum::paint_face(HDC target, const RECT& clip, const RECT& box, int index, COLORREF colour) const {
    if (!rects_meet(box, clip) || index < 0 || index >= fonts.count) return;
    HFONT font = create_font(face_height, index, false);
    if (!font) return;
    HGDIOBJ old = SelectObject(target, font);
    const int old_mode = SetBkMode(target, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(target, colour);
    RECT r = box;
    // DT_NOPREFIX keeps an ampersand in a face name from being drawn as an underline.
    DrawTextA(target, fonts.name(index), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(target, old_colour);
    SetBkMode(target, old_mode);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(target, old);
    DeleteObject(font);
}

void mox_paint_font_enum::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    paint_face(target, clip, placed(font_box, window), current_font, face_colour);
    previous_button->draw(reference, clip, target, previous_button->frame);
    next_button->draw(reference, clip, target, next_button->frame);
    for (app_common_button_radio* t : toggles) t->draw(reference, clip, target, t->frame);
    size_roll->paint(target, reference, clip, window);
    textures->paint(clip, target, reference, window);
    // The list is drawn last so that it covers the controls beneath it.
    if (!list_open) return;
    popup->draw(reference, clip, target);
    popup_roll->draw(reference, clip, target);
    const RECT list = popup_rect();
    for (int row = 0; row < popup_rows; ++row) {
        const int index = popup_roll->get_first() + row;
        if (index >= fonts.count) break;
        const RECT cell{list.left + 7, list.top + 7 + 22 * row, list.left + 7 + row_width,
                        list.top + 7 + 22 * row + row_height};
        paint_face(target, clip, cell, index, index == current_font ? current_face_colour : face_colour);
    }
}
