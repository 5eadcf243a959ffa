/*
 * Drives push buttons whose look is a horizontal strip of equally wide frames. A load gives the
 * button either a picture with a mask or a plain bitmap, and hit tests and drawing branch on which
 * of the two it holds. A press starts a run of frames that the timer tick moves on one at a time,
 * while the direct setters jump to a state and its frame together. The two subclasses share the
 * strip, the placement and the frame limit but pick frames by rules of their own. Positions are
 * kept relative to the owner body, whose corner is added on each use.
 */
#include "framework/widgets/app_common.h"

#include "image/dib_gdi.h"
#include "image/dib_strip.h"
#include "platform/gdi/win_gdi.h"

#include <algorithm>

// The push buttons: loading their frame strips, hit tests, drawing a frame, and the frame
// rules of each kind. A strip whose width does not divide into its frames, or whose frames
// would be empty, is refused when it is loaded, so no frame arithmetic ever divides by zero.

app_common_button::app_common_button(app_win_body* owner_body) : owner(owner_body) {}
app_common_button::~app_common_button() { free_images(); }

// The loaders start here, so a load that fails leaves an empty button that neither draws nor takes
// hits. A borrowed bitmap (owns_images 0) is only forgotten; deleting it stays with its owner.
void app_common_button::free_images() {
    if (owns_images) {
        dib_free(picture);
        dib_strip_free(mask);
        if (bitmap) DeleteObject(bitmap);
    }
    picture = nullptr;
    mask = nullptr;
    bitmap = nullptr;
    owns_images = 0;
    live = 0;
    is_dib = 0;
    frame = frames = 0;
    frame_w = frame_h = 0;
    state = BUTTON_NORMAL;
}

int app_common_button::load(const char* picture_name, const char* mask_name, int with_language, int at_x, int at_y,
                            int frame_count) {
    free_images();
    if (frame_count < 1 || frame_count > STRIP_MAX_FRAMES) return 0;
    dib* p = load_skin_picture(picture_name, with_language);
    bool divides = p && dib_width(p) % frame_count == 0;
    dib_strip* m = divides ? load_skin_mask(mask_name, with_language, frame_count, p) : nullptr;
    // The mask is asked for only when the picture loaded and divides evenly, so on failure the
    // picture is the one thing that can be left to free.
    if (!p || !m) {
        dib_free(p);
        return 0;
    }
    picture = p;
    mask = m;
    is_dib = 1;
    owns_images = 1;
    frames = frame_count;
    frame_w = dib_width(p) / frame_count;
    frame_h = dib_height(p);
    x = at_x;
    y = at_y;
    frame = 0;
    state = BUTTON_NORMAL;
    live = 1;
    return 1;
}

int app_common_button::load_bitmap(int frame_count, const char* picture_name, int with_language, int at_x, int at_y) {
    free_images();
    if (frame_count < 1 || frame_count > STRIP_MAX_FRAMES) return 0;
    HBITMAP b = load_image_hbitmap(picture_name, with_language);
    BITMAP facts{};
    // Only a frame narrower than one pixel is refused here; a remainder is cut off. A bitmap 100
    // pixels wide with 3 frames gives frames of 33 and leaves the last column unused.
    if (!b || !GetObjectA(b, sizeof facts, &facts) || facts.bmWidth / frame_count < 1) {
        if (b) DeleteObject(b);
        return 0;
    }
    bitmap = b;
    is_dib = 0;
    owns_images = 1;
    frames = frame_count;
    frame_w = facts.bmWidth / frame_count;
    frame_h = facts.bmHeight;
    x = at_x;
    y = at_y;
    frame = 0;
    state = BUTTON_NORMAL;
    live = 1;
    return 1;
}

// Borrows a strip of three frames: the caller keeps ownership unless it sets owns_images after
// success. The strip must not be one this button already owns, since free_images() would delete it
// first.
int app_common_button::set_bitmap(HBITMAP strip, int at_x, int at_y) {
    free_images();
    BITMAP facts{};
    if (!strip || !GetObjectA(strip, sizeof facts, &facts) || facts.bmWidth / 3 < 1) return 0;
    bitmap = strip;
    is_dib = 0;
    owns_images = 0;
    frames = 3;
    frame_w = facts.bmWidth / 3;
    frame_h = facts.bmHeight;
    x = at_x;
    y = at_y;
    live = 1;
    return 1;
}

void app_common_button::center_at(int cx, int cy) {
    x = cx - frame_w / 2;
    y = cy - frame_h / 2;
}

RECT app_common_button::placed() const {
    RECT corner;
    get_owner_body_rect(&corner, owner);
    return RECT{x + corner.left, y + corner.top, x + corner.left + frame_w, y + corner.top + frame_h};
}

void app_common_button::get_rect(RECT* out) const {
    if (!out) return;
    *out = live ? placed() : RECT{0, 0, 0, 0};
}

int app_common_button::hit_test(int px, int py) const {
    if (!live) return 0;
    RECT r = placed();
    // The right and bottom edges lie outside, so the offsets handed to the mask run from 0 to
    // frame_w - 1 and 0 to frame_h - 1.
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) return 0;
    return is_dib ? mask_hit(mask, px - r.left, py - r.top) : 1;
}

