#pragma once
#include "framework/windows/app_win.h"
#include "panels/family/canvas_slots.h"
#include "panels/family/panel_slots.h"
#include "platform/win_types.h"

#include <string>

struct dib;
class mox_fun_class;
class mox_enum_canvas;
class mox_enum_tex;

// A leaf page: the content of PANEL_ENUM, holding the options of one tool, adjustment or
// library page and acting on the document. A painting tool is a leaf that overrides the
// canvas slots (canvas_slots.h) it needs, and a page with widgets the panel slots
// (panel_slots.h); each slot answers 0 (or does nothing) here.
//
// A leaf is made by its group's create_panel and deleted by the group when another item is
// chosen or the group closes; its destructor ends with release_panel (run here).
class mox_enum_class : public app_win_class, public canvas_slots, public panel_slots {
public:
    mox_enum_class(int item, mox_fun_class* group);
    ~mox_enum_class() override;

    // ---- the leaf's slots ----
    // Row of the cursor table shown over the document, -1 for none.
    virtual int cursor_row() { return -1; }
    // 1 when PANEL_ENUM opens for this leaf.
    virtual int shows_window() { return 1; }
    // Puts the page's settings back to their defaults (NOTIFY_RESET_PANEL).
    virtual void reset_defaults(app_win_body* /*body*/) {}
    // Builds the page's widgets when it becomes the content of PANEL_ENUM: 1 on success.
    virtual int build(app_win_body* /*body*/) { return 1; }
    // Puts work the page still holds (a pending text) into the document, before the document is
    // saved or the program asks whether to save it: 1 when something was put in.
    virtual int commit_pending() { return 0; }
    // Finishes what the page still plays into the document's last undo step (a stamp's
    // animations), before an undo takes that step back, so that redo brings back all of it: 1
    // when something was finished.
    virtual int finish_before_undo() { return 0; }
    // A page that paints with a pen tells which (its pen key, -1 none) and the size fraction
    // 0..1 of its size slider: 1 then. For the state dump and tests.
    virtual int current_pen(int* /*key*/, float* /*size*/) { return 0; }
    // A page with value rollers tells the values they show (up to max): how many. For the state
    // dump and tests.
    virtual int shown_values(int* /*out*/, int /*max*/) { return 0; }
    // A page with a texture chooser hands it out (null without one). For the state dump and tests.
    virtual const mox_enum_tex* texture_chooser() const { return nullptr; }
    // A page of a room above the panels (a library page) describes what it holds for the state
    // dump, as a JSON object; "null" for nothing.
    virtual std::string state_json() const { return "null"; }

    // ---- the leaf's own panel (PANEL_ENUM's body); body-relative widgets add the body's
    // corner (app_win::offset_to_body) ----
    // PANEL_ENUM reached the open state; it closed or started closing.
    virtual int panel_opened(HWND) { return 0; }
    virtual int panel_closed(HWND) { return 0; }
    // 1 when the leaf claims a point outside its body's mask (it draws outside its body).
    virtual int panel_content_hit(int, int, app_win*) { return 0; }
    // 1 with the area the leaf draws outside its body.
    virtual int panel_extra_rect(RECT*, app_win*) { return 0; }

    // ---- the panel window's slots (each calls the leaf's own while it is usable) ----
    int is_enabled() final;
    int on_opened(HWND hwnd) final;
    int on_closed(HWND hwnd) final;
    int hit_content(int px, int py, app_win* window) final;
    int create(app_win* window, app_win_body* body) final;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win* window) final;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) final;
    int on_mouse_move(HWND hwnd, int px, int py, app_win* window) final;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) final;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) final;
    int get_extra_rect(RECT* out, app_win* window) final;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) final;

    // ---- the leaf level of the chain ----
    int dispatch_canvas_mouse_move(HWND window, int x, int y);
    int dispatch_notify(HWND window, DWORD key, DWORD value);

    // ---- life cycle ----
    // The create slot: releases, makes the background, builds, takes its display name, shows
    // its cursor; 0 when build fails.
    int setup(app_win_body* body);
    // Asks for the page to close after its one-shot action: the leaf alone when its group
    // shows several items, else the whole group. The close happens when the notification is
    // dispatched.
    void request_close();
    // Run by every page's destructor and by setup: recent tools, status text, cursor, the
    // board's hint line and the leaf options are given back.
    void release_panel();
    // Loads the leaf's row of the cursor table as the image cursor over the document.
    void show_panel_cursor();
    // Pushes a text of the language section "INFO" on the info line (null or "" pops the
    // page's text); the leaf remembers that it has one.
    void set_status(const char* key);
    int usable() const { return created && parent_group ? 1 : 0; }

    int32_t created = 0;
    mox_fun_class* parent_group = nullptr;
    int32_t item_index = -1;
    char display_name[128] = {};
    mox_enum_canvas* background = nullptr;
    int32_t status_text_pushed = 0;
};

// The options a leaf sets in its build slot while it is open are the flags of the board
// selection record (g_params.board_selection), which the tool strip reads and release_panel
// clears: uses_ctrl (Ctrl with the arrow keys and with a press belongs to the page, so the
// strip leaves the selection alone), lock_layout (the strip's window-size button does nothing)
// and pen_page (Alt switches to the colour picker in the normal tool mode). One more, kept
// here: keys that type (without Ctrl or Alt) reach the board chain and never the tool strip's
// shortcuts (a text is being typed: a capital V is a letter, not a paste).
extern int32_t leaf_takes_typing;
