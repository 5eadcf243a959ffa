/*
 * Keeps one running choice number together with the picture it stands for, its 50 x 50 preview and
 * the state of the buttons. The stock and user files are counted in create, and their sum plus
 * one, for no texture, bounds the number. Arrows and keys move it, which reloads the picture and
 * posts a notification; the area is then invalidated and paint draws the stored preview. Buttons
 * act on release, the square on the press itself. Until create succeeds, the input, hint and paint
 * methods do nothing.
 */
#include "panels/widgets/mox_enum_tex.h"

#include "framework/system/app_system.h"
#include "framework/windows/app_win.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/paths.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <new>

namespace {

// Stock textures come from the user's tree first and the stock tree where missing; the user's
// own live in the user's tree only.
void texture_path(int user_tree, int number, char* out) {
    char name[64];
    if (user_tree) {
        text_format(name, sizeof name, "HGtex\\draw\\mytex%d.jpg", {number});
        build_resource_path(g_env.cd_path, out, g_env.install_path, nullptr, name);
    } else {
        text_format(name, sizeof name, "Gtex\\draw\\tex%d.jpg", {number});
        resolve_resource_path(g_env.install_path, nullptr, out, name, g_env.cd_path);
    }
}

// Null for an empty path, a missing file or a picture that does not load; otherwise the picture
// comes back with 24 bits per pixel, and the caller frees it.
dib* load_texture(int user_tree, int number) {
    char path[RESOURCE_PATH_SIZE];
    texture_path(user_tree, number, path);
    if (!path[0] || !file_exists(path)) return nullptr;
    dib* picture = dib_load_file(path);
    if (picture && !dib_is_24bit(picture)) {
        dib* full = dib_to_24bit(picture);
        dib_free(picture);
        picture = full;
    }
    return picture;
}

// BUTTON_PRESSED is not the BUTTON_PRESSING that on_mouse_up looks for, so a button left like this
// triggers nothing on release. The frame is 2, or the last one when the button has fewer than
// three.
void inert(app_common_button& b) {
    b.state = BUTTON_PRESSED;
    b.frame = std::min(2, b.frames - 1);
}

bool point_in(const RECT& r, int px, int py) { return px >= r.left && px < r.right && py >= r.top && py < r.bottom; }

} // namespace

mox_enum_tex::mox_enum_tex() = default;
mox_enum_tex::~mox_enum_tex() { release(); }

void mox_enum_tex::release() {
    up.free_images();
    down.free_images();
    choice.free_images();
    dib_free(texture);
    dib_free(preview);
    texture = preview = nullptr;
    delete label;
    label = nullptr;
    built = 0;
    stock_count = user_count = current = 0;
    choice_count = 1;
}

// Stops at the first gap: files 0, 1 and 3 give 2, and number 3 is not offered. At most scan_limit
// files are looked for.
int mox_enum_tex::count_textures(int user_tree) {
    int n = 0;
    char path[RESOURCE_PATH_SIZE];
    while (n < scan_limit) {
        texture_path(user_tree, n, path);
        if (!path[0] || !file_exists(path)) break;
        ++n;
    }
    return n;
}

dib* mox_enum_tex::load_draw_texture(int n) { return n > 0 ? load_texture(0, n - 1) : nullptr; }

int mox_enum_tex::create(int at_x, int at_y, int initial, app_win_body* body) {
    release();
    body_ = body;
    x = at_x ? at_x : 49;
    y = at_y ? at_y : 26;
    for (app_common_button_move* b : {&up, &down, &choice}) b->owner = body;
    if (!up.load("Rsame\\tup.jpg", "Rsame\\tupa.bmp", 0, x + 60, y - 12, 3) ||
        !down.load("Rsame\\tdown.jpg", "Rsame\\tdowna.bmp", 0, x + 60, y + 32, 3) ||
        !choice.load("Rsame\\tchoice.jpg", "Rsame\\tchoicea.bmp", 0, x + 59, y + 10, 3)) {
        release();
        return 0;
    }
    stock_count = count_textures(0);
    user_count = count_textures(1);
    choice_count = stock_count + user_count + 1;
    // With 12 stock and 3 user textures the choices run from 0 to 15, so an initial 20 becomes 15.
    current = std::clamp(initial, 0, stock_count + user_count);
    // Body coordinates, starting at the top edge of the up arrow, 12 above the square; both
    // invalidate and paint rely on this one rectangle.
    rect = RECT{x, y - 12, x + 80, y + 54};
    label = new (std::nothrow) mox_board_desc;
    if (label) label->load_text("common_forecolor", x, y, x + preview_size, y + preview_size);
    built = 1;
    load_current();
    update_buttons();
    return 1;
}

