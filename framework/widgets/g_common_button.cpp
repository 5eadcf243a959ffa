/*
 * Applies the shared hover and click rules to a button and adds the behaviour of three button
 * kinds. The shared rules only set a state and its first frame; the button's own tick then plays
 * the animation. A group button either animates in place or walks along a path of points, one for
 * each step, and its mode decides which. The other two kinds work on the strip itself, by writing
 * labels into its frames or by building the frames from a single picture.
 */
#include "framework/widgets/g_common_button.h"

#include "framework/app_ui.h"
#include "framework/host/app_host.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/drawing/dib_draw.h"
#include "image/drawing/trace_points.h"
#include "image/filters/dib_filter.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"

#include <new>

namespace {

// The hover rules wait while a button is held somewhere: on the canvas, on a panel body or in
// an open menu.
bool hover_is_quiet() {
    app_host& host = app_get_host();
    return host.cursor_clipped() || host.panel_pressed() || host.menu_open();
}

} // namespace

int common_button_track(int x, int y, app_common_button* button) {
    if (!button || hover_is_quiet()) return 0;
    const int on = button->hit_test(x, y);
    // A button that is still releasing matches neither test, so it has to run back to normal
    // before hovering can press it in again. Selected and disabled buttons are left alone as well.
    if (button->state == BUTTON_NORMAL && on) {
        button->state = BUTTON_PRESSING;
        button->frame = button->frames < 2 ? button->frames - 1 : 1;
        // With no frames the line above yields -1, which must not be kept as a frame number.
        if (button->frame < 0) button->frame = 0;
        return 1;
    }
    if ((button->state == BUTTON_PRESSING || button->state == BUTTON_PRESSED) && !on) {
        button->state = BUTTON_RELEASING;
        return 1;
    }
    return 0;
}

int common_button_click(int x, int y, app_common_button* button) {
    // The range test relies on the order of the state values: those from normal to releasing can
    // be clicked, and the ones outside are refused.
    if (!button || !button->live || button->state > BUTTON_RELEASING || button->state < BUTTON_NORMAL) return 0;
    if (!button->hit_test(x, y)) return 0;
    button->state = BUTTON_SELECTED;
    button->frame = button->frames < 3 ? 0 : button->frames - 2;
    return 1;
}

// g_common_button_function

g_common_button_function::g_common_button_function() = default;

g_common_button_function::~g_common_button_function() {
    drop_path();
    mode = mode_hover;
    base_angle = 0;
    centre_x = 0;
    centre_y = 263;
    radius = 163;
    sweep = 80;
    step_angle = 2;
}

// The index counts points of the current path, so it has to go back to 0 together with it.
void g_common_button_function::drop_path() {
    delete path;
    path = nullptr;
    point_index = 0;
}

void g_common_button_function::build_path(int arrive, int reverse) {
    drop_path();
    path = new (std::nothrow) dib_smart_trace;
    // A glide without a path still ends: step() finds no point and goes straight to the final
    // mode.
    if (!path) return;
    // The arc covers the sweep; it ends at the resting angle when arriving and starts there
    // when leaving, running down the arc when reversed.
    const float base = float(base_angle), span = float(sweep);
    float start, signed_sweep;
    // With a base of 90 and a sweep of 80, arriving runs from 10 to 90, or from 170 to 90 when
    // reversed. Leaving runs from 90 to 170, or from 90 to 10 when reversed.
    if (arrive) {
        start = reverse ? base + span : base - span;
        signed_sweep = reverse ? -span : span;
    } else {
        start = base;
        signed_sweep = reverse ? -span : span;
    }
    path->add_eased_arc(centre_x, centre_y, radius, start, signed_sweep, float(step_angle));
    LONG px = 0, py = 0;
    if (path->get_point(0, &px, &py)) center_at(px, py);
}

int g_common_button_function::click(int px, int py) {
    return mode == mode_hover ? common_button_click(px, py, this) : 0;
}

int g_common_button_function::track_hover(int px, int py) {
    return mode == mode_hover ? common_button_track(px, py, this) : 0;
}

void g_common_button_function::invalidate(HWND window) const {
    if (!window || !live) return;
    RECT r;
    get_rect(&r);
    InvalidateRect(window, &r, FALSE);
}

int g_common_button_function::step(HWND window) {
    if (mode == mode_hover) {
        if (!tick()) return 0;
        invalidate(window);
        return 1;
    }
    if (mode != mode_arriving && mode != mode_leaving) return 0;
    // This has to come before center_at(), while get_rect() still gives the old place.
    invalidate(window);
    LONG px = 0, py = 0;
    if (path && point_index < path->count && path->get_point(point_index, &px, &py)) {
        center_at(px, py);
        ++point_index;
    } else {
        // The step after the last point moves nothing and only changes the mode. An arriving
        // button starts to take hovers and clicks from here on.
        mode = mode == mode_arriving ? mode_hover : mode_parked;
    }
    invalidate(window);
    return 1;
}

// g_common_button_enum

void g_common_button_enum::draw_labels(const char* key, HFONT font) {
    if (!live || is_dib || !bitmap || !key) return;
    char text[128];
    if (!app_get_host().board_text(text, key) || !text[0]) return;
    HDC screen = GetDC(nullptr);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    if (memory) {
        // GDI lets a bitmap be selected into only one device context at a time, so it is put back
        // below before the button draws from it again.
        HGDIOBJ old = SelectObject(memory, bitmap);
        for (int i = 0; i < frames; ++i) {
            RECT r{i * frame_w + 2, 42, i * frame_w + 68, 60};
            draw_text_in_rect(memory, text, &r, font);
        }
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (screen) ReleaseDC(nullptr, screen);
}

// g_common_button_recent

int g_common_button_recent::build(const char* picture_name, int at_x, int at_y) {
    free_images();
    dib* picture = load_skin_picture(picture_name, 0);
    if (!picture) return 0;
    const int w = dib_width(picture), h = dib_height(picture);
    dib* strip = dib_create(3 * w, h, true, 0);
    dib* highlighted = dib_clone(picture);
    dib* greyed = dib_clone(picture);
    HBITMAP bitmap_strip = nullptr;
    if (strip && highlighted && greyed) {
        dib_draw_rect_outline(highlighted, 0, 0, w, h, outline_colour, 1.0f, false);
        dib_filter_grey(greyed, nullptr, nullptr);
        // The frame order has to match the state rules: with three frames, selected is frames - 2
        // = 1, the outlined copy, and disabled is frames - 1 = 2, the grey one.
        dib_blit_unscaled(strip, 0, 0, picture, 0, 0, w, h);
        dib_blit_unscaled(strip, w, 0, highlighted, 0, 0, w, h);
        dib_blit_unscaled(strip, 2 * w, 0, greyed, 0, 0, w, h);
        bitmap_strip = dib_to_hbitmap(strip);
    }
    dib_free(picture);
    dib_free(highlighted);
    dib_free(greyed);
    dib_free(strip);
    if (!bitmap_strip) return 0;
    if (!set_bitmap(bitmap_strip, at_x, at_y)) {
        DeleteObject(bitmap_strip);
        return 0;
    }
    // set_bitmap() marks the strip as borrowed, so ownership can be claimed only after it
    // succeeds. Until then the strip has to be deleted here, and from now on free_images() does
    // it.
    owns_images = 1;
    return 1;
}
