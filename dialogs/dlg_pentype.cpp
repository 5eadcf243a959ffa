// The pen-type chooser: a popup of pen icons, six a page with arrows to page, laid over a copy
// of the desktop picture so that the whole main window takes the click: an icon chooses its
// pen, anything else cancels.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "dialogs/dlg_input.h"
#include "framework/system/app_system.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "paint/pen/pen_table.h"
#include "paint/pen/pen_type.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"

#include <algorithm>

namespace {

constexpr const char* content_class = "ZEZUR_PENTYPE";
constexpr int page_size = 6;
constexpr int item_step = 55;
constexpr POINT first_item_at{23, 16};
constexpr POINT up_at{8, 35};
constexpr POINT down_at{350, 35};
constexpr int arrow_frames = 3;
// A COLORREF has blue in its high byte and red in its low one, so this is red 0xD2, green 0x62,
// blue 0x0C: an orange.
constexpr COLORREF highlight_colour = 0x0C62D2;

// Its slots are its own (no buttons, no hover tracking or timer); the base gives the rest.
class dlg_pentype_class : public dlg_base_class {
public:
    ~dlg_pentype_class() override {
        // The desktop copy made by prepare belongs to this object. It is freed here, also after a
        // failed prepare, and the pointer is cleared so that the base destructor, which runs next,
        // does not find it.
        if (skinned) return; // the base frees the copy of the desktop
        dib_free(back);
        back = nullptr;
    }
    // The last page may be short: with 14 pens and first at 12, two items show.
    int visible_count() const { return count > 0 ? std::min(page_size, count - first) : 0; }

    // The rectangle of visible item i (its icon's size at its place); empty when it has no icon.
    RECT item_rect(int i) const {
        // A missing list, an index past the count and an empty icon slot all end up as null here,
        // so callers need to test only for the empty rectangle.
        const dib* icon = list && first + i < count ? list->icons[first + i] : nullptr;
        if (!icon) return RECT{0, 0, 0, 0};
        // Places run left to right at a fixed step, whatever the icon widths: item 2 starts at
        // popup_x + 23 + 2 * 55, that is popup_x + 133.
        const int x = popup_x + first_item_at.x + item_step * i, y = popup_y + first_item_at.y;
        return RECT{x, y, x + dib_width(icon), y + dib_height(icon)};
    }

    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) override {
        if (!initialised) return 0;
        RECT r;
        // An arrow counts only while there is a page in its direction, the same test that paint
        // uses to show it; a hidden arrow neither hints nor takes a click.
        if (first > 0 && up.hit_test(px, py)) {
            up.get_rect(&r);
            return give_hint(r, "dlg_pentype_up", HINT_STYLE_KEY, hint_x, hint_y, key, style);
        }
        if (first + page_size < count && down.hit_test(px, py)) {
            down.get_rect(&r);
            return give_hint(r, "dlg_pentype_down", HINT_STYLE_KEY, hint_x, hint_y, key, style);
        }
        for (int i = 0; i < visible_count(); ++i) {
            r = item_rect(i);
            if (!point_in_rect(&r, px, py)) continue;
            const pen_table_row* row = pen_table_find(list->keys[first + i]);
            if (!row) return 0;
            char name[128];
            dialog_text(name, sizeof name, "penname", row->name);
            // The name is already the text to show, so it goes out as literal; the arrows give a
            // key to be looked up instead.
            return give_hint(r, name, HINT_STYLE_LITERAL, hint_x, hint_y, key, style);
        }
        return 0;
    }

    // Tries the arrows, then the icons, and takes whatever is left as a cancel. An arrow is only
    // pressed here, and the page turns in on_mouse_up; an icon ends the dialog at once.
    int on_mouse_down(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        RECT r;
        if (first > 0 && up.press(px, py)) {
            up.get_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            return 1;
        }
        if (first + page_size < count && down.press(px, py)) {
            down.get_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            return 1;
        }
        for (int i = 0; i < visible_count(); ++i) {
            r = item_rect(i);
            if (!point_in_rect(&r, px, py)) continue;
            chosen = first + i;
            // Tells copy_back that chosen comes from a click and not from the starting value.
            clicked = 1;
            end_dialog_from_content(hwnd, IDOK);
            return 1;
        }
        end_dialog_from_content(hwnd, IDCANCEL);
        return 1;
    }

