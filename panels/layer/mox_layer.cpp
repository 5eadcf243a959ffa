// The layer panel's parts, cards, slots, hints and painting. Its actions (buttons, selection,
// opacity, names, keys, notifications) are in mox_layer_actions.cpp.
#include "panels/layer/mox_layer.h"

#include "document/layers/layer_bitmap.h"
#include "document/layers/layer_record.h"
#include "document/mox_file.h"
#include "framework/app_ui.h"
#include "image/dib_core.h"
#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"

#include <algorithm>
#include <new>

namespace {

struct button_row {
    const char* image;
    int x, y;
};
// The row number is the button id: run_button and button_usable switch on it, and the hint key is
// built from it, so the rows must keep the order of button_id. Row 2, for example, is merge and
// takes the hint "layer_but2".
constexpr button_row k_buttons[mox_layer::button_count] = {
    {"Rwin\\layer\\badd.jpg", 9, 209},   {"Rwin\\layer\\bdel.jpg", 36, 209},    {"Rwin\\layer\\bmerge.jpg", 36, 237},
    {"Rwin\\layer\\bclone.jpg", 9, 237}, {"Rwin\\layer\\bimport.jpg", 63, 237}, {"Rwin\\layer\\bexport.jpg", 90, 237},
    {"Rwin\\layer\\bup.jpg", 90, 209},   {"Rwin\\layer\\bdown.jpg", 63, 209},   {"Rwin\\layer\\bdevice.jpg", 117, 209},
};

// A COLORREF holds blue, green, red from its high byte down, so this is red D2, green 62, blue 0C:
// an orange, not a blue.
constexpr COLORREF k_current_name = 0x0C62D2;
constexpr COLORREF k_other_name = 0x404040;
// Measured from the slot's corner. The click test in mox_layer_actions.cpp has its own copy of
// these two numbers; keep both equal, or the hint and the rename click cover different areas.
constexpr int k_name_area_w = 92, k_name_area_h = 24;
// The name's place on a card, from the slot's corner to the name area's end.
constexpr int k_name_left = 46, k_name_top = 8;

} // namespace

mox_layer::mox_layer() { reset(); }
mox_layer::~mox_layer() { release(); }

// Only overwrites the pointers and frees nothing, so on a panel that has its parts it may run only
// after they are deleted, as release does.
void mox_layer::reset() {
    created = built = 0;
    list_roll = opacity_roll = nullptr;
    canvas = nullptr;
    opacity_label = nullptr;
    slot_width = slot_height = 0;
}

// Frees whatever parts exist, also after a create that stopped half way. The closing reset nulls
// the pointers, so a second call deletes nothing twice.
void mox_layer::release() {
    delete list_roll;
    delete opacity_roll;
    delete canvas;
    delete opacity_label;
    for (app_common_button_move& b : buttons) b.free_images();
    for (app_common_moveobj& c : cards) c.release();
    eye.release();
    reset();
}

int mox_layer::is_enabled() { return g_core.running && g_core.tool_mode == TOOL_MODE_NORMAL ? 1 : 0; }

int mox_layer::layer_count() const {
    const mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->data ? int(doc->data->count) : 0;
}

// Gives -1 without an open document or without layers. No layer index equals -1, so callers that
// compare with it then find no current layer.
int mox_layer::current_layer() const {
    const mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->data && doc->data->count > 0 ? int(doc->data->current_index()) : -1;
}

