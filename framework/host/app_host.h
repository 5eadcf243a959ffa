#pragma once
#include "platform/win_types.h"

#include <cstdint>

class app_win_manager;
class app_dlg_manager;

// What the toolkit asks of the program that hosts it. The toolkit knows nothing of the program
// above it: where its files are, the pointer's state, the two managers, the modal state, the
// cursor clip, the tooltip, the fonts and the texts are the host's, and the toolkit asks for them
// through this interface at each use. The program installs its host once at start-up; until
// then (and in tools and tests that install none) the defaults below answer: resource names
// resolve against empty bases, the pointer is free, there are no managers, nothing is modal or
// clipped, there is no tooltip, no font and no text.
class app_host {
public:
    virtual ~app_host() = default;

    // Asked whenever a skin file, button picture or numbered file is looked up: the user's
    // writable tree (H) and the read-only stock tree (C), each with its trailing separator, and
    // the interface language (the folder of language-bound files). The toolkit resolves its
    // short resource names (framework/host/resource_paths.h) against them.
    virtual const char* install_base() { return ""; }
    virtual const char* stock_base() { return ""; }
    virtual const char* language() { return ""; }
    // Asked when a dialog's window classes are registered and its box is run: the program's
    // instance.
    virtual HINSTANCE instance() { return nullptr; }

    // The pointer's state, asked by the hover rules of every skinned button (they wait while a
    // button is held anywhere): whether the cursor is confined to the root window because a
    // button is held on the canvas, whether a panel body holds the pointer, whether a menu popup
    // is open. The toolkit sets the last two itself: a panel body when a press on it starts or
    // ends, the menu bar when a popup opens or closes.
    virtual int cursor_clipped() { return 0; }
    virtual int panel_pressed() { return pressed_; }
    virtual void set_panel_pressed(int pressed) { pressed_ = pressed; }
    virtual int menu_open() { return menu_open_; }
    virtual void set_menu_open(int open) { menu_open_ = open; }
    // Asked when a press lands on a draggable panel body: 1 while the program runs in its normal
    // tool mode, the only one in which panels may be moved.
    virtual int normal_tool_mode() { return 0; }

    // The panel window manager (asked when a body decides whether it is drawn into the back
    // buffer: only once every panel has settled) and the dialog manager (asked whenever a
    // dialog is run or found); null while they do not exist.
    virtual app_win_manager* win_manager() { return nullptr; }
    virtual app_dlg_manager* dlg_manager() { return nullptr; }

    // Called by the dialog manager when it lists a dialog (enter) and when it unlists one
    // (leave), with the dialog's parent window: the host keeps the root window modal while any
    // listed dialog is open, so one call of each per dialog, nested dialogs nesting.
    virtual void enter_modal(HWND) {}
    virtual void leave_modal(HWND) {}
    // Called when a button goes down in a dialog (clip) and when it comes up or the dialog lets
    // the pointer go (release): the host confines the pointer to the root window's client area
    // and frees it again, keeping its clip flag (cursor_clipped) to match.
    virtual void clip_cursor() {}
    virtual void release_cursor() {}

    // The tooltip. hide_hint: called on a press in a dialog and when a dialog lets the pointer
    // go; drops the shown hint, 1 when there was one. track_hint: called on every pointer move
    // in a dialog (kind = the dialog's id); 1 when the hint changed. paint_hint: called at the
    // end of every paint of a dialog (kind = its id, owner 0) and of a panel (kind 0, owner =
    // its body's id); draws the hint's box into target when it belongs there.
    virtual int hide_hint() { return 0; }
    virtual int track_hint(int, int, int, HWND) { return 0; }
    virtual void paint_hint(HDC, HDC, int, int, const RECT*) {}

    // Asked when a dialog title or a menu caption is drawn: the shared font of a role ("title",
    // "menu"); null draws with the system's font.
    virtual HFONT font(const char*) { return nullptr; }
    // Asked when an item button writes its label: zero 128 bytes of out and copy the text of the
    // key in the language file's section "board"; 1 when the key exists.
    virtual int board_text(char* out, const char*) {
        if (out) out[0] = 0;
        return 0;
    }

private:
    int32_t pressed_ = 0;
    int32_t menu_open_ = 0;
};

// Installs the program's host (null puts the defaults back). The host must outlive every use of
// the toolkit.
void app_set_host(app_host* host);
// The host installed, or the defaults.
app_host& app_get_host();