void app_common_button::draw(HDC reference, const RECT& clip, HDC target, int which) const {
    if (!live || which < 0 || which >= frames) return;
    RECT r = placed();
    if (is_dib) {
        draw_masked(reference, clip, target, picture, mask, which, r.left, r.top);
    } else {
        draw_bitmap_part(reference, clip, target, bitmap, which * frame_w, 0, r.left, r.top, frame_w, frame_h);
    }
}

void app_common_button::draw_to_dib(const RECT& clip, dib* target, int which) const {
    if (!live || !target || which < 0 || which >= frames) return;
    RECT r = placed();
    if (is_dib) {
        draw_masked_to_dib(clip, target, picture, mask, which, r.left, r.top);
        return;
    }
    // The plain bitmap is clipped by hand, and the source moves with the cut. With frame 1 of
    // width 40 placed at left 10 and a clip starting at 15, copying begins at 40 + 15 - 10 = 45 in
    // the strip.
    RECT part{std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
              std::min(r.bottom, clip.bottom)};
    if (part.right <= part.left || part.bottom <= part.top) return;
    dib_paste_from_hbitmap(bitmap, which * frame_w + part.left - r.left, part.top - r.top, part.right - part.left,
                           part.bottom - part.top, target, part.left, part.top);
}

// The inner max keeps the upper bound at 0 when nothing is loaded; std::clamp needs a high bound
// that is not below the low one.
void app_common_button::limit_frame() { frame = std::clamp(frame, 0, std::max(frames - 1, 0)); }

int app_common_button::press(int px, int py) {
    if (!live || state != BUTTON_NORMAL || !hit_test(px, py)) return 0;
    state = BUTTON_PRESSING;
    frame = frames < 2 ? frames - 1 : 1;
    limit_frame();
    return 1;
}

// The pressing run ends at frames - 3, because the last two frames belong to the selected and
// disabled looks. With 8 frames a press shows 1, then 2, 3, 4 and 5, where the state becomes
// pressed. Releasing counts back down to 0.
int app_common_button::tick() {
    const int before = frame;
    if (state == BUTTON_PRESSING) {
        const int pressed = std::max(frames - 3, 0);
        if (frame + 1 >= pressed) {
            state = BUTTON_PRESSED;
            frame = pressed;
        } else {
            ++frame;
        }
    } else if (state == BUTTON_RELEASING) {
        if (frame - 1 <= 0) {
            state = BUTTON_NORMAL;
            frame = 0;
        } else {
            --frame;
        }
    } else {
        return 0;
    }
    limit_frame();
    // The result reports a new frame, not a new state. With 4 frames the press already shows frame
    // 1, so the tick that turns the state to pressed returns 0.
    return frame != before ? 1 : 0;
}

void app_common_button::set_normal() {
    state = BUTTON_NORMAL;
    frame = 0;
}

void app_common_button::set_selected() {
    state = BUTTON_SELECTED;
    // With 8 frames this is frame 6, and set_disabled() takes frame 7. Strips too short to have
    // such a frame stay on 0.
    frame = frames < 3 ? 0 : frames - 2;
    limit_frame();
}

void app_common_button::set_disabled() {
    state = BUTTON_DISABLED;
    frame = frames < 2 ? 0 : frames - 1;
    limit_frame();
}

// Starts the same run as press(), but without a hit test and from whatever state the button is in.
void app_common_button::set_on() {
    state = BUTTON_PRESSING;
    frame = frames < 2 ? frames - 1 : 1;
    limit_frame();
}

int app_common_button::toggle(int px, int py) {
    if (!hit_test(px, py)) return 0;
    // A radio button is off (0) or on (1); any other state counts as off.
    state = state == 1 ? 0 : 1;
    frame = state;
    limit_frame();
    return 1;
}

// app_common_button_ward

int app_common_button_ward::press(int px, int py) {
    // The strip holds sets of three frames, and a set's first frame is the resting one. Set 1
    // therefore rests on frame 3 and shows frame 4 while pressed.
    if (!live || pressed || !hit_test(px, py)) return 0;
    pressed = 1;
    frame = 3 * set + 1;
    limit_frame();
    return 1;
}

int app_common_button_ward::release() {
    if (!pressed) return 0;
    pressed = 0;
    frame = 3 * set;
    limit_frame();
    return 1;
}

void app_common_button_ward::show_set(int which) {
    set = which ? 1 : 0;
    pressed = 0;
    frame = 3 * set;
    // A strip of only three frames has no second set, so asking for set 1 shows frame 2, the last
    // one.
    if (frame >= frames) frame = frames - 1;
    limit_frame();
}

// app_common_button_action

void app_common_button_action::rest() {
    // In this class state 1 means at rest, and tick() does nothing until another value is put
    // there.
    state = 1;
    frame = reversed ? 0 : frames - 1;
    limit_frame();
}

int app_common_button_action::is_idle() const { return live && state == 1 ? 1 : 0; }

int app_common_button_action::tick() {
    if (!live || state == 1) return 0;
    if (reversed) {
        if (--frame <= 0) rest();
    } else {
        // Going forward, the last frame stays for one extra tick: with 5 frames the step to 4 goes
        // on running, and the next one passes the end and rests on 4. In reverse, reaching 0 rests
        // at once.
        if (++frame > frames - 1) rest();
    }
    limit_frame();
    return 1;
}