    // Pages when an arrow is still in its pressing state. The release position is not looked at,
    // so the state set by on_mouse_down decides alone.
    int on_mouse_up(HWND hwnd, int, int) override {
        if (!initialised) return 0;
        bool paged = false;
        if (up.state == BUTTON_PRESSING && first > 0) {
            // Going back stops at 0: from 12 to 6 to 0, and a first below 6 goes straight to 0.
            first = first < page_size ? 0 : first - page_size;
            paged = true;
        } else if (down.state == BUTTON_PRESSING && first + page_size < count) {
            // The test above keeps first below count: with 14 pens it goes 0, 6, 12 and stops, as
            // 12 + 6 is not below 14.
            first += page_size;
            paged = true;
        }
        if (!paged) return 0;
        // Both arrows are reset, not just the pressed one, since the new page may be the first or
        // last and so change what the other can do.
        rest_arrow(up, first > 0);
        rest_arrow(down, first + page_size < count);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }

    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        // Drawn first, as the icons and arrows lie on top of it.
        popup.draw(window_dc, paint_rect, back_dc);
        for (int i = 0; i < visible_count(); ++i) {
            const RECT r = item_rect(i);
            if (r.right <= r.left) continue;
            dib_draw(list->icons[first + i], back_dc, r.left, r.top);
            if (first + i == highlighted) {
                HBRUSH frame = CreateSolidBrush(highlight_colour);
                // One pixel larger on every side, so the one-pixel frame surrounds the icon
                // without covering its edge.
                RECT outside{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
                FrameRect(back_dc, &outside, frame);
                DeleteObject(frame);
            }
        }
        if (first > 0) up.draw(window_dc, paint_rect, back_dc, up.frame);
        if (first + page_size < count) down.draw(window_dc, paint_rect, back_dc, down.frame);
    }

    // The page shown: its first item, the list's count, the highlighted item, which arrows show
    // and the visible items' places (content coordinates).
    std::string state_json() const override {
        std::string items = "[";
        for (int i = 0; i < visible_count(); ++i) {
            const RECT r = item_rect(i);
            items += (i ? ", [" : "[") + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                     std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]";
        }
        return ", \"popup\": [" + std::to_string(popup_x) + ", " + std::to_string(popup_y) +
               "], \"first\": " + std::to_string(first) + ", \"count\": " + std::to_string(count) +
               ", \"highlighted\": " + std::to_string(highlighted) + ", \"up\": " + (first > 0 ? "1" : "0") +
               ", \"down\": " + (first + page_size < count ? "1" : "0") + ", \"items\": " + items + "]";
    }

    int prepare(const pen_type_choice& choice, HWND parent_window) {
        // Everything up to active turns a copy of the desktop picture into this dialog's
        // background, with no mask. From then on a failure only has to return 0: the caller
        // deletes the object and the destructor frees the copy.
        HBITMAP desktop = dlg_desktop_backdrop();
        dib* copy = desktop ? dib_from_hbitmap(desktop) : nullptr;
        if (!copy) return 0;
        back = copy;
        back_mask = nullptr;
        skinned = 0;
        set_placement(nullptr, nullptr, parent_window, DIALOG_PENTYPE);
        active = 1;
        list = choice.list;
        const bool loaded = list && list->loaded;
        // The list's own count is held to the size of its arrays, because icons and keys are
        // indexed by it later. A list that is not loaded counts as empty.
        count = loaded ? std::clamp(list->count, 0, static_cast<int32_t>(mox_pen_type::max_entries)) : 0;
        list_chosen = loaded ? list->chosen : 0;
        // The list's choice may lie outside the count, so the highlight is clamped, while
        // list_chosen keeps the original number for copy_back.
        highlighted = count > 0 ? std::clamp(list_chosen, 0, count - 1) : 0;
        // Opens at the page holding the highlighted pen: index 13 gives 13 / 6 * 6 = 12.
        first = count > 0 ? std::min((highlighted / page_size) * page_size, count - 1) : 0;
        chosen = list_chosen;
        popup_x = ::anchor_x(choice.anchor_x, parent_window);
        popup_y = ::anchor_y(choice.anchor_y, parent_window);
        char name[64], mask[64];
        // The background picture grows with the number of pens: 0 or 1 pens use picture 0, 4 use
        // picture 3, and 6 or more use picture 5.
        const int picture = count >= page_size ? page_size - 1 : count < 2 ? 0 : count - 1;
        text_format(name, sizeof name, "Rdlg\\pentype\\back%d.jpg", {picture});
        text_format(mask, sizeof mask, "Rdlg\\pentype\\alpha%d.bmp", {picture});
        if (!popup.load(name, mask, popup_x, popup_y)) return 0;
        if (!up.load("Rdlg\\pentype\\up.jpg", "Rdlg\\pentype\\upa.bmp", 0, popup_x + up_at.x, popup_y + up_at.y,
                     arrow_frames) ||
            !down.load("Rdlg\\pentype\\down.jpg", "Rdlg\\pentype\\downa.bmp", 0, popup_x + down_at.x,
                       popup_y + down_at.y, arrow_frames))
            return 0;
        // Kept unchanged so that copy_back can return the anchors as they were given.
        anchor_x_value = choice.anchor_x;
        anchor_y_value = choice.anchor_y;
        timer_period = DIALOG_TIMER_MS;
        content_decides = 0;
        initialised = 1;
        return 1;
    }

    app_anchor anchor_x_value{0, 0}, anchor_y_value{0, 0};
    mox_pen_type* list = nullptr;
    // chosen is an index into the whole list, not the page. It counts only when clicked is 1;
    // otherwise list_chosen, the choice at opening, is reported.
    int32_t chosen = 0, clicked = 0, list_chosen = 0;
    int32_t count = 0, first = 0, highlighted = 0;
    int32_t popup_x = 0, popup_y = 0;
    app_common_canvas popup;
    app_common_button_simple up{nullptr}, down{nullptr};

