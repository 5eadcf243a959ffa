// The board's colour part: the foreground and background swatches (each opens the colour
// picker), the swap button and the painting-opacity roller with its label.
#include "panels/board/mox_board.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/dib_strip.h"
#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <new>

namespace {

constexpr COLORREF k_label_colour = 0x404040;

} // namespace

mox_board_color::mox_board_color(mox_board* owner) : board(owner) {}

// Frees the pictures, mask and label made by create and compose; board and body_ are only
// borrowed.
mox_board_color::~mox_board_color() {
    dib_free(base);
    dib_strip_free(areas);
    dib_free(swatch);
    delete label;
}

// Part rectangles are stored relative to the body's corner and shifted at each use, so they follow
// the body: with the corner at (100, 500), a left top of (130, 157) becomes (230, 657).
RECT mox_board_color::placed(const RECT& r) const {
    RECT corner;
    get_owner_body_rect(&corner, body_);
    RECT out = r;
    OffsetRect(&out, corner.left, corner.top);
    return out;
}

int mox_board_color::create(app_win_body* body) {
    body_ = body;
    base = load_skin_picture("Rwin\\board\\co_back.jpg", 0);
    areas = base ? load_skin_mask("Rwin\\board\\co_alpha.bmp", 0, 2, nullptr) : nullptr;
    // The mask must have the base picture's size, because filling and hit testing use the same
    // pixel positions in both.
    if (!base || !areas || areas->frame_width != dib_width(base) || areas->height != dib_height(base)) return 0;
    swatch_rect = RECT{205, 182, 205 + dib_width(base), 182 + dib_height(base)};
    swap.owner = body;
    if (!swap.load_bitmap(3, "Rwin\\board\\co_swap.jpg", 0, 190, 191)) return 0;
    roll.init_with_owner(body);
    if (!roll.load("Rwin\\board\\co_roll.jpg", "Rwin\\board\\co_rolla.bmp", 145, 250, 251, 250, 1)) return 0;
    roll.set_total(256);
    label = new (std::nothrow) mox_board_desc;
    if (!label) return 0;
    char text[mox_board_desc::text_size];
    config_text(sizeof text, text, "win", "color_alpha");
    label->set_text(text, 144, 230, 225, 244);
    foreground = g_params.fore_colour.colour;
    background = g_params.back_colour.colour;
    // Set only when everything has loaded; until then the handlers and paint do nothing.
    built = 1;
    compose();
    roll.set_position(unit_to_byte(g_params.opacity));
    return 1;
}

// Starts from a fresh clone of the base each time, so colours filled in earlier never mix with the
// new ones. If the clone fails, swatch stays null.
void mox_board_color::compose() {
    dib_free(swatch);
    swatch = base ? dib_clone(base) : nullptr;
    if (!swatch) return;
    dib_strip_fill(swatch, foreground, areas, 0);
    dib_strip_fill(swatch, background, areas, 1);
}

void mox_board_color::invalidate(HWND hwnd) const {
    if (!hwnd) return;
    RECT r = placed(part_rect);
    InvalidateRect(hwnd, &r, FALSE);
}

// The rectangle test comes first, with right and bottom outside, so the mask is only asked about
// points within the picture. With the body's corner at (0, 0), point (215, 192) is asked as (10,
// 10).
int mox_board_color::swatch_hit(int x, int y, int area) const {
    if (!built) return 0;
    RECT r = placed(swatch_rect);
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return 0;
    BYTE value = 0;
    return dib_strip_hit(areas, area, x - r.left, y - r.top, &value) ? 1 : 0;
}

// Posts only when set_current_opacity reports a result other than 0, which spares listeners a
// notice for each drag step that alters nothing.
void mox_board_color::apply_opacity() {
    if (set_current_opacity(roll.get_first())) notify_post(NOTIFY_OPACITY, 0);
}

// Returns 1 even when the dialog gives no colour: the press was on a swatch and must not pass to
// another part.
int mox_board_color::pick(HWND hwnd, int which) {
    colour_dialog_record request{};
    request.which = which;
    int32_t anchor[4] = {};
    if (body_) body_->get_open_anchor(anchor);
    request.anchor_x = app_anchor{anchor[0], anchor[1] + 193};
    request.anchor_y = app_anchor{anchor[2], anchor[3] - 43};
    request.colour = which ? g_params.back_colour : g_params.fore_colour;
    if (!show_color_dialog(&request, hwnd)) return 1;
    if (which) {
        // The old colour has to be remembered before the new one is stored over it.
        remember_back_colour();
        set_back_colour(&request.colour);
        background = request.colour.colour;
    } else {
        remember_fore_colour();
        set_fore_colour(&request.colour);
        foreground = request.colour.colour;
    }
    // The part's own colour is already updated here, so when the notice posted below reaches
    // on_notify it finds no difference and does not compose again.
    compose();
    invalidate(hwnd);
    notify_post(which ? NOTIFY_BACK_COLOUR : NOTIFY_FORE_COLOUR, 0);
    return 1;
}

