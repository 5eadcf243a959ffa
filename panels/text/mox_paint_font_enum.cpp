// The text page: its build, the fonts, the pending text on the canvas and its commit.
#include "panels/text/mox_paint_font_enum.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "document/view/view_drawing.h"
#include "framework/system/app_ime.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/drawing/dib_text.h"
#include "macro_records/macro_recorder.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <cstring>
#include <new>

// Zeroed at program start, so the first build() sees initialised at 0 and fills in the defaults.
text_settings_record text_settings{};

void text_settings_set_defaults() { text_settings = text_settings_record{1, -1, 60, 0, {}}; }

namespace {

// The caret blinks every tenth tick of the 50 ms timer; all text pages share the count.
int caret_ticks = 0;

// The keyboard layouts of a double-byte language: the second while the page is open, the first
// again when it closes (only full screen, where the system's own switch cannot be reached).
void switch_layout(int index) {
    if (!g_env.main_hwnd || g_env.single_char_font || !g_env.full_screen) return;
    app_ime layouts;
    layouts.activate(index);
}

void invalidate(HWND hwnd, const RECT& r) {
    if (hwnd && !IsRectEmpty(&r)) InvalidateRect(hwnd, &r, FALSE);
}

} // namespace

// Destroying an open page still renders its pending text, because clear() commits before it frees
// anything.
mox_paint_font_enum::~mox_paint_font_enum() { clear(); }

// Copies the page's choices into the shared record for the next build(). A page whose build failed
// never set built, so its half-filled state cannot overwrite the remembered settings.
void mox_paint_font_enum::save_settings() const {
    if (!built) return;
    text_settings.font = current_font;
    text_settings.size = size_roll ? size_roll->position() : text_settings.size;
    text_settings.texture = textures ? textures->current : 0;
    for (int i = 0; i < TEXT_TOGGLES; ++i) text_settings.toggles[i] = toggle_on[i];
}

// Tears the page down and returns it to its unbuilt state. It also serves as the first step of
// build() and copes with a partly built page, since the pointers are either null or owned.
void mox_paint_font_enum::clear() {
    // Saving and committing must come before the deletes below: both read the slider, the toggles
    // and the texture chooser.
    if (built) {
        switch_layout(0);
        save_settings();
        // Leaving the page renders what was typed.
        if (!entry.is_empty()) {
            commit(g_env.main_hwnd);
            invalidate_document();
        }
    }
    delete size_roll;
    delete previous_button;
    delete next_button;
    delete popup;
    delete popup_roll;
    delete textures;
    size_roll = nullptr;
    previous_button = next_button = nullptr;
    popup = nullptr;
    popup_roll = nullptr;
    textures = nullptr;
    for (app_common_button_radio*& t : toggles) {
        delete t;
        t = nullptr;
    }
    // These are reset only after the commit, which takes the text's style from them.
    std::fill(std::begin(toggle_on), std::end(toggle_on), 0);
    fonts.count = 0;
    current_font = 0;
    list_open = 0;
    entry.stop();
    caret_visible = 0;
    glyph_count = 0;
    moving = 0;
    built = 0;
}

// The order matters: clear() first writes the old choices into the record, then the defaults
// replace them. The clear() inside build() finds built at 0 and saves nothing, so the defaults
// survive.
void mox_paint_font_enum::reset_defaults(app_win_body* body) {
    clear();
    text_settings_set_defaults();
    build(body);
}

