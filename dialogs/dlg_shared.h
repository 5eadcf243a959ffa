#pragma once
#include "framework/widgets/app_common.h"
#include "framework/windows/app_dlg.h"
#include "platform/win_types.h"
#include "program/menu_commands.h"

#include <cstddef>
#include <cstdint>

struct dib;
struct dib_strip;

// What the skinned dialogs share on top of the dialog base: their template ids, the desktop
// backdrop they are cut out of, the menu check of the runners that menu commands start, the
// OK, Cancel, Yes and No buttons with the protocol every dialog runs them by, and the skin
// cache of the message box and the colour picker.

// Template ids, which are also the dialogs' ids in the dialog manager.
constexpr int DIALOG_LOGO = 1;
constexpr int DIALOG_PRINT = 2;
constexpr int DIALOG_MSG = 3;
constexpr int DIALOG_COLOR = 4;
constexpr int DIALOG_ABOUT = 5;
constexpr int DIALOG_NEW = 6;
constexpr int DIALOG_INTERNET = 7;
constexpr int DIALOG_MAIL = 8;
constexpr int DIALOG_DOWNLOAD = 9;
constexpr int DIALOG_AUDIOREC = 10;
constexpr int DIALOG_PENTYPE = 11;
constexpr int DIALOG_MOVIE = 12;
constexpr int DIALOG_LAYERNAME = 13;

// The content timer of most dialogs, in milliseconds.
constexpr UINT DIALOG_TIMER_MS = 50;
// Colour of the dialogs' own texts.
constexpr COLORREF DIALOG_TEXT_COLOUR = 0x404040;
// Texts and paths the dialogs keep.
constexpr size_t DIALOG_TEXT_SIZE = 512;
// Size of a hint key buffer handed to hint_hit_test.
constexpr size_t DIALOG_HINT_KEY_SIZE = 512;

// Hint styles returned with a hint text: a key of the section "hotspot" (0), such a key shown
// greyed, or a text shown as it stands.
constexpr int HINT_STYLE_KEY = 0;
constexpr int HINT_STYLE_GREYED = 1;
constexpr int HINT_STYLE_LITERAL = 10;

// Slot get_backdrop of every dialog: the desktop's screen bitmap while the desktop exists and
// has one, else null.
HBITMAP dlg_desktop_backdrop();

// 1 when the menu is built and the command's item (program/menu_commands.h) exists and is
// enabled.
int dialog_menu_allows(int command);

// A text of the language file (empty when missing), cut to size - 1 bytes on a character
// boundary.
void dialog_text(char* out, size_t size, const char* section, const char* key);

// A dialog button: a strip of 4 frames (normal, hover, selected, disabled) without a mask,
// placed in content window coordinates; null when the picture is missing or not a strip.
app_common_button_move* load_dialog_button(const char* name, int with_language, int x, int y);

// The OK, Cancel, Yes and No buttons of one dialog, run by the protocol all dialogs share:
// hover frames on mouse moves, animated by the timer; a press selects the button under the
// pointer, and the release fires it wherever the pointer then is.
class dialog_button_row {
public:
    static constexpr int capacity = 4;

    dialog_button_row() = default;
    ~dialog_button_row();
    dialog_button_row(const dialog_button_row&) = delete;
    dialog_button_row& operator=(const dialog_button_row&) = delete;

    // Loads one button; answer is IDOK or IDCANCEL (what it fires). 0 when it cannot load.
    int add(const char* name, int with_language, int x, int y, const char* hint_key, int answer);
    app_common_button_move* button(int index) const;

    // The hint of the button under the point: anchored at the middle of its bottom edge, 2
    // pixels below; its key and style 0. 1 when a button is there.
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) const;
    // The first button hit while in states 0 to 3 becomes selected; 1 when one did.
    int mouse_down(HWND content, int px, int py);
    // Hover tracking; 1 when a button changed.
    int mouse_move(HWND content, int px, int py);
    // The selected button returns to normal and fires: its answer (IDOK or IDCANCEL), or 0
    // when none was selected. The whole content is invalidated when one fired.
    int mouse_up(HWND content, int px, int py);
    // The hover animation; 1 when a button moved.
    int timer(HWND content);
    void paint(HDC back_dc, HDC window_dc, const RECT& clip) const;

private:
    struct entry {
        app_common_button_move* button;
        const char* hint_key;
        int answer;
    };
    entry items_[capacity] = {};
    int count_ = 0;
};

// Ends the dialog whose content window this is, as its own buttons do: WM_COMMAND with the
// answer (IDOK or IDCANCEL) and lParam 1, posted to the dialog window.
void end_dialog_from_content(HWND content, int answer);

// The skins of the message box and the colour picker, loaded at their first showing and kept
// until free_dialog_skin_cache (at shutdown).
struct dialog_skin_cache {
    dib* msg_back;
    dib_strip* msg_mask;
    dib* color_back;
    dib_strip* color_mask;
};
extern dialog_skin_cache msg_skin_cache;
// Loads a cached skin pair once (no language folder); 1 when both are there.
int load_cached_skin(dib** back, dib_strip** mask, const char* picture_name, const char* mask_name);

// Draws text word-wrapped into the rectangle in the font of the role and the dialogs' text
// colour (transparent background); the DC's font and colours are restored.
void draw_dialog_text(HDC dc, const char* text, const RECT& rect, const char* font_role, UINT format);

// An edit field of a dialog, a child of its content window at content coordinates: the style
// (WS_CHILD and WS_VISIBLE are added), the control id, at most limit bytes, the font of the
// role and the first text. Null when it cannot be made.
HWND create_dialog_edit(HWND content, int id, int x, int y, int width, int height, DWORD style, int limit,
                        const char* font_role, const char* text);
// Keeps only the digits of an edit's text (at most 63 bytes are read): "0" when none is left,
// the digits alone when anything was dropped. The number the digits make, up to 999999999.
long keep_edit_digits(HWND edit);
// Focuses an edit and selects its whole text.
void focus_edit_all(HWND edit);
// The content window got the focus: the edit at *next takes it with its text selected, and
// *next moves on to the following edit (wrapping), so that each focusing visits the next field.
void focus_next_edit(HWND* edits, int count, int32_t* next);
// Destroys the edits that exist and clears their handles.
void destroy_dialog_edits(HWND* edits, int count);
