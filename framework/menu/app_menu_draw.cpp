// Drawing the menu bar and its open popups. The bar and each open popup are composed in a
// scratch picture the size of their rectangle, taken from the target and put back, and only
// when that rectangle meets the clip, so hovering repaints only the changed open area.
#include "framework/menu/app_menu.h"

#include "framework/host/app_host.h"
#include "image/dib_gdi.h"
#include "image/dib_strip.h"
#include "image/drawing/dib_draw.h"
#include "image/drawing/dib_text.h"
#include "platform/window/win_window.h"

namespace {

constexpr COLORREF line_colour = 0x808080;
// COLORREF keeps red in the low byte, so 0x0098FD is red 253, green 152, blue 0: an orange, not a
// blue.
constexpr COLORREF highlight_colour = 0x0098FD;
constexpr COLORREF text_colour = 0x202020;
constexpr COLORREF disabled_text_colour = 0xA0A0A0;
constexpr COLORREF shadow_colour = 0x404040;
// These values index skin and skin_mask in app_menu, so their order must match the order listed
// there for the eight pieces.
enum skin_piece { ARROW, CHECK, P0_HEAD, P0_TAIL, P0_BODY, P1_HEAD, P1_TAIL, P1_BODY };
enum class align { left, centre, right };

// IntersectRect reports FALSE for empty rectangles and for ones that merely share an edge, so
// neither causes any drawing.
bool meets(const RECT& a, const RECT& b) {
    RECT common;
    return IntersectRect(&common, &a, &b) != FALSE;
}

// A caption or shortcut: a shadow one pixel right and down at a quarter of the opacity, then the
// text, vertically centred in the box and placed horizontally as asked.
void draw_text(HDC dc, dib* target, const char* text, const RECT& box, align where, bool enabled) {
    if (!text || !text[0] || !dc) return;
    HFONT font = app_get_host().font("menu");
    const int w = text_width(text, dc, font), h = text_height(text, font, dc);
    LONG x = box.left;
    // Text 24 wide in a box 40 wide starts 8 in. Text wider than the box gives a negative offset
    // and sticks out on both sides, since the box only positions the text and does not clip it.
    if (where == align::centre) x = box.left + (box.right - box.left - w) / 2;
    if (where == align::right) x = box.right - w;
    const LONG y = box.top + (box.bottom - box.top - h) / 2;
    const dib_text_style style{font, enabled ? text_colour : disabled_text_colour, nullptr, 1.0f, 0, false, false,
                               false};
    dib_render_text_shadowed(x, y, nullptr, target, dc, text, style, shadow_colour, 1);
}

// A mark of two frames side by side (enabled, disabled), vertically centred in the box.
void draw_mark(dib* target, const dib* picture, const dib_strip* mask, const RECT& box, align where, bool enabled) {
    if (!picture) return;
    const int frame_w = dib_width(picture) / 2, h = dib_height(picture);
    // A picture less than two pixels wide has no whole frame to show.
    if (frame_w <= 0) return;
    LONG x = box.left;
    if (where == align::centre) x = box.left + (box.right - box.left - frame_w) / 2;
    if (where == align::right) x = box.right - frame_w;
    const LONG y = box.top + (box.bottom - box.top - h) / 2;
    const int frame = enabled ? 0 : 1;
    // Without a mask of at least two frames the frame is cut from the picture by position: with
    // frames 16 wide, the disabled one starts at source x 16.
    if (mask && mask->frame_count >= 2) {
        dib_strip_draw(picture, target, x, y, mask, frame, nullptr);
    } else {
        dib_blit_unscaled(target, x, y, picture, frame * frame_w, 0, frame_w, h);
    }
}

void fill(dib* target, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    if (right <= left || bottom <= top) return;
    RECT r{left, top, right, bottom};
    dib_fill(target, colour, &r);
}

} // namespace

// The order matters: each step captures the target after the previous one has been put back, so a
// second-level popup lies over the first level, and both lie over the bar.
void app_menu::draw(HDC target, const RECT& clip, HDC reference) {
    if (!bar_count() || !target || !reference) return;
    draw_bar(target, clip, reference);
    if (app_menu_popup0* popup = open_popup()) draw_popup(target, clip, reference, popup, 1, hot1_id);
    if (app_menu_popup1* sub = hot_popup()) draw_popup(target, clip, reference, sub, 2, hot2_id);
}

