/*
 * Puts a texture chooser in front of the fill page it is instantiated over. A derived page calls
 * make_textures while it builds and sets built only after that, so the handlers test built and
 * then use the chooser without a null check. Tooltips, presses and releases pass on to Page when
 * the chooser answers 0, while keys and notifications stop at the chooser.
 */
#include "panels/fill/fill_texture_page.h"

#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_tex.h"

#include <new>

// A failed create leaves the chooser allocated; the derived page stays unbuilt and its next clear
// deletes it.
template <class Page> int mox_paint_fill_texture_page<Page>::make_textures(app_win_body* body) {
    textures = new (std::nothrow) mox_enum_tex;
    return textures && textures->create(0, 0, fill_settings.texture, body);
}

// Must run before the derived page resets built, or the choice is lost. An unbuilt page skips the
// save, so a failed build cannot overwrite the remembered texture.
template <class Page> void mox_paint_fill_texture_page<Page>::drop_textures() {
    if (this->built && textures) fill_settings.texture = textures->current;
    delete textures;
    textures = nullptr;
}

template <class Page> const dib* mox_paint_fill_texture_page<Page>::pattern() const {
    return textures && textures->built ? textures->texture : nullptr;
}

template <class Page> int mox_paint_fill_texture_page<Page>::texture_number() const {
    return textures && textures->built ? textures->current : 0;
}

template <class Page> int mox_paint_fill_texture_page<Page>::canvas_key_down(HWND hwnd, int key) {
    return this->built ? textures->on_char(tool_leaf_window(), hwnd, key) : 0;
}

template <class Page> int mox_paint_fill_texture_page<Page>::on_notify(HWND hwnd, DWORD key, DWORD) {
    return this->built ? textures->on_notify(tool_leaf_window(), hwnd, key) : 0;
}

template <class Page>
int mox_paint_fill_texture_page<Page>::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                                     app_win* window) {
    if (!this->built) return 0;
    if (textures->tooltip(x, y, hint_x, hint_y, text, style)) return 1;
    return Page::panel_tooltip(x, y, hint_x, hint_y, text, style, window);
}

template <class Page>
int mox_paint_fill_texture_page<Page>::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!this->built) return 0;
    if (textures->on_mouse_down(window, x, y, hwnd)) return 1;
    return Page::panel_mouse_down(hwnd, x, y, window);
}

template <class Page> int mox_paint_fill_texture_page<Page>::panel_mouse_up(HWND hwnd, int x, int y, app_win* window) {
    if (!this->built) return 0;
    if (textures->on_mouse_up(hwnd, window)) return 1;
    return Page::panel_mouse_up(hwnd, x, y, window);
}

template <class Page>
void mox_paint_fill_texture_page<Page>::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!this->built) return;
    textures->paint(clip, target, reference, window);
    // Page paints second, so its widgets end up on top where the two overlap.
    Page::panel_paint(target, reference, clip, window);
}

// The member bodies are visible only here, so another base page needs its own line here and a
// matching extern line in the header.
template class mox_paint_fill_texture_page<mox_paint_fill_page>;
template class mox_paint_fill_texture_page<mox_paint_fill_tolerance_page>;