// Builds the page from the remembered settings and returns 1 on success. An early return of 0
// leaves built at 0, which makes the handlers ignore the page; whatever was already allocated
// stays owned until the next clear() or the destructor.
int mox_paint_font_enum::build(app_win_body* body) {
    clear();
    if (!text_settings.initialised) text_settings_set_defaults();
    if (!background || !background->load("font")) return 0;
    set_status("paint_font");

    size_roll = new (std::nothrow) mox_value_roll;
    if (!size_roll || !size_roll->create(size_track.left, size_track.top, size_track.right, size_track.bottom,
                                         size_positions, text_settings.size, body))
        return 0;
    previous_button = new (std::nothrow) app_common_button_simple(body);
    next_button = new (std::nothrow) app_common_button_simple(body);
    if (!previous_button || !next_button ||
        !previous_button->load_bitmap(3, "Rpaint\\font\\up.jpg", 0, previous_at.x, previous_at.y) ||
        !next_button->load_bitmap(3, "Rpaint\\font\\down.jpg", 0, next_at.x, next_at.y))
        return 0;

    if (fonts.fill() <= 0) return 0;
    // The remembered index may exceed a list that has since become shorter: index 57 with 40 faces
    // becomes 39.
    if (text_settings.font >= 0) {
        current_font = std::min(int(text_settings.font), fonts.count - 1);
    } else {
        // find() gives -1 when the interface face is not listed, and the first face is then used.
        current_font = std::max(fonts.find(g_env.font_face), 0);
    }
    popup = new (std::nothrow) app_common_canvas;
    popup_roll = new (std::nothrow) app_common_roll;
    if (!popup || !popup_roll) return 0;
    popup->init_with_owner(body);
    if (!popup->load("Rpaint\\font\\list.jpg", "Rpaint\\font\\lista.bmp", popup_at.x, popup_at.y)) return 0;
    popup_roll->init_with_owner(body);
    if (!popup_roll->load("Rsame\\roll.jpg", "Rsame\\rolla.bmp", popup_at.x + 188, popup_at.y + 8, popup_at.x + 188,
                          popup_at.y + 136, popup_rows))
        return 0;
    popup_roll->set_total(fonts.count);

    for (int i = 0; i < TEXT_TOGGLES; ++i) {
        toggles[i] = new (std::nothrow) app_common_button_radio(body);
        char name[64];
        text_format(name, sizeof name, "Rpaint\\font\\att%d.jpg", {i});
        if (!toggles[i] || !toggles[i]->load_bitmap(2, name, 0, toggle_at[i].x, toggle_at[i].y)) return 0;
    }
    textures = new (std::nothrow) mox_enum_tex;
    if (!textures || !textures->create(0, 0, text_settings.texture, body)) return 0;
    // The toggle states are needed in toggle_on before start_entry(), because the layout reads
    // them from there rather than from the buttons.
    for (int i = 0; i < TEXT_TOGGLES; ++i) {
        toggle_on[i] = text_settings.toggles[i] ? 1 : 0;
        toggles[i]->state = toggle_on[i];
        toggles[i]->frame = toggle_on[i];
    }

    // Set only once every part exists, and before start_entry(), since layout() and claim_typing()
    // do nothing useful while it is 0.
    built = 1;
    start_entry();
    // Ctrl with the arrows moves the text, and the layout stays while it is placed.
    g_params.board_selection.uses_ctrl = 1;
    g_params.board_selection.lock_layout = 1;
    update_buttons();
    switch_layout(1);
    return 1;
}

// Must be called again whenever the entry starts or stops, or the flag would no longer match
// entry.active.
void mox_paint_font_enum::claim_typing() { leaf_takes_typing = built && entry.active ? 1 : 0; }

void mox_paint_font_enum::start_entry() {
    list_open = 0;
    entry.start();
    caret_visible = 1;
    origin = POINT{0, 0};
    if (mox_file* doc = tool_document()) {
        // The centre is converted to screen coordinates because origin, the bounds and the mouse
        // positions all use them. It becomes the top left corner of the text, not its middle.
        const LONG cx = doc->width() / 2, cy = doc->height() / 2;
        origin = POINT{doc->doc_to_screen_x(cx, cy), doc->doc_to_screen_y(cx, cy)};
    }
    moving = 0;
    grab = POINT{0, 0};
    layout();
    claim_typing();
}

// The slider runs from 0 to 120, so positions 0 and 1 are raised to 2. Without a slider the result
// is also 2.
int mox_paint_font_enum::text_size() const { return std::max(size_roll ? size_roll->position() : 0, 2); }

// A thirtieth of the size in whole pixels, never below 1 while the toggle is on: size 60 gives 2,
// size 20 gives 1. 0 means no outline.
int mox_paint_font_enum::outline_width() const { return toggle_on[TEXT_OUTLINE] ? std::max(1, text_size() / 30) : 0; }

// A sixteenth of the size, with the same lower limit: size 60 gives 3, size 10 gives 1.
int mox_paint_font_enum::shadow_offset() const { return toggle_on[TEXT_SHADOW] ? std::max(1, text_size() / 16) : 0; }