// Starts with release, so it can run again on a panel already made. Each failure returns 0 with
// built still 0, which keeps the painting, pointer and notification methods away from the
// incomplete parts; those are freed by the next create or the destructor.
int mox_layer::create(app_win*, app_win_body* body) {
    release();
    body_ = body;
    list_roll = new (std::nothrow) app_common_roll;
    opacity_roll = new (std::nothrow) app_common_roll;
    canvas = new (std::nothrow) app_common_canvas;
    opacity_label = new (std::nothrow) mox_board_desc;
    if (!list_roll || !opacity_roll || !canvas || !opacity_label) return 0;
    list_roll->init_with_owner(body);
    opacity_roll->init_with_owner(body);
    canvas->init_with_owner(body);
    if (!list_roll->load("Rwin\\layer\\roll.jpg", "Rwin\\layer\\rolla.bmp", 135, 48, 135, 199, slot_count)) return 0;
    if (!canvas->load_bitmap(12, 6, "Rwin\\layer\\canvas.jpg")) return 0;
    if (!opacity_roll->load("Rsame\\roll.jpg", "Rsame\\rolla.bmp", 16, 34, 135, 34, 1)) return 0;
    // Positions 0 to 255, one for each byte value: apply_opacity divides the position by 255, and
    // sync sets it from the layer's opacity.
    opacity_roll->set_total(256);
    opacity_roll->set_position(0);
    char text[mox_board_desc::text_size];
    config_text(sizeof text, text, "win", "layer_info");
    opacity_label->set_text(text, 15, 10, 117, 24);
    for (int i = 0; i < button_count; ++i) {
        buttons[i].owner = body;
        if (!buttons[i].load_bitmap(4, k_buttons[i].image, 0, k_buttons[i].x, k_buttons[i].y)) return 0;
    }
    eye.owner = body;
    if (!eye.load("Rwin\\layer\\eye.jpg", "Rwin\\layer\\eyea.bmp", 2)) return 0;
    // Card 0 is the background for ordinary layers, card 1 for the current one. The kept copy is
    // what rebuild_cards clones, so without it no layer would get a card picture.
    for (int i = 0; i < 2; ++i) {
        char name[64];
        text_format(name, sizeof name, "Rwin\\layer\\echo%d.jpg", {i});
        cards[i].owner = body;
        if (!cards[i].load(name, "Rwin\\layer\\echoa.bmp", 1)) return 0;
        cards[i].keep_copy();
    }
    slot_width = cards[0].frame_w;
    slot_height = cards[0].frame_h;
    // built has to be set before the next two calls, as both return at once while it is 0.
    created = built = 1;
    rebuild_cards(-1);
    sync(1);
    return 1;
}

void mox_layer::invalidate_body() const {
    if (body_) body_->invalidate();
}

// ---- slots and cards ----

int mox_layer::visible_slots() const {
    if (!list_roll) return 0;
    const int total = layer_count();
    const int first = list_roll->get_first();
    // With 7 layers and the list at position 1, 6 remain and the clamp gives 5; with 3 layers at
    // position 0 it gives 3.
    return std::clamp(total - first, 0, int(slot_count));
}

int mox_layer::slot_layer(int slot) const {
    if (!built || !list_roll || slot < 0) return -1;
    const int total = layer_count();
    const int v = visible_slots();
    if (slot >= v) return -1;
    // Position 0 shows the top of the stack, and slot 0 is the lowest slot in use. With 7 layers
    // at position 0, slots 0 to 4 show layers 2 to 6; at position 2 they show 0 to 4. With only 3
    // layers, slots 0 to 2 show layers 0 to 2 and the rest stay empty.
    const int layer = total + slot - v - list_roll->get_first();
    return layer >= 0 && layer < total ? layer : -1;
}

// The slots array is relative to the panel's body, so the body's corner is added. The slot number
// is not checked: it must be 0 to 4.
POINT mox_layer::slot_point(int slot) const {
    RECT corner;
    get_owner_body_rect(&corner, body_);
    return POINT{corner.left + slots[slot].x, corner.top + slots[slot].y};
}

void mox_layer::rebuild_cards(int layer) {
    mox_file* doc = g_core.document;
    if (!built || !doc || !doc->is_open || !doc->data) return;
    mox_file_data* data = doc->data;
    const int current = current_layer();
    for (int i = 0; i < int(data->count); ++i) {
        if (layer >= 0 && i != layer) continue;
        // The current layer's look is baked into its picture. When another layer becomes current,
        // both the old and the new one need a new card, which is why select_layer asks for all of
        // them.
        const dib* card = cards[i == current ? 1 : 0].copy;
        dib* picture = card ? dib_clone(card) : nullptr;
        // When no clone can be made, the layer is passed over and its record keeps the picture it
        // had.
        if (!picture) continue;
        if (const dib* thumb = data->layer_thumbnail(i))
            dib_blit_unscaled(picture, 2, 2, thumb, 0, 0, dib_width(thumb), dib_height(thumb));
        data->set_layer_panel_image(i, picture);
        dib_free(picture);
    }
}

// ---- hints ----

