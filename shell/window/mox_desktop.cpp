/*
 * Keeps a background picture and a back buffer at the size of a window's client area and draws a
 * caption over them. resize() builds both, taking the picture from load_background(); fill_area()
 * restores parts of the back buffer from it, and paint() adds the caption and copies the updated
 * part out. All of them depend on window and live, which must be set before resize() for the
 * picture to get the client size.
 */
#include "shell/window/mox_desktop.h"

#include "framework/system/app_system.h"
#include "image/codecs/dib_load.h"
#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_text.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/paths.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"

#include <algorithm>
#include <cstring>

namespace {

// COLORREF holds blue in the high byte and red in the low one, so this is red 210, green 98, blue
// 12: an orange.
constexpr COLORREF k_caption_colour = 0x0C62D2;
constexpr float k_caption_opacity = 0.8f;
constexpr COLORREF k_caption_shadow = 0x808080;
constexpr int k_caption_shadow_offset = 2;
constexpr int k_caption_font = 7; // the 24-pixel bold font of the environment

RECT client_of(HWND window) {
    RECT r{0, 0, 0, 0};
    if (window) GetClientRect(window, &r);
    return r;
}

// Rectangles that only touch count as disjoint: 0-10 against 10-20 gives left 10 and right 10,
// which becomes the zero rectangle.
RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

mox_desktop::mox_desktop() = default;
mox_desktop::~mox_desktop() { clear(); }

// The pointers are nulled after freeing, so the destructor can run after an explicit clear()
// without freeing anything twice.
void mox_desktop::clear() {
    if (screen_bitmap) DeleteObject(screen_bitmap);
    dib_free(background);
    dib_free(back_buffer);
    screen_bitmap = nullptr;
    background = nullptr;
    back_buffer = nullptr;
    live = 0;
    window = nullptr;
    x = y = width = height = 0;
}

void mox_desktop::load_background() {
    if (!window) return;
    dib_free(background);
    background = nullptr;
    char path[RESOURCE_PATH_SIZE] = {};
    if (g_params.background_index > 9) {
        custom_background_path(path);
    } else {
        char name[64];
        text_format(name, sizeof name, "Rdesktop\\back%d.jpg", {g_params.background_index});
        resolve_resource_path(g_env.install_path, nullptr, path, name, g_env.cd_path);
    }
    // This covers a missing custom picture as well as a missing stock one; the stored index
    // changes too, so the next load starts from picture 0.
    if (!path[0] || !file_exists(path)) {
        resolve_resource_path(g_env.install_path, nullptr, path, "Rdesktop\\back0.jpg", g_env.cd_path);
        g_params.background_index = 0;
    }
    dib* picture = dib_load_file(path);
    if (!picture) return;
    // The scaled copy takes the client size only while live is set; otherwise the size asked for
    // is 0 by 0.
    RECT client = live ? client_of(window) : RECT{0, 0, 0, 0};
    dib* scaled = dib_create(client.right, client.bottom, true, 0);
    if (scaled) dib_copy_scaled(scaled, picture, false);
    dib_free(picture);
    background = scaled;
}

void mox_desktop::resize() {
    if (screen_bitmap) DeleteObject(screen_bitmap);
    dib_free(background);
    dib_free(back_buffer);
    screen_bitmap = nullptr;
    background = nullptr;
    back_buffer = nullptr;
    load_background();
    RECT client = client_of(window);
    if (window && !empty(client)) {
        HDC dc = GetDC(window);
        if (dc) {
            // The bitmap is made from the window's DC because a fresh memory DC would yield a
            // monochrome one.
            screen_bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
            ReleaseDC(window, dc);
        }
    }
    x = 0;
    y = 0;
    width = client.right;
    height = client.bottom;
    back_buffer = dib_create(width, height, true, 0);
}

// The right and bottom edges are exclusive: with x 0 and width 800, px 799 hits and 800 misses.
int mox_desktop::hit_test(int px, int py) const {
    return live && window && px >= x && px < x + width && py >= y && py < y + height ? 1 : 0;
}

void mox_desktop::fill_area(const RECT& rect) {
    if (!live || !window || !back_buffer) return;
    RECT part = intersect(rect, RECT{0, 0, dib_width(back_buffer), dib_height(back_buffer)});
    if (empty(part)) return;
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (background) {
        // Source and target sizes are equal, so this copies without scaling; subtracting x and y
        // turns client coordinates into background ones.
        dib_blit(back_buffer, part.left, part.top, w, h, background, part.left - x, part.top - y, w, h, false);
    } else {
        dib_fill(back_buffer, DESKTOP_COLOUR, &part);
    }
}

void mox_desktop::paint(HDC memory_dc, const RECT& update, HDC) {
    if (!live || !window || !back_buffer || !memory_dc) return;
    RECT part = intersect(update, RECT{x, y, x + width, y + height});
    if (empty(part)) return;
    if (!g_env.panels_visible) {
        RECT band{x, y, x + width, y + DESKTOP_CAPTION_HEIGHT};
        // The caption is drawn whole even if the update only touches the band. With y 0, an update
        // of rows 30 to 100 meets the 40-row band, so the text is drawn, but only rows 30 to 99
        // are copied below.
        if (!empty(intersect(part, band)) && caption[0]) {
            dib_draw_text_box(memory_dc, g_env.fonts[k_caption_font], back_buffer, caption, band, true,
                              k_caption_colour, k_caption_opacity, k_caption_shadow, k_caption_shadow_offset, 0);
        }
    }
    const int w = part.right - part.left, h = part.bottom - part.top;
    dib_draw_part(back_buffer, memory_dc, part.left, part.top, w, h, part.left, part.top, w, h);
}