// Starts from the enumerated LOGFONTA so that the character set and family details stay with the
// face, then replaces the measurements and, when styled, the weight and lines. The result can
// still be null if the second attempt fails too, which is why callers test it before deleting.
HFONT mox_paint_font_enum::create_font(int height, int index, bool styled, LOGFONTA* out) const {
    LOGFONTA lf{};
    if (index >= 0 && index < fonts.count)
        lf = fonts.entries[index];
    else
        utf8_copy_bounded(lf.lfFaceName, g_env.font_face, LF_FACESIZE);
    lf.lfHeight = height;
    // Width 0 lets GDI choose the width that suits the new height; the enumerated width belongs to
    // another height and would distort the letters.
    lf.lfWidth = 0;
    if (styled) {
        // The weight is always set here, so the one that came with the enumerated face has no
        // effect on styled text.
        lf.lfWeight = toggle_on[TEXT_BOLD] ? FW_HEAVY : FW_THIN;
        lf.lfItalic = toggle_on[TEXT_ITALIC] ? 1 : 0;
        lf.lfUnderline = toggle_on[TEXT_UNDERLINE] ? 1 : 0;
        lf.lfStrikeOut = toggle_on[TEXT_STRIKE_OUT] ? 1 : 0;
    }
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) {
        utf8_copy_bounded(lf.lfFaceName, g_env.font_face, LF_FACESIZE);
        font = CreateFontIndirectA(&lf);
    }
    // Copied after the fallback, so the caller learns the face that was really requested last.
    if (out) *out = lf;
    return font;
}

// Computes glyph positions relative to origin, so moving the text needs no new layout, but a
// change of text, size, face or style does.
void mox_paint_font_enum::layout() {
    glyph_count = 0;
    // Leaving glyph_count at 0 is the signal for text_bounds(), commit() and canvas_paint() to
    // treat the text as one horizontal run.
    if (!built || entry.is_empty() || !toggle_on[TEXT_VERTICAL]) return;
    HFONT font = create_font(text_size(), current_font, true);
    HDC dc = GetDC(nullptr);
    char characters[TEXT_ENTRY_MAX_BYTES][TEXT_ENTRY_CHARACTER_SIZE];
    const int n = entry.characters(characters, TEXT_ENTRY_MAX_BYTES);
    LONG widths[TEXT_ENTRY_MAX_BYTES], heights[TEXT_ENTRY_MAX_BYTES], column = 0;
    // The widest character must be known before any can be centred, hence a separate measuring
    // pass.
    for (int k = 0; k < n; ++k) {
        widths[k] = text_width(characters[k], dc, font);
        heights[k] = text_height(characters[k], font, dc);
        column = std::max(column, widths[k]);
    }
    // Widths 10 and 20 with heights of 30 give a column of 20: the first character goes to x 5, y
    // 0 and the second to x 0, y 30, with a last bottom of 60.
    LONG y = 0;
    for (int k = 0; k < n; ++k) {
        text_glyph& g = glyphs[k];
        g.x = (column - widths[k]) / 2;
        g.y = y;
        // Holds the width of the whole column, not of this character; text_bounds() relies on that
        // when it reads the first glyph.
        g.width = column;
        g.bottom = y + heights[k];
        std::memcpy(g.text, characters[k], sizeof g.text);
        y = g.bottom;
    }
    glyph_count = n;
    if (dc) ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
}

// Measures with the same styled font that draws the text, so the box follows the size and toggles.
// The shadow is not included; callers that need it add shadow_offset() themselves.
RECT mox_paint_font_enum::text_bounds() const {
    if (!built || !entry.active || entry.is_empty()) return RECT{0, 0, 0, 0};
    if (toggle_on[TEXT_VERTICAL] && glyph_count > 0) {
        return RECT{origin.x, origin.y, origin.x + glyphs[0].width, origin.y + glyphs[glyph_count - 1].bottom};
    }
    HFONT font = create_font(text_size(), current_font, true);
    HDC dc = GetDC(nullptr);
    const LONG w = text_width(entry.text, dc, font), h = text_height(entry.text, font, dc);
    if (dc) ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
    return RECT{origin.x, origin.y, origin.x + w, origin.y + h};
}

