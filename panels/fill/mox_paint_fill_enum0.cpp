#include "panels/fill/mox_paint_fill_enum0.h"

#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_tex.h"

#include <new>

mox_paint_fill_enum0::~mox_paint_fill_enum0() { clear(); }

void mox_paint_fill_enum0::clear() {
    if (built && textures) fill_settings.texture = textures->current;
    delete textures;
    textures = nullptr;
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum0::reset_defaults(app_win_body* body) {
    clear();
    fill_settings.initialised = 1;
    fill_settings.texture = 0;
    build(body);
}

int mox_paint_fill_enum0::build(app_win_body* body) {
    clear();
    if (!fill_settings.initialised) fill_settings = fill_settings_record{1, fill_settings.tolerance, 0};
    if (!background || !background->load("fill0")) return 0;
    textures = new (std::nothrow) mox_enum_tex;
    if (!textures || !textures->create(0, 0, fill_settings.texture, body)) return 0;
    built = 1;
    return 1;
}

const dib* mox_paint_fill_enum0::pattern() const { return textures && textures->built ? textures->texture : nullptr; }

int mox_paint_fill_enum0::texture_number() const { return textures && textures->built ? textures->current : 0; }

int mox_paint_fill_enum0::canvas_key_down(HWND hwnd, int key) {
    return built ? textures->on_char(tool_leaf_window(), hwnd, key) : 0;
}

int mox_paint_fill_enum0::on_notify(HWND hwnd, DWORD key, DWORD) {
    return built ? textures->on_notify(tool_leaf_window(), hwnd, key) : 0;
}

int mox_paint_fill_enum0::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    return built ? textures->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_paint_fill_enum0::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    return built ? textures->on_mouse_down(window, x, y, hwnd) : 0;
}

int mox_paint_fill_enum0::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    return built ? textures->on_mouse_up(hwnd, window) : 0;
}

void mox_paint_fill_enum0::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (built) textures->paint(clip, target, reference, window);
}
