/*
 * Owns the pen picker, texture chooser, size slider and pen engine of one draw page, and passes
 * events to them. The remembered settings flow in through build and out through save; destruction
 * does not save, so the owner has to call save first. select_pen carries the picker's and slider's
 * values into the engine, which line_width and pen_key then read. Events go to the widgets in a
 * fixed order, and the first one that takes an event ends the search.
 */
#include "panels/draw/draw_common.h"

#include "framework/windows/app_win.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_type.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_pen_size.h"
#include "panels/widgets/pen_controls_hint.h"
#include "platform/window/win_window.h"

#include <cmath>
#include <new>

// Starts zeroed, so initialised is 0 and the first build fills in the defaults.
draw_settings_record draw_settings{};

void draw_settings_set_defaults() { draw_settings = draw_settings_record{1, 0, 0, 0.5f}; }

mox_paint_draw_common::mox_paint_draw_common(mox_enum_class* leaf) : owner(leaf) {}

mox_paint_draw_common::~mox_paint_draw_common() { release_parts(); }

// Runs both from the destructor and at the start of build. Nulling the pointers makes a second run
// harmless, and built at 0 stops the other methods from reaching the deleted widgets.
void mox_paint_draw_common::release_parts() {
    delete engine;
    delete picker;
    delete textures;
    delete size;
    engine = nullptr;
    picker = nullptr;
    textures = nullptr;
    size = nullptr;
    built = 0;
}

int mox_paint_draw_common::build(app_win_body* body) {
    release_parts();
    if (!draw_settings.initialised) draw_settings_set_defaults();
    engine = new (std::nothrow) mox_pen_engine;
    picker = new (std::nothrow) mox_pen_type;
    textures = new (std::nothrow) mox_enum_tex;
    size = new (std::nothrow) mox_pen_size;
    // A failure here or below returns with built at 0 and the parts already made still in place.
    // The next build or the destructor frees them.
    if (!engine || !picker || !textures || !size) return 0;
    if (!picker->load("draw", draw_settings.pen_type)) return 0;
    if (!textures->create(texture_x, texture_y, draw_settings.texture, body)) return 0;
    if (!size->create(size_track.left, size_track.top, size_track.right, size_track.bottom, draw_settings.size, body))
        return 0;
    size->set_label("paint_draw_size", size_label.left, size_label.top, size_label.right, size_label.bottom);
    // Has to come before select_pen, which returns at once while built is 0 and would leave the
    // engine without a pen.
    built = 1;
    select_pen();
    return 1;
}

// Const although it writes, because it changes only the global record. An unbuilt part returns
// early, so a failed build cannot overwrite the remembered choices. An empty picker or an unbuilt
// chooser is stored as 0.
void mox_paint_draw_common::save() const {
    if (!built) return;
    draw_settings.pen_type = picker && picker->count > 0 ? picker->chosen : 0;
    draw_settings.texture = textures && textures->built ? textures->current : 0;
    draw_settings.size = size ? size->get_value() : 0.5f;
}

void mox_paint_draw_common::select_pen() {
    if (!built) return;
    engine->select_pen(picker->current_key(), 0);
    engine->set_size(size->get_value());
}

int mox_paint_draw_common::line_width() const {
    // A slider at 0.01 or below gives 1 whatever the pen. Otherwise an engine size of 7.8 gives 7
    // and one of 0.6 gives 1; without a selected pen the size counts as 0, which also gives 1.
    if (!built || std::fabs(size->get_value()) <= 0.01f) return 1;
    const float s = engine->pen_row ? engine->size : 0.0f;
    const int width = int(s);
    return width < 1 ? 1 : width;
}

const dib* mox_paint_draw_common::texture() const { return built && textures->built ? textures->texture : nullptr; }

int mox_paint_draw_common::texture_index() const { return built && textures->built ? textures->current : 0; }

// Needs no test of built, since release_parts sets engine to null.
int mox_paint_draw_common::pen_key() const { return engine && engine->pen_row ? engine->pen_row->key : -1; }

// Either output may be null when the caller does not want it. On 0 neither is written.
int mox_paint_draw_common::current_pen(int* key, float* value) const {
    if (!built) return 0;
    if (key) *key = picker->current_key();
    if (value) *value = size->get_value();
    return 1;
}

int mox_paint_draw_common::hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) const {
    if (!built) return 0;
    return pen_controls_hint(*picker, tool_body_offset(window), *textures, *size, x, y, hint_x, hint_y, text, style);
}

int mox_paint_draw_common::press(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    // Taken before the click and held in a local, because closing the page during on_click can
    // destroy this object. When the number differs, no member may be read any more.
    const uint32_t epoch = panel_chain_epoch();
    int entry = 0;
    if (picker->on_click(POINT{x, y}, hwnd, window, &entry)) {
        // The chooser ran a message loop of its own: the page may have closed meanwhile.
        if (panel_chain_epoch() != epoch) return 1;
        // Only an accepted choice reselects the pen and redraws the icon, but the click counts as
        // taken either way.
        if (picker->choose(entry)) {
            select_pen();
            RECT r;
            picker->icon_rect(&r, tool_body_offset(window));
            if (hwnd) InvalidateRect(hwnd, &r, FALSE);
        }
        return 1;
    }
    if (textures->on_mouse_down(window, x, y, hwnd)) return 1;
    return size->on_mouse_down(hwnd, x, y);
}

int mox_paint_draw_common::drag(HWND hwnd, int x, int y) { return built ? size->on_mouse_move(hwnd, x, y) : 0; }

int mox_paint_draw_common::release(HWND hwnd, app_win* window) {
    if (!built) return 0;
    // The chooser is asked first; the slider learns of the release only when the chooser did not
    // take it.
    if (textures->on_mouse_up(hwnd, window)) return 1;
    return size->on_mouse_up(hwnd);
}

int mox_paint_draw_common::key(HWND hwnd, int key) {
    if (!built) return 0;
    if (textures->on_char(tool_leaf_window(), hwnd, key)) return 1;
    return size->on_key(key, hwnd);
}

int mox_paint_draw_common::notify(HWND hwnd, DWORD key) {
    return built ? textures->on_notify(tool_leaf_window(), hwnd, key) : 0;
}

void mox_paint_draw_common::paint(HDC target, HDC reference, const RECT& clip, app_win* window) const {
    if (!built) return;
    // An empty picker list is left out, while the chooser and the slider are drawn regardless.
    if (picker->count > 0) picker->paint(target, clip, tool_body_offset(window));
    textures->paint(clip, target, reference, window);
    size->paint(target, reference, clip, window);
}
