#include "panels/fill/mox_paint_fill_enum1.h"

#include "framework/app_win.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_delta.h"
#include "panels/widgets/mox_enum_tex.h"

#include <new>

mox_paint_fill_enum1::~mox_paint_fill_enum1() { clear(); }

void mox_paint_fill_enum1::clear() {
    if (built && textures) fill_settings.texture = textures->current;
    drop_roller();
    delete textures;
    textures = nullptr;
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum1::reset_defaults(app_win_body* body) {
    clear();
    fill_settings = fill_settings_record{1, 0, 0};
    build(body);
}

int mox_paint_fill_enum1::build(app_win_body* body) {
    clear();
    if (!fill_settings.initialised) fill_settings = fill_settings_record{1, 0, 0};
    if (!background || !background->load("fill1")) return 0;
    textures = new (std::nothrow) mox_enum_tex;
    roller = new (std::nothrow) mox_enum_delta;
    if (!textures || !roller) return 0;
    if (!textures->create(0, 0, fill_settings.texture, body)) return 0;
    if (!place_roller(body, roller_track, roller_label)) return 0;
    built = 1;
    return 1;
}

const dib* mox_paint_fill_enum1::pattern() const { return textures && textures->built ? textures->texture : nullptr; }

int mox_paint_fill_enum1::texture_number() const { return textures && textures->built ? textures->current : 0; }

int mox_paint_fill_enum1::canvas_key_down(HWND hwnd, int key) {
    return built ? textures->on_char(tool_leaf_window(), hwnd, key) : 0;
}

int mox_paint_fill_enum1::on_notify(HWND hwnd, DWORD key, DWORD) {
    return built ? textures->on_notify(tool_leaf_window(), hwnd, key) : 0;
}

int mox_paint_fill_enum1::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                        app_win* window) {
    if (!built) return 0;
    if (textures->tooltip(x, y, hint_x, hint_y, text, style)) return 1;
    return mox_paint_fill_tolerance_page::panel_tooltip(x, y, hint_x, hint_y, text, style, window);
}

int mox_paint_fill_enum1::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    if (textures->on_mouse_down(window, x, y, hwnd)) return 1;
    return mox_paint_fill_tolerance_page::panel_mouse_down(hwnd, x, y, window);
}

int mox_paint_fill_enum1::panel_mouse_up(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    if (textures->on_mouse_up(hwnd, window)) return 1;
    return mox_paint_fill_tolerance_page::panel_mouse_up(hwnd, x, y, window);
}

void mox_paint_fill_enum1::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    textures->paint(clip, target, reference, window);
    mox_paint_fill_tolerance_page::panel_paint(target, reference, clip, window);
}
