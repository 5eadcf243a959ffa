#pragma once
#include "platform/win_types.h"

// The tooltip: a small raised box with one line of text that shows half a second after the
// pointer comes to rest on something with a hint and goes on the next press. It knows no
// controls itself: four hint sources are asked in order what lies under the pointer (the panels
// through the window manager, the board's canvas tooltip and the floating paste's buttons for
// the main window; the dialog manager for a dialog), and the first that answers gives the text
// (a key of the language section "hotspot", or the text itself), where the box hangs and whether
// it is greyed. The main window, each panel and each dialog draws the box when it is theirs, so
// it sits at the right place in the z-order.

constexpr size_t HOTSPOT_TEXT_SIZE = 512;

// One hint source: its outputs and the function that fills them (1 when it has a hint at the
// point; kind is 0 for the main window, else the dialog's id). flags below 10: the text is a key
// of section "hotspot"; 10 and more: the text itself. flags % 10 is the greyed state.
struct hint_source {
    int32_t main_window; // 1 main window, 0 dialogs
    int32_t owner;
    int32_t x, y;
    char text[HOTSPOT_TEXT_SIZE];
    int32_t flags;
    int (*hint)(int x, int y, int kind, hint_source* out);
};
constexpr int HINT_SOURCES = 4;

class mox_hotspot {
public:
    mox_hotspot();
    virtual ~mox_hotspot();
    // Makes the box's brush and pens; 1.
    int init();
    // The pointer moved in the main window (kind 0) or a dialog (kind = its id); 1 when the hint
    // changed. Quiet while a button is held, a panel holds the pointer or a menu is open.
    int on_mouse_move(int kind, int x, int y, HWND window);
    // Timer 1 (also while the window is inactive): the delay; 1 when the box became visible.
    int on_timer(HWND window);
    // Drops the hint; 1 when there was one (its box is invalidated).
    int hide();
    // Draws the box 1:1 when it belongs to kind and owner, the delay has passed and hints show.
    void paint(HDC reference, HDC target, int kind, int owner, const RECT* clip);
    // (x, y, x + width, y + height); empty when not created.
    void box_rect(RECT* out) const;

    int32_t created = 0;
    int32_t source = -1;
    HBRUSH brush = nullptr;
    HPEN light_pen = nullptr;
    HPEN dark_pen = nullptr;
    HBITMAP box = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    HWND window = nullptr;
    int32_t kind = 0;
    int32_t owner = 0;
    char text[HOTSPOT_TEXT_SIZE] = {};
    int32_t greyed = 0;
    uint32_t start = 0;
    int32_t shown = 0;
    // The same object is the one the frame asks whether it is there.
    int32_t live = 0;

private:
    void free_objects();
    void clear_hint();
    void render();
};
