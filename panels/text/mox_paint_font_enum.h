#pragma once
#include "panels/family/mox_enum_class.h"
#include "panels/text/font_list.h"
#include "panels/text/text_entry.h"

class app_common_button_radio;
class app_common_button_simple;
class app_common_canvas;
class app_common_roll;
class mox_enum_tex;
class mox_value_roll;

// What the text page remembers while the program runs.
struct text_settings_record {
    int32_t initialised;
    int32_t font;    // index in the font list; -1: the interface font's face
    int32_t size;    // 0..120 (at least 2 is used)
    int32_t texture; // 0: none
    int32_t toggles[10];
};
extern text_settings_record text_settings;
void text_settings_set_defaults();

// The ten style toggles.
constexpr int TEXT_BOLD = 0;
constexpr int TEXT_ITALIC = 1;
constexpr int TEXT_OUTLINE = 2;
constexpr int TEXT_UNDERLINE = 3;
constexpr int TEXT_STRIKE_OUT = 4;
constexpr int TEXT_MIRROR = 5;
constexpr int TEXT_FLIP = 6;
constexpr int TEXT_SHADOW = 7;
constexpr int TEXT_FADE = 8;
constexpr int TEXT_VERTICAL = 9;
constexpr int TEXT_TOGGLES = 10;

// One character of the vertical layout: where it goes below the origin and its column.
struct text_glyph {
    LONG x, y, width, bottom;
    char text[TEXT_ENTRY_CHARACTER_SIZE];
};

// The text tool's page. The user types on the canvas (through the input method, so any script
// can be entered); the text stays pending with a blinking caret, drawn as a preview, can be
// moved with Ctrl and a drag or Ctrl and the arrows, and is rendered onto the current layer in
// one undo step when Enter is pressed (the next line then starts below), the canvas is clicked
// elsewhere, the page closes or the document is saved. A face box with previous and next
// buttons and a popup list offers the installed outline fonts; a slider sets the size; ten
// toggles set bold, italic, outline, underline, strike-out, mirror, flip, shadow, fade and the
// vertical layout; the texture chooser fills the letters with a texture.
class mox_paint_font_enum : public mox_enum_class {
public:
    static constexpr RECT size_track{309, 30, 411, 30};
    static constexpr int size_positions = 121;
    static constexpr POINT previous_at{264, 16};
    static constexpr POINT next_at{264, 30};
    static constexpr RECT font_box{171, 20, 260, 40};
    static constexpr POINT popup_at{86, -134};
    static constexpr int popup_rows = 6;
    static constexpr int row_width = 170, row_height = 20;
    static constexpr int face_height = 14;
    static constexpr COLORREF face_colour = 0xFF0000;
    static constexpr COLORREF current_face_colour = 0x0000FF;
    static constexpr POINT toggle_at[TEXT_TOGGLES] = {{164, 50}, {199, 50}, {233, 50}, {268, 50}, {303, 50},
                                                      {337, 50}, {372, 50}, {406, 50}, {440, 50}, {445, 18}};

    mox_paint_font_enum(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_font_enum() override;

    int cursor_row() override { return 0; }
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int commit_pending() override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_char(HWND hwnd, int character) override;
    int canvas_timer(HWND hwnd, UINT_PTR id) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;
    int panel_closed(HWND hwnd) override;
    int panel_content_hit(int x, int y, app_win* window) override;
    int panel_extra_rect(RECT* out, app_win* window) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // A new empty entry at the screen point of the document's centre.
    void start_entry();
    // Renders the pending text onto the current layer with one undo step; its screen bounds
    // (empty when nothing was pending).
    RECT commit(HWND hwnd);
    // The pending text's screen rectangle (empty without text) and the caret's.
    RECT text_bounds() const;
    RECT caret_rect() const;
    // The size the text is set in (the slider, at least 2).
    int text_size() const;
    int outline_width() const;
    int shadow_offset() const;
    // A font of the list at a height, with the toggles' weight, slant and lines when asked;
    // falls back to the interface font's face. The font is the caller's; lf gets what it was
    // made from.
    HFONT create_font(int height, int index, bool styled, LOGFONTA* lf = nullptr) const;
    // Lays the characters out in one column when the vertical toggle is on.
    void layout();

    int32_t built = 0;
    mox_value_roll* size_roll = nullptr;
    app_common_button_simple* previous_button = nullptr;
    app_common_button_simple* next_button = nullptr;
    font_list fonts;
    int32_t current_font = 0;
    int32_t list_open = 0;
    app_common_canvas* popup = nullptr;
    app_common_roll* popup_roll = nullptr;
    app_common_button_radio* toggles[TEXT_TOGGLES] = {};
    int32_t toggle_on[TEXT_TOGGLES] = {};
    text_entry entry;
    int32_t caret_visible = 0;
    POINT origin{0, 0};
    int32_t glyph_count = 0;
    text_glyph glyphs[TEXT_ENTRY_MAX_BYTES] = {};
    int32_t moving = 0;
    POINT grab{0, 0};
    mox_enum_tex* textures = nullptr;

private:
    void clear();
    void save_settings() const;
    void invalidate_text(HWND hwnd) const;
    void update_buttons();
    void set_font(HWND hwnd, int index);
    void open_list(HWND hwnd);
    void close_list(HWND hwnd);
    RECT popup_rect() const;
    void paint_face(HDC target, const RECT& clip, const RECT& box, int index, COLORREF colour) const;
    // While an entry is active, keys that type reach this page before the tool strip's
    // shortcuts.
    void claim_typing();
};