void mox_enum_tex::load_current() {
    dib_free(texture);
    dib_free(preview);
    texture = preview = nullptr;
    if (current <= 0) return;
    // Stock files come first: with 12 of them, choice 12 is stock file 11 and choice 13 is user
    // file 0.
    texture = current <= stock_count ? load_texture(0, current - 1) : load_texture(1, current - stock_count - 1);
    // The choice number stays as it is without a picture, and paint falls back to the colour
    // square.
    if (!texture) return;
    preview = dib_create(preview_size, preview_size, true, 0xFFFFFF);
    if (preview)
        dib_blit(preview, 0, 0, preview_size, preview_size, texture, 0, 0, dib_width(texture), dib_height(texture),
                 true);
}

// The arrows are usable only when there is something to step to, so this has to run again whenever
// choice_count may have grown.
void mox_enum_tex::update_buttons() {
    if (choice_count >= 2) {
        up.set_normal();
        down.set_normal();
    } else {
        inert(up);
        inert(down);
    }
    choice.set_normal();
}

// Expects an index within 0..choice_count - 1 and does not check it; repainting is left to the
// caller.
void mox_enum_tex::choose(int choice_index) {
    current = choice_index;
    load_current();
    notify_post(NOTIFY_TEXTURES, 0);
}

// Wraps at both ends: of 16 choices, one step back from 0 lands on 15, and one step on from 15
// lands on 0.
void mox_enum_tex::step(int delta) {
    if (choice_count <= 1) return;
    int next = current + delta;
    if (next < 0) next = choice_count - 1;
    if (next >= choice_count) next = 0;
    choose(next);
}

void mox_enum_tex::add_user_texture(HWND hwnd) {
    dib* alpha = nullptr;
    dib* picture = pick_image(hwnd, &alpha);
    dib_free(alpha);
    if (!picture) return;
    save_user_texture(picture);
    dib_free(picture);
}

int mox_enum_tex::save_user_texture(const dib* picture) {
    if (!built || !picture) return 0;
    // The count is taken again: the first number without a file is the next one, and a file
    // that exists by then is never written over.
    const int number = count_textures(1);
    char path[RESOURCE_PATH_SIZE];
    texture_path(1, number, path);
    if (!path[0] || number >= scan_limit || file_exists(path) || !dib_save_jpeg(path, picture)) return 0;
    // With 12 stock and 3 user textures the new file is number 3, which gives 4 user textures, 17
    // choices and the new choice 16. A failed save returns earlier and leaves the counts and the
    // choice alone.
    user_count = number + 1;
    choice_count = stock_count + user_count + 1;
    current = stock_count + number + 1;
    load_current();
    return 1;
}

void mox_enum_tex::placed_rect(RECT* out, app_win* window) const {
    *out = rect;
    if (window) window->offset_to_body(out);
}

void mox_enum_tex::invalidate(HWND hwnd, app_win* window) const {
    if (!hwnd) return;
    RECT r;
    placed_rect(&r, window);
    InvalidateRect(hwnd, &r, FALSE);
}

int mox_enum_tex::on_mouse_down(app_win* window, int px, int py, HWND hwnd) {
    if (!built) return 0;
    RECT square{x, y, x + preview_size, y + preview_size};
    if (window) window->offset_to_body(&square);
    if (point_in(square, px, py)) {
        // A press on the square is reported as taken even with no texture chosen; nothing is
        // posted or repainted then.
        if (current != 0) {
            choose(0);
            update_buttons();
            invalidate(hwnd, window);
        }
        return 1;
    }
    for (app_common_button_move* b : {&up, &down, &choice}) {
        if (b->press(px, py)) {
            invalidate_button(hwnd, *b);
            return 1;
        }
    }
    return 0;
}