// For an empty entry the caret stands at origin; otherwise it stands right of the box and is
// aligned to its bottom, which in the vertical layout puts it beside the last character. The gap
// is half the size but at most 4: size 6 gives 3, size 60 gives 4.
RECT mox_paint_font_enum::caret_rect() const {
    if (!built || !entry.active) return RECT{0, 0, 0, 0};
    const int size = text_size();
    if (entry.is_empty()) return RECT{origin.x, origin.y, origin.x + 1, origin.y + size + 1};
    const RECT b = text_bounds();
    const LONG x = b.right + std::min(size / 2, 4);
    return RECT{x, b.bottom - size - 1, x + 1, b.bottom};
}

// Callers use this in pairs: once before a change, to erase the old preview and caret, and once
// after it, to show the new ones. Leaving out the first call would leave remains on the canvas.
void mox_paint_font_enum::invalidate_text(HWND hwnd) const {
    RECT b = text_bounds();
    // The shadow and the preview's edges reach a little beyond the box.
    if (!IsRectEmpty(&b)) InflateRect(&b, shadow_offset() + 2, shadow_offset() + 2);
    invalidate(hwnd, b);
    invalidate(hwnd, caret_rect());
}

// Draws the text but leaves the entry as it is, so the caller has to restart or stop it, or the
// same text would be rendered again. The returned box excludes the shadow and tells callers where
// the next text may begin.
RECT mox_paint_font_enum::commit(HWND hwnd) {
    const RECT bounds = text_bounds();
    mox_file* doc = tool_document();
    // Nothing typed is nothing pending: no undo step, and the redo steps stay.
    if (!built || !doc || entry.is_empty()) return RECT{0, 0, 0, 0};
    // Text moved wholly off the picture (its shadow too) changes nothing: no step either.
    RECT reach = bounds;
    // Only the right and bottom edges grow, because the shadow offset is added in those
    // directions.
    reach.right += shadow_offset();
    reach.bottom += shadow_offset();
    const RECT cover = view_layer_cover(doc->view, reach, doc->current_layer_bitmap());
    if (rect_is_empty(&cover)) return bounds;
    LOGFONTA used{};
    HFONT font = create_font(text_size(), current_font, true, &used);
    // Taken once, before the first pixel changes, so that a column of many characters is undone in
    // a single step.
    doc->push_undo(UNDO_CURRENT_LAYER);
    const dib* texture = textures && textures->built ? textures->texture : nullptr;
    const int texture_number = textures ? textures->current : 0;
    // Draws one piece of text, records it for the macro and shows the result. Vertical text passes
    // through here once per character, so each becomes a macro record of its own, with the face
    // name that create_font() ended up with.
    auto run = [&](const char* text, LONG x, LONG y) {
        RECT dirty{0, 0, 0, 0};
        draw_text_in_view(text, doc->view, doc->current_layer_bitmap(), font, x, y, shadow_offset(), outline_width(),
                          toggle_on[TEXT_MIRROR] != 0, toggle_on[TEXT_FLIP] != 0, toggle_on[TEXT_FADE] != 0,
                          g_params.fore_colour.colour, g_params.back_colour.colour, g_params.opacity, texture,
                          doc->selection(), &dirty);
        macro_record_font(get_macro_data(), int(x), int(y), text, used.lfFaceName, text_size(), toggle_on[TEXT_BOLD],
                          toggle_on[TEXT_ITALIC], toggle_on[TEXT_UNDERLINE], toggle_on[TEXT_STRIKE_OUT],
                          toggle_on[TEXT_MIRROR], toggle_on[TEXT_FLIP], toggle_on[TEXT_FADE], shadow_offset(),
                          outline_width(), texture_number);
        tool_show_painted(hwnd, dirty, true);
    };
    if (toggle_on[TEXT_VERTICAL] && glyph_count > 0) {
        for (int k = 0; k < glyph_count; ++k) run(glyphs[k].text, origin.x + glyphs[k].x, origin.y + glyphs[k].y);
    } else {
        run(entry.text, origin.x, origin.y);
    }
    if (font) DeleteObject(font);
    return bounds;
}