private:
    static int give_hint(const RECT& r, const char* text, int hint_style, int* hint_x, int* hint_y, char* key,
                         int* style) {
        // The hint is centred under the rectangle with a gap of 2: one from 20 to 50 across,
        // ending at 46, gives 35 and 48. Null outputs are skipped.
        if (hint_x) *hint_x = (r.left + r.right) / 2;
        if (hint_y) *hint_y = r.bottom + 2;
        if (key) copy_bounded(key, DIALOG_HINT_KEY_SIZE, text);
        if (style) *style = hint_style;
        return 1;
    }
    static void rest_arrow(app_common_button_simple& arrow, bool can_scroll) {
        if (can_scroll) {
            arrow.set_normal();
        } else {
            // An arrow with nowhere to go gets a state other than BUTTON_PRESSING, so the next
            // release cannot page with it.
            arrow.state = BUTTON_PRESSED;
            arrow.frame = 2;
        }
    }
};

void copy_back(app_dlg_class* object, void* context) {
    auto* d = static_cast<dlg_pentype_class*>(object);
    auto* choice = static_cast<pen_type_choice*>(context);
    choice->anchor_x = d->anchor_x_value;
    choice->anchor_y = d->anchor_y_value;
    choice->list = d->list;
    // Without a click the caller gets back the list's earlier choice, even one outside the count.
    choice->chosen = d->clicked ? d->chosen : d->list_chosen;
}

} // namespace

int dialog_boxes::show_pentype_dialog(pen_type_choice* choice, HWND parent) {
    if (!choice) return 0;
    // The chooser shows a copy of the desktop: bring it up to date first.
    if (parent) {
        InvalidateRect(parent, nullptr, FALSE);
        // UpdateWindow paints at once instead of waiting for the message loop, so the repaint
        // comes before prepare takes its copy.
        UpdateWindow(parent);
    }
    auto* d = new dlg_pentype_class;
    if (!d->prepare(*choice, parent)) {
        delete d;
        return 0;
    }
    return run_modal_dialog(d, content_class, nullptr, copy_back, choice) == 1 ? 1 : 0;
}