int mox_enum_tex::on_mouse_up(HWND hwnd, app_win* window) {
    if (!built) return 0;
    if (up.state == BUTTON_PRESSING) {
        step(-1);
    } else if (down.state == BUTTON_PRESSING) {
        step(1);
    } else if (choice.state == BUTTON_PRESSING) {
        add_user_texture(hwnd);
    } else {
        return 0;
    }
    // Takes the button out of BUTTON_PRESSING, or the next release would act again, and enables
    // the arrows when the first texture has just been added.
    update_buttons();
    invalidate(hwnd, window);
    return 1;
}

int mox_enum_tex::on_char(app_win* window, HWND hwnd, int character) {
    if (!built || g_env.cursor_clipped) return 0;
    switch (character) {
    case '!': step(-1); break;
    case '"': step(1); break;
    case '#': choose(choice_count - 1); break;
    case '$': choose(0); break;
    default: return 0;
    }
    invalidate(hwnd, window);
    return 1;
}

int mox_enum_tex::on_notify(app_win* window, HWND hwnd, DWORD key) {
    // The picture of a chosen texture covers the colour, so a new colour needs no repaint then.
    if (!built || key != NOTIFY_FORE_COLOUR || current != 0) return 0;
    invalidate(hwnd, window);
    return 1;
}

int mox_enum_tex::tooltip(int px, int py, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!built) return 0;
    const app_common_button* over = nullptr;
    const char* key = nullptr;
    if (choice_count >= 2 && up.hit_test(px, py)) {
        over = &up;
        key = "enum_tex_up";
    } else if (choice_count >= 2 && down.hit_test(px, py)) {
        over = &down;
        key = "enum_tex_down";
    }
    if (over) {
        char pattern[HINT_TEXT_SIZE], shown[HINT_TEXT_SIZE];
        config_text(sizeof pattern, pattern, "hotspot", key);
        // Counted from 1 for the reader: choice 0 of 16 is shown with the numbers 1 and 16.
        text_format(shown, sizeof shown, pattern, {current + 1, choice_count});
        set_hint_text(text, shown);
        if (style) *style = 10;
    } else if (choice.hit_test(px, py)) {
        over = &choice;
        set_hint_text(text, "enum_tex_choice");
        if (style) *style = 0;
    } else {
        RECT square{x, y, x + preview_size, y + preview_size};
        RECT corner;
        get_owner_body_rect(&corner, body_);
        OffsetRect(&square, corner.left, corner.top);
        // With no texture there is nothing to reset, so the square gives no hint.
        if (current == 0 || !point_in(square, px, py)) return 0;
        set_hint_text(text, "enum_tex_reset");
        if (style) *style = 0;
        hint_below(square, hint_x, hint_y);
        return 1;
    }
    RECT r;
    over->get_rect(&r);
    hint_below(r, hint_x, hint_y);
    return 1;
}

void mox_enum_tex::paint(const RECT& clip, HDC target, HDC reference, app_win* window) const {
    if (!built) return;
    RECT whole;
    placed_rect(&whole, window);
    if (!rects_meet(whole, clip)) return;
    if (choice_count > 1) {
        up.draw(reference, clip, target, up.frame);
        down.draw(reference, clip, target, down.frame);
    }
    choice.draw(reference, clip, target, choice.frame);
    RECT corner;
    get_owner_body_rect(&corner, body_);
    const int px = corner.left + x, py = corner.top + y;
    if (preview) {
        draw_dib_clipped(target, preview, px, py, clip);
        return;
    }
    // Reached with no texture, or when the chosen one could not be loaded. The label is drawn
    // after the square so that it lies on top, in the inverse of the colour.
    const COLORREF colour = g_params.fore_colour.colour;
    dib* square = dib_create(preview_size, preview_size, true, colour);
    draw_dib_clipped(target, square, px, py, clip);
    dib_free(square);
    if (label) label->draw(&clip, target, label->visible_text(), label_font(), inverse_colour(colour), 1, window);
}
