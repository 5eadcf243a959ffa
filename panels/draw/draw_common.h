#pragma once
#include "platform/win_types.h"

#include <cstdint>

struct dib;
class app_win;
class app_win_body;
class mox_enum_class;
class mox_enum_tex;
class mox_pen_engine;
class mox_pen_size;
class mox_pen_type;

// What the draw pages remember while the program runs: the pen-type entry, the texture and the
// size slider's value, shared by all ten pages so that a choice made on one carries over.
struct draw_settings_record {
    int32_t initialised;
    int32_t pen_type;
    int32_t texture; // 0: no texture
    float size;      // slider value 0..1
};
extern draw_settings_record draw_settings;
// Pen type 0, no texture, size 0.5; initialised.
void draw_settings_set_defaults();

// The part every draw page shows: the pen-type picker over the list "draw", the texture chooser
// and the size slider, with a pen engine of the page's own that strokes the shapes.
class mox_paint_draw_common {
public:
    static constexpr int texture_x = 119, texture_y = 26;
    static constexpr RECT size_track{317, 31, 434, 31};
    static constexpr RECT size_label{225, 23, 292, 38};

    explicit mox_paint_draw_common(mox_enum_class* leaf);
    virtual ~mox_paint_draw_common();
    mox_paint_draw_common(const mox_paint_draw_common&) = delete;
    mox_paint_draw_common& operator=(const mox_paint_draw_common&) = delete;

    // Makes the engine, the picker, the chooser and the slider at the remembered values and
    // selects the pen; 0 when a widget cannot be loaded.
    int build(app_win_body* body);
    // Writes the current choices into draw_settings.
    void save() const;
    // The picker's pen (not erasing) at the slider's size.
    void select_pen();
    // The width shapes are stroked with: 1 unless built with a slider above 0.01, else the pen's
    // size in its own units, truncated, at least 1.
    int line_width() const;
    // The chosen texture picture (null: none) and its number in the chooser (0 none).
    const dib* texture() const;
    int texture_index() const;
    // The engine's selected pen key, -1 for none.
    int pen_key() const;
    // The picker's pen and the slider's fraction, for the state dump: 1 when built.
    int current_pen(int* key, float* size) const;

    // The panel: hints, presses (picker, chooser, slider), slider drags, releases (chooser,
    // then slider), keys (chooser, then '[' and ']'), the chooser's fore-colour swatch and the
    // paint of all three. Each answers 1 when it took the event.
    int hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) const;
    int press(HWND hwnd, int x, int y, app_win* window);
    int drag(HWND hwnd, int x, int y);
    int release(HWND hwnd, app_win* window);
    int key(HWND hwnd, int key);
    int notify(HWND hwnd, DWORD key);
    void paint(HDC target, HDC reference, const RECT& clip, app_win* window) const;

    int32_t built = 0;
    mox_enum_class* owner = nullptr;
    mox_pen_engine* engine = nullptr;
    mox_pen_type* picker = nullptr;
    mox_enum_tex* textures = nullptr;
    mox_pen_size* size = nullptr;

private:
    void release_parts();
};