int mox_layer::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win*) {
    if (!built) return 0;
    for (int i = 0; i < button_count; ++i) {
        if (!buttons[i].hit_test(px, py)) continue;
        char name[32];
        text_format(name, sizeof name, "layer_but%d", {i});
        set_hint_text(key, name);
        RECT r;
        buttons[i].get_rect(&r);
        hint_below(r, hint_x, hint_y);
        if (style) *style = buttons[i].state == BUTTON_DISABLED ? 1 : 0;
        return 1;
    }
    const mox_file* doc = g_core.document;
    for (int s = 0; s < slot_count; ++s) {
        const int layer = slot_layer(s);
        // slot_layer gives a layer only when the document is open and has its data, so doc->data
        // can be used below without another test.
        if (layer < 0 || !doc) continue;
        const POINT at = slot_point(s);
        const POINT eye_at{slots[s].x + eye_dx, slots[s].y + eye_dy}; // in the body
        if (eye.hit_test(POINT{px, py}, eye_at)) {
            // The hint names what a click would do: a visible layer offers to hide.
            set_hint_text(key, doc->data->layer_visible(layer) ? "layer_hide" : "layer_show");
            RECT r;
            eye.get_rect(eye_at, &r);
            hint_below(r, hint_x, hint_y);
            if (style) *style = 0;
            return 1;
        }
        // This area starts at the slot's corner, so it also covers the card left of the text. The
        // eye is tested before it and wins where the two meet.
        RECT area{at.x, at.y, at.x + k_name_area_w, at.y + k_name_area_h};
        if (px >= area.left && px < area.right && py >= area.top && py < area.bottom) {
            // The layer's own name is shown as it stands, never read as a key or a format.
            set_hint_text(key, doc->data->layer_name(layer));
            if (hint_x) *hint_x = (area.left + area.right) / 2;
            if (hint_y) *hint_y = (area.top + area.bottom) / 2;
            if (style) *style = 10;
            return 1;
        }
    }
    return 0;
}

// ---- painting ----

RECT mox_layer::name_rect(int slot) const {
    const POINT at = slot_point(slot);
    // The text gets what the area leaves right of 46 and below 8: 92 - 46 = 46 pixels wide and 24
    // - 8 = 16 high.
    return RECT{at.x + k_name_left, at.y + k_name_top, at.x + k_name_area_w, at.y + k_name_area_h};
}

void mox_layer::shown_name(int layer, HFONT font, char* out, size_t size) const {
    if (!out || size == 0) return;
    out[0] = 0;
    const mox_file* doc = g_core.document;
    const char* name = doc && doc->data ? doc->data->layer_name(layer) : nullptr;
    if (!name || !name[0]) return;
    // The width is the same in every slot, so slot 0 serves for any layer, even one scrolled out
    // of view.
    const RECT place = name_rect(0);
    ui_fit_text(name, font, nullptr, place.right - place.left, out, size);
}

void mox_layer::paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    if (!built) return;
    list_roll->draw(window_dc, clip, target);
    // sync enables the roll only for a document with layers; otherwise the whole opacity row is
    // left out.
    if (opacity_roll->enabled) {
        canvas->draw(window_dc, clip, target);
        opacity_roll->draw(window_dc, clip, target);
        // The label's text is the format and stays untouched; the result goes into override_text.
        // The division drops the fraction: position 128 gives 50, 127 gives 49 and 255 gives 100.
        text_format(opacity_label->override_text, sizeof opacity_label->override_text, opacity_label->text,
                    {opacity_roll->get_first() * 100 / 255});
        opacity_label->draw(&clip, target, opacity_label->visible_text(), label_font(), k_other_name, 0, window);
    }
    for (const app_common_button_move& b : buttons) b.draw(window_dc, clip, target, b.frame);
    const mox_file* doc = g_core.document;
    if (!doc || !doc->data) return;
    const int current = current_layer();
    HFONT font = label_font();
    for (int s = 0; s < slot_count; ++s) {
        const int layer = slot_layer(s);
        if (layer < 0) continue;
        const POINT at = slot_point(s);
        // Widened to the left by eye_dx (-16), because the eye sits beside the card. on_notify
        // invalidates the same rectangle, so change both together.
        RECT slot_rect{at.x + eye_dx, at.y, at.x + slot_width, at.y + slot_height};
        if (!rects_meet(slot_rect, clip)) continue;
        const app_common_moveobj& card = cards[layer == current ? 1 : 0];
        if (const dib* picture = doc->data->layer_panel_image(layer))
            draw_masked(window_dc, clip, target, picture, card.mask, 0, at.x, at.y);
        eye.draw(window_dc, clip, target, POINT{slots[s].x + eye_dx, slots[s].y + eye_dy},
                 doc->data->layer_visible(layer) ? 1 : 0);
        char name[LAYER_NAME_SIZE + 4];
        shown_name(layer, font, name, sizeof name);
        // Leaves before the target DC is altered, so there is nothing to put back.
        if (!name[0]) continue;
        RECT place = name_rect(s);
        HGDIOBJ old_font = font ? SelectObject(target, font) : nullptr;
        COLORREF old_colour = SetTextColor(target, layer == current ? k_current_name : k_other_name);
        int old_mode = SetBkMode(target, TRANSPARENT);
        // DT_NOPREFIX keeps an ampersand in a layer's name as a character; without it, "A&B" would
        // show an underlined B.
        DrawTextA(target, name, -1, &place, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        SetBkMode(target, old_mode);
        SetTextColor(target, old_colour);
        if (old_font) SelectObject(target, old_font);
    }
}
