/*
 * Maps the first visible item of a list to the place of a thumb on a track, and back. Setting a
 * position goes from item to pixels, pointer input goes from pixels to item, and both write the
 * same pair of first item and thumb offset. The owner has to be set before the load, because
 * setting it clears the page size that the load stores. When the items fit on one page, the bar
 * neither draws nor reacts to the pointer.
 */
#include "framework/widgets/app_common.h"

#include "image/dib_strip.h"

#include <algorithm>
#include <cmath>

// The scroll bar or slider. Its arithmetic is guarded for the degenerate layouts a skin can
// produce: a track shorter than the thumb has no travel, and no position is ever divided by a
// zero travel.

namespace {
constexpr int k_drag_slack = 20; // how far the pointer may leave the track while dragging
}

app_common_roll::app_common_roll() = default;
app_common_roll::~app_common_roll() { release(); }

void app_common_roll::init_with_owner(app_win_body* owner_body) {
    release();
    owner = owner_body;
    first = total = page = 0;
    enabled = 1;
}

void app_common_roll::release() {
    dib_free(thumb);
    dib_strip_free(thumb_mask);
    thumb = nullptr;
    thumb_mask = nullptr;
    live = 0;
    dragging = 0;
}

int app_common_roll::load(const char* thumb_name, const char* mask_name, int x1, int y1, int x2, int y2,
                          int page_items) {
    release();
    dib* p = load_skin_picture(thumb_name, 0);
    dib_strip* m = p ? load_skin_mask(mask_name, 0, 1, p) : nullptr;
    if (!p || !m) {
        dib_free(p);
        return 0;
    }
    thumb = p;
    thumb_mask = m;
    thumb_w = dib_width(p);
    thumb_h = dib_height(p);
    // Equal x values mean a vertical bar. The track start is the thumb's centre at offset 0, and
    // the length is how far that centre can travel. From y 100 to 300 with a thumb 21 high, the
    // half is 10, the start 110 and the length 300 - 20 - 100 = 180.
    if (x1 == x2) {
        horizontal = 0;
        track_x = x1;
        track_y = y1 + thumb_h / 2;
        track_length = y2 - 2 * (thumb_h / 2) - y1;
    } else {
        horizontal = 1;
        track_x = x1 + thumb_w / 2;
        track_y = y1;
        track_length = x2 - 2 * (thumb_w / 2) - x1;
    }
    track_length = std::max(track_length, 0);
    page = page_items;
    thumb_offset = std::clamp(thumb_offset, 0, track_length);
    live = 1;
    return 1;
}

// Counts the possible first items: 50 items with a page of 10 give 41, numbered 0 to 40. The
// result is at least 1, so it can be divided by, and one less is a valid upper bound.
int app_common_roll::positions() const {
    if (total <= 0) return 1;
    return std::max(total - page, 0) + 1;
}

void app_common_roll::set_total(int count) {
    total = std::max(count, 0);
    dragging = 0;
    // Applying the old first item again pulls it into the new range. If 50 items shrink to 20 with
    // a page of 10, a first item of 40 becomes 10 and the thumb goes to the end of the track.
    set_position(first);
}

int app_common_roll::get_first() const { return std::clamp(first, 0, positions() - 1); }

int app_common_roll::set_position(int index) {
    // A negative index is ignored and does not scroll to the start.
    if (index < 0) return 0;
    const int old_first = first, old_offset = thumb_offset;
    if (total <= 0) {
        first = 0;
        thumb_offset = 0;
    } else {
        const int count = positions(), steps = count - 1;
        first = std::clamp(index, 0, steps);
        // The ends and the middle are set exactly, because the share below divides by the count
        // and would stop short of the end. With 41 positions on a track of 180, index 10 gives 43,
        // while index 40 would give only 175.
        if (index == 0) {
            thumb_offset = 0;
        } else if (index >= steps) {
            thumb_offset = track_length;
        } else if (index == count / 2) {
            thumb_offset = track_length / 2;
        } else {
            float share = static_cast<float>(first) / static_cast<float>(count) * static_cast<float>(track_length);
            thumb_offset = std::min(static_cast<int>(share), track_length);
        }
    }
    return first != old_first || thumb_offset != old_offset ? 1 : 0;
}