// Returns 1 when there was text to render and 0 otherwise. Unlike clear(), it leaves the page open
// with a fresh entry.
int mox_paint_font_enum::commit_pending() {
    if (!built || entry.is_empty()) return 0;
    HWND hwnd = g_env.main_hwnd;
    // Has to come before entry.start(), while the old bounds can still be computed.
    invalidate_text(hwnd);
    const RECT b = commit(hwnd);
    invalidate_document();
    // Typing goes on after the rendered text.
    const bool vertical = toggle_on[TEXT_VERTICAL] != 0;
    entry.start();
    // With bounds 100, 50, 180, 110 the next text starts at 180, 50 in a horizontal run and at
    // 100, 110 under a column.
    origin = vertical ? POINT{b.left, b.bottom} : POINT{b.right, b.top};
    layout();
    invalidate_text(hwnd);
    return 1;
}

// ---- the canvas ----

int mox_paint_font_enum::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    moving = 0;
    if (list_open) close_list(hwnd);
    const RECT b = text_bounds();
    // Tested ahead of the ordinary press, which would commit the text instead of picking it up.
    if (!IsRectEmpty(&b) && is_key_down(VK_CONTROL) && tool_point_in(b, x, y)) {
        moving = 1;
        // Keeps the distance from origin to the pointer, so the text does not jump: origin 100, 80
        // pressed at 130, 90 gives 30, 10, and a pointer at 150, 95 then puts origin at 120, 85.
        grab = POINT{x - origin.x, y - origin.y};
        return 1;
    }
    // A refused press returns before anything changes, so the pending text stays pending.
    if (!tool_press_accepted(x, y, 1)) return 0;
    invalidate_text(hwnd);
    if (!entry.is_empty()) {
        commit(hwnd);
        invalidate_document();
    }
    entry.start();
    origin = POINT{x, y};
    caret_visible = 1;
    layout();
    invalidate_text(hwnd);
    claim_typing();
    return 1;
}

int mox_paint_font_enum::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!moving) return 0;
    const POINT next{x - grab.x, y - grab.y};
    // Without movement there is nothing to repaint.
    if (next.x == origin.x && next.y == origin.y) return 0;
    invalidate_text(hwnd);
    origin = next;
    invalidate_text(hwnd);
    return 1;
}

int mox_paint_font_enum::canvas_lbutton_up(HWND, int, int) {
    moving = 0;
    return 0;
}

int mox_paint_font_enum::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    // The texture chooser gets the key first; what it takes never reaches the text.
    if (textures->on_char(tool_leaf_window(), hwnd, key)) return 1;
    // Escape works in two stages: an open face list closes and the text survives; with no list
    // open, the typed text is discarded without being rendered.
    if (key == VK_ESCAPE) {
        if (list_open) {
            close_list(hwnd);
            return 1;
        }
        if (!entry.active) return 0;
        invalidate_text(hwnd);
        entry.empty();
        layout();
        invalidate_text(hwnd);
        return 1;
    }
    // Delete shares the path of backspace, character 8, as the caret only ever stands at the end
    // of the text.
    if (key == VK_DELETE) return canvas_char(hwnd, 8);
    // Arrows without Ctrl are returned as not taken, as are all arrows during a drag, where the
    // mouse sets origin.
    if (!entry.active || moving || !is_key_down(VK_CONTROL)) return 0;
    const int step = g_env.nudge_step;
    POINT d{0, 0};
    switch (key) {
    case VK_LEFT: d.x = -step; break;
    case VK_RIGHT: d.x = step; break;
    case VK_UP: d.y = -step; break;
    case VK_DOWN: d.y = step; break;
    default: return 0;
    }
    invalidate_text(hwnd);
    origin = POINT{origin.x + d.x, origin.y + d.y};
    invalidate_text(hwnd);
    return 1;
}

int mox_paint_font_enum::canvas_char(HWND hwnd, int character) {
    if (!built || !entry.active) return 0;
    // Done before the text changes, because the caret moves along with the end of the text.
    invalidate_text(hwnd);
    if (character == 13) {
        const RECT b = commit(hwnd);
        invalidate_document();
        // Empty bounds mean nothing was pending, so Enter on an empty line ends the entry, and
        // claim_typing() below then gives the keys back. Otherwise a new line starts at the same
        // left edge, directly below.
        if (!IsRectEmpty(&b)) {
            entry.start();
            origin = POINT{b.left, b.bottom};
        } else {
            entry.stop();
        }
        layout();
        claim_typing();
        invalidate_text(hwnd);
        return 1;
    }
    int taken = 1;
    if (character == 8) {
        entry.backspace();
    } else {
        taken = entry.type_byte(static_cast<unsigned char>(character & 0xFF));
    }
    // Shows the caret at once after a key, whatever phase the blinking was in.
    caret_visible = 1;
    layout();
    invalidate_text(hwnd);
    return taken;
}

