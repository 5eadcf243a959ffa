/*
 * Holds one of four combine modes and uses it whenever a page hands over a region. build makes the
 * buttons and labels, click moves the choice and sync_buttons brings the pictures in line with it.
 * apply reads the mode to decide how the new region meets the document's selection, and
 * press_deselect clears the old selection early in replace mode. Until build has succeeded,
 * presses, painting and merging do nothing.
 */
#include "panels/select/mox_paint_rgn_kind.h"

#include "document/mox_file.h"
#include "framework/windows/app_win.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/services.h"

#include <new>

namespace {

struct kind_place {
    int x, y;   // the button in the page's body
    RECT label; // its label
};
// The index is the mode itself, as apply reads it: 0 replace, 1 add, 2 subtract, 3 intersect. It
// also picks the picture and the label key, so the order must stay the same in all of them.
constexpr kind_place k_places[mox_paint_rgn_kind::modes] = {
    {120, 13, {40, 26, 109, 38}},
    {113, 49, {40, 61, 109, 75}},
    {240, 13, {167, 26, 234, 38}},
    {240, 50, {167, 61, 234, 75}},
};


} // namespace

mox_paint_rgn_kind::~mox_paint_rgn_kind() { release(); }

// Works on a half-made set too, since deleting a null pointer does nothing; build relies on this
// when it stops midway.
void mox_paint_rgn_kind::release() {
    for (int k = 0; k < modes; ++k) {
        delete buttons[k];
        buttons[k] = nullptr;
        delete labels[k];
        labels[k] = nullptr;
    }
    built = 0;
}

int mox_paint_rgn_kind::build(int chosen, mox_enum_class* page, app_win_body* body) {
    release();
    owner = page;
    body_ = body;
    // A mode outside 0..3 falls back to replace, so 4 or -1 becomes 0 and the index into the
    // buttons stays in range.
    mode = chosen >= 0 && chosen < modes ? chosen : 0;
    for (int k = 0; k < modes; ++k) {
        char name[64], key[64];
        text_format(name, sizeof name, "Rpaint\\rgn\\kind%d.jpg", {k});
        text_format(key, sizeof key, "paint_rgn_kind%d", {k});
        buttons[k] = new (std::nothrow) app_common_button_radio(body);
        labels[k] = new (std::nothrow) mox_board_desc;
        // One failure undoes the whole set, earlier pairs included. With built at 1 all eight
        // pointers are therefore set, and the other loops need no null tests.
        if (!buttons[k] || !labels[k] || !buttons[k]->load_bitmap(2, name, 0, k_places[k].x, k_places[k].y)) {
            release();
            return 0;
        }
        const RECT& r = k_places[k].label;
        labels[k]->load_text(key, r.left, r.top, r.right, r.bottom);
    }
    // Set before sync_buttons, which returns at once while built is 0 and would leave the chosen
    // button unpressed.
    built = 1;
    sync_buttons();
    return 1;
}

void mox_paint_rgn_kind::sync_buttons() {
    if (!built) return;
    for (int k = 0; k < modes; ++k) {
        buttons[k]->state = k == mode ? 1 : 0;
        buttons[k]->frame = k == mode ? 1 : 0;
    }
}

int mox_paint_rgn_kind::click(int x, int y, app_win*) {
    if (!built) return 0;
    for (int k = 0; k < modes; ++k) {
        // The current mode's button is skipped, so pressing it again returns 0 and repaints
        // nothing.
        if (k == mode || !buttons[k]->hit_test(x, y)) continue;
        mode = k;
        sync_buttons();
        if (body_) body_->invalidate();
        return 1;
    }
    return 0;
}

void mox_paint_rgn_kind::paint(HDC target, HDC reference, const RECT& clip, app_win* window) const {
    if (!built) return;
    for (int k = 0; k < modes; ++k) {
        buttons[k]->draw(reference, clip, target, buttons[k]->frame);
        labels[k]->draw(&clip, target, labels[k]->visible_text(), label_font(), label_colour, 0, window);
    }
}

void mox_paint_rgn_kind::apply(const rgn* region) {
    if (!built) return;
    mox_file* doc = g_core.document;
    mox_file* open = tool_document();
    if (!region) {
        if (doc) doc->push_undo(UNDO_SELECTION);
        if (open) open->set_selection(nullptr);
        return;
    }
    if (!open) return;
    const rgn* current = open->selection();
    // Without a selection there is nothing to combine with, so each mode acts as replace: even
    // subtract then selects the region itself.
    const int effective = current ? mode : 0;
    open->push_undo(UNDO_SELECTION);
    if (effective == 0) {
        open->set_selection(region);
        return;
    }
    rgn* copy = rgn_copy(current);
    // If the selection covers columns 0..9 and the region 5..14, add gives 0..14, subtract 0..4
    // and intersect 5..9. The order of arguments matters for subtract, where the old selection
    // must come first.
    rgn* result = effective == 1   ? rgn_union(region, copy)
                  : effective == 2 ? rgn_subtract(copy, region)
                                   : rgn_intersect(region, copy);
    open->set_selection(result);
    rgn_free(result);
    rgn_free(copy);
}

int mox_paint_rgn_kind::press_deselect(int x, int y, HWND hwnd) {
    // Only replace mode drops the selection at the press; the other three need it intact for the
    // merge that follows.
    if (!built || mode != 0 || !g_core.running) return 0;
    mox_file* doc = tool_document();
    if (!doc || !doc->selection() || !point_on_document(x, y, 1)) return 0;
    apply(nullptr);
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}