int app_common_roll::get_visible_count() const {
    if (total <= 0) return 0;
    return std::max(0, std::min(total - get_first(), page));
}

void app_common_roll::get_thumb_rect(RECT* out) const {
    if (!out) return;
    RECT corner;
    get_owner_body_rect(&corner, owner);
    int cx = track_x + (horizontal ? thumb_offset : 0) + corner.left;
    int cy = track_y + (horizontal ? 0 : thumb_offset) + corner.top;
    out->left = cx - thumb_w / 2;
    out->top = cy - thumb_h / 2;
    out->right = out->left + thumb_w;
    out->bottom = out->top + thumb_h;
}

// Covers every place the thumb can take, so its left or top edge is the thumb's own edge at offset
// 0. press() and drag() measure their offsets from that edge.
void app_common_roll::get_track_rect(RECT* out) const {
    if (!out) return;
    RECT corner;
    get_owner_body_rect(&corner, owner);
    out->left = track_x - thumb_w / 2 + corner.left;
    out->top = track_y - thumb_h / 2 + corner.top;
    out->right = out->left + thumb_w + (horizontal ? track_length : 0);
    out->bottom = out->top + thumb_h + (horizontal ? 0 : track_length);
}

// From a pixel offset along the track to the nearest item, an exact half rounding down.
int app_common_roll::move_to_offset(int offset) {
    offset = std::clamp(offset, 0, track_length);
    const int count = positions(), steps = count - 1;
    int index = 0;
    if (track_length > 0) {
        float exact = static_cast<float>(offset) * static_cast<float>(count) / static_cast<float>(track_length);
        // With 41 positions on a track of 180, offset 90 gives exactly 20.5 and so item 20. Offset
        // 180 gives 41, which the clamp below brings back to 40.
        index = static_cast<int>(std::ceil(exact - 0.5f));
    }
    index = std::clamp(index, 0, steps);
    // The thumb keeps the exact pixel offset and does not snap to an item, so a move within the
    // same item still returns 1 and needs a repaint.
    if (index == first && offset == thumb_offset) return 0;
    first = index;
    thumb_offset = offset;
    return 1;
}

int app_common_roll::press_thumb(int px, int py) {
    if (!live || !enabled || total <= page) return 0;
    RECT t;
    get_thumb_rect(&t);
    if (px < t.left || px >= t.right || py < t.top || py >= t.bottom) return 0;
    dragging = 1;
    grab_dx = px - t.left;
    grab_dy = py - t.top;
    return 1;
}

int app_common_roll::press(int px, int py) {
    if (!live || !enabled || total <= page) return 0;
    // A press beside the thumb moves it without starting a drag; only press_thumb() sets the flag.
    dragging = 0;
    if (press_thumb(px, py)) return 1;
    RECT r;
    get_track_rect(&r);
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) return 0;
    // The thumb's left or top edge, not its centre, lands on the pointer.
    return move_to_offset(horizontal ? px - r.left : py - r.top);
}

int app_common_roll::drag(int px, int py) {
    if (!live || !enabled || total <= page || !dragging) return 0;
    RECT r;
    get_track_rect(&r);
    // Leaving the slack area only pauses the drag. The flag stays set, so the thumb follows again
    // once the pointer is back within reach.
    if (px < r.left - k_drag_slack || px >= r.right + k_drag_slack || py < r.top - k_drag_slack ||
        py >= r.bottom + k_drag_slack)
        return 0;
    // Taking off the grab distance keeps the grabbed pixel of the thumb under the pointer.
    return move_to_offset(horizontal ? px - grab_dx - r.left : py - grab_dy - r.top);
}

int app_common_roll::end_drag() {
    int was = dragging;
    dragging = 0;
    return was ? 1 : 0;
}

void app_common_roll::draw(HDC reference, const RECT& clip, HDC target) const {
    if (!live || !enabled || total <= page) return;
    RECT t;
    get_thumb_rect(&t);
    draw_masked(reference, clip, target, thumb, thumb_mask, 0, t.left, t.top);
}
