// The colour picker dialog. Its table, strip and their marked views are the object's; its skin
// is the shared cache's.
#include "dialogs/dlg_color.h"

#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "framework/system/app_system.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/drawing/dib_draw.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/json_text.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* content_class = "ZEZUR_COLOR";
constexpr RECT title_at{18, 20, 248, 43};
constexpr POINT yes_at{282, 19};
constexpr POINT no_at{312, 19};
constexpr POINT table_at{156, 55};
constexpr POINT strip_at{156, 245};
constexpr int strip_height = 24;
constexpr RECT preview_at{93, 55, 143, 105};
constexpr int edit_x = 49;
constexpr int edit_y[3] = {55, 72, 89};
constexpr SIZE edit_size{35, 14};
// Three digits still allow 256 to 999, which is why typed has to shorten such numbers.
constexpr int edit_limit = 3;
constexpr RECT info_at{20, 130, 150, 145};
constexpr RECT recent_at[RECENT_COLOURS] = {{20, 155, 48, 173}, {68, 155, 96, 173}, {116, 155, 144, 173}};
constexpr int marker_half = 5;
constexpr COLORREF black = 0x000000;
constexpr int worst_distance = 768;

BYTE red_of(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
BYTE green_of(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
BYTE blue_of(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Packs the channels as 0x00BBGGRR, so 200, 100, 50 becomes 0x003264C8. Nothing is masked, so each
// argument must already be within 0 to 255 or it would spill into its neighbour.
COLORREF rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

// The picture bytes lie in blue, green, red order, hence the reversed indexes. A position without
// a pixel pointer reads as black.
COLORREF pixel_at(const dib* picture, int x, int y) {
    const BYTE* p = dib_pixel_ptr(picture, x, y);
    return p ? rgb(p[2], p[1], p[0]) : black;
}

// Right and bottom edges are excluded, so subtracting the left and top of a hit rectangle gives an
// offset from 0 to width - 1 and 0 to height - 1, valid as a pixel position.
bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The colour is chosen in two steps: a point in the table gives a base colour, and a column of the
// strip makes it lighter or darker. The result lives in red, green and blue, which feed the
// preview, the three edits and commit. Marks are drawn on copies of the table and strip, because
// the originals are read back as colour sources.
class dlg_color_class : public dlg_base_class {
public:
    // Frees the pictures and the frame the object made for itself. The skin in back and back_mask
    // belongs to the shared cache and is left alone, and a half-finished prepare is cleaned up
    // here too.
    ~dlg_color_class() override {
        dib_free(table);
        dib_free(table_view);
        dib_free(strip);
        dib_free(strip_view);
        delete swatch_frame;
    }
    int on_mouse_down(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        // Cleared before the buttons get the press, so that a press on a button cannot continue an
        // earlier drag.
        pressed_region = 0;
        if (buttons.mouse_down(hwnd, px, py)) return 1;
        if (inside(table_rect(), px, py)) {
            pressed_region = 1;
            // Window coordinates become table pixels: with the table at 156, 55, a press at 160,
            // 60 selects pixel 4, 5.
            select_table_point(px - table_at.x, py - table_at.y);
        } else if (inside(strip_rect(), px, py)) {
            pressed_region = 2;
            move_on_strip(px - strip_at.x);
        } else {
            int hit = -1;
            for (int i = 0; i < recent_count; ++i)
                if (inside(recent_at[i], px, py)) hit = i;
            if (hit < 0) return 0;
            // Recent swatches restore a colour but start no drag, so pressed_region stays 0.
            show_colour(recent[hit]);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }

    int on_mouse_move(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        // During a drag the buttons get no moves. Outside the region where the drag began the move
        // is ignored and the last selection stays, so a drag from the table cannot slip onto the
        // strip.
        if (pressed_region == 0) return buttons.mouse_move(hwnd, px, py);
        if (pressed_region == 1 && inside(table_rect(), px, py)) {
            select_table_point(px - table_at.x, py - table_at.y);
        } else if (pressed_region == 2 && inside(strip_rect(), px, py)) {
            move_on_strip(px - strip_at.x);
        } else {
            return 0;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }

    int on_mouse_up(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        // Ends a drag wherever the button is released, before the button row decides whether one
        // of its buttons fired.
        pressed_region = 0;
        return dlg_base_class::on_mouse_up(hwnd, px, py);
    }

    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        if (table_view) dib_draw(table_view, back_dc, table_at.x, table_at.y);
        if (strip_view) dib_draw(strip_view, back_dc, strip_at.x, strip_at.y);
        fill(back_dc, preview_at, rgb(red, green, blue));
        draw_dialog_text(back_dc, info, info_at, "normal", 0);
        for (int i = 0; i < recent_count; ++i) {
            // The frame picture starts 3 pixels above and left of the swatch and is drawn first,
            // so that the colour fill lands on top of it.
            swatch_frame->draw(window_dc, paint_rect, back_dc, POINT{recent_at[i].left - 3, recent_at[i].top - 3}, 0);
            fill(back_dc, recent_at[i], recent[i].colour);
        }
        buttons.paint(back_dc, window_dc, paint_rect);
    }

    // Loads everything the dialog needs before a window exists. On 0 the object may be partly
    // filled and the caller must delete it.
    int prepare(const colour_dialog_record& record, HWND parent_window) {
        // The dialog works on its own copy, so the caller's record stays unchanged until
        // copy_back. The copy must come before set_placement, which receives pointers into it.
        request = record;
        if (!load_cached_skin(&msg_skin_cache.color_back, &msg_skin_cache.color_mask, "Rdlg\\color\\back.jpg",
                              "Rdlg\\color\\backa.bmp"))
            return 0;
        back = msg_skin_cache.color_back;
        back_mask = msg_skin_cache.color_mask;
        skinned = 0;
        set_placement(&request.anchor_x, &request.anchor_y, parent_window, DIALOG_COLOR);
        active = 1;
        char caption[DIALOG_TITLE_SIZE];
        dialog_text(caption, sizeof caption, "dlg", request.which == 0 ? "color0" : "color1");
        set_title(caption, title_at.left, title_at.top, title_at.right, title_at.bottom);
        if (!buttons.add("Rdlg\\color\\yes.jpg", 0, yes_at.x, yes_at.y, "dlg_color_yes", IDOK) ||
            !buttons.add("Rdlg\\color\\no.jpg", 0, no_at.x, no_at.y, "dlg_color_no", IDCANCEL))
            return 0;
        table = load_skin_picture("Rdlg\\color\\tbl.bmp", 0);
        if (!table) return 0;
        table_width = dib_width(table);
        table_height = dib_height(table);
        dialog_text(info, sizeof info, "dlg_color", "info");
        // A which of 0 selects the foreground list, and any other value the background list,
        // matching the choice of caption.
        const int32_t count = request.which == 0 ? g_params.fore_recent_count : g_params.back_recent_count;
        const colour_record* list = request.which == 0 ? g_params.fore_recent : g_params.back_recent;
        // The stored count is held between 0 and the array size, so the loops over recent and
        // recent_at stay in bounds even with a bad setting.
        recent_count = std::clamp(count, 0, static_cast<int32_t>(RECENT_COLOURS));
        for (int i = 0; i < recent_count; ++i) recent[i] = list[i];
        swatch_frame = new app_common_moveobj;
        if (!swatch_frame->load("Rdlg\\color\\record.jpg", "Rdlg\\color\\recorda.bmp", 1)) return 0;
        timer_period = DIALOG_TIMER_MS;
        content_decides = 1;
        return 1;
    }

    RECT table_rect() const {
        return RECT{table_at.x, table_at.y, table_at.x + table_width, table_at.y + table_height};
    }
    RECT strip_rect() const {
        return RECT{strip_at.x, strip_at.y, strip_at.x + table_width, strip_at.y + strip_height};
    }

    // Starts from a fresh copy each time, which removes the previous marker and keeps the table's
    // own pixels unmarked for pixel_at. If the copy fails the view is null and paint skips it.
    void mark_selection() {
        dib_free(table_view);
        table_view = dib_clone(table);
        if (!table_view) return;
        dib_draw_rect_outline(table_view, selection_x - marker_half, selection_y - marker_half,
                              selection_x + marker_half + 1, selection_y + marker_half + 1, black, 1.0f, false);
        dib_blend_pixel(black, selection_x, selection_y, table_view, 1.0f, true);
    }

    // Redraws only the marker line on a fresh copy of the strip, so a move along the strip need
    // not recompute its columns.
    void draw_strip_view() {
        dib_free(strip_view);
        strip_view = strip ? dib_clone(strip) : nullptr;
        if (strip_view)
            dib_draw_line(strip_view, strip_position, 0, strip_position, strip_height - 1, black, 1.0f, false);
    }

    // Computes the strip around the current red, green and blue, so callers must set the base
    // colour first. It is as wide as the table, which lets table_width bound both table x and
    // strip_position.
    void build_strip() {
        dib_free(strip);
        strip = dib_create(table_width, strip_height, true, 0xFFFFFF);
        if (strip) {
            const COLORREF current = rgb(red, green, blue);
            for (int x = 0; x < table_width; ++x) {
                const COLORREF c = colour_strip_column(current, table_width, x);
                const RECT column{x, 0, x + 1, strip_height};
                dib_fill(strip, c, &column);
            }
        }
        draw_strip_view();
    }

    void take_colour(COLORREF c) {
        red = red_of(c);
        green = green_of(c);
        blue = blue_of(c);
    }

    // The order matters: the strip must be built from the table's pure colour, and only then is
    // the final colour read at the unchanged strip position. A new table point therefore keeps the
    // lightness already chosen.
    void select_table_point(int x, int y) {
        selection_x = x;
        selection_y = y;
        take_colour(pixel_at(table, x, y));
        mark_selection();
        build_strip();
        take_colour(pixel_at(strip, strip_position, 0));
        write_edits();
    }

    // The strip is deliberately not rebuilt. Building it from the colour just picked would shift
    // its base with every move, so dragging back would no longer return the earlier colour.
    void move_on_strip(int x) {
        strip_position = x;
        draw_strip_view();
        take_colour(pixel_at(strip, strip_position, 0));
        write_edits();
    }

    // The first table pixel of the least distance to the current colour, rows from the top.
    void select_nearest() {
        selection_x = table_width / 2;
        selection_y = table_height / 2;
        // The largest possible distance is 3 * 255 = 765, so the first pixel examined beats this
        // start value. The centre set above remains only if the table has no pixels.
        int best = worst_distance;
        for (int y = 0; y < table_height; ++y) {
            for (int x = 0; x < table_width; ++x) {
                const COLORREF c = pixel_at(table, x, y);
                // Sum of the channel differences: 200, 100, 50 against 190, 110, 60 gives 30.
                const int d = std::abs(red_of(c) - red) + std::abs(green_of(c) - green) + std::abs(blue_of(c) - blue);
                // The strict comparison keeps the earliest pixel when several are equally near.
                if (d < best) {
                    best = d;
                    selection_x = x;
                    selection_y = y;
                }
            }
        }
        mark_selection();
    }

    // Shows a stored colour exactly, without replacing it by a table or strip pixel. It serves
    // both the initial colour and a click on a recent swatch.
    void show_colour(const colour_record& shown) {
        take_colour(shown.colour);
        write_edits();
        // A nonzero picker[0] says that the following three values hold a table x, table y and
        // strip column. They are clamped because the stored position may not fit the table now
        // loaded.
        if (shown.picker[0]) {
            selection_x = std::clamp(shown.picker[1], 0, std::max(table_width - 1, 0));
            selection_y = std::clamp(shown.picker[2], 0, std::max(table_height - 1, 0));
            mark_selection();
            strip_position = std::clamp(shown.picker[3], 0, std::max(table_width - 1, 0));
        } else {
            select_nearest();
            // At the middle column the strip holds its base colour unchanged, so the marker
            // matches the colour shown.
            strip_position = table_width / 2;
        }
        build_strip();
    }

    void write_edits() {
        // SetWindowTextA makes the edit send EN_UPDATE before it returns. Without this flag typed
        // would run for each field and move the selection while the fields are still being filled.
        updating = 1;
        const int channels[3] = {red, green, blue};
        for (int i = 0; i < 3; ++i) {
            if (!edits[i]) continue;
            char number[16];
            text_format(number, sizeof number, "%d", {channels[i]});
            SetWindowTextA(edits[i], number);
        }
        updating = 0;
    }

    // A value typed into edit n (1 red, 2 green, 3 blue): digits only; a number of 256 or more
    // loses its last digit; an empty field counts as 0.
    void typed(int n) {
        if (filtering || updating || n < 1 || n > 3 || !edits[n - 1]) return;
        // Guards against re-entry: the corrections below change the edit's text and so bring
        // another EN_UPDATE straight back here.
        filtering = 1;
        HWND edit = edits[n - 1];
        char text[64] = {};
        GetWindowTextA(edit, text, sizeof text);
        char digits[64] = {};
        size_t count = 0;
        for (const char* c = text; *c; ++c)
            if (*c >= '0' && *c <= '9') digits[count++] = *c;
        long number = 0;
        // Stops growing at nine digits: the last step starts from at most 99999999 and ends at no
        // more than 999999999, which fits a 32-bit long.
        for (size_t i = 0; i < count && number < 100000000L; ++i) number = number * 10 + (digits[i] - '0');
        if (number >= 256) {
            // Typing 300 leaves 30. The caret then goes to the end so that typing can continue.
            number /= 10;
            char shorter[16];
            text_format(shorter, sizeof shorter, "%d", {static_cast<int>(number)});
            SetWindowTextA(edit, shorter);
            const WPARAM end = std::strlen(shorter);
            SendMessageA(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
        } else if (count != std::strlen(text)) {
            SetWindowTextA(edit, digits);
            SendMessageA(edit, EM_SETSEL, count, static_cast<LPARAM>(count));
        }
        // One dropped digit may not be enough for a longer text: 9999 becomes 999 and is held to
        // 255 here.
        const int value = static_cast<int>(std::clamp(number, 0L, 255L));
        if (n == 1) red = static_cast<uint8_t>(value);
        if (n == 2) green = static_cast<uint8_t>(value);
        if (n == 3) blue = static_cast<uint8_t>(value);
        // Only the marker moves to the nearest table pixel; the typed channels stay exact. The
        // edits are not written back, since that would disturb the field being typed in.
        select_nearest();
        strip_position = table_width / 2;
        build_strip();
        filtering = 0;
    }

    // The only place that changes request.colour, so a dialog ended without OK still holds the
    // colour it was given. The picker values let show_colour restore the same markers later.
    void commit() {
        request.colour.picker[0] = 1;
        request.colour.picker[1] = selection_x;
        request.colour.picker[2] = selection_y;
        request.colour.picker[3] = strip_position;
        request.colour.colour = rgb(red, green, blue);
    }

    // The information line, its rectangle and the size it needs in its font (it must fit).
    std::string state_json() const override {
        // DT_CALCRECT only measures and draws nothing. If no device context can be made, the
        // needed size is reported as 0 by 0.
        RECT need{0, 0, 0, 0};
        if (HDC dc = CreateCompatibleDC(nullptr)) {
            HGDIOBJ old = SelectObject(dc, get_font_by_role("normal"));
            DrawTextA(dc, info, -1, &need, DT_CALCRECT | DT_SINGLELINE);
            // The borrowed font is taken out of the device context before that is deleted; it is
            // not ours to delete.
            if (old) SelectObject(dc, old);
            DeleteDC(dc);
        }
        return ", \"info\": {\"text\": " + json_text(info) +
               ", \"width\": " + std::to_string(info_at.right - info_at.left) +
               ", \"height\": " + std::to_string(info_at.bottom - info_at.top) +
               ", \"needed_width\": " + std::to_string(need.right - need.left) +
               ", \"needed_height\": " + std::to_string(need.bottom - need.top) + "}";
    }

    void end_with(HWND content, int answer) override {
        // Values must be in request before the dialog ends, because copy_back takes the result
        // from there.
        if (answer == IDOK) commit();
        end_dialog_from_content(content, answer);
    }

    static void fill(HDC dc, const RECT& r, COLORREF c) {
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }

    colour_dialog_record request{};
    int32_t filtering = 0;
    // Where the current drag began: 0 nowhere, 1 in the table, 2 on the strip.
    int32_t pressed_region = 0;
    int32_t focus_index = 0;
    int32_t updating = 0;
    HWND edits[3] = {nullptr, nullptr, nullptr};
    uint8_t red = 0, green = 0, blue = 0;
    dib* table = nullptr;
    dib* table_view = nullptr;
    int32_t table_width = 0, table_height = 0;
    // The marked table pixel, counted from the table's top left corner. After typing, its colour
    // may differ from the current one.
    int32_t selection_x = 0, selection_y = 0;
    dib* strip = nullptr;
    dib* strip_view = nullptr;
    // A strip column from 0 to table_width - 1; it outlives table changes and strip rebuilds.
    int32_t strip_position = 0;
    int32_t recent_count = 0;
    app_common_moveobj* swatch_frame = nullptr;
    char info[128] = {};
    colour_record recent[RECENT_COLOURS] = {};
};

dlg_color_class* find_color() { return find_open_dialog<dlg_color_class>(DIALOG_COLOR); }

LRESULT color_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The object is looked up for each message, so messages arriving while no colour dialog is
    // registered get the default handling.
    dlg_color_class* d = find_color();
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE:
        dialog_content_procedure(window, message, wparam, lparam);
        for (int i = 0; i < 3; ++i)
            d->edits[i] = create_dialog_edit(window, i + 1, edit_x, edit_y[i], edit_size.cx, edit_size.cy,
                                             WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, edit_limit, "number", nullptr);
        // Set only after the three edits exist, so that updates sent during their creation are
        // ignored. From here on the mouse and paint slots work too, and show_colour can fill the
        // fields.
        d->initialised = 1;
        d->show_colour(d->request.colour);
        return 0;
    case WM_DESTROY:
        destroy_dialog_edits(d->edits, 3);
        return dialog_content_procedure(window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (d->initialised) focus_next_edit(d->edits, 3, &d->focus_index);
        return 0;
    case WM_COMMAND:
        // The low word is the control id 1 to 3 given at creation, which typed takes as its
        // channel number. The repaint afterwards brings the preview, marker and strip into line
        // with the new number.
        if (HIWORD(wparam) == EN_UPDATE && d->initialised) {
            d->typed(LOWORD(wparam));
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    default:
        // Enter and Escape go through end_with.
        return dialog_base_content_procedure(window, message, wparam, lparam);
    }
}

// Copies the whole request, not just the colour. The context must be the same record type that
// show_color_dialog passes on.
void copy_back(app_dlg_class* object, void* context) {
    *static_cast<colour_dialog_record*>(context) = static_cast<dlg_color_class*>(object)->request;
}

} // namespace

// Runs from white at column 0 through the given colour at width / 2 towards black. For width 100
// and a channel of 200, column 25 gives 227, column 50 gives 200 and column 75 gives 100.
// Fractions are cut off.
COLORREF colour_strip_column(COLORREF colour, int width, int column) {
    // The last column is forced to black because the falling half would stop just short of it:
    // column 99 of 100 would still give 4. Width 1 also ends here, so half is at least 1 when it
    // divides below.
    if (width < 1 || column < 0 || column >= width - 1) return black;
    const int half = width / 2;
    auto channel = [&](int c) {
        float v;
        if (column < half) {
            v = 255.0f - static_cast<float>(column) * static_cast<float>(255 - c) / static_cast<float>(half);
        } else {
            const int k = column - half;
            v = static_cast<float>(c) - static_cast<float>(k) * static_cast<float>(c) / static_cast<float>(width - half);
        }
        return std::clamp(static_cast<int>(v), 0, 255);
    };
    return rgb(channel(red_of(colour)), channel(green_of(colour)), channel(blue_of(colour)));
}

// Returns 1 only when the modal run reports 1, and 0 for a null record, a failed prepare or any
// other result. The object is deleted here only if prepare fails; otherwise it is handed to
// run_modal_dialog.
int dialog_boxes::show_color_dialog(colour_dialog_record* record, HWND parent) {
    if (!record) return 0;
    auto* d = new dlg_color_class;
    if (!d->prepare(*record, parent)) {
        delete d;
        return 0;
    }
    return run_modal_dialog(d, content_class, color_content_procedure, copy_back, record) == 1 ? 1 : 0;
}