void app_menu::draw_bar(HDC target, const RECT& clip, HDC reference) {
    POINT o{0, 0};
    get_origin(&o);
    const int n = bar_count();
    // The 2 extra pixels make room for the closing line: three items give a width of 122, and that
    // line stands at x 120.
    const RECT bar{o.x, o.y, o.x + MENU_ITEM_WIDTH * n + 2, o.y + MENU_ITEM_HEIGHT};
    if (!meets(bar, clip)) return;
    // The capture brings in what the target already shows, so pixels not painted below keep their
    // background. From here on, coordinates are relative to the bar's corner.
    dib* scratch = dib_capture_dc(reference, target, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
    if (!scratch) return;
    for (int i = 0; i < n; ++i) {
        const app_menu_item* item = bar_item(i);
        const LONG x0 = MENU_ITEM_WIDTH * i, x1 = x0 + MENU_ITEM_WIDTH;
        dib_draw_line(scratch, x0, 0, x0, MENU_ITEM_HEIGHT - 1, line_colour, 1.0f, false);
        // Each item draws only its left line, which also closes the item before it; the last one
        // has no neighbour and needs its own right line.
        if (i == n - 1) dib_draw_line(scratch, x1, 0, x1, MENU_ITEM_HEIGHT - 1, line_colour, 1.0f, false);
        // Filled before the caption and marks so they stay visible on top. The insets spare the
        // separating lines: for the second item the fill runs from 42 to 79, between the lines at
        // 40 and 80.
        if (item->id == open_id && item->enabled)
            fill(scratch, x0 + 2, 1, x1 - 1, MENU_ITEM_HEIGHT - 1, highlight_colour);
        const RECT box{x0, 0, x1, MENU_ITEM_HEIGHT};
        draw_text(reference, scratch, item->text, box, align::centre, item->enabled != 0);
        if (item->checked) draw_mark(scratch, skin[CHECK], skin_mask[CHECK], box, align::right, item->enabled != 0);
        const RECT icon_box{x0 + 5, 0, x1, MENU_ITEM_HEIGHT};
        draw_mark(scratch, get_item_icon(item->id), get_item_icon_mask(item->id), icon_box, align::left,
                  item->enabled != 0);
    }
    dib_draw(scratch, target, bar.left, bar.top);
    dib_free(scratch);
}

void app_menu::draw_popup(HDC target, const RECT& clip, HDC reference, const app_menu_popup* popup, int level,
                          int hot_id) {
    RECT place{};
    // A popup that is not shown yields an empty rectangle, which fails the test below.
    popup_rect(popup, &place);
    if (!meets(place, clip)) return;
    const int head_piece = level == 1 ? P0_HEAD : P1_HEAD;
    const int body_piece = level == 1 ? P0_BODY : P1_BODY;
    const int tail_piece = level == 1 ? P0_TAIL : P1_TAIL;
    const LONG w = place.right - place.left;
    dib* scratch = dib_capture_dc(reference, target, place.left, place.top, w, place.bottom - place.top);
    if (!scratch) return;
    auto piece = [&](int which, LONG y) {
        if (skin[which] && skin_mask[which]) dib_strip_draw(skin[which], scratch, 0, y, skin_mask[which], 0, nullptr);
    };
    // A piece that failed to load counts as height 0, so whatever follows moves up instead of
    // leaving a gap.
    const LONG head_h = skin[head_piece] ? dib_height(skin[head_piece]) : 0;
    const LONG body_h = skin[body_piece] ? dib_height(skin[body_piece]) : 0;
    piece(head_piece, 0);
    for (int k = 0; k < popup->row_count(); ++k) {
        const app_menu_item* row = popup->row(k);
        // With a head of 6 and bodies of 20, the row at index 2 spans 46 to 66.
        const LONG top = head_h + k * body_h, bottom = top + body_h;
        piece(body_piece, top);
        // Separators have a negative id and get only a line across the middle of their body piece;
        // the continue keeps them from being highlighted or asked for an icon.
        if (row->id < 0) {
            const LONG mid = top + body_h / 2;
            dib_draw_line(scratch, 5, mid, w - 10, mid, line_colour, 1.0f, false);
            continue;
        }
        const bool enabled = row->enabled != 0;
        if (enabled && row->id == hot_id) fill(scratch, 4, top + 2, w - 10, bottom - 2, highlight_colour);
        // The caption starts at 30 to leave the left edge to the icon, which is placed at 5.
        draw_text(reference, scratch, row->text, RECT{30, top, w, bottom}, align::left, enabled);
        if (row->key) {
            char shortcut[16];
            menu_shortcut_text(row->key, row->modifier, shortcut, sizeof shortcut);
            // Left alignment at a fixed offset lines the shortcuts up in a column: in a popup 200
            // wide they all start at 130.
            draw_text(reference, scratch, shortcut, RECT{w - 70, top, w - 20, bottom}, align::left, enabled);
        }
        const RECT mark_box{0, top, w - 20, bottom};
        // Only first-level rows can open another popup. The arrow and the check mark share the
        // same right-aligned box, so on a row with both the check is painted over the arrow.
        if (level == 1 && row->popup)
            draw_mark(scratch, skin[ARROW], skin_mask[ARROW], mark_box, align::right, enabled);
        if (row->checked) draw_mark(scratch, skin[CHECK], skin_mask[CHECK], mark_box, align::right, enabled);
        draw_mark(scratch, get_item_icon(row->id), get_item_icon_mask(row->id), RECT{5, top, w, bottom}, align::left,
                  enabled);
    }
    // The tail goes directly below the last row, or directly below the head when the popup has no
    // rows.
    piece(tail_piece, head_h + popup->row_count() * body_h);
    dib_draw(scratch, target, place.left, place.top);
    dib_free(scratch);
}