int mox_board_color::on_mouse_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    if (roll.press(x, y)) {
        apply_opacity();
        invalidate(hwnd);
        return 1;
    }
    // A press only arms the swap button; the colours are exchanged in on_mouse_up.
    if (swap.press(x, y)) {
        invalidate_button(hwnd, swap);
        return 1;
    }
    if (swatch_hit(x, y, 0)) return pick(hwnd, 0);
    if (swatch_hit(x, y, 1)) return pick(hwnd, 1);
    return 0;
}

int mox_board_color::on_mouse_move(HWND hwnd, int x, int y) {
    if (!built || !roll.drag(x, y)) return 0;
    apply_opacity();
    invalidate(hwnd);
    return 1;
}

int mox_board_color::on_mouse_up(HWND hwnd, int, int) {
    if (!built) return 0;
    if (roll.dragging) {
        roll.end_drag();
        set_current_opacity(roll.get_first());
        // The end of a drag posts the opacity whether or not it changed, unlike the steps during
        // the drag.
        notify_post(NOTIFY_OPACITY, 0);
        invalidate(hwnd);
        return 1;
    }
    if (swap.state == BUTTON_PRESSING) {
        // Both colours are remembered before either is overwritten, and both are exchanged before
        // the first notice is posted, so no listener sees a half-finished swap.
        remember_fore_colour();
        remember_back_colour();
        const colour_record fore = g_params.fore_colour;
        g_params.fore_colour = g_params.back_colour;
        g_params.back_colour = fore;
        foreground = g_params.fore_colour.colour;
        background = g_params.back_colour.colour;
        swap.set_normal();
        compose();
        notify_post(NOTIFY_FORE_COLOUR, 0);
        notify_post(NOTIFY_BACK_COLOUR, 0);
        invalidate(hwnd);
        return 1;
    }
    return 0;
}

// Compares with the colours shown, so only a change made elsewhere, such as by another panel,
// leads to a new picture.
int mox_board_color::on_notify(HWND hwnd, DWORD key) {
    if (!built) return 0;
    int changed = 0;
    if (key == NOTIFY_FORE_COLOUR && g_params.fore_colour.colour != foreground) {
        foreground = g_params.fore_colour.colour;
        changed = 1;
    }
    if (key == NOTIFY_BACK_COLOUR && g_params.back_colour.colour != background) {
        background = g_params.back_colour.colour;
        changed = 1;
    }
    if (!changed) return 0;
    compose();
    invalidate(hwnd);
    return 1;
}

int mox_board_color::hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    if (!built) return 0;
    for (int area = 0; area < 2; ++area) {
        if (!swatch_hit(x, y, area)) continue;
        const COLORREF c = area ? background : foreground;
        char pattern[HINT_TEXT_SIZE], shown[HINT_TEXT_SIZE];
        config_text(sizeof pattern, pattern, "hotspot", area ? "board_clr_back" : "board_clr_fore");
        // A COLORREF keeps red in its low byte, so 0x4080FF is shown as 255, 128, 64.
        text_format(shown, sizeof shown, pattern, {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)});
        set_hint_text(text, shown);
        // An empty rectangle serves as a point, letting placed shift it with the body.
        RECT at = placed(RECT{230, area ? 225 : 182, 230, area ? 225 : 182});
        if (hint_x) *hint_x = at.left;
        if (hint_y) *hint_y = at.top;
        if (style) *style = 10;
        return 1;
    }
    if (swap.hit_test(x, y)) {
        RECT r;
        swap.get_rect(&r);
        hint_below(r, hint_x, hint_y);
        set_hint_text(text, "board_clr_swap");
        if (style) *style = 0;
        return 1;
    }
    return 0;
}

void mox_board_color::paint(HDC target, HDC reference, const RECT& clip) {
    if (!built || !rects_meet(placed(part_rect), clip)) return;
    const RECT s = placed(swatch_rect);
    draw_dib_clipped(target, swatch, s.left, s.top, clip);
    swap.draw(reference, clip, target, swap.frame);
    roll.draw(reference, clip, target);
    if (!label) return;
    // The label's text is the pattern and the percentage is filled in at each paint, cut to a
    // whole number: 0.5 gives 50 and 0.999 gives 99.
    text_format(label->override_text, sizeof label->override_text, label->text, {int(g_params.opacity * 100.0f)});
    label->draw(&clip, target, label->visible_text(), label_font(), k_label_colour, 0, board ? board->win : nullptr);
}