int mox_paint_font_enum::canvas_timer(HWND hwnd, UINT_PTR id) {
    // The blinking pauses during a drag and while the face list is open, with the caret left in
    // its current state.
    if (id != TIMER_UI || !built || moving || list_open || !entry.active) return 0;
    // The count runs from 0 to 9 and the caret flips when it wraps to 0, so at 50 ms a tick it
    // changes every half second.
    caret_ticks = (caret_ticks + 1) % 10;
    if (caret_ticks != 0) return 0;
    caret_visible = caret_visible ? 0 : 1;
    invalidate(hwnd, caret_rect());
    return 0;
}

int mox_paint_font_enum::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built) return 0;
    // The chooser handles the notification first, so that the repaint below already uses any
    // texture it has switched to.
    int taken = textures->on_notify(tool_leaf_window(), hwnd, key);
    if (key == NOTIFY_FORE_COLOUR || key == NOTIFY_BACK_COLOUR || key == NOTIFY_TEXTURES) {
        if (app_win* w = tool_leaf_window()) w->body->invalidate();
        invalidate_text(hwnd);
        taken = 1;
    } else if (key == NOTIFY_OPACITY) {
        invalidate_text(hwnd);
        taken = 1;
    } else if (key == NOTIFY_DOCUMENT) {
        // Another document: what was typed for the old one is dropped.
        invalidate_text(hwnd);
        // Replaces the entry without calling commit(), and places the new one at the centre of the
        // document now current.
        start_entry();
        invalidate_text(hwnd);
        taken = 1;
    }
    return taken;
}

void mox_paint_font_enum::canvas_paint(dib* back_buffer, const RECT* update) {
    if (!built || !back_buffer || !entry.active) return;
    // Drawn before the text test below, since an empty entry has a caret but no box, and a caret
    // lies outside the box in any case.
    if (caret_visible && !moving) {
        const RECT c = caret_rect();
        // The rectangle's bottom is exclusive, so the line ends one pixel above it.
        dib_draw_line_inverted(back_buffer, c.left, c.top, c.left, c.bottom - 1);
    }
    const RECT b = text_bounds();
    RECT meet;
    // A null update means the whole canvas. Otherwise text outside the update area is skipped
    // before a font is created for it.
    if (IsRectEmpty(&b) || (update && !IntersectRect(&meet, &b, update))) return;
    HFONT font = create_font(text_size(), current_font, true);
    HDC dc = GetDC(nullptr);
    // Takes the same colours, opacity, texture and toggles that commit() passes on, so a setting
    // added to one must be added to the other or the preview will differ from the result.
    dib_text_style style{};
    style.font = font;
    style.colour = g_params.fore_colour.colour;
    style.texture = textures && textures->built ? textures->texture : nullptr;
    style.opacity = g_params.opacity;
    style.outline_width = outline_width();
    style.mirror = toggle_on[TEXT_MIRROR] != 0;
    style.flip = toggle_on[TEXT_FLIP] != 0;
    style.fade = toggle_on[TEXT_FADE] != 0;
    // Uses the same condition and offsets as commit(), which keeps each character where it will be
    // rendered.
    if (toggle_on[TEXT_VERTICAL] && glyph_count > 0) {
        for (int k = 0; k < glyph_count; ++k)
            dib_render_text_shadowed(origin.x + glyphs[k].x, origin.y + glyphs[k].y, nullptr, back_buffer, dc,
                                     glyphs[k].text, style, g_params.back_colour.colour, shadow_offset());
    } else {
        dib_render_text_shadowed(origin.x, origin.y, nullptr, back_buffer, dc, entry.text, style,
                                 g_params.back_colour.colour, shadow_offset());
    }
    if (dc) ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
}
